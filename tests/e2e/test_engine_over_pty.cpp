// The request engine on the real serial port against the simulator, both in
// this process, over a pseudo-terminal.
#include "jobs/CircumSettings.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace vantel::sim;

namespace {

struct Result {
    bool done = false, timeOut = false, err = false;
    int data = 0, funcNo = -1;
    std::string funcKind;
};

class Line {
public:
    explicit Line(const std::string& path) : engine_(dispatcher_) {
        comm_.SetDevice(path);
        engine_.Comm = &comm_;
        comm_.OnCommReceive = [this](TCommPortBase&, std::uint16_t n) { engine_.CommReceive(n); };
        engine_.OnKorvanTransmitReceive = [this](TKorvanTransmit& e, int, bool t, bool err) {
            last_.done = true;
            last_.timeOut = t;
            last_.err = err;
            last_.data = e.Data;
            last_.funcNo = e.FuncNo;
            last_.funcKind = e.FuncKind;
        };
    }
    ~Line() {
        engine_.Shutdown();
        comm_.Close();
    }
    TKorvanTransmit& Engine() { return engine_; }
    Result Exchange(const std::string& cmd, const std::string& group, int number, int data, int timeout) {
        last_ = Result{};
        EXPECT_TRUE(engine_.AddRequest(cmd, data, timeout, number, group, "", 0));
        EXPECT_TRUE(dispatcher_.ProcessUntil([&] { return last_.done; }, 20s)) << "engine hung";
        return last_;
    }

private:
    TLoopDispatcher dispatcher_;
    TCommVantel comm_;
    TKorvanTransmit engine_;
    Result last_;
};

SimOptions Options() {
    SimOptions o;
    o.programDir = VANTEL_PROGRAM_DIR;
    return o;
}

}  // namespace

TEST(EngineOverPty, LateReplyDoesNotSpoilTheNextExchange) {
    SimOptions o = Options();
    o.latencyMs = 150;
    SimPty sim(o);
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    Line line(sim.Path());
    line.Engine().Retry = 0;
    // The simulator answers no sooner than 150 ms: a 60 ms wait always ends
    // in a time-out, however slow the machine.
    const Result first = line.Exchange("R", "M", 23, 0, 60);
    EXPECT_TRUE(first.timeOut);
    // M23's reply arrives with nothing in flight, or (on a slow machine)
    // during the next exchange, which must not take it for its own either.
    std::this_thread::sleep_for(200ms);
    const Result next = line.Exchange("R", "M", 24, 0, 10000);
    EXPECT_FALSE(next.timeOut);
    EXPECT_FALSE(next.err);
    EXPECT_EQ(next.funcKind, "M");
    EXPECT_EQ(next.funcNo, 24);
    EXPECT_EQ(next.data, 3000);
}

TEST(EngineOverPty, EveryExchangeRightUnderMixedLineFaults) {
    SimOptions o = Options();
    o.seed = 3;
    for (const char* faultText : {"bcc:share=0.08", "silence:share=0.03", "extra=2:share=0.05", "other:share=0.03",
                             "missing=1:share=0.03", "nak=72:share=0.03"}) {
        FaultSpec f;
        std::string error;
        ASSERT_TRUE(ParseFault(faultText, f, error)) << error;
        o.faults.push_back(f);
    }
    SimPty sim(o);
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    Line line(sim.Path());
    // Replies come within a millisecond or two; the time-out only ends the
    // silences, and is long enough that a busy machine does not add some.
    const int timeOut = 500;
    line.Engine().Retry = 6;
    const Result set = line.Exchange("W", "S", 5, 1234, timeOut);
    ASSERT_FALSE(set.timeOut || set.err);
    struct Ask {
        const char* group;
        int number;
        int value;
    } asks[] = {{"M", 23, 8467}, {"S", 5, 1234}, {"M", 25, 50000}, {"M", 5, 1234}, {"M", 24, 3000}};
    for (int i = 0; i < 100; ++i) {
        const Ask& a = asks[i % 5];
        const Result r = line.Exchange("R", a.group, a.number, 0, timeOut);
        ASSERT_FALSE(r.timeOut) << i;
        ASSERT_FALSE(r.err) << i;
        EXPECT_EQ(r.funcKind, a.group);
        EXPECT_EQ(r.funcNo, a.number);
        EXPECT_EQ(r.data & 0xFFFF, a.value) << i;
    }
}

