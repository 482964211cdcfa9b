// The drive window's job on the real serial port against the simulator over
// a pseudo-terminal: set up the station, switch the link function to
// frequency and operation command, run forward to a frequency, see it in the
// value fields and meters, stop.
#include "jobs/DriveJob.h"
#include "jobs/StationDriveLink.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

class DriveOverPty : public ::testing::Test {
protected:
    // Builds the chain in dependency order. The simulator comes first because its pseudo-terminal
    // path is given to the port. Then come the settings, the engine, the link and the job, and
    // each later object keeps references to earlier ones, all owned by the fixture.
    void SetUp() override {
        vantel::sim::SimOptions o;
        o.programDir = VANTEL_PROGRAM_DIR;
        sim_ = std::make_unique<vantel::sim::SimPty>(o);
        ASSERT_TRUE(sim_->Ok()) << sim_->Error();

        // A write folder named after the process id keeps test processes that run at the same time
        // from sharing files. TearDown removes it.
        dir_ = std::filesystem::temp_directory_path() / ("vantel_drive_pty_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir_.string();
        sys_ = std::make_unique<TSysData1>(f, false);
        // Keeps destruction of the settings from saving into the temporary folder.
        sys_->SaveOnDestroy = false;
        TKorvanIniFile& ini = sys_->KorvanIniFile1;
        ini.ConnectInfo.Chk[0] = true;
        // The 300 answer interval and the single retry reach the engine only through
        // ApplyCommSettings below.
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;

        inverters_ = std::make_unique<TInverters1>(dispatcher_);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim_->Path());
        inverters_->SetComm(std::move(comm));
        inverters_->ApplyCommSettings(false, ini.TransmitInfo);
        inverters_->KorvanTransmit1().ProtcolChange = 0;
        // The stop callback reads job_ when it runs, not when it is created, so it sees the job
        // assigned on the next line.
        link_ = std::make_unique<TStationDriveLink>(*inverters_, [this] { job_->StopOperation(); });
        job_ = std::make_unique<TDriveJob>(*sys_, *link_);
        // Attached only once the job exists; the link hands each response's wParam and lParam
        // straight to the job.
        link_->OnResponse = [this](std::uint32_t w, std::int32_t l) { job_->OnResponse(w, l); };
    }
    void TearDown() override {
        // The engine is shut down before the objects it reports to are destroyed. The resets then
        // go from the job, which uses the link, down to the simulator whose terminal the port
        // opened.
        if (inverters_) inverters_->KorvanTransmit1().Shutdown();
        job_.reset();
        link_.reset();
        inverters_.reset();
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Polls as the window's timer does until pred holds (or 10 s pass).
    bool PollUntil(const std::function<bool()>& pred) {
        // Each pass runs one timer tick, then processes events until the job redraws, a decision
        // is pending, or 2 s pass. pred is checked after each pass, so the 10 s limit can be
        // overrun by up to one 2 s wait.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            // A pending question stops polling as a failure, since nothing in the test answers it.
            if (job_->NeedsDecision()) return false;
            job_->PollTimer();
            const int before = job_->Redraws();
            dispatcher_.ProcessUntil([&] { return job_->Redraws() != before || job_->NeedsDecision(); }, 2s);
            if (pred()) return true;
        }
        return false;
    }
    bool Quiet() {
        // True only when the request queue drained within 10 s and the job raised no question.
        return dispatcher_.ProcessUntil([&] { return job_->PendingCount() <= 0 || job_->NeedsDecision(); }, 10s) &&
               !job_->NeedsDecision();
    }

    TLoopDispatcher dispatcher_;
    std::unique_ptr<vantel::sim::SimPty> sim_;
    std::filesystem::path dir_;
    std::unique_ptr<TSysData1> sys_;
    std::unique_ptr<TInverters1> inverters_;
    std::unique_ptr<TStationDriveLink> link_;
    std::unique_ptr<TDriveJob> job_;
};

}  // namespace

TEST_F(DriveOverPty, RunsForwardToAFrequencyAndStops) {
    job_->Show();
    // Show starts the station setup. The test waits for setup mode to end and fails with the
    // question text if a question appears instead.
    ASSERT_TRUE(dispatcher_.ProcessUntil([&] { return !job_->SetupMode() || job_->NeedsDecision(); }, 10s));
    ASSERT_FALSE(job_->NeedsDecision()) << job_->Question().Text;
    // The simulator's model (VX21S4a) is read from the station itself.
    EXPECT_EQ(link_->MonitorValue(0, 23), 0x2113);
    // The input captions follow the model read from the station: X9 is shown and X1's caption
    // starts with " X1:".
    EXPECT_TRUE(job_->CmdXVisible(9));
    EXPECT_EQ(job_->CmdXCaption(1).rfind(" X1:", 0), 0u);

    job_->LinkChange(3);  // "Frequency and Operation command"
    // Lets the requests queued by the link change finish before a frequency is entered.
    ASSERT_TRUE(Quiet());
    // Replays the entry events in the order the window gets them: focus, a keystroke, the new
    // text, then Return, which takes 30 as the command frequency.
    job_->EntryFocus();
    job_->EntryTyped();
    job_->EntryTextChanged("30");
    job_->EntryReturn();
    job_->RunClick(TRunButton::Fwd);
    ASSERT_TRUE(Quiet());

    // The actual speed field carries a leading space that the command speed field does not.
    ASSERT_TRUE(PollUntil([&] { return job_->FieldText(DrvSpeed) == " 30.00Hz"; })) << job_->FieldText(DrvSpeed);
    const int f03 = link_->ParamValue(0, "F03");
    ASSERT_GT(f03, 0);
    // With F03 = 600, this gives 3000 * 200 * 10 / 600 = 10000.
    EXPECT_EQ(job_->MeterSpeed(), 3000 * 200 * 10 / f03);  // F03 in 0.1 Hz
    EXPECT_EQ(job_->MeterTorque(), 30);  // the model's 30 % torque while running
    EXPECT_GT(job_->MeterCurrent(), 0);
    EXPECT_EQ(job_->FieldText(DrvCmdSpeed), "30.00Hz");
    EXPECT_EQ(job_->ConditionText(), "FWD");
    EXPECT_EQ(job_->RemoteText(), "Remote");
    EXPECT_TRUE(job_->InputLamp(0));
    EXPECT_EQ(job_->FieldText(DrvDrvCondition).substr(0, 5), " FWD ");

    job_->RunClick(TRunButton::Stop);
    // Both the speed back at 0.00 Hz and the condition STOP are awaited, since the motor ramps
    // down over several polls.
    ASSERT_TRUE(PollUntil([&] { return job_->FieldText(DrvSpeed) == " 0.00Hz" && job_->ConditionText() == "STOP"; }))
        << job_->FieldText(DrvSpeed) << " " << job_->ConditionText();
    EXPECT_EQ(job_->MeterSpeed(), 0);
    EXPECT_EQ(job_->MeterTorque(), 0);
    EXPECT_FALSE(job_->InputLamp(0));
}
