// The drive window's job without a window: set-up and polling against a
// scripted station, the texts of the status word, the value fields and
// meters, the frequency entry, the command word with Alt keys, "Multiple
// commands" and "Broadcast", the link function, and the questions after a
// time-out or a refusal. The shipped series files give the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/DriveJob.h"
#include "jobs/FrequencyMeter.h"
#include "jobs/RecordClock.h"
#include "link/WindowRegistry.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

namespace {

constexpr int kVx = 0x2113, kVxCap = 3000, kVxRom = 50000;  // VX21S4a: LinkType 0, H30
constexpr int kMn = 0x4122, kMnRom = 1200;                    // MN21SEU2: LinkType 1, H30/H31

std::string Two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%.2d", n);
    return b;
}

// A station that records every request and answers them when told.
struct TScriptLink : TDriveLink {
    std::vector<std::string> log;
    std::deque<std::pair<std::uint32_t, std::int32_t>> replies;
    std::map<int, int> mon, cmd;
    std::map<std::string, int> par;
    std::map<int, int> onLine;  // items the station reports: stored only when read
    std::string sign9 = " ";

    void ReadMonitor(int, int item, int) override {
        log.push_back("M" + Two(item));
        if (auto it = onLine.find(item); it != onLine.end()) mon[item] = it->second;
        replies.push_back({InvResponseWParam('M', item), 1});
    }
    void ReadFunctionCode(int, const std::string& code, int) override {
        log.push_back("R" + code);
        replies.push_back({InvResponseWParam(code[0], std::stoi(code.substr(1))), 1});
    }
    void WriteFunctionCode(int, const std::string& code, int value, int) override {
        log.push_back("W" + code + "=" + std::to_string(value));
        par[code] = value;
        replies.push_back({InvResponseWParam(code[0], std::stoi(code.substr(1))), 2});
    }
    void WriteCommandData(int, int item, int value, int, bool broadcast) override {
        log.push_back(std::string(broadcast ? "B" : "W") + "S" + Two(item) + "=" + std::to_string(value));
        cmd[item] = value;
        // A broadcast is acknowledged at once with the data as WParam.
        replies.push_back({broadcast ? static_cast<std::uint32_t>(value) : InvResponseWParam('S', item), 2});
    }
    int MonitorValue(int, int item) const override {
        auto it = mon.find(item);
        return it == mon.end() ? 0 : it->second;
    }
    int CommandValue(int, int item) const override {
        auto it = cmd.find(item);
        return it == cmd.end() ? 0 : it->second;
    }
    int ParamValue(int, const std::string& code) const override {
        auto it = par.find(code);
        return it == par.end() ? 0 : it->second;
    }
    std::string MonitorSign9(int) const override { return sign9; }
    void SetSuspend(bool on) override { log.push_back(on ? "hold" : "release"); }
    void RequestPortClose() override { log.push_back("close port"); }
    // Like the station set: replies of an older batch never arrive.
    void NewBatch() override { replies.clear(); }
    void CancelRunningOperations() override { log.push_back("cancel all"); }

    // Answers every request, including the ones the answers start.
    void AnswerAll(TDriveJob& job) {
        while (!replies.empty() && !job.NeedsDecision()) {
            auto r = replies.front();
            replies.pop_front();
            job.OnResponse(r.first, r.second);
        }
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

struct TDriveFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TScriptLink link;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantel_drive_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
        Model(kVx, kVxCap, kVxRom);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Station 1 connected and answering as this model.
    void Model(int type, int cap, int rom) {
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        ci.Chk[0] = true;
        ci.InvType[0] = static_cast<std::uint16_t>(type);
        ci.Capacity[0] = static_cast<std::uint16_t>(cap);
        ci.RomVer[0] = static_cast<std::uint16_t>(rom);
        link.mon[23] = type;
        link.mon[24] = cap;
        link.mon[25] = rom;
    }

    // Shows the window and completes the set-up; the link mode is
    // "Frequency and Operation command" unless the station says otherwise.
    std::unique_ptr<TDriveJob> Ready() {
        if (!link.par.count("H30")) link.par["H30"] = 3;
        auto job = std::make_unique<TDriveJob>(*sys, link);
        job->Show();
        link.AnswerAll(*job);
        EXPECT_FALSE(job->SetupMode());
        link.Take();
        return job;
    }
    // One poll batch answered.
    void Poll(TDriveJob& job) {
        job.PollTimer();
        link.AnswerAll(job);
    }
};

}  // namespace

