// The alarm window's job without a window: identification and status
// polling against a scripted station, fetching the recorded data once per
// new alarm, the texts of the latest alarm, the history, the values at the
// alarm and the print table, the terminal lamps, the flashing code field,
// and the questions after a time-out or a refusal. The shipped series files
// give the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/AlarmJob.h"
#include "link/WindowRegistry.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

namespace {

// Model type, capacity code and ROM version that Model writes both into the connection settings
// and into monitor items 23, 24 and 25, which the job reads to identify the station.
constexpr int kVx = 0x2113, kVxCap = 3000;
constexpr int kVxRomOld = 2300;   // VX21S4: no command monitor at alarm (SwM28..30 off)
constexpr int kVxRomNew = 50000;  // VX21S4a: with it
constexpr int kMn = 0x4122, kMnRom = 1200;  // MN21SEU2: SwM34 off

// Zero-pads to at least two digits, so item 5 logs as "M05" and item 14 as "M14", the form Reads
// builds for the expected lists.
std::string Two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%.2d", n);
    return b;
}

// A station that records every read and answers when told; a reply result
// other than "read done" can be set per item.
struct TScriptAlarmLink : TAlarmLink {
    // Every read as "Mnn", plus "hold", "release", "close port" and "cancel all", in call order;
    // Take hands it over and empties it.
    std::vector<std::string> log;
    // Replies wait here until AnswerOne or AnswerAll delivers them, so each test decides when the
    // station answers; the first value is the response WParam for monitor item and number, the
    // second the result passed as LParam.
    std::deque<std::pair<std::uint32_t, std::int32_t>> replies;
    // Values keyed by monitor item; an item never set reads 0.
    std::map<int, int> mon;
    std::map<int, int> result;  // item -> LParam of its next reply
    // MonitorSign35 returns this, so a test sets "-" to make the value of item 35 read as
    // negative.
    std::string sign35 = " ";
    TAlarmJob* job = nullptr;   // for the main window's cancel

    // A result override is used once and then erased, so result[14] = 0 affects only the next
    // status poll and later reads of 14 get the default 1 again.
    void ReadMonitor(int, int item, int) override {
        log.push_back("M" + Two(item));
        int r = 1;
        if (auto it = result.find(item); it != result.end()) {
            r = it->second;
            result.erase(it);
        }
        replies.push_back({InvResponseWParam('M', item), r});
    }
    int MonitorValue(int, int item) const override {
        auto it = mon.find(item);
        return it == mon.end() ? 0 : it->second;
    }
    std::string MonitorSign35(int) const override { return sign35; }
    void SetSuspend(bool on) override { log.push_back(on ? "hold" : "release"); }
    void RequestPortClose() override { log.push_back("close port"); }
    // Like the station set: replies of an older batch never arrive.
    void NewBatch() override { replies.clear(); }
    // Logs first and then stops the job, as the main window would, so the log shows "cancel all"
    // in its place between "hold" and "close port".
    void CancelRunningOperations() override {
        log.push_back("cancel all");
        if (job) job->StopOperation();
    }

