#pragma once
// Creation (birth, or last write where the file system keeps none), last access and last write
// times of a file, in local calendar fields. Each record may be null.
#include "common/platform/win_types.h"

bool PlatformGetFileTimes(const char* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write);
// Last write time of the running program's own file.
bool PlatformGetProgramWriteTime(SYSTEMTIME* write);
