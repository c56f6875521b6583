#pragma once
// A process's image path, or its file name alone, as the by-name functions compare it.
#include <cstdint>
#include <string>

bool ProcessImageName(uint32_t pid, bool fullPath, std::string& out);