    // Delivers exactly one queued reply, which needs at least one queued; this lets a test see
    // what the job sends in reaction to a single answer, such as the fetch a status answer starts.
    void AnswerOne(TAlarmJob& j) {
        auto r = replies.front();
        replies.pop_front();
        j.OnResponse(r.first, r.second);
    }
    // Stops as soon as the job has a question pending and leaves the remaining replies queued for
    // after the question is settled; replies queued by OnResponse itself are delivered in the same
    // loop.
    void AnswerAll(TAlarmJob& j) {
        while (!replies.empty() && !j.NeedsDecision()) {
            auto r = replies.front();
            replies.pop_front();
            j.OnResponse(r.first, r.second);
        }
    }
    // Swapping returns the log and leaves it empty, so each check sees only what happened since
    // the previous Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

// {14, 16} gives {"M14", "M16"}, the form the link logs reads in.
std::vector<std::string> Reads(std::initializer_list<int> items) {
    std::vector<std::string> out;
    for (int i : items) out.push_back("M" + Two(i));
    return out;
}

// Each test gets a scratch write folder named after the random seed and the test name, while data
// is read from the program folder with its shipped series files.
struct TAlarmFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TScriptAlarmLink link;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantel_alarm_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
        // Station 0 starts as the older VX21S4 ROM, without the command monitor at alarm.
        Model(0, kVx, kVxCap, kVxRomOld);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Station invNo connected and answering as this model.
    void Model(int invNo, int type, int cap, int rom) {
        // Sets both sides: the settings that make station invNo connected as this model, and the
        // identification values the link answers with; mon is keyed by item only, so every station
        // answers with the last model set.
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        const auto k = static_cast<std::size_t>(invNo);
        ci.Chk[k] = true;
        ci.InvType[k] = static_cast<std::uint16_t>(type);
        ci.Capacity[k] = static_cast<std::uint16_t>(cap);
        ci.RomVer[k] = static_cast<std::uint16_t>(rom);
        link.mon[23] = type;
        link.mon[24] = cap;
        link.mon[25] = rom;
    }

    // Shown, identified, and the first status poll's fetch displayed.
    std::unique_ptr<TAlarmJob> Ready() {
        auto job = std::make_unique<TAlarmJob>(*sys, link);
        link.job = job.get();
        job->Show();
        link.AnswerAll(*job);
        Poll(*job);
        EXPECT_EQ(job->Displays(), 2);
        link.Take();
        return job;
    }
    // One status poll, answered together with every read it sets off.
    void Poll(TAlarmJob& job) {
        job.PollTimer();
        link.AnswerAll(job);
    }
};

}  // namespace

TEST_F(TAlarmFixture, IdentifiesThenFetchesTheRecordedDataOnTheFirstPoll) {
    TAlarmJob job(*sys, link);
    job.Show();
    ASSERT_EQ(job.Stations().size(), 1u);
    // Show sends the three identification reads and the latest alarm code as one batch.
    EXPECT_EQ(link.Take(), Reads({23, 24, 25, 16}));
    EXPECT_TRUE(job.InitialRead());
    job.PollTimer();  // nothing while identifying
    EXPECT_TRUE(link.log.empty());

    link.AnswerAll(job);
    EXPECT_TRUE(job.ModelLoaded());
    EXPECT_FALSE(job.InitialRead());
    EXPECT_FALSE(job.Waiting());
    // VX21S4 records no command monitor except the frequency command.
    EXPECT_FALSE(job.LabelEnabled(AlmCmdTrq));
    EXPECT_TRUE(job.LabelEnabled(AlmCmdFrq));

    job.PollTimer();
    // Once identified, a poll reads only status item 14.
    EXPECT_EQ(link.Take(), Reads({14}));
    link.AnswerOne(job);
    // The first status answer fetches every enabled recorded item, then 16.
    EXPECT_EQ(link.Take(), Reads({17, 18, 19, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 16}));
    EXPECT_TRUE(job.Waiting());
    EXPECT_TRUE(job.AlarmShown());
    link.AnswerAll(job);
    EXPECT_FALSE(job.Waiting());
    EXPECT_EQ(job.PendingCount(), 0);
    EXPECT_EQ(job.Displays(), 2);
}

// Status values differ only in bit 0x0800 of item 14, which the table treats as the trip; a fetch
// shows as more reads than the single M14 after a poll, and each fetch adds one display.
TEST_F(TAlarmFixture, ANewAlarmIsFetchedOnceAndAgainAfterItClearedAndTrippedAgain) {
    auto job = Ready();
    const struct {
        int status;
        bool fetch;
        bool flashing;
    } steps[] = {
        {0x0020, false, false},  // no alarm, already shown
        {0x0820, true, true},    // trip: fetch
        {0x0820, false, true},   // still the same alarm
        {0x0820, false, true},
        {0x0020, false, false},  // cleared
        {0x0820, true, true},    // tripped again
    };
    int displays = job->Displays();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        link.mon[14] = s.status;
        Poll(*job);
        const auto reads = link.Take();
        EXPECT_EQ(reads.size() > 1, s.fetch);
        if (s.fetch) ++displays;
        EXPECT_EQ(job->Displays(), displays);
        EXPECT_EQ(job->Flashing(), s.flashing);
        EXPECT_FALSE(job->Waiting());
    }
}