TEST_F(TDriveFixture, SetupReadsModelCommandsAndTerminalCodesThenPollsThePage) {
    link.cmd[5] = 1234;
    link.cmd[6] = 1 | (1 << 3);  // FWD and X2
    link.par["H30"] = 1;
    link.par["E01"] = 0;  // X1: "FW"
    link.par["E20"] = 1;  // Y1: "ATSP"
    TDriveJob job(*sys, link);
    job.Show();
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_EQ(job.CurrentInvNo(), 0);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"M23", "M24", "M25", "RS05", "RS06", "RF03"}));
    EXPECT_EQ(job.PendingCount(), 6);

    link.AnswerAll(job);
    // After item 25 the link code and the terminal function codes of the
    // series (X1..X9, Y1..Y5) follow; at the end of the set-up the motor
    // data of the tuning page (motor 1) are read once.
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"RH30", "RE01", "RE02", "RE03", "RE04", "RE05", "RE06", "RE07",
                                                     "RE08", "RE09", "RE20", "RE21", "RE22", "RE23", "RE24", "RP01",
                                                     "RP02", "RP03", "RP06", "RP07", "RP08"}));
    // The tuning page's first tick shows them without reading them first.
    EXPECT_TRUE(job.Tuning().Before(0).empty());
    job.MotorDataTimer();
    EXPECT_FALSE(job.Tuning().Before(0).empty());
    link.AnswerAll(job);
    link.Take();
    const int redrawsBefore = job.Redraws();
    EXPECT_FALSE(job.SetupMode());
    EXPECT_TRUE(job.ModelLoaded());
    EXPECT_EQ(job.PendingCount(), 0);
    EXPECT_EQ(job.LinkIndex(), 1);
    EXPECT_EQ(job.FreqText(), "12.34");
    EXPECT_EQ(job.Run(), TRunButton::Fwd);
    EXPECT_TRUE(job.CmdXDown(2));
    EXPECT_FALSE(job.CmdXDown(1));
    EXPECT_EQ(job.CmdXCaption(1), " X1:FW");
    EXPECT_EQ(job.InputLampCaption(2), " X1:FW");
    EXPECT_EQ(job.OutputLampCaption(0), " Y1:ATSP");
    EXPECT_TRUE(job.CmdXVisible(9));
    EXPECT_FALSE(job.CmdXVisible(10));
    EXPECT_TRUE(job.OutputLampVisible(4));
    EXPECT_FALSE(job.OutputLampVisible(5));
    // VX21S4a: maintenance, trend and tuning pages; never "Auto drive".
    EXPECT_TRUE(job.TabVisible(PageMaintenance) && job.TabVisible(PageTrending) && job.TabVisible(PageAutotuning));
    EXPECT_FALSE(job.TabVisible(PageAutoDrive));

    // SwM06 is off here, so the meter follows item 9.
    job.PollTimer();
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"M14", "M16", "RF03", "M09", "M07", "M08", "M10", "M11", "M12",
                                                     "M05", "M02", "M03", "M04", "M13", "M15"}));
    EXPECT_TRUE(job.Waiting());
    job.PollTimer();  // nothing while the batch is out
    EXPECT_TRUE(link.log.empty());
    link.AnswerAll(job);
    EXPECT_FALSE(job.Waiting());
    EXPECT_EQ(job.Redraws(), redrawsBefore + 1);

    // Other pages poll only the monitor-bar item.
    job.SetActivePage(PageTrending);
    job.SelectMonitorKind(4);  // "Output current"
    job.PollTimer();
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"M14", "M16", "RF03", "M11"}));
}

// Nothing is shown before it has been read: the motor data the set-up ends
// with are not a poll, so the first redraw comes when the first poll batch
// is in whole (vantel-cli monitor once printed "STOP LU" and 0.00 Hz from
// items never read when the motor data's replies completed first).
TEST_F(TDriveFixture, TheFirstRedrawWaitsForTheWholeFirstPollBatch) {
    link.onLine = {{14, 0x21}, {9, 3000}, {16, 0}};  // running forward at 30 Hz, DC link up
    TDriveJob job(*sys, link);
    job.Show();
    link.AnswerAll(job);  // the set-up, then the tuning page's motor data
    ASSERT_FALSE(job.SetupMode());
    ASSERT_TRUE(job.TabVisible(PageAutotuning));
    EXPECT_EQ(job.Redraws(), 0);
    ASSERT_TRUE(job.PollTimer());
    while (link.replies.size() > 1) {
        const auto r = link.replies.front();
        link.replies.pop_front();
        job.OnResponse(r.first, r.second);
        EXPECT_EQ(job.Redraws(), 0);
    }
    link.AnswerAll(job);
    EXPECT_EQ(job.Redraws(), 1);
    EXPECT_EQ(job.ConditionText(), "FWD");
    EXPECT_NE(job.FieldText(DrvSpeed).find("30.00Hz"), std::string::npos) << job.FieldText(DrvSpeed);
    EXPECT_EQ(job.FieldText(DrvDrvCondition).find("LU"), std::string::npos) << job.FieldText(DrvDrvCondition);
    // Motor data read on their own later complete no poll either.
    job.MotorDataTimer();
    link.AnswerAll(job);
    EXPECT_EQ(job.Redraws(), 1);
}

// vantel-cli monitor's records on a virtual clock: the first once the first
// poll batch is in whole, then one every interval however long a batch
// takes on the line, each showing values that were read.
TEST_F(TDriveFixture, MonitorRecordsKeepTheirIntervalFromTheFirstWholeBatch) {
    for (const int replyMs : {5, 40}) {  // a quick line; one whose batch takes three intervals
        SCOPED_TRACE(replyMs);
        link = TScriptLink();
        Model(kVx, kVxCap, kVxRom);
        link.par["H30"] = 3;
        link.onLine = {{14, 0x21}, {9, 3000}, {16, 0}};
        TDriveJob job(*sys, link);
        job.Show();
        TRecordClock records(200);
        std::vector<std::int64_t> at;
        std::int64_t nextReply = replyMs;
        for (std::int64_t now = 0; now <= 3000; ++now) {
            if (!job.SetupMode() && records.PollWanted() && job.PollTimer()) records.Polled();
            if (now >= nextReply && !link.replies.empty()) {
                const auto r = link.replies.front();
                link.replies.pop_front();
                job.OnResponse(r.first, r.second);
                nextReply = now + replyMs;
            }
            if (records.RecordDue(now, job.Redraws())) {
                at.push_back(now);
                records.Recorded(now);
                EXPECT_EQ(job.ConditionText(), "FWD") << "record at " << now;
                EXPECT_NE(job.FieldText(DrvSpeed).find("30.00Hz"), std::string::npos) << "record at " << now;
            }
        }
        ASSERT_GE(at.size(), 5u);
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 200) << "record " << i;
        // The first record waited for the set-up and a whole poll batch of
        // 15 reads, one reply each replyMs.
        EXPECT_GE(at[0], 15 * replyMs);
    }
}

