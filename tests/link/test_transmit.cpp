#include "FakeLink.h"
#include "link/KorvanTransmit.h"
#include "model/DemoSet.h"
#include "model/SysData1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using namespace vantel;

namespace {

struct Event {
    int InvNo;
    bool TimeOut;
    bool Err;
    int Data;
    std::string CmdKind, FuncKind, ExtraData;
    int FuncNo;
    int Key;
    std::int64_t At;
};

// Engine on a loop dispatcher, a fake port and a fake clock. The port is
// declared before the engine so it outlives it.
struct Rig {
    explicit Rig(bool autoClock = true) : clock(autoClock), port(&clock), engine(ui, clock) {
        engine.Comm = &port;
        port.OnCommReceive = [this](TCommPortBase&, std::uint16_t n) { engine.CommReceive(n); };
        engine.OnKorvanTransmitReceive = [this](TKorvanTransmit& e, int invNo, bool to, bool err) {
            EXPECT_EQ(e.ErrTimeOut(), to);
            EXPECT_EQ(e.Err(), err);
            events.push_back({invNo, to, err, e.Data, e.CmdKind, e.FuncKind, e.ExtraData, e.FuncNo,
                              e.Key, clock.NowMs()});
        };
    }
    bool WaitEvents(std::size_t n) {
        return ui.ProcessUntil([&] { return events.size() >= n; }, 5s);
    }
    bool Read(int invNo, const std::string& group, int no, int timeOut = 1000) {
        return engine.AddRequest("R", 0, timeOut, no, group, "", invNo);
    }
    // Frames written that are requests (not protocol-switch messages).
    int RequestWrites() const {
        int n = 0;
        for (const auto& w : port.Written()) n += w.size() == kFrameLength && w[3] == kENQ;
        return n;
    }

    TLoopDispatcher ui;
    TFakeClock clock;
    TFakePort port;
    TKorvanTransmit engine;
    std::vector<Event> events;
};

// Answers every request for station `station` with an ACK carrying `value`.
std::function<std::string(const std::string&)> Station(int station, std::uint16_t value) {
    return [=](const std::string& w) -> std::string {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok || f.Station != station) return "";
        return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, value);
    };
}

}  // namespace

TEST(Transmit, ReadAnswered) {
    Rig rig;
    rig.port.Responder = [](const std::string& w) {
        RequestFrame f;
        EXPECT_EQ(ParseRequestFrame(w, f), RequestCheck::Ok);
        return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 0xFFFE, true);
    };
    ASSERT_TRUE(rig.Read(2, "M", 9));
    ASSERT_TRUE(rig.WaitEvents(1));
    const Event& e = rig.events[0];
    EXPECT_EQ(e.InvNo, 2);
    EXPECT_FALSE(e.TimeOut);
    EXPECT_FALSE(e.Err);
    EXPECT_EQ(e.Data, -2);
    EXPECT_EQ(e.ExtraData, "-");
    EXPECT_EQ(e.CmdKind, "R");
    EXPECT_EQ(e.FuncKind, "M");
    EXPECT_EQ(e.FuncNo, 9);
    EXPECT_EQ(rig.engine.DataCount(), 0);
    ASSERT_EQ(rig.port.Written().size(), 1u);
    EXPECT_EQ(rig.port.Written()[0].substr(1, 8), "03\x05RM09 ");
    EXPECT_EQ(rig.port.Opens(), 1);  // opened lazily by the first request
}

