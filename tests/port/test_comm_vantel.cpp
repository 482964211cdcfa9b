// The serial port over a pseudo-terminal: the test holds the master side
// and plays the line; TCommVantel opens the slave as it would a ttyUSB.
#include "link/CommVantel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
        slave = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
    void Send(const std::string& s) const { ASSERT_EQ(::write(master, s.data(), s.size()), (ssize_t)s.size()); }
    // Reads until `n` bytes came or the time is up.
    std::string Receive(std::size_t n, std::chrono::milliseconds within = 10s) const {
        std::string out;
        const auto end = Clock::now() + within;
        while (out.size() < n && Clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                ssize_t r = ::read(master, buf, std::min(sizeof buf, n - out.size()));
                if (r > 0) out.append(buf, static_cast<std::size_t>(r));
            }
        }
        return out;
    }
    termios Line() const {
        termios t{};
        ::tcgetattr(master, &t);  // on a pty master this is the slave's setting
        return t;
    }
};

template <class F>
bool Eventually(F pred, std::chrono::milliseconds within = 10s) {
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

}  // namespace

TEST(CommVantel, ExchangesBytesAndAnnouncesWhatArrived) {
    Pty pty;
    TCommVantel port;
    port.SetDevice(pty.slave);
    std::string received;
    std::mutex m;
    port.OnCommReceive = [&](TCommPortBase& sender, std::uint16_t size) {
        std::string buf(size, '\0');
        const std::size_t n = sender.Read(buf.data(), size);
        std::lock_guard<std::mutex> lock(m);
        received.append(buf.data(), n);
    };
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.OpenedPath(), pty.slave);

    // Every byte value passes unchanged both ways (raw line, no CR/LF mapping).
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    port.WriteText(all);
    EXPECT_EQ(pty.Receive(256), all);
    pty.Send(all);
    EXPECT_TRUE(Eventually([&] { std::lock_guard<std::mutex> l(m); return received.size() >= 256; }));
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(received, all);
}

