// The inverter list's job without a window: rows from the connection
// settings, the identification of every row, the 800 ms refresh and its busy
// rule, the row texts (frequency sign, current in percent or amperes, the
// status marks), which window a row opens, and the questions after a
// time-out or a refusal. The shipped series files give the models.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "jobs/InvListJob.h"
#include "link/WindowRegistry.h"
#include "model/SysData1.h"

namespace {

// Station feeds these as the answers to monitor items 23, 24 and 25, the identification reads, and
// FormatInvTypeName turns them into the model text.
constexpr int kVx = 0x2113, kVxCap = 3000, kVxRom = 50000;  // VX21S4a; 3000 is capacity index 11: 60 A
constexpr int kVxRatedCurrent = 60;
constexpr int kMn = 0x4122, kMnCap = 75, kMnRom = 1200;  // MN21SEU2

// Builds the log entry for one read: the station number one-based and the item as two digits, e.g.
// Read(0, 23) gives "1:M23" and Read(4, 9) gives "5:M09".
std::string Read(int invNo, int item) {
    char b[16];
    std::snprintf(b, sizeof b, "%d:M%.2d", invNo + 1, item);
    return b;
}

// Stations that record every read and answer when told; a station made
// silent answers its next read with a time-out and drops the rest of its
// queue, as the station objects do.
struct TScriptListLink : TInvListLink {
    // One queued answer. ReadMonitor adds it, and AnswerAll delivers these in first-in, first-out
    // order.
    struct TReply {
        int invNo, item;
    };
    std::vector<std::string> log;
    std::deque<TReply> replies;
    // Monitor values by (invNo, item). Items that were never set read as 0, and a missing sign
    // reads as " ".
    std::map<std::pair<int, int>, int> mon;
    std::map<int, std::string> sign9;
    std::set<int> silent;
    std::map<int, int> refuse;  // invNo -> LParam of its next reply
    // Filled by a silent reply and cleared by a good one. TimedOut reports it, so the job can tell
    // which station failed.
    std::set<int> timedOut;
    // Set by the fixture so that CancelRunningOperations can call back into the job's
    // StopOperation after logging "reset".
    TInvListJob* job = nullptr;

    // Logs the read and queues its reply. The third argument is ignored.
    void ReadMonitor(int invNo, int item, int) override {
        log.push_back(Read(invNo, item));
        replies.push_back({invNo, item});
    }
    int MonitorValue(int invNo, int item) const override {
        auto it = mon.find({invNo, item});
        return it == mon.end() ? 0 : it->second;
    }
    std::string MonitorSign9(int invNo) const override {
        auto it = sign9.find(invNo);
        return it == sign9.end() ? " " : it->second;
    }
    bool TimedOut(int invNo) const override { return timedOut.count(invNo) != 0; }
    void SetSuspend(bool on) override { log.push_back(on ? "hold" : "release"); }
    void RequestPortClose() override { log.push_back("close port"); }
    // Like the station set: replies of an older batch never arrive.
    void NewBatch() override { replies.clear(); }
    void CancelRunningOperations() override {
        log.push_back("reset");
        if (job) job->StopOperation();
    }
    int retries = 0;  // RetryPort calls
    void RetryPort() override { ++retries; }

    // Delivers replies one at a time and stops as soon as the job raises a question, leaving the
    // rest queued. A silent station gets lParam 0 and loses its other queued reads. A refusing
    // station gets its code once, and the entry is erased. Any other reply gets lParam 1 and
    // clears that station's time-out mark.
    void AnswerAll(TInvListJob& j) {
        while (!replies.empty() && !j.NeedsDecision()) {
            const TReply r = replies.front();
            replies.pop_front();
            int lParam = 1;
            if (silent.count(r.invNo)) {
                lParam = 0;
                timedOut.insert(r.invNo);
                std::erase_if(replies, [&](const TReply& q) { return q.invNo == r.invNo; });
            } else if (auto it = refuse.find(r.invNo); it != refuse.end()) {
                lParam = it->second;
                refuse.erase(it);
            } else {
                timedOut.erase(r.invNo);
            }
            j.OnResponse(InvResponseWParam('M', r.item), lParam);
        }
    }
    // Returns the log and leaves it empty, so each check sees only what happened since the last
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

struct TListFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TScriptListLink link;

