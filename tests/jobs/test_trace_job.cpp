// The trend page's logic without a window, on a virtual clock against a
// scripted station: channel values and full scales, gaps when the station is
// slower than the sample period, unrecorded channels, time bases and labels,
// a sample clock that keeps time under jittery ticks, dropped overlapping
// ticks, start/stop, the history view and the CSV export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/TraceJob.h"
#include "model/TimeText.h"
#include "model/SysData1.h"

namespace {

// A station whose reads stay outstanding until Answer() completes them.
struct TScriptTraceLink : TTraceLink {
    std::map<int, int> mon, state;
    std::map<std::string, int> par;
    std::string sign9 = " ";
    std::vector<int> outstanding;  // items read and not answered
    std::vector<int> refuse;       // items the station refuses
    std::vector<std::string> log;
    std::function<void()> onRead;

    void ReadMonitor(int, int item, int) override {
        log.push_back("M" + std::to_string(item));
        outstanding.push_back(item);
        if (onRead) onRead();
    }
    void ReadFunctionCode(int, const std::string& code, int) override { log.push_back("R" + code); }
    int MonitorValue(int, int item) const override {
        auto it = mon.find(item);
        return it == mon.end() ? 0 : it->second;
    }
    int ParamValue(int, const std::string& code) const override {
        auto it = par.find(code);
        return it == par.end() ? 0 : it->second;
    }
    std::string MonitorSign9(int) const override { return sign9; }
    int MonitorState(int, int item) const override {
        auto it = state.find(item);
        return it == state.end() ? 3 : it->second;
    }
    void SetMonitorState(int, int item, int s) override { state[item] = s; }
    void DropUnaddressedCommands() override { log.push_back("drop"); }
    void CancelRunningOperations() override { log.push_back("cancel"); }
    void ResetMonitorStates() override {
        log.push_back("reset");
        state.clear();
    }
    void Answer() {
        for (int item : outstanding)
            state[item] = std::find(refuse.begin(), refuse.end(), item) != refuse.end() ? 2 : 1;
        outstanding.clear();
    }
};

struct TTraceFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TScriptTraceLink link;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantel_trace_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Only the given channels checked; station 0 selected.
    std::unique_ptr<TTraceJob> Job(std::vector<int> channels, int history = TTraceJob::kDefaultHistory) {
        auto job = std::make_unique<TTraceJob>(*sys, link, history);
        for (int i = 0; i < TTraceJob::kChannels; ++i) job->SetChannelChecked(i, false);
        for (int c : channels) job->SetChannelChecked(c, true);
        job->SetStation(0);
        return job;
    }
};

