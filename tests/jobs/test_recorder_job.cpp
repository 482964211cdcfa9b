// The flight recorder on a virtual clock against a scripted station: the
// trip sample's place in the incident, the pre-trip samples complete and
// evenly spaced, two trips giving two incidents, a stop in the window after
// a trip, a station that stops answering, and the incident file written,
// read back and never overwritten.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "jobs/AlarmJob.h"
#include "jobs/Incident.h"
#include "jobs/RecorderJob.h"
#include "jobs/TraceJob.h"
#include "link/WindowRegistry.h"
#include "model/SysData1.h"

namespace {

// The same type, capacity and ROM values are set on station slot 0 in SetUp, answered by the alarm
// station as items 23 to 25 and handed to SetModel, so all three sources agree.
constexpr int kVx = 0x2113, kVxCap = 3000, kVxRom = 50000;

// The trend's reads: answered at once with a value that counts the reads,
// so each sample is told apart.
struct TTraceStation : TTraceLink {
    // Per-item read state: an item never read reports 3, and Answer sets answered items to 1.
    std::map<int, int> state;
    // Counts every read, so item 11's value changes from one sample to the next and each sample
    // can be told apart.
    int reads = 0;
    std::vector<int> outstanding;
    // When set, Answer leaves every read outstanding, so the trend's reads stay on the line.
    bool silent = false;
    void ReadMonitor(int, int item, int) override {
        ++reads;
        outstanding.push_back(item);
    }
    void ReadFunctionCode(int, const std::string&, int) override {}
    // Both values stay under 1000, so any sample that carries values passes the below-kGap check
    // in ExpectEvenAndComplete.
    int MonitorValue(int, int item) const override { return item == 11 ? reads % 1000 : 100; }
    // Every parameter, F03 included, reads as 600.
    int ParamValue(int, const std::string&) const override { return 600; }
    std::string MonitorSign9(int) const override { return " "; }
    int MonitorState(int, int item) const override {
        auto it = state.find(item);
        return it == state.end() ? 3 : it->second;
    }
    void SetMonitorState(int, int item, int s) override { state[item] = s; }
    void DropUnaddressedCommands() override {}
    void CancelRunningOperations() override {}
    void ResetMonitorStates() override { state.clear(); }
    // Completes all outstanding reads at once; RunTo calls it right after the trend's tick so the
    // next tick finds fresh values.
    void Answer() {
        if (silent) return;
        for (int item : outstanding) state[item] = 1;
        outstanding.clear();
    }
};

// The alarm job's reads: item 14 carries the alarm bit; a silent station
// answers with a time-out.
struct TAlarmStation : TAlarmLink {
    // Pending alarm replies as (response word, status) pairs; RunTo drains them into OnResponse in
    // the order they were read.
    std::deque<std::pair<std::uint32_t, std::int32_t>> replies;
    // Item 14 starts at 0x0020 and Trip adds 0x0800; items 16 and 17 hold 5 and 3, which the first
    // test expects as the latest alarm code and the first history code.
    std::map<int, int> mon{{23, kVx}, {24, kVxCap}, {25, kVxRom}, {14, 0x0020}, {16, 5}, {17, 3}, {35, 1234}};
    bool silent = false;
    // Each read queues exactly one reply; a silent station's reply carries status 0.
    void ReadMonitor(int, int item, int) override { replies.push_back({InvResponseWParam('M', item), silent ? 0 : 1}); }
    int MonitorValue(int, int item) const override {
        auto it = mon.find(item);
        return it == mon.end() ? 0 : it->second;
    }
    std::string MonitorSign35(int) const override { return " "; }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    // A new batch throws away replies not yet delivered.
    void NewBatch() override { replies.clear(); }
    void CancelRunningOperations() override {}
};

// Members are destroyed in reverse order of declaration, so rec goes before trace, both before the
// two stations, and all of them before sys, which they reference.
struct TRecorderFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TTraceStation traceLink;
    TAlarmStation alarmLink;
    std::unique_ptr<TTraceJob> trace;
    std::unique_ptr<TRecorderJob> rec;
    std::vector<TIncident> incidents;
    // Virtual time in ms, shared by Start, RunTo and the tests; tests that start twice reset it to
    // 0 first.
    std::int64_t now = 0;
    // Stays -1 until the first OnTripped, and only that first time is kept.
    std::int64_t firstTripSeenMs = -1;

    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests from sharing a
        // folder; TearDown removes it.
        dir = std::filesystem::temp_directory_path() /
              ("vantel_recorder_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
        // Slot 0 is the one checked station; incidents report it as station 1 and its files are
        // named station01-.
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        ci.Chk[0] = true;
        ci.InvType[0] = kVx;
        ci.Capacity[0] = kVxCap;
        ci.RomVer[0] = kVxRom;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Channels 0 and 4 every 20 ms; the recorder watching station 1.
    void Start(int preMs, int postMs, int timeBase = 0) {
        // The trend keeps 64 samples, more than the largest pre-trip window used here (2000 ms /
        // 50 ms = 40).
        trace = std::make_unique<TTraceJob>(*sys, traceLink, 64);
        for (int i = 0; i < TTraceJob::kChannels; ++i) trace->SetChannelChecked(i, false);
        trace->SetChannelChecked(0, true);
        trace->SetChannelChecked(4, true);
        trace->SetStation(0);
        // A fixed wall clock: the first test subtracts this constant from TripWallMs to get back
        // the virtual time of the trip sample.
        trace->WallClockMs = [] { return std::int64_t{1'800'000'000'000}; };
        trace->SetTimeBaseIndex(timeBase, now);
        rec = std::make_unique<TRecorderJob>(*sys, *trace, alarmLink);
        rec->SetWindow(preMs, postMs);
        rec->SetModel(kVx, kVxCap, kVxRom, "VX21S4a");
        rec->OnIncident = [this](const TIncident& in) { incidents.push_back(in); };
        // Wraps the recorder's own handler, copied by the init-capture, and calls it after noting
        // the time, so the recorder still reacts to the trip.
        rec->Alarm().OnTripped = [this, inner = rec->Alarm().OnTripped] {
            if (firstTripSeenMs < 0) firstTripSeenMs = now;
            inner();
        };
        // The trend must be running before the recorder starts watching it.
        ASSERT_TRUE(trace->StartTrace(now));
        rec->Start();
        ASSERT_TRUE(rec->Watching());
    }
    // Runs the clock in 5 ms ticks to `until`, the station answering each
    // read before the next tick.
    void RunTo(std::int64_t until) {
        // Stops early once the recorder stops watching, for example after a time-out, leaving now
        // at the tick where it ended.
        for (; now <= until && rec->Watching(); now += 5) {
            trace->Tick(now);
            traceLink.Answer();
            rec->Tick(now);
            // OnResponse can end the watch, so delivery stops as soon as Watching turns false.
            while (!alarmLink.replies.empty() && rec->Watching()) {
                const auto r = alarmLink.replies.front();
                alarmLink.replies.pop_front();
                rec->OnResponse(r.first, r.second);
            }
        }
    }
    void Trip(bool on) { alarmLink.mon[14] = on ? 0x0820 : 0x0020; }

    // Complete means no raw value at or above kGap; even means consecutive wall times are exactly
    // one period apart.
    static void ExpectEvenAndComplete(const TIncident& in, int periodMs) {
        for (std::size_t i = 0; i < in.Samples.size(); ++i) {
            SCOPED_TRACE(i);
            for (int v : in.Samples[i].Raw) EXPECT_LT(v, TTraceJob::kGap);
            if (i > 0) {
                EXPECT_EQ(in.Samples[i].WallMs - in.Samples[i - 1].WallMs, periodMs);
            }
        }
    }
};

}  // namespace