// A silent station: three attempts, the switch-back message of the protocol
// mode and a 300 ms pause only before the second.
TEST(Transmit, SilentStationRepeatsWithSwitchBack) {
    struct Case {
        int protocol;
        std::string switchBack;
    } cases[] = {{0, ""}, {1, kBackFromRtuMessage}, {2, kBackFromKeypadMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        Rig rig;
        rig.engine.Retry = 2;
        rig.engine.ProtcolChange = c.protocol;
        ASSERT_TRUE(rig.Read(0, "F", 3, 200));
        ASSERT_TRUE(rig.WaitEvents(1));
        const auto w = rig.port.Written();
        const auto t = rig.port.WriteTimes();
        const std::string req = w[0];
        std::vector<std::string> expected{req};
        if (!c.switchBack.empty()) expected.push_back(c.switchBack);
        expected.insert(expected.end(), {req, req});
        EXPECT_EQ(w, expected);
        const std::size_t second = c.switchBack.empty() ? 1 : 2;
        EXPECT_EQ(t[second] - t[0], 200 + 300);  // time-out, then the pause
        EXPECT_EQ(t[second + 1] - t[second], 200);  // no pause before the third
        if (!c.switchBack.empty()) {
            EXPECT_EQ(t[1] - t[0], 200);
        }
        EXPECT_TRUE(rig.events[0].TimeOut);
        EXPECT_FALSE(rig.events[0].Err);
        EXPECT_EQ(rig.events[0].Data, 0);
        EXPECT_EQ(rig.events[0].InvNo, 0);
        EXPECT_EQ(rig.events[0].FuncNo, 3);
        EXPECT_EQ(rig.engine.DataCount(), 0);
        ASSERT_TRUE(Settle(rig.ui, rig.engine));
        EXPECT_EQ(rig.events.size(), 1u);
        EXPECT_EQ(rig.port.Written().size(), expected.size());
    }
}

TEST(Transmit, RetryCountFollowsSetting) {
    Rig rig;
    rig.engine.Retry = 0;
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_EQ(rig.RequestWrites(), 1);
    EXPECT_TRUE(rig.events[0].TimeOut);
}

// NAK 71..73 and unknown codes are repeated; 74..81 end the exchange at once.
TEST(Transmit, RefusalCodes) {
    struct Case {
        int code;
        int attempts;
    } cases[] = {{71, 3}, {73, 3}, {0x50, 1}, {74, 1}, {81, 1}, {82, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        rig.port.Responder = [&](const std::string& w) {
            RequestFrame f;
            if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
            return BuildNakFrame(f.Station, f.Command, f.Group, f.Number, c.code);
        };
        ASSERT_TRUE(rig.engine.AddRequest("W", 5, 1000, 7, "F", "", 4));
        ASSERT_TRUE(rig.WaitEvents(1));
        EXPECT_EQ(rig.RequestWrites(), c.attempts);
        EXPECT_TRUE(rig.events[0].Err);
        EXPECT_FALSE(rig.events[0].TimeOut);
        EXPECT_EQ(rig.events[0].Data, c.code);
    }
}

TEST(Transmit, NakThenAckSucceeds) {
    Rig rig;
    int calls = 0;
    rig.port.Responder = [&](const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
        return ++calls == 1 ? BuildNakFrame(f.Station, f.Command, f.Group, f.Number, 72)
                            : BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 600);
    };
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_EQ(rig.RequestWrites(), 2);
    EXPECT_FALSE(rig.events[0].Err);
    EXPECT_EQ(rig.events[0].Data, 600);
}

TEST(Transmit, ReplyFromOtherStationWaitsForDeadline) {
    Rig rig;
    rig.engine.Retry = 0;
    rig.port.Responder = [](const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
        return BuildAckFrame(f.Station + 1, f.Command, f.Group, f.Number, 1);
    };
    const std::int64_t start = rig.clock.NowMs();
    ASSERT_TRUE(rig.Read(0, "F", 3, 700));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_TRUE(rig.events[0].TimeOut);
    EXPECT_EQ(rig.events[0].At - start, 700);
}

// Garbled replies on every attempt leave nothing to trust: the exchange is
// reported as a communication failure, not as a value.
TEST(Transmit, GarbledRepliesReportedAsFailure) {
    Rig rig;
    rig.port.Responder = [](const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
        std::string reply = BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 1234);
        reply[15] = reply[15] == '0' ? '1' : '0';
        return reply;
    };
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_EQ(rig.RequestWrites(), 3);
    EXPECT_TRUE(rig.events[0].TimeOut);
    EXPECT_EQ(rig.events[0].Data, 0);
}