TEST(CommVantel, LineSettingsReachTheDevice) {
    struct Case {
        int baud;
        std::uint16_t user;
        TCommByteSize bits;
        TCommParityBits parity;
        TCommStopBits stop;
        speed_t speed;
        tcflag_t size, parityFlags, cstopb;
    };
    const Case cases[] = {
        {-1, 38400, cbs8, cpbNone, csb1, B38400, CS8, 0, 0},
        {1200, 9600, cbs7, cpbEven, csb2, B1200, CS7, PARENB, CSTOPB},
        {19200, 9600, cbs8, cpbOdd, csb1, B19200, CS8, PARENB | PARODD, 0},
        {9600, 9600, cbs8, cpbMark, csb2, B9600, CS8, PARENB | PARODD | CMSPAR, CSTOPB},
        {4800, 9600, cbs5, cpbSpace, csb1, B4800, CS5, PARENB | CMSPAR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        Pty pty;
        TCommVantel port;
        port.SetDevice(pty.slave);
        port.SetBaudRate(c.baud);
        port.SetBaudRateUserDefined(c.user);
        port.SetbyteSize(c.bits);
        port.SetParityBits(c.parity);
        port.SetStopBits(c.stop);
        // What the port asks of the driver...
        termios want{};
        port.MakeLineSettings(want);
        EXPECT_EQ(want.c_cflag & CSIZE, c.size);
        EXPECT_EQ(want.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
        EXPECT_EQ(want.c_iflag & INPCK, c.parityFlags ? tcflag_t(INPCK) : 0u);
        EXPECT_EQ(want.c_cflag & CRTSCTS, 0u);  // RTS is direction control, not handshake
        // ...and what reaches it (a pty keeps speed and stop bits, not the
        // character size or parity).
        port.Open();
        const termios t = pty.Line();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.cstopb);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
    // Written while open, a setting applies at once.
    Pty pty;
    TCommVantel port;
    port.SetDevice(pty.slave);
    port.Open();
    port.SetBaudRate(2400);
    termios t = pty.Line();
    EXPECT_EQ(cfgetospeed(&t), B2400);
}

TEST(CommVantel, WhatLinuxCannotDoIsRefusedAtOpen) {
    Pty pty;
    struct Case {
        TCommByteSize bits;
        TCommStopBits stop;
        int baud;
        const char* words;
    } cases[] = {
        {cbs4, csb1, 9600, "4 data bits"},
        {cbs8, csb15, 9600, "1.5 stop bits"},
        {cbs8, csb1, 12345, "12345 bit/s"},
    };
    for (const Case& c : cases) {
        TCommVantel port;
        port.SetDevice(pty.slave);
        port.SetbyteSize(c.bits);
        port.SetStopBits(c.stop);
        port.SetBaudRate(c.baud);
        try {
            port.Open();
            ADD_FAILURE() << c.words << " accepted";
        } catch (const ECommError& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
        EXPECT_FALSE(port.IsOpen());
    }
    // The refusal left the device free for a sound setting.
    TCommVantel ok;
    ok.SetDevice(pty.slave);
    EXPECT_NO_THROW(ok.Open());
}

TEST(CommVantel, SecondProgramOnThePortIsRefusedButABriefHoldIsWaitedOut) {
    Pty pty;
    TCommVantel first;
    first.SetDevice(pty.slave);
    first.Open();
    TCommVantel second;
    second.SetDevice(pty.slave);
    try {
        second.Open();
        FAIL() << "second open accepted";
    } catch (const ECommOpenError& e) {
        EXPECT_STREQ(e.what(), "Open error ErrorCode = -1");
    }
    EXPECT_FALSE(second.IsOpen());
    first.Close();

    // Someone else holds the port for 100 ms: the retry loop gets it.
    int other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // (Well within the quarter second of tries, even on a busy machine.)
    std::thread release([other] {
        std::this_thread::sleep_for(20ms);
        ::close(other);
    });
    EXPECT_NO_THROW(second.Open());
    release.join();
    EXPECT_TRUE(second.IsOpen());
}

TEST(CommVantel, RefusesToWorkClosedOrBeyondTheOutputQueue) {
    Pty pty;
    TCommVantel port;
    port.SetDevice(pty.slave);
    char b[4] = {};
    for (auto op : {0, 1}) {
        try {
            if (op == 0) port.Write(b, 1); else port.Read(b, 1);
            ADD_FAILURE() << "closed port accepted op " << op;
        } catch (const ECommError& e) {
            EXPECT_STREQ(e.what(), "Communication not started yet");
        }
    }
    port.SetOutQueueSize(64);
    port.Open();
    const std::string exact(64, 'x');
    EXPECT_NO_THROW(port.WriteText(exact));
    EXPECT_EQ(pty.Receive(64), exact);
    try {
        port.WriteText(exact + "y");
        FAIL() << "65 bytes accepted";
    } catch (const ECommError& e) {
        EXPECT_STREQ(e.what(), "Too long sending data length");
    }
    // Nothing of the refused write went out: the next byte is the next write's.
    port.WriteText("z");
    EXPECT_EQ(pty.Receive(1), "z");
}

TEST(CommVantel, CloseReleasesTheWatchThreadAtOnce) {
    Pty pty;
    TCommVantel port;
    port.SetDevice(pty.slave);
    port.OnCommReceive = [](TCommPortBase&, std::uint16_t) {};
    for (int round = 0; round < 3; ++round) {
        port.Open();
        if (round > 0) std::this_thread::sleep_for(20ms);  // the watch thread in its wait, or not yet
        // The watch's wait has no time limit: Close ends it through the
        // wake-up descriptor or not at all, so a generous bound tells.
        const auto t0 = Clock::now();
        port.Close();
        EXPECT_LT(Clock::now() - t0, 5s);
        EXPECT_FALSE(port.IsOpen());
    }
    // and the exclusive hold went with it: anybody may open the slave again
    TCommVantel again;
    again.SetDevice(pty.slave);
    EXPECT_NO_THROW(again.Open());
}

TEST(CommVantel, UnwantedBytesNeitherSpinTheWatchNorSpoilTheNextExchange) {
    Pty pty;
    TCommVantel port;
    port.SetDevice(pty.slave);
    std::atomic<bool> wanted{false};
    std::atomic<int> raised{0};
    std::string got;
    std::mutex m;
    port.OnCommReceive = [&](TCommPortBase& sender, std::uint16_t size) {
        ++raised;
        if (!wanted) return;  // nothing in flight: leave them in the queue
        std::string buf(size, '\0');
        const std::size_t n = sender.Read(buf.data(), size);
        std::lock_guard<std::mutex> lock(m);
        got.append(buf.data(), n);
    };
    port.Open();
    pty.Send("noise!");
    // Announced, then left alone: the watch stops polling the port rather
    // than being woken by the same bytes for ever.
    ASSERT_TRUE(Eventually([&] { return raised.load() >= 1 && port.WatchParked(); }, 10s));
    const int announced = raised.load();
    EXPECT_LE(announced, 2);
    EXPECT_EQ(port.InQueueCount(), 6u);

    pty.Send("more");  // new bytes are announced again
    ASSERT_TRUE(Eventually([&] { return raised.load() > announced; }, 10s));

    // A request goes out: the reply that follows arrives alone.
    wanted = true;
    port.WriteText("REQUEST");
    EXPECT_EQ(pty.Receive(7), "REQUEST");
    pty.Send("REPLY");
    // The noise would come first: what arrives is the reply and nothing else.
    ASSERT_TRUE(Eventually([&] { std::lock_guard<std::mutex> l(m); return got.size() >= 5; }, 10s));
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(got, "REPLY");
}

TEST(CommVantel, FarEndHangingUpDoesNotSpinTheWatch) {
    auto pty = std::make_unique<Pty>();
    TCommVantel port;
    port.SetDevice(pty->slave);
    std::atomic<int> raised{0};
    port.OnCommReceive = [&](TCommPortBase&, std::uint16_t) { ++raised; };
    port.Open();
    pty.reset();  // master gone: the slave reports a hang-up for ever
    // The watch stops polling the hung-up port instead of spinning on it.
    EXPECT_TRUE(Eventually([&] { return port.WatchParked(); }, 10s));
    const auto t0 = Clock::now();
    port.Close();
    EXPECT_LT(Clock::now() - t0, 5s);
}

// A device that went away (here the far end of a pseudo-terminal; an
// adapter pulled out alike): the failed write makes the port count as
// closed, and opening it again says the device is missing.
TEST(CommVantel, DeviceGoneCountsAsClosedAndReopeningNamesWhy) {
    auto pty = std::make_unique<Pty>();
    const std::string path = pty->slave;
    TCommVantel port;
    port.SetDevice(path);
    port.Open();
    pty.reset();
    EXPECT_THROW(port.WriteText("HELLO"), ECommReadWriteError);
    EXPECT_FALSE(port.IsOpen());
    // (Another program, or a test running beside this one, may have been
    // given the freed pseudo-terminal number meanwhile; then the open is of
    // its device, and succeeds or fails for reasons of its own.)
    try {
        port.Open();
    } catch (const ECommOpenError&) {
        if (::access(path.c_str(), F_OK) != 0)
            EXPECT_EQ(port.LastOpenFailure(), "device missing: " + path + " does not exist");
        else
            EXPECT_NE(port.LastOpenFailure(), "");
    }
}

TEST(CommVantel, PortNumbersMapToDevices) {
    TCommVantel port;
    port.SetPort(3);
    const std::string def = port.DevicePath();
    EXPECT_TRUE(def == "/dev/ttyUSB2" || def == "/dev/ttyS2") << def;
    port.SetPortDevices({{3, "/dev/ttyACM7"}, {1, "/dev/null"}});
    EXPECT_EQ(port.DevicePath(), "/dev/ttyACM7");
    port.SetDevice("/tmp/direct");
    EXPECT_EQ(port.DevicePath(), "/tmp/direct");

    // Changing the port of an open port waits for the next Open.
    Pty a, b;
    TCommVantel live;
    live.SetDevice(a.slave);
    live.Open();
    live.SetDevice(b.slave);
    EXPECT_EQ(live.OpenedPath(), a.slave);
    live.Close();
    live.Open();
    EXPECT_EQ(live.OpenedPath(), b.slave);
}

TEST(CommVantel, Rs485SwitchOnlyTouchesItsOwnFlowControl) {
    TCommVantel port;
    port.SetFlowControls({cfcDtrDsr, cfcRtsCts, cfcXonXoff});
    port.SetRS485(false);
    EXPECT_EQ(port.FlowControls(), (TCommFlowControls{cfcDtrDsr, cfcXonXoff}));
    port.SetRS485(true);
    EXPECT_EQ(port.FlowControls(), (TCommFlowControls{cfcDtrDsr, cfcRtsCts, cfcXonXoff}));

    // A pty has no RS-485 mode: the program switches RTS around writes itself.
    Pty pty;
    TCommVantel live;
    live.SetDevice(pty.slave);
    live.Open();
    EXPECT_EQ(live.RtsMode(), TCommVantel::RtsControl::Program);
    live.SetRS485(false);
    EXPECT_EQ(live.RtsMode(), TCommVantel::RtsControl::None);
}
