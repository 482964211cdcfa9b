// The monitor windows' jobs against a line that takes time: every request is
// answered in turn after a set delay on a virtual clock, and each reply
// carries the batch it was asked in, so a reply of an older batch would be
// delivered unless the job started a new batch (as the station set drops
// them). Covers: a station switch in the middle of a batch, a set-up that
// needs the station's own identification, opening on a station from another
// window, the poll periods on their schedule, and one question at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "jobs/AlarmJob.h"
#include "jobs/DriveJob.h"
#include "link/LineResults.h"
#include "link/WindowRegistry.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

namespace {

struct TModel {
    int type, cap, rom;
};
constexpr TModel kVx{0x2113, 3000, 50000};  // VX21S4a: trend page, X1..X9, Y1..Y5, LifeMain 85
constexpr TModel kMn{0x4122, 370, 1200};    // MN21SEU2: no trend page, X1..X5, Y1..Y2, LifeMain 80

// One line, one exchange at a time, each taking exchangeMs of virtual time.
template <class TBase>
struct TTimedLink : TBase {
    struct TRequest {
        int invNo;
        std::uint32_t wParam;
        std::int32_t lParam;
        int generation;
        std::int64_t asked;
    };
    int exchangeMs = 5;
    std::int64_t now = 0;
    std::int64_t lineFreeAt = 0;
    int generation = 0;
    int dropped = 0;  // replies of an older batch, never delivered
    std::deque<std::pair<std::int64_t, TRequest>> inFlight;
    std::vector<TRequest> asked;
    std::map<int, std::map<int, int>> mon;                       // by station
    std::map<int, std::map<std::string, int>> par;               // by station
    std::map<std::pair<int, int>, std::int32_t> refuseOnce;      // (station, item) -> code

    void Queue(int invNo, std::uint32_t w, std::int32_t l) {
        lineFreeAt = std::max(lineFreeAt, now) + exchangeMs;
        const TRequest r{invNo, w, l, generation, now};
        asked.push_back(r);
        inFlight.push_back({lineFreeAt, r});
    }
    void ReadMonitor(int invNo, int item, int) override {
        std::int32_t l = 1;
        if (auto it = refuseOnce.find({invNo, item}); it != refuseOnce.end()) {
            l = it->second;
            refuseOnce.erase(it);
        }
        Queue(invNo, InvResponseWParam('M', item), l);
    }
    int MonitorValue(int invNo, int item) const override {
        auto s = mon.find(invNo);
        if (s == mon.end()) return 0;
        auto it = s->second.find(item);
        return it == s->second.end() ? 0 : it->second;
    }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    void CancelRunningOperations() override {}
    void NewBatch() override { ++generation; }

    // Runs the virtual clock to t, delivering what is due; the job's own
    // clock ticks every tickMs.
    template <class TJobT>
    void RunTo(TJobT& job, std::int64_t t, int tickMs = 10) {
        while (now < t) {
            ++now;
            while (!inFlight.empty() && inFlight.front().first <= now && !job.NeedsDecision()) {
                const TRequest r = inFlight.front().second;
                inFlight.pop_front();
                if (r.generation != generation) {
                    ++dropped;
                    continue;
                }
                job.OnResponse(r.wParam, r.lParam);
            }
            if (now % tickMs == 0 && !job.NeedsDecision()) job.Tick(now);
        }
    }
    // Requests asked from time t on, as "station:item".
    std::vector<std::string> AskedSince(std::int64_t t) const {
        std::vector<std::string> out;
        for (const TRequest& r : asked)
            if (r.asked >= t)
                out.push_back(std::to_string(r.invNo) + ":" + static_cast<char>(r.wParam >> 16) +
                              std::to_string(r.wParam & 0xFFFF));
        return out;
    }
};

struct TDriveTimedLink : TTimedLink<TDriveLink> {
    void ReadFunctionCode(int invNo, const std::string& code, int) override {
        Queue(invNo, InvResponseWParam(code[0], std::stoi(code.substr(1))), 1);
    }
    void WriteFunctionCode(int invNo, const std::string& code, int value, int) override {
        par[invNo][code] = value;
        Queue(invNo, InvResponseWParam(code[0], std::stoi(code.substr(1))), 2);
    }
    void WriteCommandData(int invNo, int item, int, int, bool) override {
        Queue(invNo, InvResponseWParam('S', item), 2);
    }
    int CommandValue(int, int) const override { return 0; }
    int ParamValue(int invNo, const std::string& code) const override {
        auto s = par.find(invNo);
        if (s == par.end()) return 0;
        auto it = s->second.find(code);
        return it == s->second.end() ? 0 : it->second;
    }
    std::string MonitorSign9(int) const override { return " "; }
};

struct TAlarmTimedLink : TTimedLink<TAlarmLink> {
    std::string MonitorSign35(int) const override { return " "; }
};

struct TBatchFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantel_batches_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Station invNo connected, stored as model m, and answering as it.
    template <class TLinkT>
    void Station(TLinkT& link, int invNo, TModel m) {
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        const auto k = static_cast<std::size_t>(invNo);
        ci.Chk[k] = true;
        ci.InvType[k] = static_cast<std::uint16_t>(m.type);
        ci.Capacity[k] = static_cast<std::uint16_t>(m.cap);
        ci.RomVer[k] = static_cast<std::uint16_t>(m.rom);
        link.mon[invNo][23] = m.type;
        link.mon[invNo][24] = m.cap;
        link.mon[invNo][25] = m.rom;
    }
    std::shared_ptr<const TKorvanSerFile> Ser(TModel m) {
        return sys->GetSerFile(static_cast<std::uint16_t>(m.type), static_cast<std::uint16_t>(m.cap),
                               static_cast<std::uint16_t>(m.rom));
    }
};