TEST(Transmit, RepliesSplitAcrossReceiveEventsAndQueueOrder) {
    Rig rig;
    rig.port.Responder = [&](const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
        const std::string reply = BuildAckFrame(f.Station, f.Command, f.Group, f.Number, f.Number * 10);
        rig.port.Deliver(reply.substr(0, 5));  // the line delivers in pieces
        return reply.substr(5);
    };
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(rig.Read(i, "F", i));
    ASSERT_TRUE(rig.WaitEvents(5));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.events[i].InvNo, i + 1);
        EXPECT_EQ(rig.events[i].Data, (i + 1) * 10);
        EXPECT_EQ(rig.events[i].Key, rig.events[0].Key + i);
    }
}

// Bytes that arrive with nothing in flight must not be taken for the start
// of the next reply.
TEST(Transmit, StrayBytesWhileIdleDoNotCorruptNextExchange) {
    Rig rig;
    rig.port.Responder = Station(1, 600);
    rig.port.Open();
    rig.port.Deliver("\x01" "01\x06R");
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_FALSE(rig.events[0].TimeOut);
    EXPECT_EQ(rig.events[0].Data, 600);
    EXPECT_EQ(rig.RequestWrites(), 1);
}

TEST(Transmit, QueueHolds255) {
    Rig rig;
    rig.engine.SetSuspend(true);
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(rig.Read(i % 31, "F", 1)) << i;
    EXPECT_FALSE(rig.Read(0, "F", 2));
    EXPECT_EQ(rig.engine.DataCount(), 255);
    EXPECT_TRUE(rig.port.Written().empty());
    EXPECT_TRUE(rig.engine.CancelRequests(-1));
    EXPECT_EQ(rig.engine.DataCount(), 0);
    EXPECT_TRUE(rig.Read(0, "F", 2));
}

TEST(Transmit, CancelStationSparesTakenRequest) {
    Rig rig;
    rig.engine.SetSuspend(true);
    EXPECT_TRUE(rig.engine.CancelRequests(3));  // empty queue
    ASSERT_TRUE(rig.Read(1, "F", 1));
    ASSERT_TRUE(rig.ui.ProcessUntil(
        [&] { return rig.engine.Slot(rig.engine.DataPoint()).Taken; }, 5s));
    const int taken = rig.engine.Slot(rig.engine.DataPoint()).Key;
    ASSERT_TRUE(rig.Read(1, "F", 2));
    ASSERT_TRUE(rig.Read(1, "F", 3));
    ASSERT_TRUE(rig.Read(1, "F", 4));
    ASSERT_TRUE(rig.Read(2, "F", 5));
    EXPECT_FALSE(rig.engine.CancelRequests(1));
    ASSERT_EQ(rig.engine.DataCount(), 2);
    EXPECT_EQ(rig.engine.Slot(rig.engine.DataPoint()).Key, taken);
    EXPECT_EQ(rig.engine.Slot(rig.engine.DataPoint() + 1).Station, 3);
    EXPECT_EQ(rig.engine.Slot(rig.engine.DataPoint() + 1).FuncNo, 5);

    rig.port.Responder = [](const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return std::string();
        return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, f.Number);
    };
    rig.engine.SetSuspend(false);
    ASSERT_TRUE(rig.WaitEvents(2));
    EXPECT_EQ(rig.events[0].FuncNo, 1);
    EXPECT_EQ(rig.events[1].FuncNo, 5);
}

// A full cancel while a request is on the line: its reply still ends the
// exchange, and a request queued after the cancel is not lost with it.
TEST(Transmit, CancelAllWhileInFlight) {
    Rig rig(/*autoClock=*/false);
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.ui.ProcessUntil([&] { return rig.port.Written().size() == 1; }, 5s));
    EXPECT_TRUE(rig.engine.CancelRequests(-1));
    EXPECT_EQ(rig.engine.DataCount(), 0);
    ASSERT_TRUE(rig.Read(1, "F", 4));
    rig.port.Responder = Station(2, 44);
    rig.port.Deliver(BuildAckFrame(1, 'R', 'F', 3, 33));
    ASSERT_TRUE(rig.WaitEvents(2));
    EXPECT_EQ(rig.events[0].InvNo, 0);
    EXPECT_EQ(rig.events[0].Data, 33);
    EXPECT_FALSE(rig.events[0].TimeOut);
    EXPECT_EQ(rig.events[1].InvNo, 1);
    EXPECT_EQ(rig.events[1].Data, 44);
    EXPECT_EQ(rig.engine.DataCount(), 0);
}

