#pragma once
// The system's processes, read from /proc: ids, parents, image paths; and ending one.
#include <cstdint>
#include <string>
#include <vector>

// Every process id, ascending.
std::vector<uint32_t> PlatformListProcessIds();
bool PlatformGetParentProcessId(uint32_t pid, uint32_t* parent);
// The full path of the process's executable (without the " (deleted)" mark of a replaced one).
bool PlatformGetProcessImagePath(uint32_t pid, std::string& out);
// Ends the process at once (SIGKILL).
bool PlatformTerminateProcess(uint32_t pid);
