// The tuning dialog's job on the real serial port against the simulator over
// a pseudo-terminal: a remote FWD tuning run to its end with the tuned codes
// read back, and a tuning cancelled after its run command, which takes the
// run command back.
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

using namespace std::chrono_literals;

namespace {

class TuningOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        vantel::sim::SimOptions o;
        o.programDir = VANTEL_PROGRAM_DIR;
        o.tuningSeconds = 2;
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
        link_ = std::make_unique<TStationTuningLink>(*inverters_, [] {});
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
