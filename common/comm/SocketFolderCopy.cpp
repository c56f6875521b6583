#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"
#include "common/base/FileList.h"
#include "common/base/PathName.h"
#include "common/comm/SocketFileCopy.h"
#include "common/comm/net_file_pending_internal.h"
#include "common/comm/socket_folder_copy_internal.h"
#include "common/platform/file_system.h"

static constexpr size_t kMaxCopyPath = 259;

static std::atomic<int> gMaxFolders{kSocketFolderCopyMaxFolders};

void SetSocketFolderCopyMaxFolders(int count) { gMaxFolders = count; }

// Names are not trusted, the server's nor the local ones: "." would recurse forever, ".." or a
// separator ("\\" included, which the server splits at) would leave the destination.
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

// One download of a folder tree. No folder is entered twice: the server names each listed
// folder by its identity, so a link that leads back up (or to a folder copied already) is
// skipped rather than copied again at every level down to the path limit. A server that sends
// fresh identities (or none) could still make it go on for ever: the depth and the number of
// folders one copy enters are bounded, and reaching a bound ends the whole copy.
class SocketFolderCopyWalk {
public:
    SocketFolderCopyWalk(CSocketFileClient* client, uint64_t timeoutMs, INetFolderCopyProgressListener* listener,
                         uint64_t userData)
        : mClient(client), mTimeoutMs(timeoutMs), mListener(listener), mUserData(userData),
          mMaxFolders(gMaxFolders.load()) {}

    void Copy(const char* remoteFolder, const char* localFolder, int depth);
    int Skipped() const { return mSkipped; }
    int Folders() const { return mFolders; }
    int MaxFolders() const { return mMaxFolders; }
    bool Stopped() const { return mStopped; }

private:
    // False when the folder was entered before; an unknown identity (all zero) is always new.
    bool Enter(const std::pair<uint64_t, uint64_t>& id) {
        return (id.first == 0 && id.second == 0) || mEntered.insert(id).second;
    }

    CSocketFileClient* mClient;
    uint64_t mTimeoutMs;
    INetFolderCopyProgressListener* mListener;
    uint64_t mUserData;
    int mMaxFolders;
    std::set<std::pair<uint64_t, uint64_t>> mEntered;
    int mSkipped = 0;
    int mFolders = 0;
    bool mStopped = false;
};

void SocketFolderCopyWalk::Copy(const char* remoteFolder, const char* localFolder, int depth) {
    CBaseStringA folderText;
    CBaseStringA fileText;
    NetFileFolderIds ids;
    mClient->ListFolder(remoteFolder, &folderText, &fileText, &ids);
    const std::vector<std::string> folders = SplitNames(folderText);
    // Identities that do not line up with the names are not used (a server that does not know
    // them sends none; the bounds then still end a loop).
    const bool known = ids.present && ids.ids.size() == folders.size() + 1;
    if (known) Enter(ids.ids[0]);
    char remote[260];
    char local[260];
    for (size_t i = 0; i < folders.size() && !mStopped; ++i) {
        const std::string& name = folders[i];
        if (!IsPlainName(name) || !JoinPath(remoteFolder, name, remote) || !JoinPath(localFolder, name, local))
            continue;
        if (known && !Enter(ids.ids[i + 1])) {
            ++mSkipped;
            continue;
        }
        if (depth >= kSocketFolderCopyMaxDepth || mFolders >= mMaxFolders) {
            mStopped = true;
            break;
        }
        ++mFolders;
        PlatformCreateFolder(local);
        if (mListener != nullptr) mListener->OnNetFolderCopyFolder(mUserData, local);
        Copy(remote, local, depth + 1);
    }
    if (mStopped) return;
    for (const std::string& name : SplitNames(fileText)) {
        if (!IsPlainName(name) || !JoinPath(remoteFolder, name, remote) || !JoinPath(localFolder, name, local))
            continue;
        if (mListener != nullptr) mListener->OnNetFolderCopyFile(mUserData, remote, local);
        SocketFileCopyFromServer(mClient, remote, local, mTimeoutMs, mListener, mUserData);
    }
}

int SocketFolderCopyFromServer(CSocketFileClient* client, const char* remoteFolder, const char* localFolder,
                               uint64_t timeoutMs, INetFolderCopyProgressListener* listener, uint64_t userData) {
    if (client == nullptr || remoteFolder == nullptr || localFolder == nullptr) return 0;
    SocketFolderCopyWalk walk(client, timeoutMs, listener, userData);
    walk.Copy(remoteFolder, localFolder, 0);
    if (walk.Skipped() > 0) {
        DbgOutputA(DBG_LEVEL_INFO, "SocketFolderCopyFromServer(%s): skipped %d folders entered before\r\n",
                   remoteFolder, walk.Skipped());
    }
    if (walk.Stopped()) {
        DbgOutputA(DBG_LEVEL_WARNING,
                   "SocketFolderCopyFromServer(%s): stopped after %d folders, at most %d folders %d levels "
                   "deep are copied\r\n",
                   remoteFolder, walk.Folders(), walk.MaxFolders(), kSocketFolderCopyMaxDepth);
        return 0;
    }
    return 1;
}

// Local names holding a backslash are not sent: the server splits them there, so a file named
// sub\..\..\x would land outside the destination. Counted in *skipped.
static void CopyTreeToServer(CSocketFileClient* client, const char* localFolder, const char* remoteFolder,
                             uint64_t timeoutMs, INetFolderCopyProgressListener* listener, uint64_t userData,
                             int* skipped) {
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
        if (!IsPlainName(name)) {
            ++*skipped;
            continue;
        }
        client->MakeDirectory(remote);
        if (listener != nullptr) listener->OnNetFolderCopyFolder(userData, remote);
        CopyTreeToServer(client, local, remote, timeoutMs, listener, userData, skipped);
    }
    FreeFileListA(&folders);
    for (int i = 0; i < files.GetCount(); ++i) {
        const std::string name = static_cast<const char*>(files.GetAt(i));
        if (!JoinPath(localFolder, name, local) || !JoinPath(remoteFolder, name, remote)) continue;
        if (!IsPlainName(name)) {
            ++*skipped;
            continue;
        }
        if (listener != nullptr) listener->OnNetFolderCopyFile(userData, remote, local);
        SocketFileCopyToServer(client, local, remote, timeoutMs, listener, userData);
    }
    FreeFileListA(&files);
}

void SocketFolderCopyToServer(CSocketFileClient* client, const char* localFolder, const char* remoteFolder,
                              uint64_t timeoutMs, INetFolderCopyProgressListener* listener,
                              uint64_t userData) {
    if (client == nullptr || localFolder == nullptr || remoteFolder == nullptr) return;
    int skipped = 0;
    CopyTreeToServer(client, localFolder, remoteFolder, timeoutMs, listener, userData, &skipped);
    if (skipped > 0) {
        DbgOutputA(DBG_LEVEL_INFO, "SocketFolderCopyToServer(%s): skipped %d names holding \"\\\"\r\n",
                   localFolder, skipped);
    }
}
