#pragma once
// The folder bound of one folder download, kSocketFolderCopyMaxFolders unless a test lowers it
// (making and removing ten thousand folders costs a busy disk tens of seconds).
void SetSocketFolderCopyMaxFolders(int count);