// The settings dialog may be accepted while a window polls: the sender thread
// reopens the port with whatever settings it finds, so it must always find a
// whole set, never a mix of the old and the new one.
TEST(EngineOverPty, SettingsAppliedWhileRequestsRunReachTheSenderWhole) {
    SimPty sim(Options());
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    TLoopDispatcher dispatcher;
    TInverters1 inverters(dispatcher);
    auto comm = std::make_unique<TCommVantel>();
    comm->SetDevice(sim.Path());  // the port number of the settings does not move us off the pty
    inverters.SetComm(std::move(comm));

    TTransmitInfo a;
    a.PortNo = "Com1";
    a.Baudrate = "9600bps";
    a.ByteSize = "8bit";
    a.StopBit = "1bit";
    a.Parity = "None";
    a.RS485 = true;
    a.RtsSendHi = true;
    a.AnsInterval = 400;
    a.Retry = 1;
    TTransmitInfo b = a;
    b.PortNo = "Com12";
    b.Baudrate = "19200bps";
    b.ByteSize = "8bit";
    b.StopBit = "2bit";
    // Parity stays off: a pseudo-terminal on this kind of machine now and
    // then refuses a parity setting (EINVAL), which is not what this tests.
    b.Parity = "None";
    b.RS485 = false;
    b.RtsSendHi = false;
    b.AnsInterval = 700;
    b.Retry = 3;

    std::vector<std::string> warnings;
    inverters.OnMessage = [&](const std::string& text) { warnings.push_back(text); };
    int responses = 0;
    std::int32_t lastResult = -1;
    std::uint32_t lastWParam = 0;
    const TWindowHandle window = inverters.Windows().Register(
        [&](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
            if (msg != WM_INV_RESPONSE) return;
            ++responses;
            lastResult = lParam;
            lastWParam = wParam;
        });
    TKorvanInverter& station = *inverters.GetStation(0);
    const struct {
        int item, value;
    } asks[] = {{23, 8467}, {24, 3000}, {25, 50000}};
    int applied = 0;
    for (int i = 0; i < 120; ++i) {
        const auto& ask = asks[i % 3];
        const int before = responses;
        station.ReadMonitor(window, ask.item, inverters.KorvanTransmit1().TimeOut);
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (responses == before && std::chrono::steady_clock::now() < giveUp) {
            inverters.ApplyCommSettings(false, ++applied % 2 ? b : a);
            dispatcher.ProcessPending();
            std::this_thread::yield();
        }
        ASSERT_TRUE(warnings.empty()) << warnings.front() << " at request " << i << ": "
                                      << static_cast<TCommVantel*>(inverters.Comm1())->LastOpenFailure();
        ASSERT_EQ(responses, before + 1) << "request " << i << " never ended";
        ASSERT_EQ(lastResult, 1) << "request " << i;
        EXPECT_EQ(lastWParam, InvResponseWParam('M', ask.item)) << i;
        EXPECT_EQ(station.MonitorState(ask.item), 1) << i;
        EXPECT_EQ(station.GetMonitorValue(ask.item) & 0xFFFF, ask.value) << i;
    }
    EXPECT_GT(applied, 120);
    // The last set is the one in force.
    inverters.ApplyCommSettings(false, a);
    EXPECT_EQ(inverters.KorvanTransmit1().TimeOut, 400);
    EXPECT_EQ(inverters.KorvanTransmit1().Retry, 1);
    auto* port = static_cast<TCommVantel*>(inverters.Comm1());
    EXPECT_EQ(port->BaudRate(), 9600);
    EXPECT_EQ(port->byteSize(), cbs8);
    EXPECT_TRUE(port->RS485());
    inverters.Windows().Unregister(window);
}

