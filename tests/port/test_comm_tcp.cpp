// The port behind a network serial server (tcp://HOST:PORT): the test
// holds a small listener on the loopback and plays the server; and why a
// port could not be opened, local or remote.
#include "link/CommVantel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A listening socket on 127.0.0.1 with a port of the system's choosing.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(int backlog = 4) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0)
            std::abort();
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port); }
    // The next client, or -1 when none came in time.
    int Accept(std::chrono::milliseconds within = 10s) const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) <= 0) return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

std::string ReceiveFrom(int fd, std::size_t n, std::chrono::milliseconds within = 10s) {
    std::string out;
    const auto end = Clock::now() + within;
    while (out.size() < n && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buf[4096];
            const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0) break;
            out.append(buf, static_cast<std::size_t>(r));
        }
    }
    return out;
}

void SendTo(int fd, const std::string& s) { ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }

template <class F>
bool Eventually(F pred, std::chrono::milliseconds within = 10s) {
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

// What the port's receive event brought, as the engine would collect it.
struct Collector {
    std::mutex m;
    std::string got;
    void Attach(TCommVantel& port) {
        port.OnCommReceive = [this](TCommPortBase& sender, std::uint16_t size) {
            std::string buf(size, '\0');
            const std::size_t n = sender.Read(buf.data(), size);
            std::lock_guard<std::mutex> lock(m);
            got.append(buf.data(), n);
        };
    }
    std::string Text() {
        std::lock_guard<std::mutex> lock(m);
        return got;
    }
};

}  // namespace

TEST(CommTcp, ExchangesBytesWithTheServerAndLeavesTheLineSettingsToIt) {
    Listener server;
    TCommVantel port;
    port.SetDevice(server.Url());
    // Settings no local port here could take: the server's line is not ours
    // to set, so they must not stop the connection.
    port.SetBaudRate(12345);
    port.SetbyteSize(cbs4);
    Collector rx;
    rx.Attach(port);
    port.Open();
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.IsNetworkOpen());
    EXPECT_EQ(port.OpenedPath(), server.Url());
    EXPECT_EQ(port.LastOpenFailure(), "");
    EXPECT_EQ(port.RtsMode(), TCommVantel::RtsControl::None);
    port.SetRS485(true);  // written while open: nothing to apply on a socket
    EXPECT_EQ(port.RtsMode(), TCommVantel::RtsControl::None);

    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    port.WriteText(all);
    EXPECT_EQ(ReceiveFrom(peer, 256), all);
    SendTo(peer, all);
    EXPECT_TRUE(Eventually([&] { return rx.Text().size() >= 256; }));
    EXPECT_EQ(rx.Text(), all);

    // What nobody read is dropped by Purge and by the next write.
    port.Close();
    port.OnCommReceive = nullptr;
    port.Open();
    const int peer2 = server.Accept();
    ASSERT_GE(peer2, 0);
    SendTo(peer2, "stale");
    ASSERT_TRUE(Eventually([&] { return port.InQueueCount() == 5; }));
    port.Purge();
    EXPECT_EQ(port.InQueueCount(), 0u);
    EXPECT_TRUE(port.IsOpen());
    ::close(peer);
    ::close(peer2);
}

TEST(CommTcp, ServerHangingUpClosesThePortAndOpenConnectsAgain) {
    Listener server;
    TCommVantel port;
    port.SetDevice(server.Url());
    Collector rx;
    rx.Attach(port);

    // The server answers and hangs up at once: the answer still arrives,
    // then the port counts as closed.
    port.Open();
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    port.WriteText("REQUEST");
    EXPECT_EQ(ReceiveFrom(peer, 7), "REQUEST");
    SendTo(peer, "ANSWER");
    ::close(peer);
    EXPECT_TRUE(Eventually([&] { return rx.Text() == "ANSWER"; })) << rx.Text();
    EXPECT_TRUE(Eventually([&] { return !port.IsOpen(); }));
    // Writing to it fails as an error, never as a signal that ends us.
    EXPECT_THROW(port.WriteText("LOST"), ECommError);

    // The next Open connects again, as the engine's next request does.
    port.Open();
    peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(port.IsOpen());
    port.WriteText("AGAIN");
    EXPECT_EQ(ReceiveFrom(peer, 5), "AGAIN");

    // A connection reset (not a clean close) while idle: the same.
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer);
    EXPECT_TRUE(Eventually([&] { return !port.IsOpen(); }));
    port.Open();
    peer = server.Accept();
    ASSERT_GE(peer, 0);
    SendTo(peer, "BACK");
    EXPECT_TRUE(Eventually([&] { return rx.Text() == "ANSWERBACK"; })) << rx.Text();
    ::close(peer);

    // Close after the server went is quick and leaves the port closed.
    EXPECT_TRUE(Eventually([&] { return !port.IsOpen(); }));
    const auto t0 = Clock::now();
    port.Close();
    EXPECT_LT(Clock::now() - t0, 5s);
    EXPECT_EQ(port.OpenedPath(), "");
}