// What the drive window shows of a model, from its series record.
struct TShownModel {
    bool trend, maintenance, tuning;
    bool x6, x9, y3;
    std::string lifeMain;
    bool operator==(const TShownModel&) const = default;
};

TShownModel Shown(const TDriveJob& job) {
    return {job.TabVisible(PageTrending), job.TabVisible(PageMaintenance), job.TabVisible(PageAutotuning),
            job.CmdXVisible(6), job.CmdXVisible(9), job.OutputLampVisible(2), job.Maintenance().LblLifeMain()};
}

TShownModel Expected(const TKorvanSerFile& s) {
    return {s.SwTab(2), s.SwTab(1), s.SwTab(4),
            TKorvanSerFile::TerminalExists(6, s.XNum), TKorvanSerFile::TerminalExists(9, s.XNum),
            TKorvanSerFile::TerminalExists(3, s.YNum),
            std::to_string(s.LifeMain) + "% Less than life expectancy"};
}

}  // namespace

TEST_F(TBatchFixture, StationSwitchInTheMiddleOfABatchShowsOnlyTheNewStation) {
    TDriveTimedLink link;
    link.exchangeMs = 12;
    Station(link, 0, kVx);
    Station(link, 1, kMn);
    const auto vx = Ser(kVx), mn = Ser(kMn);
    ASSERT_TRUE(vx && mn);
    // The two models differ in what the window shows, so a mix would show.
    ASSERT_FALSE(Expected(*vx) == Expected(*mn));

    TDriveJob job(*sys, link);
    job.Show();
    link.RunTo(job, 2000);
    ASSERT_FALSE(job.SetupMode());
    ASSERT_EQ(Shown(job), Expected(*vx));

    // Switch after 0..9 replies of a poll batch (and of a set-up), both ways.
    for (int k = 0; k < 10; ++k) {
        const int to = (k % 2 == 0) ? 1 : 0;
        const std::int64_t start = link.now;
        link.RunTo(job, start + 200 + k * 12 + 1);
        const std::int64_t switchedAt = link.now;
        job.SelectStation(to);
        link.RunTo(job, switchedAt + 1500);
        SCOPED_TRACE("switch " + std::to_string(k) + " to station " + std::to_string(to + 1));
        ASSERT_FALSE(job.SetupMode());
        EXPECT_EQ(Shown(job), Expected(to == 1 ? *mn : *vx));
        EXPECT_EQ(job.Ser().get(), (to == 1 ? mn : vx).get());
        // Nothing but the new station is asked after the switch.
        for (const std::string& r : link.AskedSince(switchedAt))
            EXPECT_EQ(r.substr(0, 2), std::to_string(to) + ":") << r;
        // MN21SEU2 has no X6..X9: its window never asks for their codes.
        if (to == 1)
            for (const std::string& r : link.AskedSince(switchedAt)) EXPECT_NE(r, "1:E6") << r;
    }
    // The old batches' replies were there to be miscounted, and were not.
    EXPECT_GT(link.dropped, 0);
}

