/*
 * Checks CSocketFileServer from outside: hand-built request bytes go through raw peer connections,
 * and the tests judge both the reply bytes and what happened on disk. The body follows a 20-byte
 * header, and a reply's type is its request's type plus one. Handles link the requests, since an
 * open returns one that reads, writes, size queries and closes must name. Delete, rename, create
 * and empty requests answer 1 even when refused, so their tests look at the folders afterwards.
 * The last test repeats the exchange with a Python peer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tests/support/FolderSnapshot.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CSocketFileServer.h"

namespace {

// Width of a path field, terminator included, so the longest usable path has 259 characters.
constexpr size_t kPath = 260;

std::string Md5Hex(const std::string& raw) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The bytes must be read as unsigned: a negative char would shift to a negative index. 0xD4,
    // for example, gives digits[13] and digits[4], "d4".
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// How many of this process's descriptors are open on the file.
int OpenDescriptorsOn(const std::string& path) {
    // The server runs in this process, so its open files show up under /proc/self/fd as links.
    // Those hold resolved paths, hence the canonical form for the comparison. A descriptor that
    // vanishes during the walk sets e and yields an empty path instead of throwing.
    int count = 0;
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code e;
        if (std::filesystem::read_symlink(entry.path(), e) == target) ++count;
    }
    return count;
}

class FileServerTest : public testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so test processes do not collide; the real
        // number is then read from the listening socket.
        ASSERT_EQ(server.Create(0, "FileTest"), 1);
        port = ListeningPort(server.GetServerFd());
    }
    std::string Open(const std::string& path, const std::string& mode) {
        // Each builder draws a fresh sequence number when the message is built, not when it is
        // sent. This one is 20 + 260 + 16 = 296 bytes long.
        return NetMessage(seq++, 3, 0).Text(path, kPath).Text(mode, 16).Get();
    }
    uint64_t OpenHandle(RawFilePeer& peer, const std::string& path, const std::string& mode) {
        return peer.Ask(Open(path, mode)).U64At(20);
    }
    std::string Read(uint64_t handle, uint64_t offset, uint32_t length) {
        return NetMessage(seq++, 13, 0).U64(handle).U64(offset).U32(length).Get();
    }
    std::string PathRequest(uint32_t type, const std::string& path) {
        return NetMessage(seq++, type, 0).Text(path, kPath).Get();
    }
    std::string Rename(const std::string& from, const std::string& to) {
        return NetMessage(seq++, 9, 0).Text(from, kPath).Text(to, kPath).Get();
    }

    // Reverse destruction takes down the server before its folder goes away and keeps the trace
    // until last.
    SocketTraceCapture trace;
    TempFolder dir;
    CSocketFileServer server;
    uint16_t port = 0;
    uint32_t seq = 0;
};

TEST_F(FileServerTest, ClientsGetDistinctHandlesAndOnlyTheirOwnStreamsCloseWithThem) {
    const std::string file = dir / "shared.bin";
    WriteText(file, "0123456789");
    RawFilePeer a(port);
    // Held by pointer so that this peer can be disconnected in mid-test while a stays connected.
    auto owned = std::make_unique<RawFilePeer>(port);
    RawFilePeer& b = *owned;
    const uint64_t ha = OpenHandle(a, file, "rb");
    const uint64_t hb = OpenHandle(b, file, "rb");
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(OpenDescriptorsOn(file), 2);

    // b closing a's handle closes nothing; a still reads through it.
    const NetReply closed = b.Ask(NetMessage(seq++, 5, 0).U64(ha).Get());
    EXPECT_EQ(closed.Type(), 6u);
    // The answer is 1 although nothing was closed, so only the read that follows tells whether a's
    // stream survived.
    EXPECT_EQ(closed.U32At(20), 1u);
    EXPECT_EQ(a.Ask(Read(ha, 0, 4)).bytes.substr(24), "0123");
    // b reading a's handle gets nothing.
    EXPECT_EQ(b.Ask(Read(ha, 0, 4)).U32At(20), 0u);

    owned.reset();
    // The server learns of the disconnect in its own time, so the count is polled. It drops from 2
    // to 1: b's stream is closed and a's is kept.
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptorsOn(file) == 1; }));
    EXPECT_EQ(a.Ask(Read(ha, 2, 3)).bytes.substr(24), "234");
    // A closed handle is never handed out again.
    EXPECT_EQ(a.Ask(NetMessage(seq++, 5, 0).U64(ha).Get()).U32At(20), 1u);
    const uint64_t again = OpenHandle(a, file, "rb");
    // Reusing a number would let a late request with an old handle reach a different file.
    EXPECT_NE(again, ha);
    EXPECT_NE(again, hb);
}

TEST_F(FileServerTest, ReadsAtAndPastTheEndAndSizeLikeStat) {
    const std::string file = dir / "ten.bin";
    WriteText(file, "abcdefghij");
    RawFilePeer peer(port);
    const uint64_t h = OpenHandle(peer, file, "rb");
    struct {
        uint64_t offset;
        uint32_t length;
        std::string data;
    } cases[] = {{0, 4096, "abcdefghij"}, {6, 4096, "ghij"}, {10, 4096, ""},
                 {100, 4096, ""},         {3, 0, ""},        {0, 0xFFFFFFFFu, "abcdefghij"}};
    for (const auto& c : cases) {
        // A reply carries only what exists: from offset 6 of 10 bytes there are 4 left, and at or
        // past the end none. A length of 0xFFFFFFFF is likewise bounded by the file, so that reply
        // has 24 + 10 = 34 bytes.
        const NetReply r = peer.Ask(Read(h, c.offset, c.length));
        EXPECT_EQ(r.Type(), 14u);
        EXPECT_EQ(r.U32At(20), c.data.size()) << c.offset << "+" << c.length;
        EXPECT_EQ(r.bytes.size(), 24 + c.data.size());
        EXPECT_EQ(r.bytes.substr(24), c.data);
    }
    EXPECT_EQ(peer.Ask(Read(0, 0, 10)).bytes.size(), 24u);

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 11, 0).U64(h).Get()).U64At(20), static_cast<uint64_t>(st.st_size));
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 11, 0).U64(h + 100).Get()).U64At(20), 0u);
}

TEST_F(FileServerTest, SizeKeepsTheAppendPosition) {
    const std::string file = dir / "grow.bin";
    RawFilePeer peer(port);
    const uint64_t h = OpenHandle(peer, file, "wb+");
    const std::string data = "hello";
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 15, 0).U64(h).U64(0).U32(5).Bytes(data).Get()).U32At(20), 5u);
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 11, 0).U64(h).Get()).U64At(20), 5u);
    // The size query sits between two writes. It must count the five bytes just written, even if a
    // stream still buffers them, and the next write must land behind them: 5 + 3 = 8.
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 15, 0).U64(h).U64(5).U32(3).Bytes("abc").Get()).U32At(20), 3u);
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 11, 0).U64(h).Get()).U64At(20), 8u);
    EXPECT_EQ(ReadText(file), "helloabc");
}

TEST_F(FileServerTest, DigestsAgreeWithMd5sum) {
    const std::string file = dir / "digest.bin";
    std::string content;
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so zero bytes and
    // bytes above 127 are covered.
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);
    WriteText(file, content);
    WriteText(dir / "empty", "");
    RawFilePeer peer(port);
    const std::string expected = ShellOutput("md5sum '" + file + "'").substr(0, 32);
    NetReply r = peer.Ask(PathRequest(17, file));
    EXPECT_EQ(r.Type(), 18u);
    EXPECT_EQ(r.bytes.size(), 36u);
    EXPECT_EQ(Md5Hex(r.bytes.substr(20, 16)), expected);
    EXPECT_EQ(Md5Hex(peer.Ask(PathRequest(17, dir / "empty")).bytes.substr(20)),
              "d41d8cd98f00b204e9800998ecf8427e");
    // A file that cannot be read is reported by a digest of 16 zero bytes, not by a shorter reply
    // or by silence.
    EXPECT_EQ(peer.Ask(PathRequest(17, dir / "missing")).bytes.substr(20), std::string(16, '\0'));
}

TEST_F(FileServerTest, FolderListsNamesWithoutHiddenEntries) {
    std::filesystem::create_directories(dir / "top/x");
    std::filesystem::create_directories(dir / "top/y");
    std::filesystem::create_directories(dir / "top/.hidden");
    WriteText(dir / "top/a.txt", "1");
    WriteText(dir / "top/b.bin", "2");
    WriteText(dir / "top/.secret", "3");
    std::filesystem::create_directories(dir / "none");
    RawFilePeer peer(port);
    NetReply r = peer.Ask(PathRequest(19, dir / "top"));
    EXPECT_EQ(r.Type(), 20u);
    // Two lengths follow the header, so the names start at 28. The folders "x/y" take 3 characters
    // and the files "a.txt/b.bin" 11. Nothing separates the two lists; only the first length shows
    // that the files begin after "x/y".
    ASSERT_EQ(r.bytes.size(), 28u + 3 + 11);
    EXPECT_EQ(r.U32At(20), 3u);
    EXPECT_EQ(r.U32At(24), 11u);
    EXPECT_EQ(r.bytes.substr(28), "x/ya.txt/b.bin");
    EXPECT_EQ(peer.Ask(PathRequest(19, dir / "none")).bytes.size(), 28u);
    EXPECT_EQ(peer.Ask(PathRequest(19, dir / "missing")).bytes.size(), 28u);
}

// A folder list request that carries the identity tag after its path gets, after the names, the
// tag, a count and the device and inode (as stat sees them, links followed) of the folder and of
// each subfolder in name order; a link back up has its target's. Without the tag, or for a
// folder that cannot be listed, the reply is the plain one (the latter with count 0).
TEST_F(FileServerTest, FolderIdentitiesComeOnlyWhenAskedForAndMatchStat) {
    std::filesystem::create_directories(dir / "top/x");
    std::filesystem::create_directories(dir / "top/y");
    WriteText(dir / "top/f", "f");
    // The link target ".." is taken from top/x, so back leads to top and has to report top's
    // device and inode.
    std::filesystem::create_directory_symlink("..", dir / "top/x/back");
    const std::string tag = NetMessage(0, 0, 0).U32(0x53444946).Get().substr(20);
    RawFilePeer peer(port);
    auto identity = [](const std::string& path) {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return NetMessage(0, 0, 0).U64(st.st_dev).U64(st.st_ino).Get().substr(20);
    };
    struct {
        std::string folder;
        std::string names;
        std::vector<std::string> identified;
    } cases[] = {
        {dir / "top", "x/yf", {dir / "top", dir / "top/x", dir / "top/y"}},
        {dir / "top/x", "back", {dir / "top/x", dir / "top"}},
        {dir / "top/y", "", {dir / "top/y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string plain = peer.Ask(PathRequest(19, c.folder)).bytes;
        EXPECT_EQ(plain.substr(28), c.names);
        std::string ids;
        for (const std::string& path : c.identified) ids += identity(path);
        const NetReply asked = peer.Ask(PathRequest(19, c.folder) + tag);
        EXPECT_EQ(asked.bytes.substr(0, plain.size()).substr(20), plain.substr(20));
        // Behind the names come the tag, a count and 16 bytes for each folder. For top that is
        // three folders: 4 + 4 + 3 * 16 = 56 bytes.
        EXPECT_EQ(asked.bytes.substr(plain.size()),
                  tag + NetMessage(0, 0, 0).U32(static_cast<uint32_t>(c.identified.size())).Get().substr(20) + ids);
    }
    EXPECT_EQ(peer.Ask(PathRequest(19, dir / "missing") + tag).bytes.substr(28), tag + std::string(4, '\0'));
    // Four other bytes in the tag's place do not count as a request for identities: the reply ends
    // after the 4 characters "x/yf".
    EXPECT_EQ(peer.Ask(PathRequest(19, dir / "top") + "FIDX").bytes.size(), 28u + 4);
}

TEST_F(FileServerTest, RenameNeverReplacesAndEmptyFolderKeepsTheFolder) {
    WriteText(dir / "old", "old");
    WriteText(dir / "taken", "taken");
    RawFilePeer peer(port);
    // The refused rename answers 1 as well, so the contents of both files decide.
    EXPECT_EQ(peer.Ask(Rename(dir / "old", dir / "taken")).U32At(20), 1u);
    EXPECT_EQ(ReadText(dir / "taken"), "taken");
    EXPECT_EQ(ReadText(dir / "old"), "old");
    EXPECT_EQ(peer.Ask(Rename(dir / "old", dir / "new")).Type(), 10u);
    EXPECT_EQ(ReadText(dir / "new"), "old");
    EXPECT_FALSE(PathExists(dir / "old"));

    EXPECT_EQ(peer.Ask(PathRequest(21, dir / "made")).Type(), 22u);
    // Nested folders and a hidden file make sure that emptying goes all the way down and includes
    // names the folder list leaves out.
    std::filesystem::create_directories(dir / "made/deep/er");
    WriteText(dir / "made/deep/er/f", "f");
    WriteText(dir / "made/.h", "h");
    const NetReply emptied = peer.Ask(PathRequest(23, dir / "made"));
    EXPECT_EQ(emptied.Type(), 24u);
    EXPECT_EQ(emptied.U32At(20), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "made"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "made"));

    const NetReply deleted = peer.Ask(PathRequest(7, dir / "new"));
    EXPECT_EQ(deleted.Type(), 8u);
    EXPECT_EQ(deleted.U32At(20), 1u);
    EXPECT_FALSE(PathExists(dir / "new"));
    EXPECT_EQ(peer.Ask(PathRequest(7, dir / "new")).U32At(20), 1u);
}

TEST_F(FileServerTest, FolderPathComesFromTheProvider) {
    struct Provider : IServerFolderPathInterface {
        void OnGetFolderPath(int index, char out[260], uint64_t userData) override {
            std::snprintf(out, 260, "/served/%d/%llu", index, static_cast<unsigned long long>(userData));
        }
    } provider;
    RawFilePeer peer(port);
    NetReply r = peer.Ask(NetMessage(seq++, 1, 0).U32(4).Get());
    EXPECT_EQ(r.bytes.size(), 280u);
    // Without a provider the reply keeps its full 260-byte field, with an empty path in it. The
    // base class used as provider gives the same.
    EXPECT_EQ(r.bytes[20], '\0');
    IServerFolderPathInterface plain;
    // The server is given only an address, so a provider has to stay alive as long as type 1
    // requests may arrive.
    server.mpFolderPathInterface = &plain;
    EXPECT_EQ(peer.Ask(NetMessage(seq++, 1, 0).U32(4).Get()).bytes[20], '\0');
    server.mpFolderPathInterface = &provider;
    server.mFolderPathUserData = 77;
    EXPECT_STREQ(peer.Ask(NetMessage(seq++, 1, 0).U32(4).Get()).bytes.c_str() + 20, "/served/4/77");
}

// Every request type cut one byte short of its fixed part gets no reply; the next whole
// request is answered, so nothing was left pending. A longer message is answered as usual.
TEST_F(FileServerTest, TruncatedMessagesGetNoReplyAndLongerOnesAreAnswered) {
    WriteText(dir / "f", "data");
    RawFilePeer peer(port);
    const uint64_t h = OpenHandle(peer, dir / "f", "rb+");
    const std::vector<std::string> whole = {
        NetMessage(100, 1, 0).U32(0).Get(),
        Open(dir / "f", "rb"),
        NetMessage(101, 5, 0).U64(999).Get(),
        PathRequest(7, dir / "nothing"),
        Rename(dir / "nothing", dir / "nothing2"),
        NetMessage(102, 11, 0).U64(h).Get(),
        Read(h, 0, 4),
        NetMessage(103, 15, 0).U64(h).U64(0).U32(4).Bytes("DATA").Get(),
        PathRequest(17, dir / "f"),
        PathRequest(19, dir.path()),
        PathRequest(21, dir / "sub"),
        PathRequest(23, dir / "sub"),
    };
    for (const std::string& message : whole) {
        const uint32_t type = NetReply{true, message}.Type();
        peer.Send(message.substr(0, message.size() - 1));
        // An answer to the cut message would arrive first and show another sequence number. The
        // probe for type 13, for example, must come back as 513.
        const NetReply answer = peer.Ask(NetMessage(500 + type, 11, 0).U64(h).Get());
        EXPECT_EQ(answer.Sequence(), 500 + type) << "type " << type;
        const NetReply longer = peer.Ask(message + std::string(64, 'z'));
        EXPECT_EQ(longer.Type(), type + 1) << "type " << type;
    }
    // The 64 extra bytes behind the write's four were ignored, or the file would be longer.
    EXPECT_EQ(ReadText(dir / "f"), "DATA");
    // A write whose data is shorter than its count is not carried out.
    peer.Send(NetMessage(104, 15, 0).U64(h).U64(0).U32(10).Bytes("short").Get());
    EXPECT_EQ(peer.Ask(NetMessage(105, 11, 0).U64(h).Get()).Sequence(), 105u);
    EXPECT_EQ(ReadText(dir / "f"), "DATA");
}

TEST_F(FileServerTest, UnterminatedPathsAreCutAtTheirLastByte) {
    RawFilePeer peer(port);
    const std::string folder = dir.path() + "/";
    const std::string name(259 - folder.size(), 'n');
    const std::string full = folder + name + "XYZ";  // 262 characters, no room for a terminator
    // The 260-byte field is filled by the 259 characters of folder and name and the "X". The
    // terminator takes the place of that X, so the file created is the one without "XYZ".
    const NetReply ok = peer.Ask(NetMessage(seq++, 3, 0).Text(full, kPath, false).Text("wb", 16).Get());
    EXPECT_NE(ok.U64At(20), 0u);
    EXPECT_TRUE(PathExists(folder + name));
    // A mode field without a terminator reads as its first 15 characters: not a plain mode.
    EXPECT_EQ(
        peer.Ask(NetMessage(seq++, 3, 0).Text(full, kPath, false).Text("rbbbbbbbbbbbbbbbbb", 16, false).Get())
            .U64At(20),
        0u);
}

TEST_F(FileServerTest, OnlyPlainOpenModesAreAccepted) {
    WriteText(dir / "m", "m");
    RawFilePeer peer(port);
    // "wx" is a valid mode, but m exists, so it fails here for that reason; the next test opens
    // new files with it.
    for (const char* bad : {"r,ccs=UTF-8", "x", "wx", "rbb", "", "r++", "q"}) {
        EXPECT_EQ(OpenHandle(peer, dir / "m", bad), 0u) << bad;
    }
    EXPECT_TRUE(trace.Has("openfile " + (dir / "m") + " failed:"));
    for (const char* good : {"r", "rb", "r+", "rb+", "r+b", "a", "ab+", "w+"}) {
        EXPECT_NE(OpenHandle(peer, dir / "m", good), 0u) << good;
    }
}

// Uploads create their temporary files exclusively: "x" last after "w" opens only a new file
// and never truncates one that exists.
TEST_F(FileServerTest, ExclusiveCreateOpensOnlyANewFile) {
    WriteText(dir / "m", "m");
    RawFilePeer peer(port);
    for (const char* mode : {"wx", "wbx", "w+bx"}) {
        // The same mode is tried on an existing and on a new file, so the first refusal cannot
        // come from the mode itself.
        EXPECT_EQ(OpenHandle(peer, dir / "m", mode), 0u) << mode;
        EXPECT_NE(OpenHandle(peer, dir / (std::string("new_") + mode), mode), 0u) << mode;
    }
    EXPECT_EQ(ReadText(dir / "m"), "m");
    // "x" counts once, at the end and only with "w". The path does not exist, so a refusal here is
    // due to the mode.
    for (const char* bad : {"xw", "wxb", "rx", "ax", "wxx", "r+x"}) {
        EXPECT_EQ(OpenHandle(peer, dir / "fresh", bad), 0u) << bad;
    }
    EXPECT_FALSE(PathExists(dir / "fresh"));
}

TEST_F(FileServerTest, EmptyPathsNameNothing) {
    WriteText(dir / "keep", "keep");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // An empty path resolved against the working folder would hit this scratch folder, where the
    // loss of keep would show. The change holds for the whole process, so it is undone before the
    // test ends.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    RawFilePeer peer(port);
    EXPECT_EQ(peer.Ask(PathRequest(23, "")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(PathRequest(7, "")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(Rename("", "x")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(PathRequest(21, "")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(PathRequest(19, "")).bytes.size(), 28u);
    EXPECT_EQ(OpenHandle(peer, "", "rb"), 0u);
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(ReadText(dir / "keep"), "keep");
    EXPECT_FALSE(PathExists(dir / "x"));
}

TEST_F(FileServerTest, ShortOrForeignMessagesDropThatClientOnly) {
    RawFilePeer other(port);
    ASSERT_EQ(other.Ask(PathRequest(19, dir.path())).Type(), 20u);
    // The first message is shorter than a header; the second is a whole folder list request that
    // differs only in the last argument given to NetMessage.
    for (const std::string& bad :
         {std::string("tiny"), NetMessage(1, 19, 0, 0x10000002).Text("", kPath).Get()}) {
        RawFilePeer peer(port);
        peer.Send(bad);
        EXPECT_TRUE(peer.ClosedByServer());
    }
    EXPECT_EQ(trace.Count("CSocketFileServer::OnServerReceiveData: Net File Version NOT MATCH\r\n"), 2);
    EXPECT_EQ(other.Ask(PathRequest(19, dir.path())).Type(), 20u);
}

TEST_F(FileServerTest, ServedRootRefusesWhatLeavesItAndServesWhatStaysInside) {
    std::filesystem::create_directories(dir / "root/in");
    std::filesystem::create_directories(dir / "outside");
    WriteText(dir / "outside/secret", "secret");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "root/out");
    WriteText(dir / "root/in/f", "inside");
    RawFilePeer peer(port);
    // Three ways out: stepping up with "..", an absolute path, and the link out, whose name alone
    // does not show where it leads. The last entry enters in first and then climbs twice.
    const std::vector<std::string> leaving = {"../outside/secret", dir / "outside/secret", "out/secret",
                                              "in/../../outside/secret"};
    // Without a root every path is served.
    ASSERT_EQ(server.SetServedRoot(nullptr), 1);
    ASSERT_EQ(chdir((dir / "root").c_str()), 0);
    // These opens succeed without a root, which shows that the files are there and that the zeros
    // further down are refusals.
    for (const std::string& path : leaving) EXPECT_NE(OpenHandle(peer, path, "rb"), 0u) << path;

    ASSERT_EQ(server.SetServedRoot((dir / "root").c_str()), 1);
    ASSERT_EQ(chdir("/"), 0);  // relative paths now resolve against the root, not here
    for (const std::string& path : leaving) {
        EXPECT_EQ(OpenHandle(peer, path, "rb"), 0u) << path;
        EXPECT_EQ(peer.Ask(PathRequest(17, path)).bytes.substr(20), std::string(16, '\0')) << path;
    }
    EXPECT_EQ(OpenHandle(peer, "../outside/new", "wb"), 0u);
    EXPECT_FALSE(PathExists(dir / "outside/new"));
    // A refused delete, emptying or rename still answers 1, so the untouched files below are the
    // evidence.
    EXPECT_EQ(peer.Ask(PathRequest(7, "out/secret")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(PathRequest(23, "out")).U32At(20), 1u);
    EXPECT_EQ(peer.Ask(Rename("in/f", "../outside/f")).U32At(20), 1u);
    EXPECT_EQ(ReadText(dir / "outside/secret"), "secret");
    EXPECT_TRUE(PathExists(dir / "root/in/f"));
    EXPECT_TRUE(trace.Has("outside the served folder"));

    EXPECT_NE(OpenHandle(peer, "in/f", "rb"), 0u);
    EXPECT_NE(OpenHandle(peer, dir / "root/in/./f", "rb"), 0u);
    EXPECT_NE(OpenHandle(peer, "in/new", "wb"), 0u);
    EXPECT_TRUE(PathExists(dir / "root/in/new"));
    EXPECT_EQ(peer.Ask(PathRequest(19, "")).bytes.size(), 28u);
    // "in/out" is not a path but two folder names: a link to a folder is listed as a folder.
    // Counted as a file, out would follow without a slash, as "inout".
    EXPECT_EQ(peer.Ask(PathRequest(19, ".")).bytes.substr(28), "in/out");
    EXPECT_EQ(server.SetServedRoot((dir / "absent").c_str()), 0);
}

// The served folder lies two levels below the scratch folder, beside a victim folder and file,
// with a victim folder one more level up: every way out through "\" or a link, in every request
// kind, gets the neutral reply, and nothing below the scratch folder but the served folder changes.
TEST_F(FileServerTest, NoRequestKindLeavesTheServedFolderThroughBackslashesOrLinks) {
    const std::string near = dir / "near";
    const std::string root = near + "/root";
    std::filesystem::create_directories(root + "/sub");
    std::filesystem::create_directories(near + "/victim_folder/deep");
    std::filesystem::create_directories(dir / "far_victim");
    WriteText(near + "/victim_folder/deep/v", "victim");
    WriteText(near + "/victim.txt", "victim text");
    WriteText(dir / "far_victim/f", "far");
    WriteText(root + "/sub/inner.txt", "inner");
    std::filesystem::create_directory_symlink(near + "/victim_folder", root + "/out");
    std::filesystem::create_symlink(near + "/victim.txt", root + "/outfile");
    ASSERT_EQ(server.SetServedRoot(root.c_str()), 1);
    std::string backslashed = near + "/victim_folder";
    // On Linux "\" is an ordinary character in a file name, so the system alone would not split
    // these paths. The server has to treat it as a separator before it decides whether a path
    // stays inside.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // "sub\..\outfile" stays inside as text and leaves only through the link. "out/..\victim.txt"
    // mixes both: followed through the link, its ".." means near and not the served folder.
    const std::vector<std::string> escapes = {
        "..\\victim_folder", "..\\victim.txt",    "..\\",     "..\\..\\",  "..\\..\\far_victim",
        "..\\..\\far_victim\\f", "sub\\..\\..\\victim_folder", "sub/..\\..\\victim.txt", "..\\../far_victim",
        "sub\\..\\..\\..\\near\\victim_folder", backslashed, backslashed + "\\deep\\v", "out", "out\\deep",
        "out\\deep\\v", "outfile", "sub\\..\\outfile", "out/..\\victim.txt"};
    const std::string before = zolt_test::FolderSnapshot(dir.path(), root);
    RawFilePeer peer(port);
    for (const std::string& e : escapes) {
        SCOPED_TRACE(e);
        for (const char* mode : {"rb", "rb+", "ab"}) EXPECT_EQ(OpenHandle(peer, e, mode), 0u) << mode;
        EXPECT_EQ(OpenHandle(peer, e + "\\made.txt", "wb"), 0u);
        EXPECT_EQ(peer.Ask(PathRequest(19, e)).bytes.size(), 28u);  // no names
        EXPECT_EQ(peer.Ask(PathRequest(17, e)).bytes.substr(20), std::string(16, '\0'));
        for (const std::string& path : {e, e + "\\made"}) {
            EXPECT_EQ(peer.Ask(PathRequest(21, path)).U32At(20), 1u);
            EXPECT_EQ(peer.Ask(PathRequest(23, path)).U32At(20), 1u);
            EXPECT_EQ(peer.Ask(PathRequest(7, path)).U32At(20), 1u);
        }
        // Both directions are tried: bringing something in from outside and moving an inside file
        // out.
        EXPECT_EQ(peer.Ask(Rename(e, "taken_from_outside")).U32At(20), 1u);
        EXPECT_EQ(peer.Ask(Rename("sub\\inner.txt", e + "\\moved_out")).U32At(20), 1u);
        // Compared after each path, and fatal, so that a failure names the path that caused the
        // change and later ones do not blur it.
        ASSERT_EQ(zolt_test::FolderSnapshot(dir.path(), root), before);
    }
    EXPECT_FALSE(PathExists(root + "/taken_from_outside"));
    EXPECT_EQ(ReadText(root + "/sub/inner.txt"), "inner");
    // Inside the served folder "\" is a separator like "/".
    EXPECT_NE(OpenHandle(peer, "sub\\inner.txt", "rb"), 0u);
    EXPECT_EQ(peer.Ask(PathRequest(19, "sub\\..\\sub")).bytes.substr(28), "inner.txt");
    EXPECT_EQ(peer.Ask(PathRequest(21, "sub\\made")).U32At(20), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/sub/made"));
}

// The served folder itself may be emptied but neither deleted nor moved: either would change its
// parent, which lies outside.
TEST_F(FileServerTest, TheServedFolderItselfIsNeitherDeletedNorMoved) {
    const std::string root = dir / "near/root";
    std::filesystem::create_directories(root);
    ASSERT_EQ(server.SetServedRoot(root.c_str()), 1);
    const std::string before = zolt_test::FolderSnapshot(dir.path(), root);
    RawFilePeer peer(port);
    // Four spellings of the served folder. "sub\.." names it although no sub exists, and the last
    // one mixes an absolute path with "\".
    for (const std::string& self : {std::string("."), std::string("sub\\.."), root, root + "\\."}) {
        EXPECT_EQ(peer.Ask(PathRequest(7, self)).U32At(20), 1u) << self;
        EXPECT_EQ(peer.Ask(Rename(self, "inside")).U32At(20), 1u) << self;
        // All three requests answer 1, so what counts is the state of the folders after the loop.
        EXPECT_EQ(peer.Ask(PathRequest(23, self)).U32At(20), 1u) << self;
    }
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), root), before);
}

TEST(FileServerPythonPeer, RepliesMatchTheProtocolTables) {
    SocketTraceCapture trace;
    TempFolder dir;
    CSocketFileServer server;
    ASSERT_EQ(server.Create(0, "PyPeer"), 1);
    const uint16_t port = ListeningPort(server.GetServerFd());
    // The script speaks the protocol from Python, without the C++ kit, so it can catch a mistake
    // that the kit and the server share. It gets the port and the folder as arguments.
    const zolt_test::PeerResult peer = zolt_test::RunPeer(
        {zolt_test::TestSourceDir() + "/net_file_peer.py", zolt_test::PeerArgs(port, dir.path())});
    EXPECT_NE(peer.out.find("ALL OK"), std::string::npos) << peer.Failure() << "\n" << peer.out;
    EXPECT_TRUE(trace.Has("CSocketFileServer::OnServerReceiveData: Net File Version NOT MATCH\r\n"));
}

}  // namespace