// With the newer ROM, items 28 to 30 join the fetch between 19 and 31; their raw values are
// hundredths of a percent, so 1500 reads "15.00%" and 9876 "98.76%".
TEST_F(TAlarmFixture, TheCommandMonitorItemsAreReadWhenTheSeriesRecordsThem) {
    Model(0, kVx, kVxCap, kVxRomNew);
    auto job = Ready();
    EXPECT_TRUE(job->LabelEnabled(AlmCmdTrq) && job->LabelEnabled(AlmCmdTrqCurrent) &&
                job->LabelEnabled(AlmCmdMagnetic));
    link.mon[28] = 1500;
    link.mon[30] = 9876;
    link.mon[14] = 0x0820;
    job->PollTimer();
    link.AnswerAll(*job);
    EXPECT_EQ(link.Take(), Reads({14, 17, 18, 19, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                  45, 16}));
    EXPECT_EQ(job->FieldText(AlmCmdTrq), "15.00%");
    EXPECT_EQ(job->FieldText(AlmCmdMagnetic), "98.76%");

    // Identifying the station again with the model known (after a resume)
    // reads the recorded data in the same batch, the command monitor last.
    job->StartOperation();
    EXPECT_EQ(link.Take(), Reads({23, 24, 25, 16, 17, 18, 19, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                  45, 28, 29, 30}));
}

TEST_F(TAlarmFixture, ValueTextsAtTheAlarm) {
    auto job = Ready();
    // The series file is chosen by model, capacity and ROM; the capacity code maps to the index
    // into its torque and current base tables.
    const auto ser = sys->GetSerFile(kVx, kVxCap, kVxRomOld);
    const int cap = ser->IndexOfCapacityCode(kVxCap);
    char realTorque[32];
    // Raw 65535 is read as the signed 16-bit value -1, so the real torque is -1/10000 of the
    // torque base, and -0.01% in percent.
    std::snprintf(realTorque, sizeof realTorque, "%3.2fN\xEF\xBD\xA5m", -1 / 10000.0 * ser->TrqBase(cap));
    char realCurrent[32];
    std::snprintf(realCurrent, sizeof realCurrent, "%3.2fA", 13000 / 10000.0 * ser->CurrentBase(cap));
    const struct {
        TAlarmField field;
        int item;
        int raw;
        bool real;
        std::string text;
    } cases[] = {
        {AlmRealTrq, 33, 65535, false, "-0.01%"},
        {AlmRealTrq, 33, 65535, true, realTorque},
        {AlmRealCurrent, 37, 13000, false, "130.00%"},
        {AlmRealCurrent, 37, 13000, true, realCurrent},
        {AlmRealMotor, 36, 0x10000 - 9500, false, "-95.00%"},
        {AlmRealFrq, 35, 3000, false, " 30.00Hz"},
        {AlmCmdFrq, 31, 6000, false, "60.00Hz"},
        {AlmRealVolt, 38, 3805, false, "380.5V"},
        {AlmTime, 42, 98, false, "   98h"},
        {AlmMidCurrent, 43, 655, false, "  655V"},
        {AlmInvTemp, 44, 50, false, "   50deg.C"},
        {AlmFinTemp, 45, 80, false, "   80deg.C"},
        {AlmDrvCondition, 40, (1 << 11) | (1 << 5) | 1, false, " ALM " + std::string(9, ' ')},
        {AlmDrvCondition, 40, 1 | (1 << 8) | (1 << 6), false, " FWD  IL LU TL"},
        {AlmDrvCondition, 40, 3 | (1 << 7), false, std::string(9, ' ') + "VL   "},
        {Alarm1Text, 17, 37, false, "MMF:Motor measurement failed"},
        {Alarm2Text, 18, 0x0305, false, "XF:External fault input"},  // low byte only
        {Alarm3Text, 19, 44, false, "----:No fault"},                 // above 43: code 0
    };
    // Each case trips, checks and then clears, so the next trip counts as a new alarm and is
    // fetched again; a status that stays tripped would fetch nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TAlarmJob::FieldName(c.field)) + " " + std::to_string(c.raw));
        // RealData switches torque and current between percent and real units, as the two rows per
        // field show.
        sys->KorvanIniFile1.RealData = c.real;
        link.mon[c.item] = c.raw;
        link.mon[14] = 0x0820;
        Poll(*job);
        EXPECT_EQ(job->FieldText(c.field), c.text);
        link.mon[14] = 0x0020;
        Poll(*job);
    }
    // The sign of item 35 comes from MonitorSign35, not from the value: 1234 with "-" gives
    // "-12.34Hz".
    link.sign35 = "-";
    link.mon[35] = 1234;
    link.mon[14] = 0x0820;
    Poll(*job);
    EXPECT_EQ(job->FieldText(AlmRealFrq), "-12.34Hz");
}