TEST_F(TBatchFixture, SetUpFinishesOnlyWithTheStationsOwnIdentification) {
    TDriveTimedLink link;
    Station(link, 0, kMn);
    link.refuseOnce[{0, 23}] = 78;
    TDriveJob job(*sys, link);
    job.Show();
    link.RunTo(job, 100);
    ASSERT_TRUE(job.NeedsDecision());
    EXPECT_TRUE(job.SetupMode());
    job.Answer(mrOK);
    job.Released();
    // The rest of the refused set-up never arrives; the next tick asks the
    // station for its identification again instead of finishing without it.
    const std::int64_t answered = link.now;
    link.RunTo(job, answered + 1000);
    EXPECT_FALSE(job.SetupMode());
    EXPECT_EQ(job.Ser().get(), Ser(kMn).get());
    const auto again = link.AskedSince(answered);
    EXPECT_NE(std::find(again.begin(), again.end(), "0:M23"), again.end());
}

TEST_F(TBatchFixture, OpeningOnAStationStartsOneSetUpOnIt) {
    TDriveTimedLink link;
    Station(link, 0, kVx);
    Station(link, 2, kMn);
    auto setUps = [&](std::int64_t since) {
        const auto asked = link.AskedSince(since);
        return std::count_if(asked.begin(), asked.end(),
                             [](const std::string& r) { return r.find(":M23") != std::string::npos; });
    };
    sys->KorvanIniFile1.DriveMode.InvInfo = 1;  // the settings' last-used station
    TDriveJob job(*sys, link);
    job.OpenStation(2);  // hidden: chosen before showing
    job.Show();
    link.RunTo(job, 1000);
    EXPECT_EQ(job.CurrentInvNo(), 2);
    EXPECT_EQ(setUps(0), 1);
    EXPECT_EQ(link.AskedSince(0).front(), "2:M23");
    // The settings change only when the program closes the window.
    EXPECT_EQ(sys->KorvanIniFile1.DriveMode.InvInfo, 1);

    const std::int64_t t = link.now;
    job.OpenStation(0);  // shown: like picking it in the list
    link.RunTo(job, t + 1000);
    job.OpenStation(0);  // already on it
    link.RunTo(job, t + 2000);
    EXPECT_EQ(job.CurrentInvNo(), 0);
    EXPECT_EQ(setUps(t), 1);
    // Hidden and shown again: the station last shown, not the settings' one.
    job.SelectStation(1);
    link.RunTo(job, link.now + 1000);
    job.Hide();
    job.Show();
    EXPECT_EQ(job.CurrentInvNo(), 2);

    TAlarmTimedLink alink;
    Station(alink, 0, kVx);
    Station(alink, 2, kMn);
    TAlarmJob alarm(*sys, alink);
    alarm.OpenStation(2);
    alarm.Show();
    alink.RunTo(alarm, 1000);
    EXPECT_EQ(alarm.CurrentInvNo(), 2);
    const auto asked = alink.AskedSince(0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "2:M23"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "0:M23"), 0);
}

// Batch start times: when item 14 is asked.
template <class TLinkT>
std::vector<std::int64_t> PollStarts(const TLinkT& link, std::int64_t since) {
    std::vector<std::int64_t> t;
    for (const auto& r : link.asked)
        if (r.asked >= since && r.wParam == InvResponseWParam('M', 14)) t.push_back(r.asked);
    return t;
}

// Shows the job on station 1 and runs it for 20 s with ticks 7..13 ms apart,
// as a busy event loop delivers them; returns the batch start times.
template <class TJobT, class TLinkT>
std::vector<std::int64_t> RunWithUnevenTicks(TJobT& job, TLinkT& link) {
    job.Show();
    link.RunTo(job, 1000);
    const std::int64_t from = link.now;
    int step = 0;
    while (link.now < from + 20000) {
        link.RunTo(job, link.now + 7 + (step++ % 7), 1 << 30);
        job.Tick(link.now);
    }
    return PollStarts(link, from);
}