TEST(Transmit, SuspendHoldsNewRequests) {
    Rig rig;
    rig.port.Responder = Station(1, 5);
    rig.engine.SetSuspend(true);
    ASSERT_TRUE(rig.Read(0, "F", 3));
    // The sender thread has seen the request and decided to hold it.
    ASSERT_TRUE(Settle(rig.ui, rig.engine));
    EXPECT_TRUE(rig.port.Written().empty());
    EXPECT_EQ(rig.engine.DataCount(), 1);
    EXPECT_TRUE(rig.events.empty());
    rig.engine.SetSuspend(false);
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_EQ(rig.events[0].Data, 5);
}

TEST(Transmit, PortThatWillNotOpenSuspends) {
    Rig rig;
    std::vector<std::string> warnings;
    rig.engine.OnWarning = [&](const std::string& t) { warnings.push_back(t); };
    rig.port.FailOpen = true;
    rig.port.Responder = Station(1, 9);
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.ui.ProcessUntil([&] { return !warnings.empty(); }, 5s));
    EXPECT_EQ(warnings[0], "Do not open the communication port");
    EXPECT_TRUE(rig.engine.Suspended());
    EXPECT_EQ(rig.engine.DataCount(), 1);
    rig.port.FailOpen = false;
    rig.engine.SetSuspend(false);
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_EQ(rig.events[0].Data, 9);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(Transmit, RequestPortCloseReopensBeforeNextRequest) {
    Rig rig;
    rig.port.Responder = Station(1, 1);
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    rig.engine.RequestPortClose();
    ASSERT_TRUE(rig.Read(0, "F", 4));
    ASSERT_TRUE(rig.WaitEvents(2));
    EXPECT_EQ(rig.port.Closes(), 1);
    EXPECT_EQ(rig.port.Opens(), 2);
    EXPECT_TRUE(rig.port.IsOpen());
}

// The UI thread reopens the port (Apply of the settings) while the sender
// thread opens and writes it: the two take turns, so the port is never
// closed under a write in progress, and each request is still answered
// (a reply lost to a reopening costs a repetition).
TEST(Transmit, ReopenTakesTurnsWithTheSenderThread) {
    Rig rig;
    std::atomic<int> writing{0}, closedUnderWrite{0};
    rig.port.Responder = [&](const std::string& w) {
        ++writing;
        std::this_thread::sleep_for(200us);  // a write that takes a while
        --writing;
        return Station(1, 7)(w);
    };
    rig.port.OnClose = [&] {
        if (writing.load() > 0) ++closedUnderWrite;
    };
    const int requests = 200;
    for (int i = 0; i < requests; ++i) {
        ASSERT_TRUE(rig.Read(0, "F", i % 50));
        rig.ui.ProcessPending();  // the sender thread takes it up meanwhile
        std::string error;
        ASSERT_TRUE(rig.engine.ReopenPort(error)) << error;
        ASSERT_TRUE(rig.WaitEvents(static_cast<std::size_t>(i) + 1)) << "request " << i;
    }
    ASSERT_TRUE(Settle(rig.ui, rig.engine));
    EXPECT_EQ(closedUnderWrite.load(), 0);
    EXPECT_GE(rig.port.Closes(), requests - 1);  // the first may find it not yet open
    EXPECT_TRUE(rig.port.IsOpen());
    ASSERT_EQ(rig.events.size(), static_cast<std::size_t>(requests));
    for (const auto& e : rig.events) {
        EXPECT_FALSE(e.TimeOut);
        EXPECT_EQ(e.Data, 7);
    }
}

