// An upload that the server cuts off leaves no temporary file in the served folder: the server
// deletes a file it created exclusively for a client that leaves (or is dropped, or sees the
// server close) before renaming it, and keeps every other file a client wrote.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CSocketFileClient.h"
#include "common/comm/CSocketFileServer.h"
#include "common/comm/SocketFileCopy.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/PeerRun.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr size_t kPath = 260;
constexpr uint64_t kBlock = 524288;  // one upload write

// A file server confined to a folder two levels below a scratch folder (beside the local files
// of the uploads); nothing beside that private folder may change.
class CutOffUpload : public testing::Test {
protected:
    void SetUp() override {
        own = dir / "near/private";
        root = own + "/served";
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(own + "/local");
        std::ofstream(root + "/kept.bin", std::ios::binary) << "kept";
        outside = zolt_test::FolderSnapshot(dir.path(), own);
        served = zolt_test::FolderEntriesSnapshot(root);
        ASSERT_EQ(server.SetServedRoot(root.c_str()), 1);
        ASSERT_EQ(server.Create(0, "CutOff"), 1);
        port = ListeningPort(server.GetServerFd());
    }
    void TearDown() override {
        server.Close();
        EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), own), outside);
    }
    // The size of the server's temporary file once one holds at least a block, else -1.
    int64_t TempHoldingABlock() {
        for (const std::string& name : NamesStartingWith(root, "FileCopy_")) {
            std::error_code error;
            const auto size = std::filesystem::file_size(root + "/" + name, error);
            if (!error && size >= kBlock) return static_cast<int64_t>(size);
        }
        return -1;
    }
    std::string Open(const std::string& path, const std::string& mode) {
        return NetMessage(seq++, 3, 0).Text(path, kPath).Text(mode, 16).Get();
    }
    std::string Write(uint64_t handle, const std::string& data) {
        return NetMessage(seq++, 15, 0).U64(handle).U64(0).U32(static_cast<uint32_t>(data.size())).Bytes(data).Get();
    }

    TempFolder dir;
    std::string own;
    std::string root;
    std::string outside;
    std::string served;
    SocketTraceCapture trace;
    CSocketFileServer server;
    uint16_t port = 0;
    uint32_t seq = 1;
};

enum class CutBy { ServerDropsStalledUploader, ServerCloses };

std::string CutName(CutBy cut) {
    return cut == CutBy::ServerCloses ? "ServerCloses" : "ServerDropsStalledUploader";
}
void PrintTo(CutBy cut, std::ostream* os) { *os << CutName(cut); }

// A real upload of three blocks through a proxy that passes the first block and part of the
// second, then stops moving: the server has written one block into the temporary file when it
// drops the stalled client (the stall bound lowered) or is closed.
class CutOffUploadBy : public CutOffUpload, public testing::WithParamInterface<CutBy> {};

TEST_P(CutOffUploadBy, LeavesNoTemporaryFile) {
    const CutBy cut = GetParam();
    std::unique_ptr<PartialStallBound> stall;
    if (cut == CutBy::ServerDropsStalledUploader) stall = std::make_unique<PartialStallBound>(1000);
    const std::string local = own + "/local/up.bin";
    std::ofstream(local, std::ios::binary) << std::string(3 * kBlock + 5, 'u');
    zolt_test::PythonPeer proxy(zolt_test::TestSourceDir() + "/net_throttle_proxy.py",
                                zolt_test::PeerArgs(port, "--stop-after", kBlock + kBlock / 2, "--buffer", 65536));
    const int proxyPort = std::atoi(proxy.FirstLine().c_str());
    ASSERT_GT(proxyPort, 0);
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", static_cast<uint16_t>(proxyPort), "Uploader"), 1);
    auto upload = std::async(std::launch::async, [&] {
        return SocketFileCopyToServer(&client, local.c_str(), "up.bin", 30000, nullptr, 0);
    });
    ASSERT_TRUE(WaitFor([&] { return TempHoldingABlock() > 0; }, 20000)) << trace.All();
    if (cut == CutBy::ServerCloses) server.Close();
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(upload.get(), 0);
    // The server drops a client on its close thread, a moment after the client saw it.
    EXPECT_TRUE(WaitFor([&] { return zolt_test::FolderEntriesSnapshot(root) == served; }, 10000))
        << zolt_test::FolderEntriesSnapshot(root) << trace.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, CutOffUploadBy,
                         testing::Values(CutBy::ServerDropsStalledUploader, CutBy::ServerCloses),
                         [](const testing::TestParamInfo<CutBy>& info) { return CutName(info.param); });

