/*
 * Defines the virtual destructors of both listener interfaces out of line.
 */
#include "common/comm/NetFileCopyProgressListener.h"

INetFileCopyProgressListener::~INetFileCopyProgressListener() = default;

INetFolderCopyProgressListener::~INetFolderCopyProgressListener() = default;