TEST(RecordClock, ScheduleFromTheFirstRecordWithoutBursts) {
    TRecordClock c(200);
    EXPECT_FALSE(c.RecordDue(5000, 0));  // no whole batch yet, however long
    EXPECT_TRUE(c.PollWanted());
    c.Polled();
    EXPECT_FALSE(c.PollWanted());
    EXPECT_TRUE(c.RecordDue(37, 1));
    c.Recorded(37);
    EXPECT_TRUE(c.PollWanted());  // a poll with each record
    struct Step {
        std::int64_t now;
        int batches;
        bool due;
        std::int64_t next;  // after Recorded(now), when due
    } steps[] = {
        {100, 5, false, 0},    // new batches do not bring a record forward
        {237, 1, true, 437},   // due on time even without a new batch
        {450, 2, true, 637},   // a little late: the schedule is kept
        {900, 3, true, 1100},  // behind by more than an interval: from now on
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(c.RecordDue(s.now, s.batches), s.due);
        if (!s.due) continue;
        c.Recorded(s.now);
        EXPECT_EQ(c.NextMs(), s.next);
    }
}

TEST_F(TDriveFixture, TickRunsThePollEvery200MsAndNothingWithoutAShownStation) {
    auto job = Ready();
    job->Tick(1000);
    EXPECT_EQ(link.log.front(), "M14");
    link.AnswerAll(*job);
    link.Take();
    job->Tick(1150);
    EXPECT_TRUE(link.log.empty());
    job->Tick(1200);
    EXPECT_FALSE(link.log.empty());
    link.AnswerAll(*job);
    link.Take();
    job->SetTimerEnabled(false);  // around the main window's modal work
    job->Tick(1400);
    EXPECT_TRUE(link.log.empty());
    job->SetTimerEnabled(true);
    job->Hide();
    job->Tick(1600);
    EXPECT_TRUE(link.log.empty());

    // No station connected: an empty list, and no request ever.
    sys->KorvanIniFile1.ConnectInfo.Chk.fill(false);
    TDriveJob none(*sys, link);
    none.Show();
    none.Tick(0);
    none.Tick(1000);
    none.RunClick(TRunButton::Fwd);
    EXPECT_TRUE(none.Stations().empty());
    EXPECT_EQ(none.CurrentInvNo(), -1);
    EXPECT_TRUE(link.log.empty());
}

TEST_F(TDriveFixture, StatusWordTexts) {
    struct Case {
        int status, alarm;
        std::string condition;
        TDriveColour colour;
        bool flashing;
        std::string operation, remote;
    };
    const std::string off = "   ";
    const Case cases[] = {
        {0x0020, 0, "STOP", TDriveColour::Red, false, " STOP" + off + off + off, "Local"},
        {0x1021, 0, "FWD", TDriveColour::Aqua, false, " FWD " + off + off + off, "Remote"},
        {0x0022, 0, "REV", TDriveColour::Aqua, false, " REV " + off + off + off, "Local"},
        // Bits 0..1 = 3: three blanks, five at the start of the status text.
        {0x0023, 0, "   ", TDriveColour::Aqua, false, "     " + off + off + off, "Local"},
        // LU only when the DC link is missing and VL is not shown.
        {0x0000, 0, "STOP", TDriveColour::Red, false, " STOP" + off + " LU" + off, "Local"},
        {0x0080, 0, "STOP", TDriveColour::Red, false, " STOP" + off + " VL" + off, "Local"},
        {0x01E1, 0, "FWD", TDriveColour::Aqua, false, " FWD  IL VL TL", "Local"},
        // An alarm: its short code text in red, flashing; ALM in the status.
        {0x0820, 1, "ICU", TDriveColour::Red, true, " ALM " + off + off + off, "Local"},
        {0x0821, 250, "", TDriveColour::Red, true, " ALM " + off + off + off, "Local"},
    };
    auto job = Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        link.mon[14] = c.status;
        link.mon[16] = c.alarm;
        Poll(*job);
        EXPECT_EQ(job->ConditionText(), c.condition);
        EXPECT_EQ(job->ConditionColour(), c.colour);
        EXPECT_EQ(job->Flashing(), c.flashing);
        EXPECT_EQ(job->FieldText(DrvDrvCondition), c.operation);
        EXPECT_EQ(job->RemoteText(), c.remote);
    }
    // The flashing toggles black and red on each 100 ms tick, and stops
    // with the alarm.
    job->FlashTimer();
    EXPECT_EQ(job->ConditionColour(), TDriveColour::Black);
    job->FlashTimer();
    EXPECT_EQ(job->ConditionColour(), TDriveColour::Red);
    link.mon[14] = 0x0020;
    Poll(*job);
    job->FlashTimer();
    EXPECT_EQ(job->ConditionColour(), TDriveColour::Red);
}