TEST_F(TTraceFixture, ValuesAndFullScalesPlaceCurvesOnThePlot) {
    // Height 200: zero line at 100, full scale at 0.
    const struct {
        int ch, value, y;
    } cases[] = {
        {0, 20000, 0},  {0, -20000, 200}, {0, 10000, 50}, {1, 20000, 0},  {5, 6000, 0},
        {5, 3000, 50},  {8, 10000, 0},    {9, 10000, 0},  {8, 20000, -100}, {9, 5000, 50},
        {10, 1000, 0},  {10, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTraceJob::ValueY(c.value, TTraceJob::kChannelTable[c.ch].FullScale, 200), c.y)
            << "channel " << c.ch << " value " << c.value;
}

TEST_F(TTraceFixture, ChannelZeroFromItemNineOverMaximumFrequencyOrItemSix) {
    auto job = Job({0});
    const struct {
        bool m6;
        int m9, f03, m6value;
        const char* sign;
        int expected;
    } cases[] = {
        {false, 6000, 600, 0, " ", 20000},   // 60.00 Hz at F03 60.0 Hz: the top edge
        {false, 3000, 600, 0, "-", -10000},  // reverse: below the zero line
        {false, 3000, 0, 0, " ", 0},         // F03 not read or 0
        {false, 0xFFFF + 1 + 600, 600, 0, " ", 2000},  // low 16 bits of item 9
        {true, 6000, 600, 12345, " ", 12345},
    };
    for (const auto& c : cases) {
        link.mon[9] = c.m9;
        link.mon[6] = c.m6value;
        link.par["F03"] = c.f03;
        link.sign9 = c.sign;
        job->SetUseMonitor6(c.m6);
        EXPECT_EQ(job->ChannelValue(0), c.expected) << c.m9 << "/" << c.f03 << c.sign;
    }
}

TEST_F(TTraceFixture, ChannelZeroScalesF03ByTheDecimalsOfItsConfiguration) {
    auto job = Job({0});
    const struct {
        int decimals, m9, f03, expected;
    } cases[] = {
        {1, 6000, 600, 20000},  // 0.1 Hz, the shipped models
        {0, 6000, 60, 20000},   // whole hertz
        {2, 3000, 6000, 10000}, // 0.01 Hz
    };
    link.sign9 = " ";
    for (const auto& c : cases) {
        link.mon[9] = c.m9;
        link.par["F03"] = c.f03;
        job->SetF03Decimals(c.decimals);
        EXPECT_EQ(job->ChannelValue(0), c.expected) << c.decimals;
    }
}

TEST_F(TTraceFixture, SlowStationGivesGapsAndNoQueuedReads) {
    auto job = Job({1, 4});
    link.mon[7] = 500;
    link.mon[11] = 700;
    const int p = 20;
    ASSERT_TRUE(job->StartTrace(0));
    // The station answers only every third sample period.
    for (int k = 1; k <= 9; ++k) {
        job->Tick(k * p);
        if (k % 3 == 0) link.Answer();
    }
    ASSERT_EQ(job->Count(), 9);
    // First sample: never read (3) -> gap; reads queued. Samples 2, 3:
    // outstanding -> gaps, nothing queued. Sample 4: fresh values.
    std::vector<int> trq;
    for (int i = 0; i < 9; ++i) trq.push_back(job->Sample(i)[1]);
    EXPECT_EQ(trq, (std::vector<int>{99998, 99998, 99998, 500, 99998, 99998, 500, 99998, 99998}));
    EXPECT_EQ(job->Sample(3)[4], 700);
    // One read per channel per answered round, never more outstanding.
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "M7"), 3);
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "M11"), 3);
    // Unrecorded channels.
    EXPECT_EQ(job->Sample(3)[0], TTraceJob::kNotRecorded);
    EXPECT_EQ(job->Sample(3)[10], TTraceJob::kNotRecorded);
    // Drawn as one line across the empty samples, each of them marked, and
    // the page can say how many there were.
    const TTraceJob::TCurveSet drawn = job->CurveSet(1, 9 * p, 500, 200);
    ASSERT_EQ(drawn.Lines.size(), 1u);
    EXPECT_EQ(drawn.Lines[0].size(), 2u);
    EXPECT_EQ(drawn.Marks.size(), 7u);
    EXPECT_EQ(job->EmptySamples(), 7);
    EXPECT_EQ(TTraceJob::EmptySamplesText(job->EmptySamples(), job->Count(), p),
              "7 of 9 samples empty: the line could not carry every channel every 20 ms");
    EXPECT_EQ(TTraceJob::EmptySamplesText(0, 9, p), "");
}

TEST_F(TTraceFixture, LinesRunAcrossEmptySamplesAndBreakOnlyWhereNotRecorded) {
    constexpr int gap = TTraceJob::kGap, off = TTraceJob::kNotRecorded;
    // Full scale 10000 on a plot 200 high: 0 at y 100, 6000 at 40, 2000 at 80.
    const TTraceJob::TCurveSet c = TTraceJob::Trace(
        {{0, gap}, {10, 0}, {20, gap}, {30, gap}, {40, 6000}, {50, off}, {60, gap}, {70, 2000}, {80, gap}}, 10000, 200);
    ASSERT_EQ(c.Lines.size(), 2u);
    ASSERT_EQ(c.Lines[0].size(), 2u);
    EXPECT_DOUBLE_EQ(c.Lines[0][0].x, 10);
    EXPECT_EQ(c.Lines[0][0].y, 100);
    EXPECT_DOUBLE_EQ(c.Lines[0][1].x, 40);
    EXPECT_EQ(c.Lines[0][1].y, 40);
    ASSERT_EQ(c.Lines[1].size(), 1u);
    EXPECT_EQ(c.Lines[1][0].y, 80);
    // Before the first value at its level, between two values on the line,
    // after the last at its level; nothing for the unrecorded sample.
    std::vector<std::pair<double, int>> marks;
    for (const auto& m : c.Marks) marks.emplace_back(m.x, m.y);
    EXPECT_EQ(marks, (std::vector<std::pair<double, int>>{{0, 100}, {20, 80}, {30, 60}, {60, 80}, {80, 80}}));
    // A channel that never got a value has nothing to draw.
    const TTraceJob::TCurveSet none = TTraceJob::Trace({{0, gap}, {10, gap}}, 10000, 200);
    EXPECT_TRUE(none.Lines.empty());
    EXPECT_TRUE(none.Marks.empty());
}

