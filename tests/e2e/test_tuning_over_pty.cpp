// The tuning dialog's job on the real serial port against the simulator over
// a pseudo-terminal: a remote FWD tuning run to its end with the tuned codes
// read back, a tuning cancelled after its run command, which takes the run
// command back, and tunings that fail (a time-out, a refused run command, a
// trip) and take it back all the same once the link is released.
#include "jobs/StationTuningLink.h"
#include "jobs/TuningJob.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class TuningOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        vantel::sim::SimOptions o;
        o.tuningSeconds = 2;
        Open(o);
    }
    // The simulator with these options, and the station set on its line.
    void Open(vantel::sim::SimOptions o) {
        TearDown();
        o.programDir = VANTEL_PROGRAM_DIR;
        sent_.clear();
        sim_ = std::make_unique<vantel::sim::SimPty>(o);
        ASSERT_TRUE(sim_->Ok()) << sim_->Error();
        TTransmitInfo t;
        t.AnsInterval = 300;
        t.Retry = 1;
        inverters_ = std::make_unique<TInverters1>(dispatcher_);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim_->Path());
        inverters_->SetComm(std::move(comm));
        inverters_->ApplyCommSettings(false, t);
        inverters_->KorvanTransmit1().ProtcolChange = 0;
        // The frames the master sends, as the communication monitor sees them.
        inverters_->OnMonitor = [this](int tr, const std::string& frame) {
            if (tr == 0) sent_.push_back(frame);
        };
        link_ = std::make_unique<TStationTuningLink>(*inverters_, [] {});
    }
    // The operation command words (S06) sent from frame index `from` on.
    std::vector<std::string> S06Sent(std::size_t from) const {
        std::vector<std::string> words;
        for (std::size_t i = from; i < sent_.size(); ++i)
            if (sent_[i].size() >= 13 && sent_[i].compare(4, 4, "WS06") == 0) words.push_back(sent_[i].substr(9, 4));
        return words;
    }
    void TearDown() override {
        if (inverters_) inverters_->KorvanTransmit1().Shutdown();
        job_.reset();
        link_.reset();
        inverters_.reset();
        sim_.reset();
    }
    void Make(int rotation, int mode) {
        TTuningRequest r;
        r.Rotation = rotation;
        r.TuneItem = 1;
        r.TuneMode = mode;
        r.TuningTime = 2;
        r.WriteTimeOut = 2000;
        r.AnsInterval = 300;
        job_ = std::make_unique<TTuningJob>(*link_, r);
        link_->OnResponse = [this](std::uint32_t w, std::int32_t l) { job_->OnResponse(w, l); };
    }
    // Runs the dialog's 100 ms timer until pred holds or the time is up.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            job_->Tick(ms.count());
            dispatcher_.ProcessUntil([&] { return job_->Finished() || job_->NeedsDecision(); }, 100ms);
            if (pred()) return true;
        }
        return false;
    }
    // Reads one code of the station and waits for it.
    int ReadCode(const std::string& code) {
        bool got = false;
        link_->OnResponse = [&](std::uint32_t, std::int32_t) { got = true; };
        link_->ReadFunctionCode(0, code, 300);
        dispatcher_.ProcessUntil([&] { return got; }, 2s);
        return code[0] == 'S' ? link_->CommandValue(0, std::stoi(code.substr(1))) : link_->ParamValue(0, code);
    }

    TLoopDispatcher dispatcher_;
    std::vector<std::string> sent_;
    std::unique_ptr<vantel::sim::SimPty> sim_;
    std::unique_ptr<TInverters1> inverters_;
    std::unique_ptr<TStationTuningLink> link_;
    std::unique_ptr<TTuningJob> job_;
};

}  // namespace

TEST_F(TuningOverPty, RemoteTuningRunsToItsEndAndReadsTheTunedCodes) {
    const int r1 = ReadCode("P07"), x1 = ReadCode("P08");
    Make(1, 1);  // the combined request of the series
    job_->Start();
    ASSERT_TRUE(RunUntil([&] { return job_->Step() >= 1; }, 5s));
    ASSERT_TRUE(RunUntil([&] { return job_->Finished() || job_->NeedsDecision(); }, 15s)) << job_->Step();
    ASSERT_FALSE(job_->NeedsDecision()) << job_->Question().Text;
    EXPECT_EQ(job_->Phase(), TJob::TPhase::Done);
    EXPECT_EQ(job_->Bar(), job_->BarMax());
    // The simulator measures values near, never equal to, the old ones.
    EXPECT_NE(job_->Result().at("P07"), r1);
    EXPECT_NE(job_->Result().at("P08"), x1);
    EXPECT_EQ(ReadCode("S06"), 0);  // the run command was taken back
}