TEST_F(TDriveFixture, ValueFieldsSignedItemsPercentAndActualData) {
    auto job = Ready();
    const auto ser = sys->GetSerFile(kVx, kVxCap, kVxRom);
    const int idx = ser->IndexOfCapacityCode(kVxCap);
    auto actual = [](int v, int base, const char* unit) {
        char b[32];
        std::snprintf(b, sizeof b, "%3.2f", v / 10000.0 * base);
        return std::string(b) + unit;
    };
    struct Case {
        int item, raw;
        TDriveField field;
        bool real;
        std::string text;
    };
    const Case cases[] = {
        {7, 65536 - 1500, DrvTrq, false, "-15.00%"},     // signed
        {8, 65535, DrvTrqCurrent, false, "-0.01%"},      // signed
        {10, 40000, DrvMotorOut, false, "-255.36%"},     // signed: 40000 - 65536
        {11, 40000, DrvOutCurrent, false, "400.00%"},    // unsigned
        {2, 40000, DrvCmdTrq, false, "400.00%"},         // unsigned
        {3, 250, DrvCmdTrqCurrent, false, "2.50%"},
        {4, 10000, DrvCmdMagnetic, true, "100.00%"},     // no actual form
        {12, 2205, DrvOutVolt, false, "220.5V"},
        {5, 6000, DrvCmdSpeed, false, "60.00Hz"},
        {7, 65536 - 5000, DrvTrq, true, actual(-5000, ser->TrqBase(idx), "N\xEF\xBD\xA5m")},
        {8, 5000, DrvTrqCurrent, true, actual(5000, ser->TrqCurrentBase(idx), "A")},
        {11, 5000, DrvOutCurrent, true, actual(5000, ser->CurrentBase(idx), "A")},
        {10, 5000, DrvMotorOut, true, actual(5000, ser->MotorBase(idx), "kW")},
        {2, 5000, DrvCmdTrq, true, actual(5000, ser->TrqBase(idx), "N\xEF\xBD\xA5m")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        sys->KorvanIniFile1.RealData = c.real;
        link.mon[c.item] = c.raw;
        Poll(*job);
        EXPECT_EQ(job->FieldText(c.field), c.text);
    }
    // The output frequency carries the station's sign text.
    link.mon[9] = 2500;
    link.sign9 = "-";
    Poll(*job);
    EXPECT_EQ(job->FieldText(DrvSpeed), "-25.00Hz");
}

TEST_F(TDriveFixture, CommandMonitorTorqueCurrentAndFluxAreReadForThePageAndTheMonitorBar) {
    auto job = Ready();
    // A running drive's commands; the station's values count only once read.
    link.onLine = {{2, 3000}, {3, 2800}, {4, 10000}};
    const auto kinds = job->MonitorKinds();
    const auto torqueCommand = std::find(kinds.begin(), kinds.end(), 7);  // "Torque command"
    ASSERT_NE(torqueCommand, kinds.end());
    job->SelectMonitorKind(static_cast<int>(torqueCommand - kinds.begin()));
    Poll(*job);
    EXPECT_EQ(job->FieldText(DrvCmdTrq), "30.00%");
    EXPECT_EQ(job->FieldText(DrvCmdTrqCurrent), "28.00%");
    EXPECT_EQ(job->FieldText(DrvCmdMagnetic), "100.00%");
    EXPECT_EQ(job->MonitorText(), "30.00%");
    // The monitor bar on another page reads its own item only.
    link.onLine[2] = 1500;
    link.Take();
    job->SetActivePage(PageMaintenance);
    job->PollTimer();
    const auto log = link.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "M02"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "M03"), 0);
    link.AnswerAll(*job);
    EXPECT_EQ(job->MonitorText(), "15.00%");
}

TEST_F(TDriveFixture, ResetCarriesNoRunBitAndATripPutsStopDown) {
    auto job = Ready();
    job->RunClick(TRunButton::Fwd);
    job->CmdXClick(1);
    EXPECT_EQ(link.Take().back(), "WS06=5");  // FWD and X1
    // The pulse keeps the X terminals, never the run command.
    job->ResetDown();
    EXPECT_EQ(job->Run(), TRunButton::Stop);
    EXPECT_EQ(link.Take().back(), "WS06=" + std::to_string(0x8000 | 4));
    job->ResetUp();
    EXPECT_EQ(link.Take().back(), "WS06=4");
    link.AnswerAll(*job);

    // A trip seen by the poll drops the run command the window holds, so the
    // next command (the reset's pulse or any other) carries no run bit.
    job->RunClick(TRunButton::Rev);
    EXPECT_EQ(link.Take().back(), "WS06=6");
    link.AnswerAll(*job);
    link.mon[14] = (1 << 11) | (1 << 5) | (1 << 12);
    Poll(*job);
    EXPECT_EQ(job->Run(), TRunButton::Stop);
    job->CmdXClick(1);
    EXPECT_EQ(link.Take().back(), "WS06=0");
    link.AnswerAll(*job);
    // Once cleared, a run is the operator's own choice again.
    link.mon[14] = (1 << 5) | (1 << 12);
    Poll(*job);
    job->RunClick(TRunButton::Fwd);
    EXPECT_EQ(link.Take().back(), "WS06=1");
    link.AnswerAll(*job);
    Poll(*job);
    EXPECT_EQ(job->Run(), TRunButton::Fwd);
}