// Replies that come in over two sample periods belong to one round: the
// sample that finds the round still on the line is a gap on every channel,
// the next one carries every channel of the round, and the CSV's rows are
// the samples with values (none for the first tick, before any read).
TEST_F(TTraceFixture, ARowCarriesEveryChannelOfItsRound) {
    auto job = Job({1, 4});
    link.mon[7] = 500;
    link.mon[11] = 700;
    const auto answer = [&](int item) {
        link.state[item] = 1;
        link.outstanding.erase(std::find(link.outstanding.begin(), link.outstanding.end(), item));
    };
    ASSERT_TRUE(job->StartTrace(0));
    job->Tick(20);  // nothing read yet: a gap; the round is queued
    answer(7);      // torque in within the period, output current not
    job->Tick(40);
    answer(11);
    job->Tick(60);
    ASSERT_EQ(job->Count(), 3);
    const std::vector<std::pair<int, int>> rows = {{job->Sample(0)[1], job->Sample(0)[4]},
                                                   {job->Sample(1)[1], job->Sample(1)[4]},
                                                   {job->Sample(2)[1], job->Sample(2)[4]}};
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{99998, 99998}, {99998, 99998}, {500, 700}}));
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "M7"), 2);  // the next round after the whole one
    const std::string csv = job->Csv();
    const std::string body = csv.substr(csv.find("raw\n") + 4);
    EXPECT_EQ(body, "0,5.00,500,7.00,700\n");
    EXPECT_FALSE(job->SampleHasValue(0));
    EXPECT_TRUE(job->SampleHasValue(2));

    // A later round still on the line at its sample: a row of gaps, not a
    // missing row, between two rows with values.
    job->Tick(80);
    answer(7);
    answer(11);
    job->Tick(100);
    ASSERT_EQ(job->Count(), 5);
    EXPECT_FALSE(job->SampleHasValue(3));
    const std::string later = job->Csv();
    EXPECT_EQ(later.substr(later.find("raw\n") + 4), "0,5.00,500,7.00,700\n20,,,,\n40,5.00,500,7.00,700\n");
}

TEST_F(TTraceFixture, RefusedReadsGapUntilAReadSucceedsAndValuesAreClamped) {
    auto job = Job({0, 10});
    link.par["F03"] = 600;  // 60.0 Hz
    link.mon[9] = 6000;
    link.mon[21] = 282;
    link.refuse = {9};
    job->StartTrace(0);
    for (int k = 1; k <= 4; ++k) {
        job->Tick(k * 20);
        link.Answer();
        if (k == 2) link.refuse.clear();
    }
    EXPECT_EQ(job->Sample(1)[0], 99998);  // refused
    EXPECT_EQ(job->Sample(2)[0], 99998);  // refused again
    EXPECT_EQ(job->Sample(3)[0], 20000);
    EXPECT_EQ(job->Sample(1)[10], 282);
    // The first sample queued item 9 together with F03, F03 first: the
    // replies come in order, so a fresh item 9 has its maximum frequency.
    EXPECT_EQ(link.log[0], "RF03");
    EXPECT_EQ(link.log[1], "M9");
    // A frequency far above a tiny F03 reaches the special values: clamped.
    auto tiny = Job({0});
    link.par["F03"] = 1;
    link.onRead = [&] { link.Answer(); };
    tiny->StartTrace(0);
    tiny->Tick(20);
    tiny->Tick(40);
    EXPECT_EQ(tiny->Sample(1)[0], TTraceJob::kGap);
}