// What a client that leaves its file behind finds there afterwards, by how it opened the file,
// how far it got and how it left.
struct LeftFileCase {
    const char* name;
    const char* mode;
    bool closeIt;
    bool renameIt;
    bool dropped;  // the server drops it for a message it cannot read; else it disconnects
    bool kept;
};

void PrintTo(const LeftFileCase& c, std::ostream* os) { *os << c.name; }

class LeftFile : public CutOffUpload, public testing::WithParamInterface<LeftFileCase> {};

TEST_P(LeftFile, OnlyAnUnrenamedExclusiveFileIsRemoved) {
    const LeftFileCase& c = GetParam();
    const std::string name = "FileCopy_left.tmp";
    const std::string data = "written before it left";
    auto peer = std::make_unique<RawFilePeer>(port);
    const uint64_t handle = peer->Ask(Open(name, c.mode)).U64At(20);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(peer->Ask(Write(handle, data)).U32At(20), data.size());
    if (c.closeIt) {
        ASSERT_TRUE(peer->Ask(NetMessage(seq++, 5, 0).U64(handle).Get()).arrived);
    }
    const std::string final = c.renameIt ? "final.bin" : name;
    if (c.renameIt) {
        ASSERT_TRUE(peer->Ask(NetMessage(seq++, 9, 0).Text(name, kPath).Text(final, kPath).Get()).arrived);
    }
    if (c.dropped) {
        peer->Send(NetMessage(seq++, 1, 0, 0x10000002).Get());
        ASSERT_TRUE(peer->ClosedByServer());
    }
    peer.reset();
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == 0; }, 10000));
    if (!c.kept) {
        EXPECT_TRUE(WaitFor([&] { return !PathExists(root + "/" + final); }, 10000));
    }
    // Close ends whatever the close thread still had in hand.
    server.Close();
    EXPECT_EQ(PathExists(root + "/" + final), c.kept);
    if (c.kept) {
        EXPECT_EQ(ReadText(root + "/" + final), data);
    } else {
        EXPECT_EQ(zolt_test::FolderEntriesSnapshot(root), served);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftFile,
    testing::Values(
        LeftFileCase{"ExclusiveOpenDisconnects", "wbx", false, false, false, false},
        LeftFileCase{"ExclusiveOpenDropped", "wbx", false, false, true, false},
        LeftFileCase{"ExclusiveClosedNotRenamed", "wbx", true, false, false, false},
        LeftFileCase{"ExclusiveClosedAndRenamed", "wbx", true, true, false, true},
        // A plain "wb" may have truncated a file the client meant to rewrite: what it wrote stays.
        LeftFileCase{"PlainOpenDisconnects", "wb", false, false, false, true},
        LeftFileCase{"PlainOpenDropped", "wb", false, false, true, true}),
    [](const testing::TestParamInfo<LeftFileCase>& info) { return std::string(info.param.name); });

// One client holds at most so many exclusive files it has not renamed; renaming one makes room.
TEST_F(CutOffUpload, ExclusiveFilesNotYetRenamedAreBoundedPerClient) {
    RawFilePeer peer(port);
    for (int i = 0; i < kMaxSocketFileServerCreatedFiles; ++i) {
        const uint64_t handle = peer.Ask(Open("FileCopy_" + std::to_string(i) + ".tmp", "wbx")).U64At(20);
        ASSERT_NE(handle, 0u) << i;
        ASSERT_TRUE(peer.Ask(NetMessage(seq++, 5, 0).U64(handle).Get()).arrived);
    }
    EXPECT_EQ(peer.Ask(Open("FileCopy_more.tmp", "wbx")).U64At(20), 0u);
    EXPECT_FALSE(PathExists(root + "/FileCopy_more.tmp"));
    ASSERT_TRUE(peer.Ask(NetMessage(seq++, 9, 0).Text("FileCopy_0.tmp", kPath).Text("done.bin", kPath).Get()).arrived);
    const uint64_t handle = peer.Ask(Open("FileCopy_more.tmp", "wbx")).U64At(20);
    EXPECT_NE(handle, 0u);
    ASSERT_TRUE(peer.Ask(NetMessage(seq++, 5, 0).U64(handle).Get()).arrived);
    server.Close();
    EXPECT_TRUE(PathExists(root + "/done.bin"));
    EXPECT_TRUE(NamesStartingWith(root, "FileCopy_").empty());
    std::filesystem::remove(root + "/done.bin");
    EXPECT_EQ(zolt_test::FolderEntriesSnapshot(root), served);
}

}  // namespace
