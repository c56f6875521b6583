#pragma once
// The user's home folder: $HOME when set and non-empty, else the password database's entry;
// empty when neither gives one.
#include <string>

std::string PlatformHomeFolder();