TEST_F(TDriveFixture, MetersAndLamps) {
    auto job = Ready();
    struct Case {
        int m9, f03, m7, m11, speed, torque, current;
        bool real;
        std::string speedText, torqueText, currentText;
    };
    const auto ser = sys->GetSerFile(kVx, kVxCap, kVxRom);
    const int idx = ser->IndexOfCapacityCode(kVxCap);
    auto actual = [](int v, int base, const char* unit) {
        char b[32];
        std::snprintf(b, sizeof b, "%3.2f", v / 10000.0 * base);
        return std::string(b) + unit;
    };
    // The bars keep their scales (maximum frequency, 200 %); the texts are
    // the values: 30 % torque reads 30 %, not the 15 % of the bar's scale.
    const Case cases[] = {
        {3000, 0, 0, 0, 0, 0, 0, false, "30.00Hz", "0.00%", "0.00%"},  // F03 not read or 0: no division
        {0, 600, 3000, 0, 0, 30, 0, false, "0.00Hz", "30.00%", "0.00%"},
        {3000, 600, 65536 - 15099, 12345, 10000, 150, 123, false, "30.00Hz", "-150.99%", "123.45%"},
        {6000, 600, 20000, 20000, 20000, 200, 200, false, "60.00Hz", "200.00%", "200.00%"},
        {6000, 600, 5000, 5000, 20000, 50, 50, true, "60.00Hz", actual(5000, ser->TrqBase(idx), "N\xEF\xBD\xA5m"),
         actual(5000, ser->CurrentBase(idx), "A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedText + " " + c.torqueText);
        sys->KorvanIniFile1.RealData = c.real;
        link.mon[9] = c.m9;
        link.par["F03"] = c.f03;
        link.mon[7] = c.m7;
        link.mon[11] = c.m11;
        Poll(*job);
        EXPECT_EQ(job->MeterSpeed(), c.speed);
        EXPECT_EQ(job->MeterTorque(), c.torque);
        EXPECT_EQ(job->MeterCurrent(), c.current);
        EXPECT_EQ(job->MeterText(0), c.speedText);
        EXPECT_EQ(job->MeterText(1), c.torqueText);
        EXPECT_EQ(job->MeterText(2), c.currentText);
    }
    sys->KorvanIniFile1.RealData = false;
    link.mon[13] = 1 | (1 << 2) | (1 << 12) | (1 << 15);  // FWD, X1, X11 (absent here), RESET
    link.mon[15] = (1 << 1) | (1 << 7);                   // Y2, Y8 (absent here)
    Poll(*job);
    EXPECT_TRUE(job->InputLamp(0));
    EXPECT_FALSE(job->InputLamp(1));
    EXPECT_TRUE(job->InputLamp(2));
    EXPECT_FALSE(job->InputLamp(12));
    EXPECT_TRUE(job->InputLamp(15));
    EXPECT_TRUE(job->OutputLamp(1));
    EXPECT_FALSE(job->OutputLamp(7));
    EXPECT_EQ(TDriveJob::LampColour(true), TDriveColour::Aqua);
    EXPECT_EQ(TDriveJob::LampTextColour(false), TDriveColour::Silver);
}

TEST_F(TDriveFixture, FrequencyEntryClampsRoundsAndBeeps) {
    struct Case {
        std::string typed;
        int command;
        std::string shown;
        int beeps;
    };
    const Case cases[] = {
        {"50", 5000, "50.00", 0},
        {"12.3", 1230, "12.30", 0},
        {"12.346", 1235, "12.35", 1},    // three decimals beep
        {"400.01", 40000, "400.00", 1},  // above 400 Hz: clamped
        {"999", 40000, "400.00", 1},
        {"0", 0, "0.00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto job = Ready();
        job->EntryFocus();
        job->EntryTyped();
        EXPECT_EQ(job->FreqColour(), TDriveColour::Red);
        job->EntryTextChanged(c.typed);
        job->EntryReturn();
        EXPECT_EQ(job->FreqCommand(), c.command);
        EXPECT_EQ(job->FreqText(), c.shown);
        EXPECT_EQ(job->FreqColour(), TDriveColour::Black);
        EXPECT_EQ(job->Beeps(), c.beeps);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS05=" + std::to_string(c.command), "WS06=0"}));
    }
    // Arrow steps: 0.01 Hz, Shift to the whole hertz, within 0..400.
    struct Step {
        int from, dir;
        bool shift;
        int to;
    };
    const Step steps[] = {{1050, 1, false, 1051}, {1050, 1, true, 1100}, {1000, 1, true, 1100},
                          {1050, -1, false, 1049}, {1050, -1, true, 1000}, {1000, -1, true, 900},
                          {0, -1, false, 0},       {0, -1, true, 0},       {40000, 1, true, 40000}};
    auto job = Ready();
    for (const Step& s : steps) {
        char from[16], to[16];
        std::snprintf(from, sizeof from, "%d.%.2d", s.from / 100, s.from % 100);
        std::snprintf(to, sizeof to, "%d.%.2d", s.to / 100, s.to % 100);
        job->EntryTextChanged(from);
        job->EntryStep(s.dir, s.shift);
        EXPECT_EQ(job->FreqText(), to) << s.from;
        EXPECT_EQ(job->FreqColour(), TDriveColour::Red);
        EXPECT_EQ(job->FreqCommand(), 0) << s.from;  // a step is an edit, not a command
    }
    EXPECT_TRUE(link.log.empty());  // steps send nothing
    // Leaving with an unsent edit puts back the value from entering.
    job->EntryReturn();
    link.Take();
    job->EntryFocus();
    job->EntryTextChanged("77");
    job->EntryLeave();
    EXPECT_EQ(job->FreqCommand(), 40000);
    EXPECT_EQ(job->FreqText(), "400.00");
    EXPECT_TRUE(link.log.empty());
    // The keys the entry takes.
    for (char c : std::string("0123456789.\b\r")) EXPECT_TRUE(TDriveJob::EntryKeyAccepted(c)) << int(c);
    for (char c : std::string("-a+ ,\x1b")) EXPECT_FALSE(TDriveJob::EntryKeyAccepted(c)) << int(c);
}

TEST_F(TDriveFixture, OnlyAWholeFrequencyIsSentOnEnterAnythingElseBeepsAndComesBack) {
    struct Case {
        std::string typed;
        int command;  // -1: not a frequency, nothing sent
        int beeps;
    };
    const Case cases[] = {
        {"", -1, 1},      {"1.2.3", -1, 1}, {".", -1, 1},     {"1e3", -1, 1}, {"-5", -1, 1},
        {"0x10", -1, 1},  {"5.", 500, 0},   {".5", 50, 0},    {" 7 ", 700, 0},
        {"0.285", 29, 1},  // rounded in decimal, and three decimals beep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        link.cmd[6] = 0;  // the station stopped
        auto job = Ready();
        job->EntryFocus();
        job->EntryTextChanged("12.34");
        job->EntryReturn();
        ASSERT_EQ(link.Take(), (std::vector<std::string>{"WS05=1234", "WS06=0"}));
        // Every text on the way is only an edit: typing "3", then emptying
        // the field, is no command.
        job->EntryTextChanged("3");
        job->EntryTextChanged(c.typed);
        EXPECT_EQ(job->FreqCommand(), 1234);
        EXPECT_EQ(job->FreqColour(), TDriveColour::Red);
        job->EntryReturn();
        EXPECT_EQ(job->Beeps(), c.beeps);
        EXPECT_FALSE(job->FreqDirty());
        EXPECT_EQ(job->FreqColour(), TDriveColour::Black);
        if (c.command < 0) {
            EXPECT_TRUE(link.log.empty());
            EXPECT_EQ(job->FreqCommand(), 1234);
            EXPECT_EQ(job->FreqText(), "12.34");
        } else {
            EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS05=" + std::to_string(c.command), "WS06=0"}));
        }
        // The next command carries the value shown.
        job->RunClick(TRunButton::Fwd);
        EXPECT_EQ(link.Take().front(), "WS05=" + std::to_string(c.command < 0 ? 1234 : c.command));
    }
}

TEST_F(TDriveFixture, TerminalsLeaveAnEditAloneAndSendTheLastValue) {
    auto job = Ready();
    job->EntryTextChanged("10");
    job->EntryReturn();
    link.Take();
    job->EntryTyped();
    job->EntryTextChanged("45");
    job->CmdXClick(1);  // an edit in progress: only the operation command
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS06=4"}));
    EXPECT_EQ(job->FreqText(), "45");
    EXPECT_EQ(job->FreqColour(), TDriveColour::Red);
    // The link function's acknowledgement sends both again: the value last
    // sent, not the text being typed, which stays as it is.
    job->LinkChange(3);
    link.AnswerAll(*job);
    const auto log = link.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "WS05=1000"), 2);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("WS05=45", 0) == 0; }), 0);
    EXPECT_EQ(job->FreqText(), "45");
    job->EntryReturn();
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS05=4500", "WS06=4"}));
}