TEST_F(TTraceFixture, NoChannelStillAdvancesSamplesAndTimeLines) {
    auto job = Job({});
    job->StartTrace(0);
    for (int k = 1; k <= 25; ++k) job->Tick(k * 20);
    EXPECT_EQ(job->Count(), 25);
    EXPECT_TRUE(link.log.empty());
    for (int ch = 0; ch < TTraceJob::kChannels; ++ch) EXPECT_TRUE(job->Curves(ch, 500, 500, 200).empty());
    EXPECT_EQ(job->DrawSteps(500), 25);
    // 50 px per 200 ms division: 500 px hold 2 s, the run so far 500 ms.
    const auto lines = job->TimeLines(static_cast<double>(job->DrawnMs()), 500);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].x, 375.0);
    EXPECT_EQ(lines[0].Label, "0.0");
    EXPECT_DOUBLE_EQ(lines[2].x, 475.0);
    EXPECT_EQ(lines[2].Label, "0.4");
}

TEST_F(TTraceFixture, TimeBasesPeriodsAndLabels) {
    const struct {
        int index, period;
        const char* label1;
        const char* label3;
    } cases[] = {
        {0, 20, "0.2", "0.6"},      {1, 50, "0.5", "1.5"},       {2, 100, "1.0", "3.0"},
        {3, 200, "2.0", "6.0"},     {4, 500, "5.0", "15.0"},     {5, 1000, "10.0", "30.0"},
        {6, 10000, "100.0", "300.0"},
    };
    auto job = Job({});
    for (const auto& c : cases) {
        job->SetTimeBaseIndex(c.index, 0);
        job->StartTrace(0);
        EXPECT_EQ(job->PeriodMs(), c.period);
        EXPECT_EQ(job->TimeLabel(1), c.label1);
        EXPECT_EQ(job->TimeLabel(3), c.label3);
        job->Tick(c.period - 1);
        EXPECT_EQ(job->Count(), 0);
        job->Tick(c.period);
        EXPECT_EQ(job->Count(), 1);
        job->StopTrace();
    }
    // The label counter wraps when its value reaches the time limit.
    sys->KorvanIniFile1.TraceParam.TimeLimit = 1;
    auto wrapped = Job({});
    wrapped->StartTrace(0);
    EXPECT_EQ(wrapped->TimeLabel(4), "0.8");
    EXPECT_EQ(wrapped->TimeLabel(5), "0.0");
    EXPECT_EQ(wrapped->TimeLabel(7), "0.4");
}

TEST_F(TTraceFixture, SampleClockKeepsTimeUnderJitteryTicks) {
    // 60 s at "200ms" (20 ms samples), ticks every 5..14 ms and, in the second
    // run, now and then a slow one of 45 ms. The samples stay on the schedule
    // of the start time: one per slot, every slot up to the end either taken
    // or skipped by a slow tick, so nothing drifts however long it runs.
    for (const bool withSlowTicks : {false, true}) {
        auto job = Job({1}, 4000);
        link.onRead = [&] { link.Answer(); };
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> tick(5, 14), slow(0, 99);
        const std::int64_t start = 12345;
        job->StartTrace(start);
        std::int64_t now = start;
        int slowTicks = 0;
        while (now < start + 60000) {
            const bool isSlow = withSlowTicks && slow(rng) < 3;
            slowTicks += isSlow;
            now += isSlow ? 45 : tick(rng);
            job->Tick(now);
        }
        ASSERT_EQ(job->Count(), job->SampleIndex() + 1);
        std::int64_t lastSlot = 0, lagSum = 0;
        for (int i = 0; i < job->Count(); ++i) {
            const std::int64_t t = job->SampleTime(i);
            EXPECT_GT(t / 20, lastSlot) << "one sample per slot, at " << t;
            lastSlot = t / 20;
            lagSum += t - lastSlot * 20;
        }
        EXPECT_EQ(job->Count() + job->SkippedSlots(), (now - start) / 20);
        EXPECT_LT(lagSum / job->Count(), 8) << "mean lag behind the slot";
        if (withSlowTicks) {
            EXPECT_GT(slowTicks, 0);
            EXPECT_LE(job->SkippedSlots(), 2 * slowTicks);
        } else {
            EXPECT_EQ(job->SkippedSlots(), 0);
        }
    }
}