TEST_F(TAlarmFixture, LatestAlarmCodeAndTheFlashingCodeField) {
    auto job = Ready();
    // Item 16 is the latest alarm code, read after the fetch, so code 23 sets the code and text of
    // the latest alarm.
    link.mon[16] = 23;
    link.mon[14] = 0x0820;
    Poll(*job);
    EXPECT_EQ(job->AlarmNowCode(), "MO1");
    EXPECT_EQ(job->AlarmNowText(), "Motor 1 overloaded");
    EXPECT_TRUE(job->Flashing());
    // Timer2 toggles black and red every 100 ms.
    const TAlarmColour first = job->CodeColour();
    // The colour changes only on a 100 ms step: 10000 changes it, 10050 keeps it, 10100 changes it
    // back.
    job->Tick(10000);
    const TAlarmColour second = job->CodeColour();
    job->Tick(10050);
    EXPECT_EQ(job->CodeColour(), second);
    job->Tick(10100);
    EXPECT_EQ(job->CodeColour(), first);
    EXPECT_NE(first, second);
    // Once the alarm is gone the field stops red.
    link.mon[14] = 0x0020;
    Poll(*job);
    EXPECT_FALSE(job->Flashing());
    EXPECT_EQ(job->CodeColour(), TAlarmColour::Red);

    // A code above 43 shows the texts of code 0.
    link.mon[16] = 200;
    link.mon[14] = 0x0820;
    Poll(*job);
    EXPECT_EQ(job->AlarmNowCode(), "----");
    EXPECT_EQ(job->AlarmNowText(), "No fault");
}