TEST_F(TRecorderFixture, TheTripSampleSitsAfterPreOverPeriodSamplesAndTheWindowIsComplete) {
    const struct {
        int pre, post, timeBase, period;
    } cases[] = {{1000, 500, 0, 20}, {2000, 1000, 1, 50}, {300, 0, 0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pre);
        incidents.clear();
        firstTripSeenMs = -1;
        // Each case starts over from time 0; Start replaces the previous case's trend and
        // recorder, stopped at the end of the loop.
        now = 0;
        Trip(false);
        Start(c.pre, c.post, c.timeBase);
        EXPECT_EQ(rec->PreSamples(), c.pre / c.period);
        RunTo(4000);
        EXPECT_TRUE(incidents.empty());
        EXPECT_LE(rec->Held(), c.pre / c.period);  // the ring keeps only the pre-trip window
        Trip(true);
        // Runs 1000 ms past the post-trip window so the incident is complete before the checks.
        RunTo(4000 + c.post + 1000);
        ASSERT_EQ(incidents.size(), 1u);
        const TIncident& in = incidents[0];
        EXPECT_EQ(in.TripIndex, c.pre / c.period);
        EXPECT_EQ(in.Samples.size(), static_cast<std::size_t>(c.pre / c.period + 1 + c.post / c.period));
        EXPECT_EQ(in.Samples[static_cast<std::size_t>(in.TripIndex)].OffsetMs, 0);
        EXPECT_EQ(in.Samples.front().OffsetMs, -c.pre);
        ExpectEvenAndComplete(in, c.period);
        // The trip sample is the first taken after the new alarm was seen.
        const std::int64_t tripSampleMs = in.TripWallMs - 1'800'000'000'000;
        EXPECT_GT(tripSampleMs, firstTripSeenMs);
        EXPECT_LE(tripSampleMs, firstTripSeenMs + c.period);
        // Seen by the next status poll.
        EXPECT_LE(firstTripSeenMs, 4000 + TAlarmJob::kPollMs + 5);
        EXPECT_FALSE(in.Cut);
        EXPECT_EQ(in.Station, 1);
        EXPECT_EQ(in.Channels, (std::vector<int>{0, 4}));
        // The alarm data as the alarm window has it after the trip.
        EXPECT_TRUE(in.Alarm.Recorded);
        EXPECT_EQ(in.Alarm.Latest.Code, rec->Alarm().AlarmCode(5));
        EXPECT_FALSE(in.Alarm.Latest.Code.empty());
        EXPECT_EQ(in.Alarm.History[0].Code, rec->Alarm().AlarmCode(3));
        EXPECT_EQ(in.Alarm.Items, rec->Alarm().Data().Items);
        EXPECT_FALSE(in.Alarm.Items.empty());
        // An incident does not end the watch; a later trip can give another.
        EXPECT_TRUE(rec->Watching());
        rec->Stop();
    }
}