TEST(CommTcp, EveryReasonForAFailedOpenIsNamed) {
    char tmpl[] = "/tmp/vantel-notatty-XXXXXX";
    const int tmp = ::mkstemp(tmpl);
    ASSERT_GE(tmp, 0);
    ::close(tmp);
    const std::string plainFile = tmpl;

    int ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(ptyMaster, 0);
    ASSERT_EQ(::grantpt(ptyMaster), 0);
    ASSERT_EQ(::unlockpt(ptyMaster), 0);
    const std::string pty = ::ptsname(ptyMaster);
    TCommVantel holder;
    holder.SetDevice(pty);
    holder.Open();

    int refusedPort;
    {
        Listener gone;
        refusedPort = gone.port;
    }  // closed: nothing listens there now

    struct Case {
        std::string device;
        std::string reason;  // exact, or the beginning when `prefix`
        bool prefix;
    } cases[] = {
        {"/nonexistent/ttyUSB9", "device missing: /nonexistent/ttyUSB9 does not exist", false},
        {plainFile, "not a terminal: " + plainFile + " is not a serial port", false},
        {pty, "busy: " + pty + " is in use by another program", false},
        {"tcp://127.0.0.1:" + std::to_string(refusedPort),
         "connection refused: nothing listens on 127.0.0.1:" + std::to_string(refusedPort), false},
        {"tcp://no-such-host.invalid:4001", "host not found: \"no-such-host.invalid\" (", true},
        {"tcp://", "bad address: \"tcp://\" names no port (tcp://HOST:PORT)", false},
        {"tcp://host", "bad address: \"tcp://host\" names no port (tcp://HOST:PORT)", false},
        {"tcp://host:99999", "bad address: \"tcp://host:99999\": the port must be a number from 1 to 65535", false},
        {"tcp://host:0", "bad address: \"tcp://host:0\": the port must be a number from 1 to 65535", false},
        {"tcp://host:40x", "bad address: \"tcp://host:40x\": the port must be a number from 1 to 65535", false},
        {"tcp://:80", "bad address: \"tcp://:80\" names no host (tcp://HOST:PORT)", false},
        {"tcp://::1:80", "bad address: \"tcp://::1:80\": an IPv6 address goes in brackets (tcp://[::1]:4001)",
         false},
        {"tcp://[::1]", "bad address: \"tcp://[::1]\" names no port (tcp://HOST:PORT)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TCommVantel port;
        port.SetDevice(c.device);
        const auto t0 = Clock::now();
        try {
            port.Open();
            ADD_FAILURE() << "opened";
        } catch (const ECommOpenError& e) {
            EXPECT_STREQ(e.what(), "Open error ErrorCode = -1");  // fixed; the reason is apart
        }
        EXPECT_LT(Clock::now() - t0, 5s);
        EXPECT_FALSE(port.IsOpen());
        const std::string why = port.LastOpenFailure();
        if (c.prefix)
            EXPECT_EQ(why.substr(0, c.reason.size()), c.reason) << why;
        else
            EXPECT_EQ(why, c.reason);
    }
    // A good open clears the reason of the one before.
    holder.Close();
    TCommVantel port;
    port.SetDevice("/nonexistent/ttyUSB9");
    EXPECT_THROW(port.Open(), ECommOpenError);
    port.SetDevice(pty);
    port.Open();
    EXPECT_EQ(port.LastOpenFailure(), "");
    port.Close();
    ::close(ptyMaster);
    ::unlink(plainFile.c_str());
}

TEST(CommTcp, AServerThatNeverAcceptsTimesOutInsteadOfHanging) {
    // A server that never accepts: its queue of pending connections is
    // filled first. How many it holds depends on the backlog and the
    // system, so connections are added until one no longer completes (over
    // the loopback one completes at once; the SYN of one that finds the
    // queue full is dropped and only sent again a second later).
    Listener full(0);
    std::vector<int> fillers;
    bool queueFull = false;
    for (int i = 0; i < 64 && !queueFull; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(full.port));
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
        pollfd p{s, POLLOUT, 0};
        queueFull = ::poll(&p, 1, 500) == 0;
    }
    ASSERT_TRUE(queueFull) << "the listening socket took every connection";
    TCommVantel port;
    port.SetDevice(full.Url());
    port.SetConnectTimeOut(300);
    const auto t0 = Clock::now();
    EXPECT_THROW(port.Open(), ECommOpenError);
    const auto took = Clock::now() - t0;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 10s);
    EXPECT_EQ(port.LastOpenFailure(),
              "time-out: 127.0.0.1:" + std::to_string(full.port) + " did not accept the connection within 300 ms");
    for (int s : fillers) ::close(s);
}

TEST(CommTcp, NoPermissionNamesTheGroupThatOwnsTheDevice) {
    char tmpl[] = "/tmp/vantel-perm-XXXXXX";
    const int tmp = ::mkstemp(tmpl);
    ASSERT_GE(tmp, 0);
    ::close(tmp);
    const std::string path = tmpl;
    const group* dialout = ::getgrnam("dialout");
    if (!dialout || ::chown(path.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) != 0) {
        ::unlink(path.c_str());
        GTEST_SKIP() << "no group dialout to give the file to";
    }
    const gid_t gid = dialout->gr_gid;
    bool member = ::getegid() == gid;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i) member = member || groups[i] == gid;
    if (member) {
        EXPECT_EQ(TCommVantel::DescribeOpenError(path, EACCES),
                  "no permission: " + path + " does not let its group \"dialout\" read and write it");
    } else {
        EXPECT_EQ(TCommVantel::DescribeOpenError(path, EACCES),
                  "no permission: " + path +
                      " belongs to group \"dialout\"; add your user to that group (sudo usermod -aG dialout $USER) "
                      "and log in again");
    }
    // A device of the caller's own group that still refuses: the mode is at fault.
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
    const std::string own = TCommVantel::DescribeOpenError(path, EPERM);
    EXPECT_EQ(own.rfind("no permission: " + path + " does not let its group \"", 0), 0u) << own;
    ::unlink(path.c_str());
}