// Bit b of item 39 lights input lamp b: 2 | 4 | 1024 lights 1, 2 and 10 and prints "REV:X1:X9:";
// bits 0 and 4 of item 41 print "Y1:Y5:". Bits 11 and 15 still light their lamps though neither is
// printed.
TEST_F(TAlarmFixture, TerminalLampsAndTheirPrintTexts) {
    auto job = Ready();
    const struct {
        int in, out;
        std::vector<int> inLamps;
        std::string inText, outText;
    } cases[] = {
        {1, 0, {0}, "FWD:", ""},
        {2 | (1 << 2) | (1 << 10), 1 | (1 << 4), {1, 2, 10}, "REV:X1:X9:", "Y1:Y5:"},
        // X10 and Y6 are not terminals of this series; RESET is never printed.
        {(1 << 11) | (1 << 15), 1 << 5, {11, 15}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        link.mon[39] = c.in;
        link.mon[41] = c.out;
        link.mon[14] = 0x0820;
        Poll(*job);
        std::vector<int> on;
        for (int b = 0; b < 16; ++b)
            if (job->InputLamp(b)) on.push_back(b);
        EXPECT_EQ(on, c.inLamps);
        EXPECT_EQ(job->InputStatusText(), c.inText);
        EXPECT_EQ(job->OutputStatusText(), c.outText);
        EXPECT_EQ(job->OutputLamp(0), (c.out & 1) != 0);
        link.mon[14] = 0x0020;
        Poll(*job);
    }
    // The lamps lit above stay hidden for this series.
    EXPECT_FALSE(job->InputLampVisible(11));  // X10
    EXPECT_FALSE(job->InputLampVisible(15));  // RESET stays hidden
    EXPECT_FALSE(job->OutputLampVisible(5));  // Y6
}

TEST_F(TAlarmFixture, PrintTableFollowsTheSeriesSwitchesAndEmptiesOnHiding) {
    // The alarm, history and input values are set before Ready so the first fetch already holds
    // them: 37 gives row 0, 21 in item 17 gives the previous-alarm row 14, and input bit 0 gives
    // "FWD:" in row 12.
    Model(0, kMn, kVxCap, kMnRom);
    link.mon[16] = 37;
    link.mon[17] = 21;
    link.mon[39] = 1;
    auto job = Ready();
    std::vector<std::string> names;
    for (const auto& r : job->PrintRows()) names.push_back(r[0]);
    // MN21SEU2 has no torque current at alarm (SwM34 off).
    EXPECT_EQ(names, (std::vector<std::string>{"Alarm", "Frequency", "Torque value", "Motor output",
                                               "Output current", "Output voltage", "Frequency command",
                                               "Operating status at alarm", "Powered on time", "DC link voltage",
                                               "Internal temperature", "Heatsink temperature", "Input status",
                                               "Output status", "Alarm history Previous alarmPrevious alarm",
                                               "Alarm history Second privious alarm",
                                               "Alarm history Third  before previous alarm"}));
    EXPECT_EQ(job->PrintRows()[0][1], "MMF:Motor measurement failed");
    EXPECT_EQ(job->PrintRows()[12][1], "FWD:");
    EXPECT_EQ(job->PrintRows()[14][1], "DOL:Drive overloaded");
    EXPECT_FALSE(job->LabelEnabled(AlmRealTrqCurrent));
    EXPECT_EQ(job->FieldText(AlmRealTrqCurrent), "");
    const TAlarmPrintData d = job->Data();
    EXPECT_TRUE(d.Recorded);
    EXPECT_EQ(d.Rows(), job->PrintRows());
    // The station text starts with the two-digit address, index 0 giving "01: ".
    EXPECT_EQ(d.StationText.substr(0, 4), "01: ");

    job->Hide();
    EXPECT_TRUE(job->PrintRows().empty());
    EXPECT_FALSE(job->Data().Recorded);
}

TEST_F(TAlarmFixture, NoStationNoRequestsAndNothingToPrint) {
    // With no station checked, Show picks none: twenty ticks over 2 s send nothing and the current
    // index is -1.
    sys->KorvanIniFile1.ConnectInfo.Chk[0] = false;
    TAlarmJob job(*sys, link);
    job.Show();
    for (int t = 0; t < 2000; t += 100) job.Tick(t);
    EXPECT_TRUE(link.log.empty());
    EXPECT_EQ(job.CurrentInvNo(), -1);
    EXPECT_TRUE(job.PrintRows().empty());
}

TEST_F(TAlarmFixture, PollsEvery300MsOnlyWhileShownAndTimersOn) {
    auto job = Ready();
    int polls = 0;
    // Ticks every 50 ms for 3 s; answering after each tick keeps the job from waiting, so a poll
    // goes out on each 300 ms step.
    for (int t = 0; t <= 3000; t += 50) {
        job->Tick(t);
        for (const auto& r : link.Take()) polls += r == "M14";
        link.AnswerAll(*job);
    }
    EXPECT_EQ(polls, 11);  // 0, 300, ..., 3000
    // With the timers off, or once hidden, ticks send nothing.
    job->SetTimerEnabled(false);
    job->Tick(4000);
    EXPECT_TRUE(link.log.empty());
    job->SetTimerEnabled(true);
    job->Hide();
    job->Tick(5000);
    EXPECT_TRUE(link.log.empty());
}

TEST_F(TAlarmFixture, SecondStationAndTheSavedChoice) {
    Model(4, kMn, kVxCap, kMnRom);
    // The saved choice 5 is an address, selecting station index 4, shown as "05: ".
    sys->KorvanIniFile1.AlarmInvInfo = 5;
    TAlarmJob job(*sys, link);
    job.Show();
    ASSERT_EQ(job.Stations().size(), 2u);
    EXPECT_EQ(job.CurrentInvNo(), 4);
    EXPECT_EQ(job.Stations()[1].Text.substr(0, 4), "05: ");
    link.AnswerAll(job);
    // Choosing another station drops the loaded model and starts identification again with M23;
    // Close saves the choice as address 1.
    job.SelectStation(0);
    EXPECT_FALSE(job.ModelLoaded());
    EXPECT_EQ(link.Take().front(), "M23");
    job.Close();
    EXPECT_EQ(sys->KorvanIniFile1.AlarmInvInfo, 1);
}

TEST_F(TAlarmFixture, TimeOutAsksToRetryAndCancelHidesTheWindow) {
    for (int answer : {mrOK, mrCancel}) {
        SCOPED_TRACE(answer);
        auto job = Ready();
        bool hidden = false;
        job->OnHideWindow = [&] { hidden = true; };
        // A result of 0 on the status reply is taken as a time-out; OK and Cancel leave the same
        // log, and only Cancel hides the window.
        link.result[14] = 0;
        job->PollTimer();
        link.AnswerAll(*job);
        ASSERT_TRUE(job->NeedsDecision());
        EXPECT_EQ(job->Question().Caption, "Error");
        EXPECT_EQ(job->Question().Text, "Communication timeout error\n\r\n\rDo you retry the communication?");
        EXPECT_EQ(job->Question().Buttons, TMsgButtons::OKCancel);
        EXPECT_TRUE(job->Question().HoldLink);
        link.Take();
        SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [&](const TDecision&) { return answer; });
        EXPECT_EQ(hidden, answer == mrCancel);
        EXPECT_EQ(job->Visible(), answer != mrCancel);
        // Cancel, port close while held; then identification starts again.
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "cancel all", "close port", "release", "M23",
                                                         "M24", "M25", "M16", "M17", "M18", "M19", "M31", "M33",
                                                         "M34", "M35", "M36", "M37", "M38", "M39", "M40", "M41",
                                                         "M42", "M43", "M44", "M45"}));
        EXPECT_TRUE(job->InitialRead());
        // Drops the queued identification replies, so the next round's Ready starts from an empty
        // queue for its new job.
        link.replies.clear();
    }
}