TEST_F(TRecorderFixture, TwoTripsGiveTwoIncidentsAndAnEarlyTripHasFewerPreSamples) {
    Start(1000, 200);
    RunTo(400);  // 19 samples before the first trip (the trend's first holds nothing), not 50
    Trip(true);
    RunTo(1500);
    Trip(false);  // cleared at the keypad
    RunTo(3000);
    Trip(true);
    RunTo(4500);
    ASSERT_EQ(incidents.size(), 2u);
    EXPECT_EQ(rec->Trips(), 2);
    // Only about 19 samples exist at the first trip, so it sits at or after 19 but before the full
    // 50.
    EXPECT_GE(incidents[0].TripIndex, 19);
    EXPECT_LT(incidents[0].TripIndex, 50);
    EXPECT_EQ(incidents[0].Samples.front().OffsetMs, -20 * incidents[0].TripIndex);
    // By the second trip the ring holds the full 1000 ms, 50 samples.
    EXPECT_EQ(incidents[1].TripIndex, 50);
    EXPECT_GT(incidents[1].TripWallMs, incidents[0].TripWallMs + 2000);
    for (const auto& in : incidents) ExpectEvenAndComplete(in, 20);
}

TEST_F(TRecorderFixture, AStopInTheWindowAfterATripGivesACutIncidentAndNoneWithoutATrip) {
    Start(500, 2000);
    RunTo(1000);
    rec->Stop();
    EXPECT_TRUE(incidents.empty());
    EXPECT_TRUE(rec->Outcome().Is(TJobResult::TKind::Done));

    // A second watch in the same test: without a trip the first Stop gave no incident.
    now = 0;
    Start(500, 2000);
    RunTo(1000);
    Trip(true);
    RunTo(1800);
    // The trip has been seen but the 2000 ms after it have not run out at 1800.
    ASSERT_TRUE(rec->Collecting());
    rec->Stop();
    ASSERT_EQ(incidents.size(), 1u);
    const TIncident& in = incidents[0];
    EXPECT_TRUE(in.Cut);
    // 500 / 20 = 25 pre samples; the size lies between the trip alone (26) and a full window of
    // 100 post samples.
    EXPECT_EQ(in.TripIndex, 25);
    EXPECT_LT(in.Samples.size(), static_cast<std::size_t>(25 + 1 + 100));
    EXPECT_GT(in.Samples.size(), static_cast<std::size_t>(25 + 1));
    ExpectEvenAndComplete(in, 20);
}