    void SetUp() override {
        // The folder name is built from the random seed and the test name, so each test writes its
        // settings into a folder of its own. The shipped series files are read from
        // VANTEL_PROGRAM_DIR.
        dir = std::filesystem::temp_directory_path() /
              ("vantel_invlist_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
        // No station starts connected, so each test gets rows only for the stations it passes to
        // Station.
        sys->KorvanIniFile1.ConnectInfo.Chk.fill(false);
        sys->KorvanIniFile1.TransmitInfo.AnsInterval = 200;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Station invNo connected, answering as this model.
    void Station(int invNo, int type, int cap, int rom, const std::string& comment = "") {
        // Marks the station as connected with its comment and sets the answers to the three
        // identification reads.
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        const auto k = static_cast<std::size_t>(invNo);
        ci.Chk[k] = true;
        ci.Comment[k] = comment;
        link.mon[{invNo, 23}] = type;
        link.mon[{invNo, 24}] = cap;
        link.mon[{invNo, 25}] = rom;
    }
    // Sets the refresh answers: item 9 for the frequency text, item 11 for the current text, item
    // 14 for the status word, and the sign FrequencyText puts before the frequency.
    void Values(int invNo, int m09, int m11, int m14, const std::string& sign = " ") {
        link.mon[{invNo, 9}] = m09;
        link.mon[{invNo, 11}] = m11;
        link.mon[{invNo, 14}] = m14;
        link.sign9[invNo] = sign;
    }
    // Shown and identified.
    std::unique_ptr<TInvListJob> Ready() {
        // Shows the job, answers its identification, requires exactly one identification and
        // empties the log, so each test starts from a quiet link.
        auto job = std::make_unique<TInvListJob>(*sys, link);
        link.job = job.get();
        job->Show();
        link.AnswerAll(*job);
        EXPECT_EQ(job->Identifications(), 1);
        link.Take();
        return job;
    }
    void Refresh(TInvListJob& job) {
        job.RefreshTimer();
        link.AnswerAll(job);
    }
};

}  // namespace

TEST_F(TListFixture, RowsFollowTheConnectionSettingsAndAreIdentifiedBeforeTheFirstRefresh) {
    Station(0, kVx, kVxCap, kVxRom, "Pump");
    Station(4, kMn, kMnCap, kMnRom);
    TInvListJob job(*sys, link);
    job.Show();
    // Rows exist only for the checked stations 0 and 4, in station order.
    ASSERT_EQ(job.Rows().size(), 2u);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{Read(0, 23), Read(0, 24), Read(0, 25), Read(4, 23),
                                                     Read(4, 24), Read(4, 25)}));
    EXPECT_TRUE(job.Identifying());
    // Six reads are pending: three identification items for each of the two stations.
    EXPECT_EQ(job.PendingCount(), 6);
    job.RefreshTimer();  // not while the names are read
    EXPECT_TRUE(link.log.empty());

    link.AnswerAll(job);
    EXPECT_FALSE(job.Identifying());
    EXPECT_FALSE(job.Busy());
    EXPECT_EQ(job.PendingCount(), 0);
    // The number column is the one-based station number in two digits, so invNo 4 shows "05". The
    // inverter column is the model text, a space and the comment. Without a comment the trailing
    // space remains, as row 1 shows.
    EXPECT_EQ(job.Rows()[0].Text[TInvListJob::ColNo], "01");
    EXPECT_EQ(job.Rows()[0].Text[TInvListJob::ColInverter],
              sys->FormatInvTypeName(kVx, kVxCap, kVxRom) + " Pump");
    EXPECT_EQ(job.Rows()[0].RatedCurrent, kVxRatedCurrent);
    EXPECT_EQ(job.Rows()[1].Text[TInvListJob::ColNo], "05");
    EXPECT_EQ(job.Rows()[1].Text[TInvListJob::ColInverter], sys->FormatInvTypeName(kMn, kMnCap, kMnRom) + " ");
    EXPECT_NE(sys->FormatInvTypeName(kVx, kVxCap, kVxRom), sys->FormatInvTypeName(kMn, kMnCap, kMnRom));