TEST_F(TTraceFixture, OverlappingTickIsDropped) {
    auto job = Job({1});
    job->StartTrace(0);
    // The station's read re-enters the tick (a timer firing mid-step).
    link.onRead = [&] { job->Tick(1000); };
    job->Tick(20);
    EXPECT_EQ(job->DroppedTicks(), 1);
    EXPECT_EQ(job->Count(), 1);
    EXPECT_EQ(job->NextDueMs(), 40);
}

TEST_F(TTraceFixture, StartAndStopSwitchControlsAndCleanUpTheLink) {
    auto job = Job({1});
    job->SetPrinterAvailable(true);
    std::vector<bool> running;
    job->OnRunningChanged = [&](bool on) { running.push_back(on); };
    EXPECT_TRUE(job->HardCopyEnabled());
    EXPECT_FALSE(job->ExportEnabled());  // no data yet
    EXPECT_STREQ(job->ButtonCaption(), "St&art");
    job->Toggle(0);
    EXPECT_TRUE(job->Running());
    EXPECT_STREQ(job->ButtonCaption(), "Sto&p");
    EXPECT_EQ(job->StatusText(), "Excuting trending");
    EXPECT_FALSE(job->DisplayItemEnabled());
    EXPECT_FALSE(job->HardCopyEnabled());
    EXPECT_FALSE(job->PageChangeAllowed());
    job->Tick(20);
    EXPECT_FALSE(job->ExportEnabled());
    // A new time base restarts with an empty history.
    job->SetTimeBaseIndex(2, 100);
    EXPECT_TRUE(job->Running());
    EXPECT_EQ(job->Count(), 0);
    EXPECT_EQ(job->NextDueMs(), 200);
    job->Tick(200);
    link.log.clear();
    job->Toggle(300);
    EXPECT_FALSE(job->Running());
    EXPECT_EQ(job->StatusText(), "");
    EXPECT_EQ(link.log, (std::vector<std::string>{"drop", "cancel", "reset"}));
    EXPECT_TRUE(job->HardCopyEnabled());
    EXPECT_TRUE(job->ExportEnabled());
    EXPECT_TRUE(job->PageChangeAllowed());
    EXPECT_EQ(running, (std::vector<bool>{true, false, true, false}));
    // Stopped: ticks take nothing. No station: no start.
    job->Tick(10000);
    EXPECT_EQ(job->Count(), 1);
    job->SetStation(-1);
    EXPECT_FALSE(job->StartTrace(0));
}

TEST_F(TTraceFixture, UncheckedChannelStopsRecordingAndBreaksItsLine) {
    auto job = Job({1});
    link.onRead = [&] { link.Answer(); };
    link.mon[7] = 1000;
    job->StartTrace(0);
    for (int k = 1; k <= 6; ++k) {
        if (k == 4) job->SetChannelChecked(1, false);
        if (k == 5) job->SetChannelChecked(1, true);
        job->Tick(k * 20);
    }
    std::vector<int> v;
    for (int i = 0; i < 6; ++i) v.push_back(job->Sample(i)[1]);
    EXPECT_EQ(v, (std::vector<int>{99998, 1000, 1000, 99999, 1000, 1000}));
    // Two polylines: samples 2-3 and 5-6; x from the sample time.
    const auto curves = job->Curves(1, 120, 500, 200);
    ASSERT_EQ(curves.size(), 2u);
    ASSERT_EQ(curves[0].size(), 2u);
    EXPECT_DOUBLE_EQ(curves[0][0].x, 500 - (120 - 40) / 4.0);
    EXPECT_EQ(curves[0][0].y, 100 - 5);
    EXPECT_EQ(curves[1].size(), 2u);
}

