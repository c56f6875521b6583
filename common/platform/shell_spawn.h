#pragma once
// Runs a command through /bin/sh -c with standard output and error on one pipe, and waits.
#include <cstdint>

// Called for each chunk of output (at most 4095 bytes, terminated after them).
typedef void (*PlatformShellOutput)(void* context, const char* text, uint32_t length);

// False when the shell cannot be started. Without onOutput the output is read and dropped, so
// a talkative command cannot fill the pipe and stall. exitCode (may be null) gets the exit
// status, or 128 + signal for a command ended by a signal.
bool PlatformRunShell(const char* command, PlatformShellOutput onOutput, void* context, int* exitCode);
