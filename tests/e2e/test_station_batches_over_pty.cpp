// Batches over the real station set and serial port, against the simulator
// with two stations of different families and a reply latency: a new batch
// drops the older batch's replies and withdraws its queued reads but not its
// writes, and the drive window's job switched between the stations in the
// middle of its batches always ends up showing the station selected.
#include "jobs/DriveJob.h"
#include "jobs/StationDriveLink.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kVxType = 0x2113, kMnType = 0x4122;

class StationBatches : public ::testing::Test {
protected:
    void SetUp() override {
        vantel::sim::SimOptions o;
        o.programDir = VANTEL_PROGRAM_DIR;
        o.stations = {1, 2};
        o.stationModels[1] = vantel::sim::ModelId{kVxType, 3000, 50000};
        o.stationModels[2] = vantel::sim::ModelId{kMnType, 370, 1200};
        o.latencyMs = 12;
        sim_ = std::make_unique<vantel::sim::SimPty>(o);
        ASSERT_TRUE(sim_->Ok()) << sim_->Error();

        dir_ = std::filesystem::temp_directory_path() / ("vantel_batches_pty_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir_.string();
        sys_ = std::make_unique<TSysData1>(f, false);
        sys_->SaveOnDestroy = false;
        TKorvanIniFile& ini = sys_->KorvanIniFile1;
        ini.ConnectInfo.Chk[0] = ini.ConnectInfo.Chk[1] = true;
        // Generous: the line is shared with a busy machine.
        ini.TransmitInfo.AnsInterval = 1000;
        ini.TransmitInfo.Retry = 1;

        inverters_ = std::make_unique<TInverters1>(dispatcher_);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim_->Path());
        inverters_->SetComm(std::move(comm));
        inverters_->ApplyCommSettings(false, ini.TransmitInfo);
        inverters_->KorvanTransmit1().ProtcolChange = 0;
    }
    void TearDown() override {
        if (inverters_) inverters_->KorvanTransmit1().Shutdown();
        inverters_.reset();
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    TLoopDispatcher dispatcher_;
    std::unique_ptr<vantel::sim::SimPty> sim_;
    std::filesystem::path dir_;
    std::unique_ptr<TSysData1> sys_;
    std::unique_ptr<TInverters1> inverters_;
};

}  // namespace

TEST_F(StationBatches, ANewBatchDropsOldRepliesAndQueuedReadsButSendsTheWrites) {
    TStationDriveLink link(*inverters_, {});
    std::vector<std::uint32_t> got;
    link.OnResponse = [&](std::uint32_t w, std::int32_t) { got.push_back(w); };
    // Station 1: five reads and a write of the frequency command behind them.
    for (int item : {14, 16, 9, 11, 12}) link.ReadMonitor(0, item, 1000);
    link.WriteCommandData(0, 5, 1234, 1000, false);
    link.NewBatch();
    // Only the exchange already on the line is still queued or in flight,
    // plus the write; the other reads are gone.
    const TKorvanInverter* st = inverters_->GetStation(0);
    int reads = 0, writes = 0;
    for (const std::string& t : st->Queue().Items()) {
        const auto c = vantel::ParseCommandText(t);
        (c.Command == "R" ? reads : writes)++;
    }
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(writes, 1);
    // A request of the new batch is answered, and nothing of the old one.
    link.ReadMonitor(0, 23, 1000);
    ASSERT_TRUE(dispatcher_.ProcessUntil([&] { return !got.empty(); }, 10s));
    dispatcher_.ProcessUntil([&] { return !inverters_->GetStation(0)->Busy() && st->Queue().IsEmpty(); }, 10s);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{InvResponseWParam('M', 23)}));
    EXPECT_EQ(link.MonitorValue(0, 23), kVxType);
    // The write reached the station: it reports the frequency command back.
    link.ReadFunctionCode(0, "S05", 1000);
    ASSERT_TRUE(dispatcher_.ProcessUntil([&] { return got.size() == 2; }, 10s));
    EXPECT_EQ(link.CommandValue(0, 5), 1234);
}

TEST_F(StationBatches, SwitchingStationsMidBatchShowsTheSelectedStationsModel) {
    TStationDriveLink link(*inverters_, {});
    TDriveJob job(*sys_, link);
    link.OnResponse = [&](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); };
    const auto vx = sys_->GetSerFile(kVxType, 3000, 50000);
    const auto mn = sys_->GetSerFile(kMnType, 370, 1200);
    ASSERT_TRUE(vx && mn);
    ASSERT_NE(vx->SwTab(2), mn->SwTab(2));  // the trend page tells them apart

    auto tick = [&] {
        // The window's clock: ticks as the event loop delivers them.
        static const auto t0 = std::chrono::steady_clock::now();
        job.Tick(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    };
    auto runFor = [&](std::chrono::milliseconds d) {
        const auto end = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < end) {
            ASSERT_FALSE(job.NeedsDecision()) << job.Question().Text;
            tick();
            dispatcher_.ProcessUntil([] { return false; }, 5ms);
        }
    };
    auto setUp = [&] {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (job.SetupMode() && std::chrono::steady_clock::now() < end) {
            ASSERT_FALSE(job.NeedsDecision()) << job.Question().Text;
            tick();
            dispatcher_.ProcessUntil([&] { return !job.SetupMode() || job.NeedsDecision(); }, 5ms);
        }
        ASSERT_FALSE(job.SetupMode());
    };
    job.Show();
    setUp();
    for (int k = 0; k < 6; ++k) {
        const int to = k % 2 == 0 ? 1 : 0;
        // Somewhere in a poll batch: a few of its replies in.
        runFor(std::chrono::milliseconds(60 + 25 * k));
        job.SelectStation(to);
        setUp();
        // A whole poll batch of the new station is shown (the bound only
        // against a hang).
        const int redraws = job.Redraws();
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (job.Redraws() == redraws && std::chrono::steady_clock::now() < end) runFor(20ms);
        SCOPED_TRACE("switch " + std::to_string(k));
        const auto& want = to == 1 ? mn : vx;
        EXPECT_EQ(job.Ser().get(), want.get());
        EXPECT_EQ(job.TabVisible(PageTrending), want->SwTab(2));
        EXPECT_EQ(job.CmdXVisible(9), TKorvanSerFile::TerminalExists(9, want->XNum));
        EXPECT_EQ(job.Maintenance().LblLifeMain(), std::to_string(want->LifeMain) + "% Less than life expectancy");
        EXPECT_GT(job.Redraws(), redraws);
    }
}