TEST_F(TTraceFixture, HistoryViewAfterAStopEndsAtTheNewestSample) {
    // Ring of 100 samples, 250 taken at "1s" (100 ms): the oldest left is
    // sample 151 at 15.1 s.
    auto job = Job({1}, 100);
    job->SetTimeBaseIndex(2, 0);
    job->StartTrace(0);
    for (int k = 1; k <= 250; ++k) job->Tick(k * 100);
    job->StopTrace();
    EXPECT_EQ(job->Count(), 100);
    EXPECT_EQ(job->SampleTime(0), 15100);
    EXPECT_EQ(job->ScrollMin(), 15);
    EXPECT_EQ(job->ScrollMax(), 25);
    EXPECT_EQ(job->ScrollPage(500), 500 / 11);
    EXPECT_EQ(job->ScrollStart(500), 15);  // 25 - 500 / 50
    EXPECT_DOUBLE_EQ(job->ScrollEndMs(job->ScrollStart(500), 500), 25000.0);
    // A short run: the view starts at the oldest sample.
    auto brief = Job({1}, 100);
    brief->StartTrace(0);
    for (int k = 1; k <= 30; ++k) brief->Tick(k * 20);
    brief->StopTrace();
    EXPECT_EQ(brief->ScrollMin(), 0);
    EXPECT_EQ(brief->ScrollMax(), 3);
    EXPECT_EQ(brief->ScrollStart(500), 0);
}