TEST_F(TuningOverPty, CancelAfterTheRunCommandTakesItBack) {
    Make(1, 0);  // request, then the run command over the link
    job_->Start();
    ASSERT_TRUE(RunUntil([&] { return job_->Step() == 1; }, 5s));
    ASSERT_TRUE(dispatcher_.ProcessUntil([&] { return job_->PendingCount() == 0; }, 2s));
    EXPECT_EQ(ReadCode("S06"), 1);
    link_->OnResponse = [this](std::uint32_t w, std::int32_t l) { job_->OnResponse(w, l); };
    job_->Cancel();
    EXPECT_EQ(job_->Phase(), TJob::TPhase::Failed);
    // Its acknowledgement first, then the station's own word.
    dispatcher_.ProcessUntil([] { return false; }, 600ms);
    EXPECT_EQ(ReadCode("S06"), 0);
}

TEST_F(TuningOverPty, AFailedRemoteTuningTakesItsRunCommandBack) {
    struct Case {
        const char* name;
        std::function<void(vantel::sim::SimOptions&)> arrange;
        const char* says;
        bool runLatched;  // the station holds the run command when the tuning fails
    };
    const Case cases[] = {
        // Status reads fall silent after the first: the time-out closes the
        // port when the engine is idle; the stop goes out on the reopened port.
        {"time-out",
         [](vantel::sim::SimOptions& o) {
             vantel::sim::FaultSpec f;
             f.kind = vantel::sim::FaultSpec::Kind::Silence;
             f.code = "M14";
             f.after = 1;
             o.faults.push_back(f);
         },
         "Communication timeout error", true},
        // The run command itself refused.
        {"refusal",
         [](vantel::sim::SimOptions& o) {
             vantel::sim::FaultSpec f;
             f.kind = vantel::sim::FaultSpec::Kind::Nak;
             f.arg = 80;
             f.code = "S06";
             f.count = 1;
             o.faults.push_back(f);
         },
         "Failed autotuning\n\rData error of communication", false},
        // The station trips with the tuning alarm while it tunes.
        {"trip",
         [](vantel::sim::SimOptions& o) { o.alarms.push_back({1, TTuningJob::kTuningAlarm, 2.5}); },
         "Failed autotuning", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vantel::sim::SimOptions o;
        o.tuningSeconds = 60;  // only the failure ends it
        c.arrange(o);
        Open(o);
        ASSERT_TRUE(sim_->Ok()) << sim_->Error();
        Make(1, 0);  // request, then the run command over the link
        job_->Start();
        ASSERT_TRUE(RunUntil([&] { return job_->NeedsDecision() || job_->Finished(); }, 20s));
        ASSERT_TRUE(job_->NeedsDecision()) << job_->Step();
        EXPECT_EQ(job_->Question().Text, c.says);
        EXPECT_EQ(S06Sent(0), std::vector<std::string>{"0001"});
        if (c.runLatched) {
            EXPECT_EQ(ReadCode("S06"), 1);
            link_->OnResponse = [this](std::uint32_t w, std::int32_t l) { job_->OnResponse(w, l); };
        }
        const std::size_t atFailure = sent_.size();
        TKorvanTransmit& engine = inverters_->KorvanTransmit1();
        SettleDecisions(*job_, [&](bool hold) { engine.SetSuspend(hold); }, [](const TDecision&) { return mrOK; });
        EXPECT_FALSE(engine.Suspended());
        // The dialog stays until the stop has been answered.
        EXPECT_TRUE(job_->TakingBack());
        ASSERT_TRUE(RunUntil([&] { return job_->Finished(); }, 10s));
        EXPECT_EQ(job_->Phase(), TJob::TPhase::Failed);
        EXPECT_EQ(S06Sent(atFailure), std::vector<std::string>{"0000"});
        EXPECT_EQ(ReadCode("S06"), 0);
    }
}