    // The values are in hundredths: 5000 gives "50.00Hz" and, with RealData off, " 50.00%". 1234
    // with sign "-" gives " -12.34Hz". Status word 0x21 reads FWD and 0x22 reads REV.
    Values(0, 5000, 5000, 0x21);
    Values(4, 1234, 200, 0x22, "-");
    job.RefreshTimer();
    EXPECT_EQ(link.Take(), (std::vector<std::string>{Read(0, 9), Read(0, 11), Read(0, 14), Read(4, 9), Read(4, 11),
                                                     Read(4, 14)}));
    EXPECT_TRUE(job.Busy());
    link.AnswerAll(job);
    EXPECT_FALSE(job.Busy());
    EXPECT_EQ(job.Refreshes(), 1);
    EXPECT_EQ(job.Rows()[0].Text[TInvListJob::ColFrequency], "  50.00Hz");
    EXPECT_EQ(job.Rows()[0].Text[TInvListJob::ColCurrent], " 50.00%");
    EXPECT_EQ(job.Rows()[0].Text[TInvListJob::ColStatus], "FWD          ");
    EXPECT_EQ(job.Rows()[1].Text[TInvListJob::ColFrequency], " -12.34Hz");
    EXPECT_EQ(job.Rows()[1].Text[TInvListJob::ColStatus], "REV          ");
}

TEST_F(TListFixture, AllStationsWhenAllIsSetAndRebuildIdentifiesAgain) {
    sys->KorvanIniFile1.ConnectInfo.All = true;
    auto job = Ready();
    // With All set, every station from 0 to 30 gets a row, so the last row is numbered "31".
    ASSERT_EQ(job->Rows().size(), 31u);
    EXPECT_EQ(job->Rows()[30].Text[TInvListJob::ColNo], "31");

    sys->KorvanIniFile1.ConnectInfo.All = false;
    Station(2, kVx, kVxCap, kVxRom);
    // Rebuilding after the settings change leaves only station 2 and restarts identification with
    // its three reads.
    job->RebuildStationList();
    ASSERT_EQ(job->Rows().size(), 1u);
    EXPECT_EQ(job->Rows()[0].InvNo, 2);
    EXPECT_TRUE(job->Identifying());
    EXPECT_EQ(link.Take(), (std::vector<std::string>{Read(2, 23), Read(2, 24), Read(2, 25)}));
}

TEST_F(TListFixture, BusyRuleOneRefreshAtATimeOnlyWhenShownTimedAndWithRows) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    // With one station, a refresh is three reads: items 9, 11 and 14.
    job->RefreshTimer();
    EXPECT_EQ(link.Take().size(), 3u);
    job->RefreshTimer();  // the first is still in flight
    EXPECT_TRUE(link.log.empty());
    link.AnswerAll(*job);
    // A disabled timer and a hidden list each stop RefreshTimer from sending anything.
    job->SetTimerEnabled(false);
    job->RefreshTimer();
    EXPECT_TRUE(link.log.empty());
    job->SetTimerEnabled(true);
    job->Hide();
    job->RefreshTimer();
    EXPECT_TRUE(link.log.empty());

    // A list without rows never asks.
    sys->KorvanIniFile1.ConnectInfo.Chk.fill(false);
    // With no checked stations, Show neither identifies nor refreshes.
    TInvListJob empty(*sys, link);
    empty.Show();
    empty.RefreshTimer();
    EXPECT_TRUE(link.log.empty());
    EXPECT_FALSE(empty.Identifying());
}

