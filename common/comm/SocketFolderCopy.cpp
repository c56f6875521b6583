#include <cstring>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/FileList.h"
#include "common/base/PathName.h"
#include "common/comm/SocketFileCopy.h"
#include "common/platform/file_system.h"

static constexpr size_t kMaxCopyPath = 259;

// The server's names are not trusted: "." would recurse forever, ".." or a separator would
// leave the destination.
static bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos &&
           name.find('/') == std::string::npos;
}

// folder + "/" + name, or false when that would be cut at the path limit.
static bool JoinPath(const char* folder, const std::string& name, char out[260]) {
    const size_t folderLength = std::strlen(folder);
    if (folderLength + 1 + name.size() > kMaxCopyPath) return false;
    CombinePathNameA(out, folder, name.c_str());
    return true;
}

static std::vector<std::string> SplitNames(const CBaseStringA& text) {
    std::vector<std::string> names;
    const char* p = text.GetString();
    while (*p != '\0') {
        const char* end = std::strchr(p, '/');
        if (end == nullptr) end = p + std::strlen(p);
        if (end > p) names.emplace_back(p, static_cast<size_t>(end - p));
        p = *end == '/' ? end + 1 : end;
    }
    return names;
}

void SocketFolderCopyFromServer(CSocketFileClient* client, const char* remoteFolder, const char* localFolder,
                                uint64_t timeoutMs, INetFolderCopyProgressListener* listener,
                                uint64_t userData) {
    if (client == nullptr || remoteFolder == nullptr || localFolder == nullptr) return;
    CBaseStringA folderText;
    CBaseStringA fileText;
    client->GetFolderList(remoteFolder, &folderText, &fileText);
    char remote[260];
    char local[260];
    for (const std::string& name : SplitNames(folderText)) {
        if (!IsPlainName(name) || !JoinPath(remoteFolder, name, remote) ||
            !JoinPath(localFolder, name, local))
            continue;
        PlatformCreateFolder(local);
        if (listener != nullptr) listener->OnNetFolderCopyFolder(userData, local);
        SocketFolderCopyFromServer(client, remote, local, timeoutMs, listener, userData);
    }
    for (const std::string& name : SplitNames(fileText)) {
        if (!IsPlainName(name) || !JoinPath(remoteFolder, name, remote) ||
            !JoinPath(localFolder, name, local))
            continue;
        if (listener != nullptr) listener->OnNetFolderCopyFile(userData, remote, local);
        SocketFileCopyFromServer(client, remote, local, timeoutMs, listener, userData);
    }
}

void SocketFolderCopyToServer(CSocketFileClient* client, const char* localFolder, const char* remoteFolder,
                              uint64_t timeoutMs, INetFolderCopyProgressListener* listener,
                              uint64_t userData) {
    if (client == nullptr || localFolder == nullptr || remoteFolder == nullptr) return;
    CPtrListCtrl folders;
    CPtrListCtrl files;
    GetLocalFolderFileListA(localFolder, &folders, &files, nullptr, 0, 0);
    char remote[260];
    char local[260];
    for (int i = 0; i < folders.GetCount(); ++i) {
        const std::string name = static_cast<const char*>(folders.GetAt(i));
        if (!JoinPath(localFolder, name, local) || !JoinPath(remoteFolder, name, remote)) continue;
        // A link may lead back up the tree or out of it.
        if (PlatformIsSymbolicLink(local)) continue;
        client->MakeDirectory(remote);
        if (listener != nullptr) listener->OnNetFolderCopyFolder(userData, remote);
        SocketFolderCopyToServer(client, local, remote, timeoutMs, listener, userData);
    }
    FreeFileListA(&folders);
    for (int i = 0; i < files.GetCount(); ++i) {
        const std::string name = static_cast<const char*>(files.GetAt(i));
        if (!JoinPath(localFolder, name, local) || !JoinPath(remoteFolder, name, remote)) continue;
        if (listener != nullptr) listener->OnNetFolderCopyFile(userData, remote, local);
        SocketFileCopyToServer(client, local, remote, timeoutMs, listener, userData);
    }
    FreeFileListA(&files);
}