TEST_F(TDriveFixture, EachSpinClickSendsTheValueItShowsAndLeavesTheEntryClean) {
    auto job = Ready();
    job->EntryTextChanged("10");
    job->EntryReturn();
    link.Take();
    struct Click {
        int dir;
        std::string shown, sent;
    };
    for (const Click& c : {Click{1, "10.01", "WS05=1001"}, Click{1, "10.02", "WS05=1002"},
                           Click{-1, "10.01", "WS05=1001"}}) {
        job->SpinStep(c.dir);
        EXPECT_EQ(job->FreqText(), c.shown);
        EXPECT_EQ(job->FreqColour(), TDriveColour::Black);
        job->SpinRelease();
        EXPECT_EQ(link.Take(), (std::vector<std::string>{c.sent, "WS06=0"}));
        EXPECT_FALSE(job->FreqDirty());
    }
    // Clean: leaving the field keeps it, and the next terminal sends it.
    job->EntryFocus();
    job->EntryLeave();
    EXPECT_EQ(job->FreqText(), "10.01");
    job->RunClick(TRunButton::Fwd);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS05=1001", "WS06=1"}));
    // Held: the steps show, the release sends the last one.
    job->SpinStep(1);
    job->SpinStep(1);
    job->SpinStep(1);
    EXPECT_TRUE(link.log.empty());
    job->SpinRelease();
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS05=1004", "WS06=1"}));
    // From a typed frequency not yet sent, and within 0..400 Hz.
    job->EntryTextChanged("20");
    job->SpinStep(-1);
    job->SpinRelease();
    EXPECT_EQ(link.Take().front(), "WS05=1999");
    job->EntryTextChanged("0");
    job->SpinStep(-1);
    EXPECT_EQ(job->FreqText(), "0.00");
    job->SpinRelease();
    EXPECT_EQ(link.Take().front(), "WS05=0");
}