TEST_F(TListFixture, TickRefreshesEvery800MsAndDropsTicksThatFallWhileBusy) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    // The 800 ms schedule counts from this first tick, so the first refresh is due at 1800.
    job->Tick(1000);  // the timer starts here
    job->Tick(1799);
    EXPECT_TRUE(link.log.empty());
    job->Tick(1800);
    EXPECT_EQ(link.Take().size(), 3u);
    // Still busy at 2600: that event is lost, the next comes at 3400.
    job->Tick(2600);
    EXPECT_TRUE(link.log.empty());
    link.AnswerAll(*job);
    job->Tick(3399);
    EXPECT_TRUE(link.log.empty());
    job->Tick(3400);
    EXPECT_EQ(link.Take().size(), 3u);
    link.AnswerAll(*job);
    // A late tick does not bring the missed events in a burst.
    job->Tick(6000);
    EXPECT_EQ(link.Take().size(), 3u);
    link.AnswerAll(*job);
    job->Tick(6100);
    EXPECT_TRUE(link.log.empty());
    job->Tick(6600);
    EXPECT_EQ(link.Take().size(), 3u);
}

// Every text is 13 characters with fixed places, blank when absent: direction or ALM, then IL, VL
// or LU, then TL. Comparing the rows: 0x0800 gives ALM, 0x0100 IL, 0x0080 VL, 0x0040 TL, the low
// two bits give STOP, FWD, REV or blank, and a clear bit 5 adds LU unless VL is shown.
TEST(InvListTexts, OperationStatus) {
    const struct {
        std::uint16_t word;
        const char* text;
    } cases[] = {
        {0x0000, "STOP    LU   "},
        {0x0020, "STOP         "},
        {0x0001, "FWD     LU   "},  // bits 0..1 = 1, bit 5 clear
        {0x0022, "REV          "},
        {0x0023, "             "},
        {0x0820, "ALM          "},  // the alarm wins over the direction
        {0x0821, "ALM          "},
        {0x0120, "STOP IL      "},
        {0x00A0, "STOP    VL   "},
        {0x0080, "STOP    VL   "},  // VL hides LU
        {0x0060, "STOP       TL"},
        {0x09E1, "ALM  IL VL TL"},
    };
    // A failing case prints its word in hex.
    for (const auto& c : cases) EXPECT_EQ(TInvListJob::StatusText(c.word), c.text) << std::hex << c.word;
}

TEST(InvListTexts, FrequencyAndCurrent) {
    // The text is a space, the sign, then the value divided by 100 with two decimals and "Hz",
    // with no padding. So 0 gives "  0.00Hz".
    EXPECT_EQ(TInvListJob::FrequencyText(" ", 6000), "  60.00Hz");
    EXPECT_EQ(TInvListJob::FrequencyText("-", 6000), " -60.00Hz");
    EXPECT_EQ(TInvListJob::FrequencyText(" ", 0), "  0.00Hz");
    // Item 9 is taken as unsigned: a stored negative word is its 16-bit value.
    EXPECT_EQ(TInvListJob::FrequencyText(" ", -1), "  655.35Hz");

    const struct {
        int m11;
        bool real;
        int rated;
        const char* text;
    } cases[] = {
        {12345, false, 60, " 123.45%"},
        {0, false, 60, " 0.00%"},
        {40000, false, 60, " 400.00%"},  // unsigned
        {5000, true, 60, " 30.00A"},
        {10000, true, 110, " 110.00A"},
        {12345, true, 0, " 0.00A"},  // no rated current known
    };
    // A false real flag gives m11 / 100 as a percent. A true one treats that percent as a share of
    // the rated current: 5000 at 60 A gives 30.00A, 10000 at 110 A gives 110.00A, and a rated
    // current of 0 gives 0.00A.
    for (const auto& c : cases)
        EXPECT_EQ(TInvListJob::CurrentText(c.m11, c.real, c.rated), c.text) << c.m11 << " " << c.real;
}

TEST_F(TListFixture, OutputCurrentFollowsRealData) {
    Station(0, kVx, kVxCap, kVxRom);
    Values(0, 0, 5000, 0x20);
    auto job = Ready();
    // RealData is read again at each refresh, so the same 5000 shows as 50.00% and then as 30.00A
    // for the 60 A model.
    for (const auto& [real, text] : {std::pair{false, " 50.00%"}, std::pair{true, " 30.00A"}}) {
        sys->KorvanIniFile1.RealData = real;
        Refresh(*job);
        EXPECT_EQ(job->Rows()[0].Text[TInvListJob::ColCurrent], text);
    }
}