TEST_F(TAlarmFixture, RefusalsShowTheAlarmWindowsTextsAndTheBatchGoesOn) {
    // Codes 71, 77 and 81 have texts of their own; 73 and 99 both get the general receiving error.
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {71, "Checksum error of communication"},
        {77, "Right error to write function of communication"},
        {81, "Writing error of communication"},
        {73, "Communication error\n\rReceiving error of communication"},
        {99, "Communication error\n\rReceiving error of communication"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // No alarm while Ready runs keeps the displays at 2, so the trip reported by the refused
        // status reply is the one new fetch that brings the count to 3.
        link.mon[14] = 0x0020;
        auto job = Ready();
        link.mon[14] = 0x0820;
        link.result[14] = c.code;
        job->PollTimer();
        link.AnswerAll(*job);
        ASSERT_TRUE(job->NeedsDecision());
        EXPECT_EQ(job->Question().Text, c.text);
        EXPECT_EQ(job->Question().Buttons, TMsgButtons::OK);
        EXPECT_TRUE(job->Question().HoldLink);
        link.Take();
        SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [](const TDecision&) { return mrOK; });
        // The other windows drop their requests once the link is free; the
        // status answer still counts, and the new alarm is fetched.
        const auto after = link.Take();
        // Only the first four entries are fixed; the reads after M17 follow the fetch order
        // checked in earlier tests.
        ASSERT_GE(after.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 4),
                  (std::vector<std::string>{"hold", "release", "cancel all", "M17"}));
        link.AnswerAll(*job);
        EXPECT_FALSE(job->Waiting());
        EXPECT_EQ(job->Displays(), 3);
    }
}