// A network port whose server hung up counts as closed: the connection is
// dropped under the first attempt (no answer), the repetition opens the port
// again and is answered; and a drop between requests is mended by the next.
TEST(Transmit, PortThatClosesUnderAnExchangeIsOpenedAgain) {
    Rig rig;
    rig.engine.Retry = 1;
    int writes = 0;
    rig.port.Responder = [&](const std::string& w) -> std::string {
        if (++writes == 1) {
            rig.port.Close();  // the server went away with the request
            return "";
        }
        return Station(1, 42)(w);
    };
    ASSERT_TRUE(rig.Read(0, "F", 3, 200));
    ASSERT_TRUE(rig.WaitEvents(1));
    EXPECT_FALSE(rig.events[0].TimeOut);
    EXPECT_EQ(rig.events[0].Data, 42);
    EXPECT_EQ(rig.RequestWrites(), 2);
    EXPECT_EQ(rig.port.Opens(), 2);

    rig.port.Close();
    ASSERT_TRUE(rig.Read(0, "F", 4));
    ASSERT_TRUE(rig.WaitEvents(2));
    EXPECT_EQ(rig.events[1].Data, 42);
    EXPECT_EQ(rig.port.Opens(), 3);

    // Dropped under the request and not to be had again: the warning of a
    // port that will not open, sending held, the request kept for later.
    std::vector<std::string> warnings;
    rig.engine.OnWarning = [&](const std::string& t) { warnings.push_back(t); };
    writes = 0;
    rig.port.Responder = [&](const std::string& w) -> std::string {
        if (++writes == 1) {
            rig.port.Close();
            rig.port.FailOpen = true;
            return "";
        }
        return Station(1, 43)(w);
    };
    ASSERT_TRUE(rig.Read(0, "F", 5, 200));
    ASSERT_TRUE(rig.ui.ProcessUntil([&] { return !warnings.empty(); }, 5s));
    EXPECT_EQ(warnings[0], "Do not open the communication port");
    EXPECT_TRUE(rig.engine.Suspended());
    EXPECT_EQ(rig.engine.DataCount(), 1);
    EXPECT_EQ(rig.events.size(), 2u);
    rig.port.FailOpen = false;
    rig.engine.SetSuspend(false);
    ASSERT_TRUE(rig.WaitEvents(3));
    EXPECT_FALSE(rig.events[2].TimeOut);
    EXPECT_EQ(rig.events[2].Data, 43);
    EXPECT_EQ(rig.events[2].FuncNo, 5);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(Transmit, Broadcast) {
    for (bool echo : {false, true}) {
        SCOPED_TRACE(echo);
        Rig rig;
        rig.port.Echo = echo;
        rig.port.Responder = Station(1, 77);
        ASSERT_TRUE(rig.engine.AddRequest("W", 1, 1000, 6, "S", "", kBroadcastInvNo));
        ASSERT_TRUE(rig.Read(0, "F", 3));
        ASSERT_TRUE(rig.WaitEvents(1));
        EXPECT_EQ(rig.events[0].InvNo, 0);  // no event for the broadcast
        EXPECT_EQ(rig.events[0].Data, 77);  // echo of the read not taken for a reply
        const auto w = rig.port.Written();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].substr(1, 2), "99");
        const auto t = rig.port.WriteTimes();
        EXPECT_GE(t[1] - t[0], 11);
        EXPECT_LT(t[1] - t[0], 1000);  // not held until a time-out
        ASSERT_TRUE(Settle(rig.ui, rig.engine));
        EXPECT_EQ(rig.events.size(), 1u);
        EXPECT_EQ(rig.engine.DataCount(), 0);
    }
}