TEST_F(TListFixture, RowOpensTheAlarmWindowOnAlmElseTheDriveWindowAndTheHeaderNothing) {
    Station(0, kVx, kVxCap, kVxRom);
    Station(1, kVx, kVxCap, kVxRom);
    Values(0, 0, 0, 0x0821);
    Values(1, 0, 0, 0x0021);
    auto job = Ready();
    // Before the first refresh there is no status: the drive window.
    EXPECT_EQ(job->WindowForRow(0), TInvListJob::TOpen::Drive);
    Refresh(*job);
    // Word 0x0821 contains the alarm found in the status texts, so it opens the alarm window.
    // 0x0021 does not, so that row opens the drive window. Row -1 (the header) and row 2 (past the
    // end) open nothing.
    EXPECT_EQ(job->WindowForRow(0), TInvListJob::TOpen::Alarm);
    EXPECT_EQ(job->WindowForRow(1), TInvListJob::TOpen::Drive);
    EXPECT_EQ(job->WindowForRow(-1), TInvListJob::TOpen::None);
    EXPECT_EQ(job->WindowForRow(2), TInvListJob::TOpen::None);
}

TEST_F(TListFixture, TimeOutAsksAndOkResetsClosesThePortAndIdentifiesAgain) {
    Station(0, kVx, kVxCap, kVxRom);
    Station(2, kVx, kVxCap, kVxRom);
    Station(5, kMn, kMnCap, kMnRom);
    auto job = Ready();
    // Station 2's first refresh read times out. AnswerAll then stops at the question, leaving
    // later replies queued.
    link.silent.insert(2);
    job->RefreshTimer();
    link.AnswerAll(*job);
    ASSERT_TRUE(job->NeedsDecision());
    EXPECT_EQ(job->Question().Caption, "Error");
    EXPECT_EQ(job->Question().Text,
              "Communication timeout error\n\r\n\rDo you retry the communication?");
    EXPECT_EQ(job->Question().Buttons, TMsgButtons::OKCancel);
    EXPECT_TRUE(job->Question().HoldLink);
    EXPECT_EQ(job->TimedOutInvNo(), 2);
    // Station 6's replies still come while the question is open; they are
    // not counted into anything.
    link.Take();
    // OK clears the busy, identifying and pending state and logs the reset before the port close.
    // The new identification waits for Released.
    job->Answer(mrOK);
    EXPECT_FALSE(job->Busy());
    EXPECT_FALSE(job->Identifying());
    EXPECT_EQ(job->PendingCount(), 0);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"reset", "close port"}));
    job->Released();
    EXPECT_TRUE(job->Identifying());
    EXPECT_TRUE(job->Visible());
    // Nine reads: three identification items for each of the three stations.
    EXPECT_EQ(link.Take().size(), 9u);

    // Left-over refresh replies of the dropped batch do not complete the
    // identification.
    link.replies.push_front({5, 14});
    link.silent.clear();
    link.AnswerAll(*job);
    EXPECT_EQ(job->Identifications(), 2);
    EXPECT_EQ(job->PendingCount(), 0);
}

TEST_F(TListFixture, TimeOutCancelHidesTheListAndItStaysQuiet) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    int hidden = 0;
    job->OnHideWindow = [&] { ++hidden; };
    link.silent.insert(0);
    Refresh(*job);
    ASSERT_TRUE(job->NeedsDecision());
    link.Take();
    // Cancel resets and closes the port between hold and release, then hides the list once through
    // OnHideWindow. After that the timer no longer sends reads.
    SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [](const TDecision&) { return mrCancel; });
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(job->Visible());
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "reset", "close port", "release"}));
    job->RefreshTimer();
    EXPECT_TRUE(link.log.empty());
}

