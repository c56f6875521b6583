/*
 * Runs CUDPSocket against real loopback sockets: binding, delivery, filtering by address, refused
 * arguments, and closing or creating again under traffic. Datagrams reach the listener on the
 * socket's own thread, so DatagramLog stores them under a mutex and a test waits for a count
 * before it looks at the content. Traced text is captured and compared as well. The cases that
 * broadcast carry the DISABLED_ prefix, which keeps them out of a normal run; the last test starts
 * them through RunInPrivateNetwork.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SocketTestPeer.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/comm/CUDPSocket.h"

namespace {
// Keeps every datagram with the user value it came with.
class DatagramLog : public IUDPSocketListener {
public:
    // Copies by pointer and length, so NUL bytes survive and nothing points into the caller's
    // buffer afterwards. The lock is released before the notify, so a woken waiter can take it at
    // once.
    void OnUDPDataReceived(uint64_t userData, const void* data, int length) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mData.emplace_back(static_cast<const char*>(data), static_cast<size_t>(length));
            // One value for the whole log: each callback overwrites it, so UserData gives that of
            // the latest datagram.
            mUserData = userData;
        }
        mArrived.notify_all();
    }
    // Waits until count datagrams arrived; false after a generous time-out.
    bool WaitCount(size_t count, int timeoutMs = 10000) {
        std::unique_lock<std::mutex> guard(mLock);
        // The predicate is checked before sleeping, so datagrams that came before the call count
        // too. The count is the total since the log was made: to wait for ten more, pass the
        // current size plus 10.
        return mArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return mData.size() >= count; });
    }
    // Returns a copy, because the receiving thread may grow the vector while the caller reads.
    std::vector<std::string> Data() {
        std::lock_guard<std::mutex> guard(mLock);
        return mData;
    }
    uint64_t UserData() {
        std::lock_guard<std::mutex> guard(mLock);
        return mUserData;
    }

private:
    std::mutex mLock;
    std::condition_variable mArrived;
    std::vector<std::string> mData;
    uint64_t mUserData = 0;
};

// The content of datagram i of the stream test: its length and bytes follow from i alone.
std::string StreamDatagram(int i) {
    // Lengths run from 1 to 1400 and are never 0, since an empty datagram would be skipped: i = 0
    // gives 1 byte, i = 3 gives 1102, i = 4 gives 1 + 1468 % 1400 = 69.
    std::string data(static_cast<size_t>(1 + (i * 367) % 1400), '\0');
    // Datagram 1 begins 7, 8, 9 and datagram 2 begins 14, 15, 16, wrapping after 255, so shifted
    // or swapped content does not match.
    for (size_t j = 0; j < data.size(); ++j)
        data[j] = static_cast<char>((i * 7 + static_cast<int>(j)) & 0xFF);
    return data;
}
}  // namespace

TEST(CUDPSocket, NullAddressBindsEveryAddressAndDeliversAPythonDatagram) {
    SocketTraceCapture trace;
    DatagramLog log;
    CUDPSocket socket;
    const uint16_t port = CreateAtFreeUdpPort([&](uint16_t p) { return socket.Create(nullptr, p, &log, 77, "py"); });
    ASSERT_NE(port, 0);
    const std::string bound =
        "CUDPSocket::Bind BindPort(addr=0.0.0.0, port=" + std::to_string(port) + ") Success!\r\n";
    EXPECT_TRUE(trace.Has(bound)) << trace.All();
    EXPECT_EQ(trace.LevelOf(bound), DBG_LEVEL_INFO);
    // Only the text up to the descriptor is compared, as its number differs from run to run.
    EXPECT_TRUE(trace.Has("udp bind to(" + std::to_string(port) + "), mSocketFD=")) << trace.All();
    EXPECT_TRUE(trace.Has("name=UDP_py")) << trace.All();
    PythonProcess sender(
        "import socket\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.sendto(b'from\\x00python', ('127.0.0.1', " +
        std::to_string(port) + "))\nprint('sent')\n");
    EXPECT_EQ(sender.ReadLine(), "sent");
    ASSERT_TRUE(log.WaitCount(1));
    // The length 11 is needed: built from the literal alone, the string would end at the NUL after
    // "from".
    EXPECT_EQ(log.Data()[0], std::string("from\0python", 11));
    EXPECT_EQ(log.UserData(), 77u);
}

TEST(CUDPSocket, AThousandDatagramsArriveWholeAndInOrder) {
    DatagramLog log;
    CUDPSocket socket;
    const uint16_t port = CreateAtFreeUdpPort([&](uint16_t p) { return socket.Create("127.0.0.1", p, &log, 0, "stream"); });
    ASSERT_NE(port, 0);
    const int sender = BoundUdpSocket("127.0.0.2");
    ASSERT_GE(sender, 0);
    // UDP drops what does not fit the receive buffer, so at most 50 datagrams, under 70 000 bytes
    // of content, are under way at a time. Batch 3 sends 150 to 199 and then waits for a total of
    // 200.
    for (int batch = 0; batch < 20; ++batch) {
        for (int i = batch * 50; i < batch * 50 + 50; ++i)
            ASSERT_TRUE(SendDatagram(sender, "127.0.0.1", port, StreamDatagram(i)));
        ASSERT_TRUE(log.WaitCount(static_cast<size_t>(batch * 50 + 50))) << "batch " << batch;
    }
    close(sender);
    const std::vector<std::string> got = log.Data();
    ASSERT_EQ(got.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], StreamDatagram(i)) << "datagram " << i;
}

TEST(CUDPSocket, BoundToOneAddressDropsDatagramsFromItself) {
    DatagramLog log;
    CUDPSocket socket;
    const uint16_t port = CreateAtFreeUdpPort([&](uint16_t p) { return socket.Create("127.0.0.1", p, &log, 0, "own"); });
    ASSERT_NE(port, 0);
    const int self = BoundUdpSocket("127.0.0.1");
    const int other = BoundUdpSocket("127.0.0.2");
    ASSERT_GE(self, 0);
    ASSERT_GE(other, 0);
    // The datagram to be dropped goes first: when the second one is in the log, the first has
    // already had its turn.
    ASSERT_TRUE(SendDatagram(self, "127.0.0.1", port, "from own address"));
    ASSERT_TRUE(SendDatagram(other, "127.0.0.1", port, "from 127.0.0.2"));
    ASSERT_TRUE(log.WaitCount(1));
    // An absence cannot be waited for, so a short pause gives an unwanted datagram time to show up
    // before the whole log is compared.
    MS_Sleep(50);
    EXPECT_EQ(log.Data(), std::vector<std::string>{"from 127.0.0.2"});
    close(self);
    close(other);
}

TEST(CUDPSocket, AnEmptyDatagramIsSkipped) {
    DatagramLog log;
    CUDPSocket socket;
    const uint16_t port = CreateAtFreeUdpPort([&](uint16_t p) { return socket.Create(nullptr, p, &log, 0, "empty"); });
    ASSERT_NE(port, 0);
    const int sender = BoundUdpSocket("127.0.0.1");
    ASSERT_TRUE(SendDatagram(sender, "127.0.0.1", port, ""));
    // Its arrival shows that the receiving loop went on after the empty datagram instead of taking
    // a length of 0 for an end.
    ASSERT_TRUE(SendDatagram(sender, "127.0.0.1", port, "abc"));
    ASSERT_TRUE(log.WaitCount(1));
    MS_Sleep(50);
    EXPECT_EQ(log.Data(), std::vector<std::string>{"abc"});
    close(sender);
}

TEST(CUDPSocket, APortHeldElsewhereFailsWithoutAThread) {
    // The holder takes a port the system picks and names it: a port picked here first could be
    // taken by a third process before the holder binds it.
    PythonProcess holder(
        "import socket, time\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.bind(('0.0.0.0', 0))\n"
        "print('held', s.getsockname()[1], flush=True)\ntime.sleep(60)\n");
    const std::string held = holder.ReadLine();
    // rfind at position 0 is a test for the prefix. From "held 40123", substr(5) then leaves
    // "40123".
    ASSERT_EQ(held.rfind("held ", 0), 0u) << held;
    const uint16_t port = static_cast<uint16_t>(std::stoi(held.substr(5)));
    // Counted before Create, so a thread started in spite of the failed bind would show in the
    // second count.
    const int tasks = ThreadCount();
    SocketTraceCapture trace;
    CUDPSocket socket;
    EXPECT_EQ(socket.Create(nullptr, port, nullptr, 0, "held"), 0);
    const std::string line = "CUDPSocket::Bind bind error(addr=0.0.0.0, port=" + std::to_string(port) +
                             "), code = " + std::to_string(EADDRINUSE) + "\r\n";
    EXPECT_TRUE(trace.Has(line)) << trace.All();
    EXPECT_EQ(trace.LevelOf(line), DBG_LEVEL_INFO);
    EXPECT_FALSE(trace.Has("UDP_held"));
    EXPECT_EQ(ThreadCount(), tasks);
    EXPECT_EQ(socket.SendData("x", 1), 0);  // closed again
}

TEST(CUDPSocket, TextThatIsNoDottedAddressIsABindError) {
    // Letters, five parts, an empty part and a host name. That "localhost" fails too shows that
    // names are not looked up.
    for (const char* text : {"abc", "1.2.3.4.5", "1..2.3", "localhost"}) {
        SCOPED_TRACE(text);
        SocketTraceCapture trace;
        CUDPSocket socket;
        // The port is a free one, so the error expected below comes from the address text and not
        // from a port in use.
        EXPECT_EQ(socket.Create(text, FreeUdpPort(), nullptr, 0, "bad"), 0);
        EXPECT_TRUE(trace.Has(std::string("CUDPSocket::Bind bind error(addr=") + text + ", port="));
        EXPECT_TRUE(trace.Has("), code = " + std::to_string(EINVAL) + "\r\n")) << trace.All();
    }
}

TEST(CUDPSocket, SendDataChecksItsArgumentsAndTheSocket) {
    SocketTraceCapture trace;
    CUDPSocket socket;
    // The socket was never created, yet these two calls trace the invalid parameter: arguments are
    // checked before the socket is. Only the valid call further down gets as far as the closed
    // socket.
    EXPECT_EQ(socket.SendData(nullptr, 5), 0);
    EXPECT_EQ(socket.SendData("abc", 0), 0);
    EXPECT_EQ(trace.Count("CUDPSocket::SendData: parameter invalid!\r\n"), 2);
    EXPECT_EQ(socket.SendData("abc", 3), 0);
    EXPECT_TRUE(trace.Has("CUDPSocket::SendData: mSocketFD is closed!!\r\n"));
    EXPECT_EQ(trace.LevelOf("CUDPSocket::SendData: mSocketFD is closed!!\r\n"), DBG_LEVEL_INFO);
}

TEST(CUDPSocket, CloseWhileStreamingCreateTwiceAndDestroyRunning) {
    const int tasks = ThreadCount();
    {
        // Declared before the socket and so destroyed after it: the receiving thread is gone
        // before the log it calls.
        DatagramLog log;
        CUDPSocket socket;
        const uint16_t port = CreateAtFreeUdpPort([&](uint16_t p) { return socket.Create(nullptr, p, &log, 0, "busy"); });
        ASSERT_NE(port, 0);
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            const int fd = BoundUdpSocket("127.0.0.2");
            while (!stop.load()) SendDatagram(fd, "127.0.0.1", port, "stream");
            close(fd);
        });
        ASSERT_TRUE(log.WaitCount(10));
        socket.Close();
        EXPECT_EQ(socket.SendData("x", 1), 0);
        // The same port must be free again as soon as Close returns, while datagrams are still
        // being sent to it.
        ASSERT_EQ(socket.Create(nullptr, port, &log, 0, "again"), 1);
        // Create on a running socket succeeds as well. The ten further datagrams awaited below
        // show that it still receives after that.
        ASSERT_EQ(socket.Create(nullptr, port, &log, 0, "twice"), 1);
        const size_t before = log.Data().size();
        ASSERT_TRUE(log.WaitCount(before + 10));
        stop = true;
        // The sender uses stop by reference and counts as a thread itself, so it must end before
        // the scope does and before the final count.
        sender.join();
    }  // destroyed while running
    EXPECT_EQ(ThreadCount(), tasks);
}

// The sending cases broadcast: they run only inside a private network namespace whose only
// interface is its loopback (CUDPSocket.SendingCasesInPrivateNetwork starts them).
namespace {
// A python3 peer that sees the datagrams on the namespace's loopback itself (a packet socket), so
// it needs no port of its own: the socket under test holds the port without SO_REUSEADDR.
const char kRawReceiver[] = R"(import socket
port = PORT
s = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(0x0800))
s.bind(('lo', 0))
print('ready')
while True:
    packet = s.recv(70000)
    ihl = (packet[0] & 15) * 4
    if packet[9] != 17 or int.from_bytes(packet[ihl + 2:ihl + 4], 'big') != port:
        continue
    print(socket.inet_ntoa(packet[16:20]), packet[ihl + 8:].decode(), len(packet) - ihl - 8)
    break
)";

// The script takes raw IPv4 packets apart: the low four bits of byte 0 times 4 give the header
// length (5 makes 20), protocol 17 is UDP, the destination port is 2 bytes into the UDP header,
// and the content starts after its 8 bytes.
std::string RawReceiver(uint16_t port) {
    std::string script = kRawReceiver;
    // Replaces the first upper-case PORT, the one in the assignment; the search is case-sensitive,
    // so the variable itself stays.
    script.replace(script.find("PORT"), 4, std::to_string(port));
    return script;
}

// Sends a datagram that cannot go out from inside its own callback.
class FailingSender : public IUDPSocketListener {
public:
    // Not owned. It must be set before Create, since the callback uses it from the receiving
    // thread.
    CUDPSocket* socket = nullptr;
    // -1 means that no send was tried yet; SendData's own results here are 0 and 1.
    std::atomic<int> result{-1};
    void OnUDPDataReceived(uint64_t, const void*, int) override {
        if (result.load() != -1) return;
        // More than the 65 507 bytes that one UDP datagram can carry over IPv4, so the send fails.
        const std::string big(70000, 'x');
        result = socket->SendData(big.data(), static_cast<int>(big.size()));
    }
};
}  // namespace

TEST(CUDPSocketInNamespace, DISABLED_BroadcastReachesAPeerAndItsOwnListener) {
    const uint16_t port = 47211;
    PythonProcess receiver(RawReceiver(port));
    // Printed once the packet socket is bound, so the broadcast below cannot leave before the peer
    // listens.
    ASSERT_EQ(receiver.ReadLine(), "ready");
    DatagramLog log;
    CUDPSocket socket;
    ASSERT_EQ(socket.Create(nullptr, port, &log, 0, "tx"), 1);
    EXPECT_EQ(socket.SendData("broadcast", 9), 1);
    EXPECT_EQ(receiver.ReadLine(), "255.255.255.255 broadcast 9");
    // Bound to every address, nothing is filtered: the own broadcast comes back.
    ASSERT_TRUE(log.WaitCount(1));
    EXPECT_EQ(log.Data()[0], "broadcast");
}

TEST(CUDPSocketInNamespace, DISABLED_BoundToItsOwnAddressItsBroadcastStaysAway) {
    const uint16_t port = 47212;
    PythonProcess receiver(RawReceiver(port));
    ASSERT_EQ(receiver.ReadLine(), "ready");
    DatagramLog log;
    CUDPSocket socket;
    ASSERT_EQ(socket.Create("127.0.0.1", port, &log, 0, "own"), 1);
    EXPECT_EQ(socket.SendData("own broadcast", 13), 1);
    // The peer prints destination, content and length. Seeing them first means that the empty log
    // below comes from the filter, not from a send that failed.
    EXPECT_EQ(receiver.ReadLine(), "255.255.255.255 own broadcast 13");  // it did go out
    MS_Sleep(200);
    EXPECT_TRUE(log.Data().empty());
}

TEST(CUDPSocketInNamespace, DISABLED_AFailedSendClosesTheSocket) {
    SocketTraceCapture trace;
    CUDPSocket socket;
    ASSERT_EQ(socket.Create(nullptr, 47213, nullptr, 0, "big"), 1);
    const std::string big(70000, 'x');
    EXPECT_EQ(socket.SendData(big.data(), static_cast<int>(big.size())), 0);
    EXPECT_TRUE(trace.Has("CUDPSocket::SendData: Failed, sock=")) << trace.All();
    EXPECT_EQ(trace.LevelOf("CUDPSocket::SendData: Failed, sock="), DBG_LEVEL_INFO);
    EXPECT_EQ(socket.SendData("x", 1), 0);
    EXPECT_TRUE(trace.Has("CUDPSocket::SendData: mSocketFD is closed!!\r\n"));
}

// The callback runs on the receiving thread, which cannot join itself, so the close caused by the
// failed send must not wait for that thread.
TEST(CUDPSocketInNamespace, DISABLED_AFailedSendFromTheCallbackDoesNotHang) {
    const int tasks = ThreadCount();
    {
        FailingSender listener;
        CUDPSocket socket;
        listener.socket = &socket;
        ASSERT_EQ(socket.Create(nullptr, 47214, &listener, 0, "cb"), 1);
        const int sender = BoundUdpSocket("127.0.0.1");
        ASSERT_TRUE(SendDatagram(sender, "127.0.0.1", 47214, "go"));
        close(sender);
        // Polls for up to 10 s. A send that hangs leaves -1, which the next check reports instead
        // of blocking here.
        for (int waited = 0; listener.result.load() == -1 && waited < 10000; waited += 10) MS_Sleep(10);
        EXPECT_EQ(listener.result.load(), 0);
        EXPECT_EQ(socket.SendData("x", 1), 0);  // closed by the failed send
        socket.Close();                         // joins the thread that ended by itself
    }
    EXPECT_EQ(ThreadCount(), tasks);
}

TEST(CUDPSocketInNamespace, DISABLED_SendRacingClose) {
    for (int round = 0; round < 20; ++round) {
        CUDPSocket socket;
        ASSERT_EQ(socket.Create(nullptr, 47215, nullptr, 0, "race"), 1);
        std::atomic<bool> started{false};
        std::thread sender([&] {
            started = true;
            // Ends at the first send that does not return 1, which Close brings about. There is no
            // check on values: a round passes when the join returns.
            while (socket.SendData("race", 4) == 1) {
            }
        });
        while (!started.load()) std::this_thread::yield();
        MS_Sleep(1);
        socket.Close();
        sender.join();
    }
}

TEST(CUDPSocket, SendingCasesInPrivateNetwork) {
    // The filter names the other suite only, so this test does not start itself again.
    const int status = RunInPrivateNetwork("CUDPSocketInNamespace.*");
    // A negative status means that the namespace could not be set up, which skips the test;
    // otherwise 0 is the one result that passes.
    if (status < 0) GTEST_SKIP() << "no user network namespaces";
    EXPECT_EQ(status, 0);
}
