// The request engine on the real serial port against the simulator, both in
// this process, over a pseudo-terminal.
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/KorvanTransmit.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
    const Result first = line.Exchange("R", "M", 23, 0, 60);
    EXPECT_TRUE(first.timeOut);
    std::this_thread::sleep_for(200ms);  // M23's reply arrives with nothing in flight
    const Result next = line.Exchange("R", "M", 24, 0, 1000);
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
    line.Engine().Retry = 6;
    const Result set = line.Exchange("W", "S", 5, 1234, 60);
    ASSERT_FALSE(set.timeOut || set.err);
    struct Ask {
        const char* group;
        int number;
        int value;
    } asks[] = {{"M", 23, 8467}, {"S", 5, 1234}, {"M", 25, 50000}, {"M", 5, 1234}, {"M", 24, 3000}};
    for (int i = 0; i < 100; ++i) {
        const Ask& a = asks[i % 5];
        const Result r = line.Exchange("R", a.group, a.number, 0, 60);
        ASSERT_FALSE(r.timeOut) << i;
        ASSERT_FALSE(r.err) << i;
        EXPECT_EQ(r.funcKind, a.group);
        EXPECT_EQ(r.funcNo, a.number);
        EXPECT_EQ(r.data & 0xFFFF, a.value) << i;
    }
}
