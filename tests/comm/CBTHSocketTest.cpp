/*
 * Tests the Bluetooth socket client and server, mostly without a radio. Two tests use the real
 * platform and expect creation to fail. The others install a table of fake operations that reach
 * the current FakeRadio through gRadio, record the calls and stand in for the link with Unix
 * socket pairs. A connecting client gets one end of the link and the server's accept the other, so
 * data passes through real descriptors. The link has to be in place before a server or client that
 * uses it is created.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SocketTestPeer.h"
#include "common/base/DbgOutput.h"
#include "common/comm/CBTHSocketClient.h"
#include "common/comm/CBTHSocketServer.h"
#include "common/comm/SocketPacket.h"
#include "common/platform/bluetooth_posix.h"
#include "common/platform/socket_posix.h"

namespace {
constexpr int kAfBluetooth = 31;
constexpr int kRfcommProtocol = 3;  // BTPROTO_RFCOMM

// Probes by opening an RFCOMM socket, since the expected failure differs: without kernel support
// creation itself fails, with it the client gets as far as connecting.
bool KernelHasBluetooth() {
    const int fd = ::socket(kAfBluetooth, SOCK_STREAM, kRfcommProtocol);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A radio in a box: devices in range, their service channels, and a socket pair standing in for
// the RFCOMM link. Every call is recorded.
struct FakeRadio {
    struct Device {
        uint8_t address[6];
        std::string name;
        int channel;  // of the serial-port service, 0 for none
    };
    // Guards the call list and the recorded values, because the fakes can run on a server's accept
    // thread while the test thread reads or connects.
    std::mutex lock;
    std::vector<Device> devices;
    std::vector<std::string> calls;
    uint8_t connectedAddress[6] = {};
    int connectedChannel = -1;
    // Stays -1 until FakeBindListen runs, so a listener that was not set up cannot pass for
    // channel 1.
    int boundChannel = -1;
    int backlog = -1;
    int failStep = 0;        // 2: bind fails, 3: listen fails
    int link[2] = {-1, -1};  // [0] the server's accepted end, [1] the client's end
    bool accepted = false;
    std::vector<int> created;
    std::vector<int> twins;

    void Call(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(what);
    }
    int Count(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (const auto& c : calls) n += c == what ? 1 : 0;
        return n;
    }
};
FakeRadio* gRadio = nullptr;

uint64_t FakeCreate() {
    gRadio->Call("create");
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return kPlatformNoSocket;
    // One end is the socket; the twin stays open (so a listener blocks) until the test ends.
    std::lock_guard<std::mutex> guard(gRadio->lock);
    // The caller owns pair[0] and has to close it. The number is kept here so that a test can ask
    // later whether that happened.
    gRadio->created.push_back(pair[0]);
    gRadio->twins.push_back(pair[1]);
    return static_cast<uint64_t>(pair[0]);
}

int FakeInquiry(PlatformBluetoothDevice* out, int capacity) {
    gRadio->Call("inquiry");
    int n = 0;
    for (const auto& d : gRadio->devices) {
        // A result list shorter than the number of devices is filled and the rest left out; the
        // return value counts the entries written.
        if (n == capacity) break;
        std::memcpy(out[n].address, d.address, 6);
        std::snprintf(out[n].name, sizeof out[n].name, "%s", d.name.c_str());
        ++n;
    }
    return n;
}

int FakeFindChannel(const uint8_t address[6], uint16_t serviceClass) {
    gRadio->Call("sdp");
    // Service class 0x1101 is the one the fake devices answer for; another class finds no channel,
    // as does an unknown address.
    if (serviceClass != 0x1101) return 0;
    for (const auto& d : gRadio->devices)
        if (std::memcmp(d.address, address, 6) == 0) return d.channel;
    return 0;
}

int FakeConnect(uint64_t socket, const uint8_t address[6], int channel) {
    gRadio->Call("connect");
    std::lock_guard<std::mutex> guard(gRadio->lock);
    std::memcpy(gRadio->connectedAddress, address, 6);
    // dup3 swaps what the descriptor refers to but keeps its number, so the client goes on using
    // the socket value it got from FakeCreate. Without a link the created socket stays as it is
    // and the connect still succeeds.
    gRadio->connectedChannel = channel;
    // The link's client end takes the place of the created socket.
    if (gRadio->link[1] >= 0) ::dup3(gRadio->link[1], static_cast<int>(socket), O_CLOEXEC);
    return 0;
}

int FakeBindListen(uint64_t, int channel, int backlog) {
    gRadio->Call("bindListen");
    std::lock_guard<std::mutex> guard(gRadio->lock);
    gRadio->boundChannel = channel;
    gRadio->backlog = backlog;
    // The callers' trace lines carry errno, so a failing step has to set it; EADDRINUSE is the
    // value the test looks for.
    if (gRadio->failStep != 0) errno = EADDRINUSE;
    return gRadio->failStep;
}

uint64_t FakeAccept(uint64_t listener) {
    {
        // The lock is held for this block alone. Keeping it during the endless poll below would
        // block the next recorded call of another thread.
        std::lock_guard<std::mutex> guard(gRadio->lock);
        if (!gRadio->accepted && gRadio->link[0] >= 0) {
            gRadio->accepted = true;
            // A duplicate is handed out, since the server closes its socket while the fixture
            // still closes link[0] in TearDown.
            return static_cast<uint64_t>(::dup(gRadio->link[0]));
        }
    }
    // Nothing more comes: block until the listener is shut down.
    pollfd p{static_cast<int>(listener), POLLIN, 0};
    // A signal merely interrupts the wait, so poll is repeated; another outcome ends the accept
    // without a socket.
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    return kPlatformNoSocket;
}

const PlatformBluetoothOps kFakeOps = {FakeCreate,  FakeInquiry,    FakeFindChannel,
                                       FakeConnect, FakeBindListen, FakeAccept};

class BluetoothFake : public testing::Test {
protected:
    // gRadio is set before the table is installed, because the fakes use it without a check.
    // TearDown undoes this in the same order as the calls depend on it: first the table, then the
    // pointer.
    void SetUp() override {
        gRadio = &radio;
        PlatformSetBluetoothOps(&kFakeOps);
        radio.devices = {{{1, 2, 3, 4, 5, 6}, "Foo", 3},
                         {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "Sensor-7", 5}};
    }
    void TearDown() override {
        PlatformSetBluetoothOps(nullptr);
        gRadio = nullptr;
        // Closes the fixture's own copies of the link and the twins. The numbers in created belong
        // to the client or server under test and are left alone.
        for (int fd : radio.link)
            if (fd >= 0) ::close(fd);
        for (int fd : radio.twins) ::close(fd);
    }
    FakeRadio radio;
};

// Collects what both sides receive. Callbacks append, so a message delivered in several pieces
// still adds up to the expected text, and the readers return copies taken under the lock.
class Received : public IClientSocketListener, public IServerSocketListener {
public:
    int OnClientReceiveData(uint64_t, uint64_t, const void* data, int length) override {
        std::lock_guard<std::mutex> guard(lock);
        client += std::string(static_cast<const char*>(data), static_cast<size_t>(length));
        return 1;
    }
    int OnServerReceiveData(uint64_t, tagCLIENTSOCKETINFO* info, const void* data, int length) override {
        std::lock_guard<std::mutex> guard(lock);
        server += std::string(static_cast<const char*>(data), static_cast<size_t>(length));
        // Remembers the accepted connection so that a test can answer on it. It is set under the
        // same lock as the text, so whoever sees the text through Server() also finds the socket
        // set.
        serverSide = info->socket;
        return 1;
    }
    std::string Client() {
        std::lock_guard<std::mutex> guard(lock);
        return client;
    }
    std::string Server() {
        std::lock_guard<std::mutex> guard(lock);
        return server;
    }
    std::mutex lock;
    std::string client;
    std::string server;
    std::atomic<uint64_t> serverSide{kInvalidSocket};
};
}  // namespace

// Either way Create returns 0 and the client is not connected; the trace line tells how far it
// got.
TEST(CBTHSocket, ClientWithoutAdapterFailsCleanly) {
    SocketTraceCapture trace;
    CBTHSocketClient client;
    EXPECT_EQ(client.Create("AnyName", 1, 0, 1, nullptr, 0, "bt"), 0);
    if (KernelHasBluetooth()) {
        EXPECT_TRUE(trace.Has("AsyncConnect AnyName failed, errno=")) << trace.All();
    } else {
        EXPECT_TRUE(trace.Has("tcp client socket create fail, errno=")) << trace.All();
        EXPECT_EQ(trace.LevelOf("tcp client socket create fail, errno="), DBG_LEVEL_ERROR);
    }
    EXPECT_EQ(client.IsConnect(), 0);
}

TEST(CBTHSocket, ServerWithoutKernelBluetoothFailsWithoutThreads) {
    if (KernelHasBluetooth()) GTEST_SKIP() << "this kernel has Bluetooth sockets";
    // Counted before the server exists, so an equal count at the end shows that no thread was left
    // running.
    const int tasks = ThreadCount();
    SocketTraceCapture trace;
    CBTHSocketServer server;
    EXPECT_EQ(server.Create(4000, 0, 1, nullptr, 0, "bt"), 0);
    EXPECT_TRUE(trace.Has("Create MsgServer Socket Failed, error=" + std::to_string(EAFNOSUPPORT) + "!\r\n"))
        << trace.All();
    EXPECT_EQ(trace.LevelOf("Create MsgServer Socket Failed"), DBG_LEVEL_ERROR);
    EXPECT_FALSE(trace.Has("TCPAccept_bt"));
    EXPECT_EQ(ThreadCount(), tasks);
}

TEST_F(BluetoothFake, ClientFindsTheDeviceByNameWithoutCaseAndUsesItsChannel) {
    int link[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
    radio.link[0] = link[0];
    radio.link[1] = link[1];
    CBTHSocketClient client;
    // The name differs in case from "Sensor-7", and the second device is meant, so taking the
    // first one found would connect to channel 3 instead of 5. The 77 must not turn up as the
    // channel.
    ASSERT_EQ(client.Create("sensor-7", 77, 1, 1, nullptr, 0, "bt"), 1);
    EXPECT_EQ(radio.Count("inquiry"), 1);
    EXPECT_EQ(radio.connectedChannel, 5);
    const uint8_t sensor[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(std::memcmp(radio.connectedAddress, sensor, 6), 0);
    client.Close();
}

TEST_F(BluetoothFake, ClientFailsWithoutDeviceOrService) {
    struct Case {
        const char* name;
        const char* device;
        int sensorChannel;
        int inquiries;
        int lookups;
    };
    // Without a matching name the search ends before the service lookup, hence 0 lookups. With the
    // name found but channel 0, one lookup is made and no connect follows.
    const Case cases[] = {
        {"nobody in range by that name", "Nobody", 5, 1, 0},
        {"no serial-port record", "Sensor-7", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The radio is shared by both cases, so the calls of the first would otherwise count in
        // the second.
        radio.calls.clear();
        radio.devices[1].channel = c.sensorChannel;
        SocketTraceCapture trace;
        CBTHSocketClient client;
        EXPECT_EQ(client.Create(c.device, 1, 1, 1, nullptr, 0, "bt"), 0);
        EXPECT_EQ(radio.Count("inquiry"), c.inquiries);
        EXPECT_EQ(radio.Count("sdp"), c.lookups);
        EXPECT_EQ(radio.Count("connect"), 0);
        EXPECT_TRUE(trace.Has(std::string("AsyncConnect ") + c.device + " failed, errno=")) << trace.All();
    }
}

TEST_F(BluetoothFake, ServerListensOnChannelOneWhateverThePort) {
    CBTHSocketServer server;
    // The 4321 must have no effect on the channel, which is 1.
    ASSERT_EQ(server.Create(4321, 1, 1, nullptr, 0, "bt"), 1);
    EXPECT_EQ(radio.boundChannel, 1);
    EXPECT_EQ(radio.backlog, 10);
    server.Close();
}

TEST_F(BluetoothFake, ServerClosesTheSocketAfterAFailedBindOrListen) {
    struct Case {
        int failStep;
        const char* line;
    };
    for (const Case& c :
         {Case{2, "Server Bind BTH Failed, error="}, Case{3, "MsgServer Listen Failed, error="}}) {
        SCOPED_TRACE(c.line);
        radio.failStep = c.failStep;
        // Emptied for each case, so that exactly one entry remains and created[0] is the socket of
        // this server.
        radio.created.clear();
        const int tasks = ThreadCount();
        SocketTraceCapture trace;
        CBTHSocketServer server;
        EXPECT_EQ(server.Create(1, 1, 1, nullptr, 0, "bt"), 0);
        EXPECT_TRUE(trace.Has(std::string(c.line) + std::to_string(EADDRINUSE) + "\r\n")) << trace.All();
        EXPECT_EQ(trace.LevelOf(c.line), DBG_LEVEL_ERROR);
        ASSERT_EQ(radio.created.size(), 1u);
        // F_GETFD fails on a descriptor that is no longer open, which proves the close without
        // reading from it.
        EXPECT_EQ(::fcntl(radio.created[0], F_GETFD), -1);  // closed
        EXPECT_EQ(ThreadCount(), tasks);
    }
}

TEST_F(BluetoothFake, PacketsFlowBothWaysOverTheLink) {
    int link[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
    // The link must be set before the server is created: FakeAccept looks at it once and then
    // blocks on the listener, so a link added later might not be accepted.
    radio.link[0] = link[0];
    radio.link[1] = link[1];
    Received events;
    CBTHSocketServer server;
    ASSERT_EQ(server.Create(1, 0, 1, &events, 0, "bt"), 1);
    CBTHSocketClient client;
    ASSERT_EQ(client.Create("Sensor-7", 1, 0, 1, &events, 0, "bt"), 1);
    // The client has to speak first, because the server's socket for the answer becomes known to
    // the test with the first data received.
    EXPECT_EQ(client.SendData(kSocketDestServer, "to server", 9), 1);
    ASSERT_TRUE(WaitFor([&] { return events.Server() == "to server"; })) << events.Server();
    EXPECT_EQ(server.SendData(events.serverSide.load(), "to client", 9), 1);
    ASSERT_TRUE(WaitFor([&] { return events.Client() == "to client"; })) << events.Client();
    client.Close();
    server.Close();
}
