#pragma once
// Reads one named section of an ELF64 little-endian file through its section headers; every
// offset and size is checked against the file before it is used.
#include <string>

// False when the file is no such ELF file, is damaged, or has no such section with contents.
bool PlatformReadElfSection(const char* path, const char* sectionName, std::string& out);