TEST(Transmit, DemoAnswers) {
    Rig rig;
    rig.engine.Demo = true;
    const std::int64_t start = rig.clock.NowMs();
    ASSERT_TRUE(rig.Read(0, "M", 9));
    ASSERT_TRUE(rig.Read(4, "M", 23));
    ASSERT_TRUE(rig.engine.AddRequest("W", 1, 1000, 6, "S", "", kBroadcastInvNo));
    ASSERT_TRUE(rig.engine.AddRequest("W", 123, 1000, 7, "F", "", 2));
    ASSERT_TRUE(rig.Read(1, "P", 2));
    ASSERT_TRUE(rig.WaitEvents(4));
    ASSERT_TRUE(Settle(rig.ui, rig.engine));
    ASSERT_EQ(rig.events.size(), 4u);  // none for the broadcast
    EXPECT_EQ(rig.events[0].Data, 2500);
    EXPECT_GE(rig.events[0].At - start, 50);
    EXPECT_EQ(rig.events[1].Data, 8467);
    EXPECT_EQ(rig.events[1].InvNo, 4);
    EXPECT_EQ(rig.events[2].CmdKind, "W");
    EXPECT_EQ(rig.events[2].Data, 8467);  // a write keeps the previous value
    EXPECT_EQ(rig.events[2].InvNo, 2);
    EXPECT_EQ(rig.events[3].Data, 3000);
    for (const auto& e : rig.events) EXPECT_FALSE(e.TimeOut || e.Err);
    EXPECT_TRUE(rig.port.Written().empty());
    EXPECT_EQ(rig.port.Opens(), 0);
}

TEST(Transmit, DemoTable) {
    struct Case {
        const char* group;
        int no;
        int lo, hi;  // inclusive range of the answer
    } cases[] = {
        {"M", 1, 20000, 20000}, {"M", 14, 33, 33},   {"M", 25, 50000, 50000},
        {"M", 7, 3000, 3499},   {"M", 12, 2000, 2049}, {"M", 30, 0, 999},
        {"E", 5, 0, 29},        {"E", 10, 0, 99},    {"H", 30, 3, 3},
        {"P", 8, 3255, 3255},   {"A", 12, 1842, 1842}, {"o", 11, 11, 11},
        {"o", 12, 0, 9},        {"F", 3, 0, 9},      {"S", 5, 5000, 5000},
        {"S", 6, 1, 1},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 20; ++i) {
            const int v = TKorvanTransmit::DemoValue(c.group, c.no);
            EXPECT_GE(v, c.lo) << c.group << c.no;
            EXPECT_LE(v, c.hi) << c.group << c.no;
        }
    }
}

// The demo station with its set: a drive of the demo model as delivered,
// whose monitor items and command data agree with its codes. (The set's
// values against every model's ranges: the shipped-data tests.)
TEST(Transmit, DemoStationAgreesWithItsModel) {
    TSysData1 sys(VANTEL_PROGRAM_DIR, false);
    sys.SaveOnDestroy = false;
    Rig rig;
    rig.engine.Demo = true;
    rig.engine.DemoSet = vantel::LoadDemoSet(sys);
    ASSERT_NE(rig.engine.DemoSet, nullptr);
    const std::vector<std::pair<std::string, int>> asked = {{"F", 3}, {"F", 4},  {"F", 5},  {"M", 5}, {"M", 9},
                                                            {"S", 5}, {"S", 6},  {"M", 13}, {"M", 14}};
    for (const auto& [group, no] : asked) ASSERT_TRUE(rig.Read(0, group, no));
    ASSERT_TRUE(rig.WaitEvents(asked.size()));
    std::map<std::string, int> v;
    for (std::size_t i = 0; i < asked.size(); ++i)
        v[asked[i].first + std::to_string(asked[i].second)] = rig.events[i].Data;
    // F03 to F05 in 0.1 Hz, as the demo model stores them; items in 0.01 Hz.
    EXPECT_EQ(v["F3"], 600);  // 60.0 Hz, not a value below the range's 25.0 Hz
    EXPECT_LE(v["F5"], v["F4"]);
    EXPECT_LE(v["M5"], v["F3"] * 10);
    EXPECT_GE(v["M5"], v["F5"] * 10);
    EXPECT_LE(v["M5"], v["F4"] * 10);
    EXPECT_LE(v["M9"], v["M5"]);   // ramping up towards its command
    EXPECT_EQ(v["S5"], v["M5"]);  // the command data are what the monitor shows
    EXPECT_EQ(v["S6"] & 3, 1);    // FWD, as the status word and the FWD terminal say
    EXPECT_EQ(v["M14"] & 3, 1);
    EXPECT_EQ(v["M13"] & 1, 1);
}