TEST_F(TRecorderFixture, AfterTheRunningRequestsAreDroppedTheAlarmPollAsksAgain) {
    Start(200, 200);
    RunTo(500);
    // Another window cancelled every running request: the poll waiting for
    // its reply never gets one.
    for (; alarmLink.replies.empty(); now += 5) {
        trace->Tick(now);
        traceLink.Answer();
        rec->Tick(now);
    }
    alarmLink.replies.clear();
    rec->StopOperation();
    Trip(true);
    RunTo(2000);
    ASSERT_EQ(incidents.size(), 1u);
    // The trip is still found, so the poll asked again; 200 / 20 = 10 pre samples.
    EXPECT_EQ(incidents[0].TripIndex, 10);
}

TEST_F(TRecorderFixture, AStationThatStopsAnsweringEndsTheWatchTimedOut) {
    Start(500, 500);
    RunTo(1000);
    alarmLink.silent = true;
    // Alarm reads now answer with status 0 and the trend's reads stay outstanding.
    traceLink.silent = true;
    RunTo(5000);
    EXPECT_FALSE(rec->Watching());
    EXPECT_EQ(rec->Phase(), TJob::TPhase::Failed);
    EXPECT_TRUE(rec->Outcome().Is(TJobResult::TKind::TimedOut));
    // The failure names slot 0.
    EXPECT_EQ(rec->Outcome().InvNo, 0);
    EXPECT_TRUE(incidents.empty());
}

TEST_F(TRecorderFixture, TheIncidentFileReadsBackAndIsNeverOverwritten) {
    Start(200, 100);
    RunTo(500);
    Trip(true);
    RunTo(1500);
    ASSERT_EQ(incidents.size(), 1u);
    const TIncident& in = incidents[0];
    const std::string folder = (dir / "incidents").string();
    std::string error;
    const std::string first = vantel::WriteIncident(folder, in, &error);
    ASSERT_FALSE(first.empty()) << error;
    // Writing the same incident again gives a second path rather than replacing the first file.
    const std::string second = vantel::WriteIncident(folder, in, &error);
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(first, second);
    EXPECT_NE(first.find("station01-"), std::string::npos);

    TIncident back;
    ASSERT_TRUE(vantel::ReadIncidentFile(first, back, &error)) << error;
    EXPECT_EQ(back.Station, 1);
    EXPECT_EQ(back.Model, "VX21S4a");
    EXPECT_EQ(back.InvType, kVx);
    EXPECT_EQ(back.TripWallMs, in.TripWallMs);
    EXPECT_EQ(back.TripIndex, in.TripIndex);
    EXPECT_EQ(back.Channels, in.Channels);
    EXPECT_EQ(back.Alarm.Latest.Code, in.Alarm.Latest.Code);
    EXPECT_EQ(back.Alarm.Latest.Name, in.Alarm.Latest.Name);
    EXPECT_EQ(back.Alarm.Items, in.Alarm.Items);
    ASSERT_EQ(back.Samples.size(), in.Samples.size());
    for (std::size_t i = 0; i < in.Samples.size(); ++i) {
        EXPECT_EQ(back.Samples[i].Raw, in.Samples[i].Raw);
        EXPECT_EQ(back.Samples[i].WallMs, in.Samples[i].WallMs);
    }

    const auto listed = vantel::ListIncidents(folder, &error);
    // Both writes are listed.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(vantel::FindIncident(folder, 1, in.Alarm.Latest.Code), listed.back().Path);
    // No incident exists for station 2.
    EXPECT_TRUE(vantel::FindIncident(folder, 2, in.Alarm.Latest.Code).empty());

    // A cut-off file and a stranger are refused, not half read.
    std::string text;
    {
        std::ifstream f(first);
        text.assign(std::istreambuf_iterator<char>(f), {});
    }
    TIncident junk;
    // The text less its last 40 characters is refused.
    EXPECT_FALSE(vantel::ParseIncident(text.substr(0, text.size() - 40), junk, &error));
    EXPECT_FALSE(vantel::ParseIncident("Time,Offset\n1,2\n", junk, &error));

    // A folder that cannot be made says why.
    std::ofstream(dir / "file") << "x";
    error.clear();
    EXPECT_TRUE(vantel::WriteIncident((dir / "file" / "sub").string(), in, &error).empty());
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos);
}