TEST_F(TListFixture, TimeOutWhileHiddenAsksNothing) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    job->RefreshTimer();
    job->Hide();
    link.silent.insert(0);
    // The reply times out after the list was hidden, so no question is raised.
    link.AnswerAll(*job);
    EXPECT_FALSE(job->NeedsDecision());
    // Shown again: a fresh identification.
    link.silent.clear();
    // Showing the list again starts a fresh identification with three reads pending.
    job->Show();
    EXPECT_EQ(job->PendingCount(), 3);
    link.AnswerAll(*job);
    EXPECT_EQ(job->Identifications(), 2);
}

TEST_F(TListFixture, RefusalShowsTheListTextThenResets) {
    Station(0, kVx, kVxCap, kVxRom);
    const struct {
        int code;
        const char* text;
    } cases[] = {{71, "Checksum error of communication"},
                 {77, "Right error to write function"},
                 {81, "Writing error of communication"},
                 {73, "Receiving error of communication"},
                 {90, "Receiving error of communication"}};
    auto job = Ready();
    for (const auto& c : cases) {
        link.refuse[0] = c.code;
        job->RefreshTimer();
        link.AnswerAll(*job);
        ASSERT_TRUE(job->NeedsDecision()) << c.code;
        EXPECT_EQ(job->Question().Caption, "Error");
        EXPECT_EQ(job->Question().Text, c.text);
        EXPECT_EQ(job->Question().Buttons, TMsgButtons::OK);
        EXPECT_TRUE(job->Question().HoldLink);
        link.Take();
        SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [](const TDecision&) { return mrOK; });
        // Here the reset comes after the release, while after a time-out it comes between hold and
        // release.
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "release", "reset"}));
        EXPECT_FALSE(job->Busy());
        // Empties the queue so the next code's refresh starts without leftovers from this case.
        link.replies.clear();
    }
    // The list goes on refreshing after the reset.
    Refresh(*job);
    EXPECT_FALSE(job->NeedsDecision());
    EXPECT_GE(job->Refreshes(), 1);
}

TEST_F(TListFixture, CommunicationResetClearsTheFlagsAndResumeIdentifiesAgain) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    job->RefreshTimer();
    EXPECT_TRUE(job->Busy());
    // Stopping during a refresh clears busy and pending. The replies still queued afterwards add
    // no refresh.
    job->StopOperation();
    EXPECT_FALSE(job->Busy());
    EXPECT_EQ(job->PendingCount(), 0);
    // The dropped batch's replies change nothing.
    link.AnswerAll(*job);
    EXPECT_EQ(job->Refreshes(), 0);
    link.Take();

    // StartOperation on a shown list identifies again with three reads. On a hidden list it sends
    // nothing.
    job->StartOperation();
    EXPECT_TRUE(job->Identifying());
    EXPECT_EQ(link.Take().size(), 3u);
    job->StopOperation();
    EXPECT_FALSE(job->Identifying());
    job->Hide();
    job->StartOperation();  // hidden: nothing
    EXPECT_TRUE(link.log.empty());
}

TEST_F(TListFixture, APortThatFailsEndsTheBatchInFlightAndShowingTheListTriesThePortAgain) {
    Station(0, kVx, kVxCap, kVxRom);
    auto job = Ready();
    job->RefreshTimer();
    ASSERT_TRUE(job->Busy());
    link.Take();
    // Sending is held: the reads are never answered; the station set says so.
    job->OnResponse(0, static_cast<std::int32_t>(-2));
    EXPECT_FALSE(job->Busy());
    EXPECT_FALSE(job->NeedsDecision());  // the station set's warning is the box
    EXPECT_TRUE(link.replies.empty());   // the batch is void
    job->RefreshTimer();                 // not waiting for good: the next refresh goes out
    EXPECT_EQ(link.Take().size(), 3u);

    // During the identification too; showing the list again retries the port.
    job->Hide();
    const int before = link.retries;
    // Showing the list after Hide calls RetryPort once before identifying. lParam -2 then ends the
    // identification as well.
    job->Show();
    EXPECT_EQ(link.retries, before + 1);
    ASSERT_TRUE(job->Identifying());
    job->OnResponse(0, static_cast<std::int32_t>(-2));
    EXPECT_FALSE(job->Identifying());
    EXPECT_FALSE(job->Busy());
}