TEST_F(TDriveFixture, AltKeysToggleBeforeTheCommandWordIsBuilt) {
    auto job = Ready();
    struct Case {
        char key;
        std::string written;
    };
    const Case cases[] = {
        {'3', "WS06=16"},      // X3 on: bit 4
        {'1', "WS06=20"},      // and X1: bit 2
        {'3', "WS06=4"},       // X3 off again
        {'F', "WS06=5"},       // FWD: bit 0
        {'R', "WS06=6"},       // REV replaces it
        {'S', "WS06=4"},
        {'T', "WS06=32772"},   // RESET held: bit 15
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(job->AltKey(c.key));
        const auto log = link.Take();
        ASSERT_EQ(log.size(), 2u) << c.key;  // the frequency, then the operation command
        EXPECT_EQ(log[0], "WS05=0");
        EXPECT_EQ(log[1], c.written) << c.key;
    }
    job->AltKeyUp('T');
    EXPECT_EQ(link.Take().back(), "WS06=4");  // released: without RESET
    EXPECT_FALSE(job->AltKey('0'));  // "OK" is disabled without "Multiple commands"
    EXPECT_FALSE(job->AltKey('Q'));
}

TEST_F(TDriveFixture, MultipleCommandsAccumulateUntilOk) {
    link.par["H30"] = 2;  // operation command only: no frequency writes
    auto job = Ready();
    job->SetAllOk(true);
    EXPECT_TRUE(job->AllOkButtonEnabled());
    job->CmdXClick(2);
    job->CmdXClick(5);
    job->RunClick(TRunButton::Fwd);
    EXPECT_TRUE(link.log.empty());
    EXPECT_TRUE(job->AltKey('0'));
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS06=" + std::to_string(1 | (1 << 3) | (1 << 6))}));
}

TEST_F(TDriveFixture, BroadcastIsNotCountedSoPollingGoesOn) {
    auto job = Ready();
    job->RunClick(TRunButton::Fwd);
    EXPECT_EQ(job->PendingCount(), 2);
    link.AnswerAll(*job);
    link.Take();

    job->SetBroadcast(true);
    job->RunClick(TRunButton::Rev);
    EXPECT_EQ(link.log, (std::vector<std::string>{"BS05=0", "BS06=2"}));
    EXPECT_EQ(job->PendingCount(), 0);
    link.Take();
    job->PollTimer();
    EXPECT_EQ(link.log.front(), "M14");
    link.AnswerAll(*job);
    EXPECT_FALSE(job->Waiting());
}

TEST_F(TDriveFixture, LinkFunctionWritesAndResendsOnItsAcknowledgement) {
    {
        // One code (LinkType 0): the index itself.
        auto job = Ready();
        job->LinkChange(2);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"WH30=2", "WS06=0"}));
        link.AnswerAll(*job);
        // The write of the link code was acknowledged: both commands again.
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"WS06=0"}));
    }
    // Two 0/1 codes (LinkType 1).
    link.par.clear();
    Model(kMn, 370, kMnRom);
    link.par["H30"] = 1;
    link.par["H31"] = 1;
    TDriveJob job(*sys, link);
    job.Show();
    link.AnswerAll(job);
    EXPECT_EQ(job.LinkIndex(), 3);
    EXPECT_FALSE(job.TabVisible(PageTrending));  // SwTabTrc=0
    link.Take();
    job.LinkChange(1);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"WH30=1", "WH31=0", "WS05=0", "WS06=0"}));
    EXPECT_EQ(job.PendingCount(), 4);
}

TEST_F(TDriveFixture, FunctionCodeZeroGivesNoMeterAndFieldsOfDisabledLabelsAreEmpty) {
    // MN21SEU2 has no torque current or command torque items.
    Model(kMn, 370, kMnRom);
    auto job = Ready();
    job->PollTimer();
    const auto log = link.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "M08"), 0);
    for (const char* item : {"M02", "M03", "M04"}) EXPECT_EQ(std::count(log.begin(), log.end(), item), 0) << item;
    link.mon[8] = 5000;
    link.mon[9] = 3000;
    link.par["F03"] = 0;
    link.AnswerAll(*job);
    EXPECT_EQ(job->FieldText(DrvTrqCurrent), "");
    EXPECT_FALSE(job->LabelEnabled(DrvTrqCurrent));
    EXPECT_EQ(job->FieldText(DrvSpeed), " 30.00Hz");
    EXPECT_EQ(job->MeterSpeed(), 0);
}

TEST_F(TDriveFixture, TimeOutInTheMiddleOfPollingAsksThenSetsTheStationUpAgain) {
    for (int answer : {mrOK, mrCancel}) {
        SCOPED_TRACE(answer);
        auto job = Ready();
        bool hidden = false;
        job->OnHideWindow = [&] { hidden = true; };
        job->PollTimer();
        // Two answers arrive, the third request times out.
        for (int i = 0; i < 2; ++i) {
            job->OnResponse(link.replies.front().first, 1);
            link.replies.pop_front();
        }
        link.replies.clear();
        job->OnResponse(InvResponseWParam('F', 3), 0);
        ASSERT_TRUE(job->NeedsDecision());
        EXPECT_EQ(job->Question().Caption, "Error");
        EXPECT_EQ(job->Question().Text, "Communication timeout error\n\r\n\rDo you retry the communication?");
        EXPECT_EQ(job->Question().Buttons, TMsgButtons::OKCancel);
        link.Take();
        SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [&](const TDecision&) { return answer; });
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "cancel all", "close port", "release", "M23", "M24",
                                                         "M25", "RS05", "RS06", "RF03"}));
        EXPECT_TRUE(job->SetupMode());
        EXPECT_EQ(job->PendingCount(), 6);
        EXPECT_EQ(hidden, answer == mrCancel);
        EXPECT_EQ(job->Visible(), answer == mrOK);
    }
    // In demo mode there is no question.
    sys->KorvanIniFile1.DemoMode = true;
    auto job = Ready();
    job->PollTimer();
    link.Take();
    job->OnResponse(InvResponseWParam('M', 14), 0);
    EXPECT_FALSE(job->NeedsDecision());
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "cancel all", "close port", "release", "M23", "M24",
                                                     "M25", "RS05", "RS06", "RF03"}));
}