TEST_F(TBatchFixture, PollPeriodsKeepTheirScheduleOnAFastLineAndFollowAtOnceOnASlowOne) {
    struct TCase {
        const char* name;
        bool alarm;
        int exchangeMs;
        int period;
    };
    for (const TCase c : {TCase{"drive, fast line", false, 2, 200}, TCase{"drive, slow line", false, 25, 200},
                          TCase{"alarm, fast line", true, 2, 300}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> starts;
        std::vector<int> batchSizes;  // requests asked at each start
        if (c.alarm) {
            TAlarmTimedLink link;
            link.exchangeMs = c.exchangeMs;
            Station(link, 0, kVx);
            TAlarmJob job(*sys, link);
            starts = RunWithUnevenTicks(job, link);
        } else {
            TDriveTimedLink link;
            link.exchangeMs = c.exchangeMs;
            Station(link, 0, kVx);
            TDriveJob job(*sys, link);
            starts = RunWithUnevenTicks(job, link);
            for (std::int64_t t : starts)
                batchSizes.push_back(static_cast<int>(std::count_if(
                    link.asked.begin(), link.asked.end(), [t](const auto& r) { return r.asked == t; })));
        }
        ASSERT_GT(starts.size(), 10u);
        // The operation page asks a dozen items or more a batch.
        if (c.exchangeMs * 12 > c.period) {
            // Slower than the period: each batch starts with the last reply
            // of the one before, not at a later tick.
            for (std::size_t i = 1; i < starts.size(); ++i)
                EXPECT_EQ(starts[i] - starts[i - 1], batchSizes[i - 1] * c.exchangeMs) << "batch " << i;
            continue;
        }
        const double mean =
            static_cast<double>(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
        EXPECT_NEAR(mean, c.period, c.period * 0.01);
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], c.period - 14) << "batch " << i;
            EXPECT_LE(starts[i] - starts[i - 1], c.period + 14) << "batch " << i;
        }
    }
}

namespace {
struct TAsker : TJob {
    std::vector<std::string> done;
    void AskFor(const std::string& text) {
        Ask({"Error", text, TMsgButtons::OK, true}, [this, text](int) { done.push_back(text + " answered"); },
            [this, text] { done.push_back(text + " released"); });
    }
};
}  // namespace

TEST(Questions, ASecondQuestionWaitsWholeUntilTheFirstIsAnsweredAndReleased) {
    TAsker job;
    job.AskFor("first");
    job.AskFor("second");
    EXPECT_EQ(job.Question().Text, "first");
    EXPECT_EQ(job.HeldQuestions(), 1);
    std::vector<std::string> shown;
    std::vector<std::string> holds;
    SettleDecisions(
        job, [&](bool hold) { holds.push_back(hold ? "hold" : "release"); },
        [&](const TDecision& q) {
            shown.push_back(q.Text);
            return mrOK;
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(job.done, (std::vector<std::string>{"first answered", "first released", "second answered",
                                                  "second released"}));
    EXPECT_EQ(holds, (std::vector<std::string>{"hold", "release", "hold", "release"}));
    EXPECT_FALSE(job.NeedsDecision());

    // Cancelling forgets what was waiting.
    job.AskFor("third");
    job.AskFor("fourth");
    job.Cancel();
    EXPECT_EQ(job.HeldQuestions(), 0);
}

TEST_F(TBatchFixture, NoReplyOfTheBatchInFlightArrivesBehindATimeOutQuestion) {
    TDriveTimedLink link;
    link.exchangeMs = 12;
    Station(link, 0, kVx);
    TDriveJob job(*sys, link);
    job.Show();
    link.RunTo(job, 2000);
    ASSERT_FALSE(job.SetupMode());
    // A poll batch goes out; its second reply is a time-out.
    job.PollTimer();
    ASSERT_GE(link.inFlight.size(), 3u);
    link.inFlight[1].second.lParam = 0;
    link.RunTo(job, link.now + 30);
    ASSERT_TRUE(job.NeedsDecision());
    // The rest of the batch is void: delivered now, none reaches the job.
    const int droppedBefore = link.dropped;
    while (!link.inFlight.empty()) {
        const auto r = link.inFlight.front().second;
        link.inFlight.pop_front();
        if (r.generation != link.generation) ++link.dropped;
    }
    EXPECT_GT(link.dropped, droppedBefore);
    EXPECT_EQ(job.Question().Text, vantel::TimeOutRetryText());
    job.Answer(mrOK);
    job.Released();
    const int redraws = job.Redraws();
    link.RunTo(job, link.now + 2000);
    // Set up again, and polling and drawing as before.
    EXPECT_FALSE(job.SetupMode());
    EXPECT_FALSE(job.NeedsDecision());
    EXPECT_GT(job.Redraws(), redraws + 3);
}