// The zone of the local time for the life of the object.
struct TZone {
    std::string old;
    bool had;
    explicit TZone(const char* tz) : had(std::getenv("TZ") != nullptr) {
        if (had) old = std::getenv("TZ");
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TZone() {
        if (had) ::setenv("TZ", old.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
};

// 2026-01-15 10:00:00.250 UTC.
constexpr std::int64_t kWinterMs = 1768471200250;

TEST_F(TTraceFixture, NegativeTorqueIsDrawnBelowZeroAndExportedNegative) {
    // The station stores a reply's word sign-extended; a scripted one may
    // hand over the plain word: both are -5.00 %.
    for (const int stored : {65536 - 500, -500}) {
        auto job = Job({1, 4});
        link.onRead = [&] { link.Answer(); };
        link.mon[7] = stored;
        link.mon[11] = 65536 - 500;  // unsigned: 655.36 %
        job->StartTrace(0);
        job->Tick(20);
        job->Tick(40);
        job->StopTrace();
        EXPECT_EQ(job->Sample(1)[1], -500);
        EXPECT_EQ(job->Sample(1)[4], 65036);
        const auto curves = job->Curves(1, 40, 500, 200);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_GT(curves[0].back().y, 100) << "below the zero line";
        EXPECT_EQ(curves[0].back().y, 103);
        const std::string csv = job->Csv();
        // The first row is the first sample with a value (the one before
        // any read has none).
        EXPECT_NE(csv.find("\n0,-5.00,-500,650.36,65036\n"), std::string::npos) << csv;
    }
}

TEST_F(TTraceFixture, IsoTimeCarriesTheZoneOffset) {
    const struct {
        const char* tz;
        const char* text;
    } cases[] = {
        {"UTC0", "2026-01-15T10:00:00.250+00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-01-15T11:00:00.250+01:00"},
        {"IST-5:30", "2026-01-15T15:30:00.250+05:30"},
        {"NST3:30", "2026-01-15T06:30:00.250-03:30"},
    };
    for (const auto& c : cases) {
        TZone zone(c.tz);
        EXPECT_EQ(vantel::IsoLocalTime(kWinterMs), c.text) << c.tz;
    }
    TZone zone("UTC0");
    EXPECT_EQ(vantel::IsoLocalTime(-1), "1969-12-31T23:59:59.999+00:00");
}

TEST_F(TTraceFixture, CsvSaysWhenWhereAndHowThenUnitsAndRawWithEmptyGaps) {
    TZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto job = Job({0, 1, 5, 8});
    job->WallClockMs = [] { return kWinterMs; };
    job->SetModelName("VX-3.7kW-2 ROM 5.00");
    job->SetStation(2);
    link.onRead = [&] { link.Answer(); };
    link.mon[9] = 3000;  // 30.00 Hz
    link.sign9 = "-";
    link.par["F03"] = 600;  // 60.0 Hz
    link.mon[7] = 65036;  // -5.00 %
    link.mon[12] = 2205;
    link.mon[3] = 10000;
    job->StartTrace(1000);
    job->Tick(1020);
    job->Tick(1040);
    link.refuse = {12};
    link.onRead = nullptr;
    job->Tick(1060);
    link.Answer();
    job->Tick(1080);
    job->StopTrace();
    // The selection may change after the stop: the header keeps the time
    // base the samples were taken with.
    job->SetTimeBaseIndex(3, 2000);
    EXPECT_EQ(job->Csv(),
              "# Vantel real-time trend\n"
              "# First sample (Time [ms] 0): 2026-01-15T11:00:00.290+01:00\n"
              "# Station: 03\n"
              "# Model: VX-3.7kW-2 ROM 5.00\n"
              "# Time base: 200ms per division, one sample every 20 ms\n"
              "Time [ms],Output frequency [Hz],Output frequency [% of max. frequency],Torque [%],Torque raw,"
              "Output voltage [V],Output voltage raw,Torque current command [%],Torque current command raw\n"
              "0,-30.00,-50.00,-5.00,-500,220.50,2205,100.00,10000\n"
              "20,-30.00,-50.00,-5.00,-500,220.50,2205,100.00,10000\n"
              "40,-30.00,-50.00,-5.00,-500,,,100.00,10000\n");
    const auto path = (dir / "trend.csv").string();
    std::string error;
    ASSERT_TRUE(job->SaveCsv(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), job->Csv());
    EXPECT_FALSE(job->SaveCsv((dir / "missing" / "trend.csv").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(TTraceFixture, OutputFrequencyInHertzFromItemNineOrFromItemSixAndF03) {
    const struct {
        bool m6;
        int m9, m6value, f03, decimals;
        const char* sign;
        const char* cells;  // Hz, % of the maximum
    } cases[] = {
        {false, 3000, 0, 600, 1, " ", ",30.00,50.00"},
        {false, 3000, 0, 600, 1, "-", ",-30.00,-50.00"},
        {false, 4500, 0, 0, 1, " ", ",45.00,0.00"},              // F03 unknown: the Hz still are
        {false, 2500, 0, 1, 1, " ", ",25.00,"},                  // beyond a tiny F03: the Hz still are
        {true, 0, 65536 - 5000, 600, 1, " ", ",-15.00,-25.00"},  // item 6 is signed
        {true, 0, 10000, 5000, 2, " ", ",25.00,50.00"},          // F03 in 0.01 Hz
        {true, 0, 10000, 0, 1, " ", ",,50.00"},                  // item 6 without F03: no Hz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        auto job = Job({0});
        job->SetUseMonitor6(c.m6);
        job->SetF03Decimals(c.decimals);
        link.onRead = [&] { link.Answer(); };
        link.mon[9] = c.m9;
        link.mon[6] = c.m6value;
        link.par["F03"] = c.f03;
        link.sign9 = c.sign;
        job->StartTrace(0);
        job->Tick(20);
        job->Tick(40);
        job->StopTrace();
        const std::string csv = job->Csv();
        EXPECT_NE(csv.find("\n0" + std::string(c.cells) + "\n"), std::string::npos) << csv;
    }
}

TEST_F(TTraceFixture, SettingsAreTakenAndStoredButNotTheTimeLimit) {
    TTraceParam& p = sys->KorvanIniFile1.TraceParam;
    p.Xdiv = 4;
    p.Item = false;
    p.Trq = true;
    p.Speed = false;
    p.TimeLimit = 50;
    {
        TTraceJob job(*sys, link);
        EXPECT_EQ(job.TimeBaseIndex(), 4);
        EXPECT_FALSE(job.DisplayItem());
        EXPECT_TRUE(job.ChannelChecked(1));
        EXPECT_FALSE(job.ChannelChecked(0));
        EXPECT_DOUBLE_EQ(job.TimeLimit(), 50.0);
        job.SetChannelChecked(10, true);
        job.SetTimeBaseIndex(6, 0);
        job.SetDisplayItem(true);
        p.TimeLimit = 70;
        job.Close();
    }
    EXPECT_TRUE(p.MidVoltage);
    EXPECT_EQ(p.Xdiv, 6);
    EXPECT_TRUE(p.Item);
    EXPECT_EQ(p.TimeLimit, 70);
}

}  // namespace