// Apply in the settings dialog closes the port and opens it again with the
// new settings on the UI thread while the windows poll; the sender thread
// opens, closes (for RequestPortClose) and writes the same port meanwhile.
// They take turns, so no write reaches a descriptor being closed or reused
// and no second watch thread is started (ThreadSanitizer checks the rest);
// a reply lost to a reopening costs a repetition, never the request.
TEST(EngineOverPty, ApplyReopensThePortWhileRequestsRun) {
    SimOptions o = Options();
    o.stations = {1, 2};
    SimPty sim(o);
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    TLoopDispatcher dispatcher;
    TInverters1 inverters(dispatcher);
    auto comm = std::make_unique<TCommVantel>();
    comm->SetDevice(sim.Path());  // whichever port number Apply chooses
    inverters.SetComm(std::move(comm));
    TStationCircumLink link(inverters);

    TKorvanIniFile ini;
    TCircumSettings w;
    w.LoadFromSettings(ini, [](std::uint16_t, std::uint16_t, std::uint16_t) { return std::string(" "); });
    // Two settings sets told apart by everything a pseudo-terminal keeps
    // (parity it may refuse, so it stays off).
    auto choose = [&](bool second) {
        w.PortNo = second ? 1 : 0;
        w.Baudrate = TCircumSettings::IndexOf(TCircumSettings::BaudrateItems(), second ? "19200bps" : "9600bps");
        w.StopBit = TCircumSettings::IndexOf(TCircumSettings::StopBitItems(), second ? "2bit" : "1bit");
        w.ByteSize = TCircumSettings::IndexOf(TCircumSettings::ByteSizeItems(), "8bit");
        w.Parity = TCircumSettings::IndexOf(TCircumSettings::ParityItems(), "None");
        w.AnsInterval = TCircumSettings::AnsIntervalIndex(second ? 500 : 300);
        w.Retry = TCircumSettings::RetryIndex(second ? 6 : 5);
    };
    choose(false);
    ASSERT_TRUE(w.ApplySettings(ini, link).Opened);

    std::vector<std::string> warnings;
    inverters.OnMessage = [&](const std::string& text) { warnings.push_back(text); };
    std::vector<std::pair<std::uint32_t, std::int32_t>> responses;
    const TWindowHandle window = inverters.Windows().Register(
        [&](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
            if (msg == WM_INV_RESPONSE) responses.emplace_back(wParam, lParam);
        });
    const struct {
        int item, value;
    } asks[] = {{23, 8467}, {24, 3000}, {25, 50000}};
    int applied = 0;
    for (int round = 0; round < 25; ++round) {
        responses.clear();
        // Both stations poll three items each; the two queues share the line.
        for (int invNo : {0, 1})
            for (const auto& ask : asks)
                inverters.GetStation(invNo)->ReadMonitor(window, ask.item, inverters.KorvanTransmit1().TimeOut);
        // Apply after each answer but the last, while the next request is
        // being opened for or written by the sender thread.
        for (std::size_t seen = 0; seen < 6; ++seen) {
            ASSERT_TRUE(dispatcher.ProcessUntil([&] { return responses.size() > seen || !warnings.empty(); }, 60s))
                << "round " << round << ": request " << seen << " never ended";
            ASSERT_TRUE(warnings.empty()) << warnings.front();
            if (seen + 1 < 6) {
                choose(++applied % 2 == 1);
                const auto r = w.ApplySettings(ini, link);
                ASSERT_TRUE(r.Opened) << r.Reason;
            }
        }
        ASSERT_EQ(responses.size(), 6u);
        for (int invNo : {0, 1}) {
            const TKorvanInverter& st = *inverters.GetStation(invNo);
            for (const auto& ask : asks) {
                EXPECT_EQ(st.MonitorState(ask.item), 1) << "round " << round << " station " << invNo;
                EXPECT_EQ(st.GetMonitorValue(ask.item) & 0xFFFF, ask.value) << "round " << round;
            }
        }
        for (const auto& [wParam, lParam] : responses) EXPECT_EQ(lParam, 1) << "round " << round;
    }
    // The last set applied is the one in force.
    auto* port = static_cast<TCommVantel*>(inverters.Comm1());
    const bool second = applied % 2 == 1;
    EXPECT_EQ(port->BaudRate(), second ? 19200 : 9600);
    EXPECT_EQ(port->StopBits(), second ? csb2 : csb1);
    EXPECT_EQ(inverters.KorvanTransmit1().TimeOut, second ? 500 : 300);
    EXPECT_TRUE(port->IsOpen());
    inverters.Windows().Unregister(window);
}