TEST(Transmit, ShutdownSwitchesProtocol) {
    struct Case {
        int protocol;
        bool demo;
        std::string frame;  // "" = nothing written at shutdown
    } cases[] = {{0, false, ""}, {1, false, kSwitchToRtuFrame}, {2, false, kSwitchToKeypadFrame},
                 {1, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        TFakeClock clock;
        TFakePort port(&clock);
        {
            TLoopDispatcher ui;
            TKorvanTransmit engine(ui, clock);
            engine.Comm = &port;
            engine.ProtcolChange = c.protocol;
            engine.Demo = c.demo;
            port.Open();
        }
        const auto w = port.Written();
        if (c.frame.empty()) {
            EXPECT_TRUE(w.empty());
            EXPECT_TRUE(port.IsOpen());
        } else {
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0], c.frame);
            EXPECT_FALSE(port.IsOpen());
        }
    }
}

// Real time: closing the engine while a request waits on a silent line ends
// well within the request's time-out.
TEST(Transmit, ShutdownWhileInFlightDoesNotHang) {
    TFakePort port;
    TLoopDispatcher ui;
    auto engine = std::make_unique<TKorvanTransmit>(ui);
    engine->Comm = &port;
    port.OnCommReceive = [&](TCommPortBase&, std::uint16_t n) { engine->CommReceive(n); };
    ASSERT_TRUE(engine->AddRequest("R", 0, 5000, 3, "F", "", 0));
    ASSERT_TRUE(ui.ProcessUntil([&] { return port.Written().size() == 1; }, 5s));
    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(Transmit, DebugLogs) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vantel_link_logs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        Rig rig;
        rig.engine.Debug = true;
        rig.engine.DebugFileStack = (dir / "Stack.log").string();
        rig.engine.DebugFileSend = (dir / "send.log").string();
        rig.engine.DebugFileReceive = (dir / "receive.log").string();
        rig.port.Responder = Station(1, 600);
        ASSERT_TRUE(rig.engine.AddRequest("R", 0, 1000, 3, "F", "x", 0));
        ASSERT_TRUE(rig.WaitEvents(1));
        const int key = rig.events[0].Key;
        auto slurp = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        };
        EXPECT_EQ(slurp(dir / "Stack.log"),
                  "------------------\r\nCmdKind  :R\r\nData     :0\r\nInvNo    :1\r\n"
                  "ExtraData:x\r\nFuncKind :F\r\nFuncNo   :3\r\nTimeOut  :1000\r\n-\r\n"
                  "DataPoint:0\r\nDataCount:0\r\nKey      :" +
                      std::to_string(key) + "\r\n");
        const std::string sent = slurp(dir / "send.log");
        const std::string frame = std::string("\x01" "01\x05" "RF03 0000\x03" "44");
        EXPECT_EQ(sent.substr(0, std::to_string(key).size() + 3), std::to_string(key) + " : ");
        EXPECT_EQ(sent.substr(sent.size() - 18), frame + "\r\n");
        const std::string received = slurp(dir / "receive.log");
        EXPECT_EQ(received.substr(received.size() - 18), BuildAckFrame(1, 'R', 'F', 3, 600) + "\r\n");
    }
    fs::remove_all(dir);
}

TEST(Transmit, MonitorSeesFramesBothWays) {
    Rig rig;
    std::vector<std::pair<int, std::string>> seen;
    rig.engine.OnMonitor = [&](int tr, const std::string& msg) { seen.emplace_back(tr, msg); };
    rig.port.Responder = Station(1, 600);
    ASSERT_TRUE(rig.Read(0, "F", 3));
    ASSERT_TRUE(rig.WaitEvents(1));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0);
    EXPECT_EQ(seen[0].second, rig.port.Written()[0]);
    EXPECT_EQ(seen[1].first, 1);
    EXPECT_EQ(seen[1].second, BuildAckFrame(1, 'R', 'F', 3, 600));
}