TEST_F(TDriveFixture, RefusalShowsTheDriveWindowsTextThenCancelsOperations) {
    struct Case {
        int code;
        std::string text;
    };
    const Case cases[] = {{77, "Function code write privlege error of communication"},
                          {80, "Data error of communication"},
                          {73, "Receiving error of communication"}};
    for (const Case& c : cases) {
        auto job = Ready();
        job->RunClick(TRunButton::Fwd);
        link.Take();
        job->OnResponse(InvResponseWParam('S', 6), c.code);
        ASSERT_TRUE(job->NeedsDecision());
        EXPECT_EQ(job->Question().Text, c.text);
        EXPECT_EQ(job->Question().Buttons, TMsgButtons::OK);
        EXPECT_TRUE(job->Question().HoldLink);
        SettleDecisions(*job, [&](bool hold) { link.SetSuspend(hold); }, [](const TDecision&) { return mrOK; });
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"hold", "release", "cancel all"}));
    }
}

TEST_F(TDriveFixture, SettingsAreTakenAndStored) {
    TKorvanIniFile& ini = sys->KorvanIniFile1;
    ini.ConnectInfo.Chk[4] = true;
    ini.DriveMode.InvInfo = 5;  // station 05 was last used
    ini.DriveMode.AllOn = true;
    ini.DriveMode.BroadcastOn = true;
    ini.DriveMode.DriveMonita = 4;  // "Output current"
    ini.OverWriteInfo.DigiSpeed = false;
    {
        TDriveJob job(*sys, link);
        EXPECT_TRUE(job.AllOk());
        EXPECT_TRUE(job.Broadcast());
        EXPECT_FALSE(job.Overwrite());
        job.Show();
        EXPECT_EQ(job.CurrentInvNo(), 4);
        EXPECT_EQ(job.Stations()[1].Text.substr(0, 4), "05: ");
        job.SelectStation(0);
        job.SetAllOk(false);
        job.SetBroadcast(false);
        EXPECT_EQ(job.EntryInsertKey(), "Overwrite");
        job.Close();
    }
    EXPECT_EQ(ini.DriveMode.InvInfo, 1);
    EXPECT_FALSE(ini.DriveMode.AllOn);
    EXPECT_FALSE(ini.DriveMode.BroadcastOn);
    EXPECT_EQ(ini.DriveMode.DriveMonita, 4);
    EXPECT_TRUE(ini.OverWriteInfo.DigiSpeed);
    // A model without the saved kind falls back to the first entry; nothing
    // selected stores -1.
    Model(kMn, 370, kMnRom);
    ini.DriveMode.DriveMonita = 7;  // "Torque command": not on MN21SEU2
    auto job = Ready();
    EXPECT_EQ(job->MonitorKindIndex(), 0);
    EXPECT_EQ(TDriveJob::kMonitorKindTable[static_cast<std::size_t>(job->MonitorKinds()[0])].Name,
              std::string("Output frequency"));
}

TEST_F(TDriveFixture, TheModelsConfigurationIsLoadedWithTheModelAndDroppedForAnUnknownOne) {
    auto job = Ready();
    ASSERT_TRUE(job->CfgLoaded());
    EXPECT_GE(job->Cfg().IndexOfCode("P04"), 0);
    EXPECT_GE(job->Cfg().IndexOfCode("A17"), 0);

    // A station answering as a model without definition files.
    link.mon[23] = 0x7777;
    job->SelectStation(0);
    link.AnswerAll(*job);
    EXPECT_TRUE(job->ModelLoaded());
    EXPECT_FALSE(job->CfgLoaded());
    EXPECT_LT(job->Cfg().IndexOfCode("P04"), 0);
}

TEST_F(TDriveFixture, FrequencyMeterAndTrendChannelZeroTakeF03InItsDecimals) {
    // F03 is stored in 0.1 Hz by the VX21S4a configuration.
    auto job = Ready();
    EXPECT_EQ(job->F03Decimals(), 1);
    struct Case {
        int m9, f03, decimals;
        long long value;
    };
    const Case cases[] = {
        {6000, 600, 1, 20000},   // at maximum frequency: full scale
        {3000, 600, 1, 10000},
        {6000, 0, 1, 0},         // F03 0: no division
        {0, 600, 1, 0},
        {5000, 50, 0, 20000},    // a configuration with whole hertz
        {4000, 8000, 2, 10000},  // and with 0.01 Hz
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantel::FrequencyMeterValue(c.m9, c.f03, c.decimals), c.value) << c.m9 << "/" << c.f03;
        if (c.decimals != 1) continue;
        link.mon[9] = c.m9;
        link.par["F03"] = c.f03;
        Poll(*job);
        EXPECT_EQ(job->MeterSpeed(), c.value) << c.m9 << "/" << c.f03;
    }
    // Without a configuration F03 counts one decimal.
    link.mon[23] = 0x7777;
    job->SelectStation(0);
    link.AnswerAll(*job);
    EXPECT_EQ(job->F03Decimals(), 1);
}
