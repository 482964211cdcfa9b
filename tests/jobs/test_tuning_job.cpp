// Auto-tuning without windows: the dialog's steps against a scripted station
// and a fake clock (requests, run command given and taken back, time-out,
// refusal, alarm 37, Cancel), and the page's checks, questions, motor data
// and change marks with the shipped VX21S4a files.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/DriveJob.h"
#include "jobs/TuningJob.h"
#include "link/WindowRegistry.h"
#include "model/SysData1.h"

namespace {

// Formats n with at least two digits, zero-padded, so item 6 becomes "06" and item 14 stays "14";
// the log names such as "M14" and "WS06" are built from it.
std::string Two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%.2d", n);
    return b;
}

// A station that logs every request and answers it when told; a refusal or
// a time-out can be set for one code.
struct TScript : TTuningLink {
    // Every request text in the order it was made, plus the markers "hold", "release", "close
    // port" and "cancel all"; Take hands it over and empties it.
    std::vector<std::string> log;
    // Answers waiting for AnswerAll, as (WParam, LParam) pairs in the order of their requests.
    std::deque<std::pair<std::uint32_t, std::int32_t>> replies;
    // Monitor and command values by item. WriteCommandData fills cmd, so CommandValue reports the
    // last value written, whether or not that write is later refused.
    std::map<int, int> mon, cmd;
    // Function code values for ParamValue; a code that is not in the map reads as 0.
    std::map<std::string, int> par;
    std::map<std::string, int> answerFor;  // request text -> LParam instead of the normal one

    bool dropAll = false;  // requests logged, never answered

    // Logs the request, then, unless dropAll is set, queues one answer built from the group letter
    // and number. Its LParam comes from answerFor when the exact request text is there, else from
    // normal: with answerFor["AP04=1/9000"] = 79, that write is answered with 79 instead of 2.
    void Queue(const std::string& what, char g, int n, int normal) {
        log.push_back(what);
        if (dropAll) return;
        auto it = answerFor.find(what);
        replies.push_back({InvResponseWParam(g, n), it == answerFor.end() ? normal : it->second});
    }
    // Monitor reads log as "M" plus two digits and are answered with 1.
    void ReadMonitor(int, int item, int) override { Queue("M" + Two(item), 'M', item, 1); }
    void ReadFunctionCode(int, const std::string& code, int) override {
        // The group is the code's first character and the number is the rest, so "P07" gives 'P'
        // and 7.
        Queue("R" + code, code[0], std::stoi(code.substr(1)), 1);
    }
    // Writes are answered with 2, and the log text keeps the value and the time-out, e.g.
    // "WP04=258/9000".
    void WriteFunctionCode(int, const std::string& code, int value, int t) override {
        Queue("W" + code + "=" + std::to_string(value) + "/" + std::to_string(t), code[0], std::stoi(code.substr(1)), 2);
    }
    // The leading "A" keeps this kind of write apart from WriteFunctionCode in the log:
    // "AP04=1/9000".
    void WriteFunctionCodeA(int, const std::string& code, int value, int t) override {
        Queue("A" + code + "=" + std::to_string(value) + "/" + std::to_string(t), code[0], std::stoi(code.substr(1)), 2);
    }
    // The value is stored before the answer is queued, so the job sees it at once through
    // CommandValue.
    void WriteCommandData(int, int item, int value, int, bool) override {
        cmd[item] = value;
        Queue("WS" + Two(item) + "=" + std::to_string(value), 'S', item, 2);
    }
    int MonitorValue(int, int item) const override { return mon.count(item) ? mon.at(item) : 0; }
    int CommandValue(int, int item) const override { return cmd.count(item) ? cmd.at(item) : 0; }
    int ParamValue(int, const std::string& code) const override { return par.count(code) ? par.at(code) : 0; }
    // Always a single space.
    std::string MonitorSign9(int) const override { return " "; }
    void SetSuspend(bool on) override { log.push_back(on ? "hold" : "release"); }
    void RequestPortClose() override { log.push_back("close port"); }
    void NewBatch() override {}
    void CancelRunningOperations() override { log.push_back("cancel all"); }

    // Delivers the queued answers first in, first out. It stops as soon as the job asks a
    // question, so the test can settle the decision before the rest arrive. Requests the job makes
    // inside OnResponse are appended to the queue and answered in the same loop.
    void AnswerAll(TJob& job) {
        while (!replies.empty() && !job.NeedsDecision()) {
            auto r = replies.front();
            replies.pop_front();
            job.OnResponse(r.first, r.second);
        }
    }
    // Swapping with an empty vector means each check sees only what was logged since the previous
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

// Bits of the status word that the tests put in monitor item 14: 15 while tuning, 11 on an alarm,
// 12 in remote mode.
constexpr int kTuning = 1 << 15, kAlarm = 1 << 11, kRemote = 1 << 12;

// Runs the dialog against the script, with now as a clock in milliseconds that only Run moves.
struct TDialogFixture : ::testing::Test {
    TScript link;
    std::int64_t now = 0;

    // The fixed WriteTimeOut of 9000 shows up in every logged write, as in "AP04=1/9000".
    // TuningTime is 2.
    TTuningRequest Request(int rotation, int item = 0, bool motor1 = true, int mode = 0) {
        TTuningRequest r;
        r.Rotation = rotation;
        r.TuneItem = item;
        r.IsMotor1 = motor1;
        r.TuneMode = mode;
        r.TuningTime = 2;
        r.WriteTimeOut = 9000;
        return r;
    }
    // Lets the clock run for ms, answering everything on the way.
    void Run(TTuningJob& job, int ms) {
        // Moves the clock in 100 ms steps, ticking the job and answering after each step. It stops
        // early once the job is finished or asks a question, so less time than ms may pass.
        // Run(job, 400) gives ticks at 100, 200, 300 and 400.
        for (int t = 0; t < ms && !job.Finished() && !job.NeedsDecision(); t += 100) {
            now += 100;
            job.Tick(now);
            link.AnswerAll(job);
        }
    }
};

}  // namespace

TEST_F(TDialogFixture, RemoteRunTuningGivesAndTakesBackTheRunCommandAndReadsTheTunedCodes) {
    struct Case {
        int rotation, item;
        bool motor1;
        std::string request, run;
        std::vector<std::string> reads;
    };
    // The request and the tuned codes follow motor and item: motor 1 writes P04, motor 2 writes
    // A13, and item 1 reads one more code than item 0. The run command carries the rotation value,
    // 1 or 2.
    const Case cases[] = {
        {1, 0, true, "AP04=1/9000", "WS06=1", {"RP07", "RP08"}},
        {2, 1, false, "AA13=2/9000", "WS06=2", {"RA15", "RA16", "RA17"}},
    };
    for (const Case& c : cases) {
        // A new script for each case, so no log, values or answers carry over from the last one.
        link = TScript();
        now = 0;  // the dialog's clock starts with it
        link.mon[14] = kRemote;
        link.par = {{"P06", 10}, {"P07", 20}, {"P08", 30}, {"A15", 11}, {"A16", 21}, {"A17", 31}};
        TTuningJob job(link, Request(c.rotation, c.item, c.motor1));
        int cleared = 0;
        // Counts the calls, so the check after the run command can see the counters were cleared
        // exactly once.
        job.OnClearDriveCounters = [&] { ++cleared; };
        job.Start();
        EXPECT_EQ(job.Message(), "During autotuning");
        EXPECT_FALSE(job.CancelVisible());
        EXPECT_EQ(job.BarMax(), 200);
        EXPECT_EQ(link.Take(), std::vector<std::string>{c.request});
        // The acknowledgement of the request is what switches the status timer on.
        link.AnswerAll(job);
        EXPECT_TRUE(job.StatusTimerOn());
        // The run command follows 500 ms after the acknowledgement.
        Run(job, 400);
        EXPECT_TRUE(link.Take().empty());
        Run(job, 100);
        EXPECT_EQ(link.Take(), std::vector<std::string>{c.run});
        EXPECT_EQ(cleared, 1);
        EXPECT_EQ(job.Step(), 1);
        // Bit 15 set means tuning is under way; the step stays 1 for the whole 3 s.
        link.mon[14] = kRemote | kTuning;
        Run(job, 3000);
        EXPECT_EQ(job.Step(), 1);
        EXPECT_EQ(job.Bar(), 200);  // filled after TuningTime, then stopped
        EXPECT_FALSE(job.ProgressTimerOn());
        link.Take();
        // Clearing bit 15 while in remote mode makes the next poll read M14 and M16 and then take
        // back the run command with WS06=0.
        link.mon[14] = kRemote;
        Run(job, 1000);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"M14", "M16", "WS06=0"}));
        Run(job, 1000);
        auto log = link.Take();
        // Only the last reads.size() entries are compared, because the log of that second can also
        // hold polls made before the reads.
        const std::vector<std::string> tail(log.end() - static_cast<long>(c.reads.size()), log.end());
        EXPECT_EQ(tail, c.reads);
        EXPECT_EQ(job.Phase(), TJob::TPhase::Done);
        // The result holds the values the script has for the tuned codes: P07 = 20 for motor 1,
        // A16 = 21 for motor 2.
        EXPECT_EQ(job.Result().at(c.motor1 ? "P07" : "A16"), c.motor1 ? 20 : 21);
    }
}

TEST_F(TDialogFixture, TuneModeOneSendsOneRequestWithTheDirectionAndNoRunCommand) {
    link.mon[14] = kRemote;
    TTuningJob job(link, Request(1, 1, true, 1));
    job.Start();
    EXPECT_EQ(link.Take(), std::vector<std::string>{"WP04=258/9000"});
    // In mode 1 the progress timer already runs after Start.
    EXPECT_TRUE(job.ProgressTimerOn());
    link.AnswerAll(job);
    link.mon[14] = kRemote | kTuning;
    Run(job, 2000);
    link.mon[14] = kRemote;
    Run(job, 3000);
    EXPECT_EQ(job.Phase(), TJob::TPhase::Done);
    // Only the stop at the end: no run command of its own.
    for (const auto& l : link.Take()) {
        if (l.rfind("WS06", 0) == 0) {
            EXPECT_EQ(l, "WS06=0");
        }
    }
}

TEST_F(TDialogFixture, LocalCommandWaitsForTheInverterToTuneAndCancelTakesTheRunBack) {
    // Rotation 0 is the local command: the dialog asks the operator to give RUN, shows Cancel and
    // sends only the request.
    TTuningJob job(link, Request(0, 0, true, 1));
    job.Start();
    EXPECT_EQ(job.Message(), "Start tuning by turning ON RUN command");
    EXPECT_TRUE(job.CancelVisible());
    EXPECT_EQ(link.Take(), std::vector<std::string>{"AP04=1/9000"});
    link.AnswerAll(job);
    EXPECT_EQ(job.Message(), "During autotuning");
    // No RUN yet: the clear bit 15 is not the end.
    Run(job, 3000);
    EXPECT_EQ(job.Step(), 1);
    // Bit 15 first rises and then falls; only this pair moves the dialog to step 2 with the "turn
    // off RUN" message.
    link.mon[14] = kTuning;
    Run(job, 1000);
    link.mon[14] = 0;
    Run(job, 1000);
    EXPECT_EQ(job.Message(), "Completed autotuning (Turn off RUN command)");
    EXPECT_EQ(job.Step(), 2);

    // A second dialog on the same script, cancelled after its request is answered; Cancel sends
    // the stop at once, fails the dialog and calls OnClose.
    TTuningJob other(link, Request(0));
    other.Start();
    link.AnswerAll(other);
    link.Take();
    bool closed = false;
    other.OnClose = [&] { closed = true; };
    other.Cancel();
    EXPECT_EQ(link.Take(), std::vector<std::string>{"WS06=0"});
    EXPECT_EQ(other.Phase(), TJob::TPhase::Failed);
    EXPECT_TRUE(closed);
}

TEST_F(TDialogFixture, FailuresEndInAMessageAndAFailedDialog) {
    struct Case {
        const char* name;
        int rotation;
        std::function<void(TScript&)> arrange;
        std::string text;
        std::vector<std::string> afterAnswer;
    };
    // With FWD or REV the run command is taken back after every failure,
    // once the link is released, and the dialog closes on its answer; by
    // local command the program gave no run command and sends nothing.
    const Case cases[] = {
        {"refusal", 1, [](TScript& l) { l.answerFor["AP04=1/9000"] = 79; },
         "Failed autotuning\n\rWriting prohibited error of communication", {"release", "WS06=0"}},
        {"write privilege", 2, [](TScript& l) { l.answerFor["AP04=1/9000"] = 77; },
         "Failed autotuning\n\rFunction code write privlege error of communicaiton", {"release", "WS06=0"}},
        {"run command refused", 1, [](TScript& l) { l.answerFor["WS06=1"] = 80; },
         "Failed autotuning\n\rData error of communication", {"release", "WS06=0"}},
        {"time-out", 1, [](TScript& l) { l.answerFor["AP04=1/9000"] = 0; }, "Communication timeout error",
         {"cancel all", "close port", "release", "WS06=0"}},
        {"time-out while tuning", 2, [](TScript& l) { l.answerFor["M14"] = 0; }, "Communication timeout error",
         {"cancel all", "close port", "release", "WS06=0"}},
        {"alarm 37", 1, [](TScript& l) {
             // Alarm bit set together with remote; item 16 holds 37 with a higher bit added, while
             // the local case below holds a bare 37.
             l.mon[14] = kRemote | kAlarm;
             l.mon[16] = 0x0100 | 37;
         },
         "Failed autotuning", {"release", "WS06=0"}},
        {"alarm 37 by local command", 0, [](TScript& l) {
             l.mon[14] = kAlarm;
             l.mon[16] = 37;
         },
         "Failed autotuning", {"release"}},
        {"time-out by local command", 0, [](TScript& l) { l.answerFor["AP04=1/9000"] = 0; },
         "Communication timeout error", {"cancel all", "close port", "release"}},
    };
    // Each case gets a fresh script and clock; arrange runs after the remote status is set, so the
    // alarm cases replace that status word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link = TScript();
        now = 0;
        link.mon[14] = kRemote;
        c.arrange(link);
        bool busy = true;
        // The busy flag is handed to the dialog; the last check shows it is left set except after
        // a time-out.
        TTuningJob job(link, Request(c.rotation), &busy);
        job.Start();
        link.AnswerAll(job);
        // An answer carrying 0 leads to the time-out message, so the time-out cases need no
        // waiting for a real time-out; 2 s is enough for every case to reach its question.
        Run(job, 2000);
        // ASSERT because the checks below read the question.
        ASSERT_TRUE(job.NeedsDecision());
        EXPECT_EQ(job.Question().Caption, "Error");
        EXPECT_EQ(job.Question().Text, c.text);
        // HoldLink asks for the link to be held while the question is shown; the log below starts
        // with the hold.
        EXPECT_TRUE(job.Question().HoldLink);
        EXPECT_FALSE(job.StatusTimerOn());
        link.Take();
        // Holding and releasing go through the script's log, and every question is answered with
        // OK.
        SettleDecisions(job, [&](bool h) { link.SetSuspend(h); }, [](const TDecision&) { return mrOK; });
        auto log = link.Take();
        // Removes the hold, which every case logs first.
        log.erase(log.begin());  // the hold
        EXPECT_EQ(log, c.afterAnswer);
        // A run command is only taken back when the dialog gave one, i.e. with rotation 1 or 2.
        EXPECT_EQ(job.TakingBack(), c.rotation != 0);
        // Answering the stop is what closes the dialog as Failed.
        link.AnswerAll(job);
        EXPECT_EQ(job.Phase(), TJob::TPhase::Failed);
        EXPECT_TRUE(link.Take().empty());  // nothing after the close
        EXPECT_EQ(busy, std::string(c.name).find("time-out") == std::string::npos);
    }
}

TEST_F(TDialogFixture, AStopThatIsNeverAnsweredIsSentAgainThenTheDialogCloses) {
    link.mon[14] = kRemote;
    // The poll of M14 is answered with 0, so the dialog fails with a time-out and, after OK, takes
    // back the run command.
    link.answerFor["M14"] = 0;
    TTuningJob job(link, Request(1));
    job.Start();
    link.AnswerAll(job);
    Run(job, 2000);
    ASSERT_TRUE(job.NeedsDecision());
    SettleDecisions(job, [&](bool h) { link.SetSuspend(h); }, [](const TDecision&) { return mrOK; });
    EXPECT_EQ(link.Take().back(), "WS06=0");
    // The station dropped it (another window's request timed out and took
    // the station's queue with it): no answer comes.
    link.replies.clear();
    link.dropAll = true;
    // The wait is at least twice the write's own 9000 ms time-out.
    const int wait = job.TakeBackWaitMs();
    EXPECT_GE(wait, 2 * 9000);  // longer than the write's own time-out and its repetition
    // One step short of the wait nothing is sent; the final step sends the stop again. After a
    // second full wait the dialog closes as Failed, without a third stop.
    Run(job, wait - 100);
    EXPECT_TRUE(link.Take().empty());
    Run(job, 100);
    EXPECT_EQ(link.Take(), std::vector<std::string>{"WS06=0"});
    Run(job, wait - 100);
    EXPECT_FALSE(job.Finished());
    Run(job, 100);
    EXPECT_EQ(job.Phase(), TJob::TPhase::Failed);
    EXPECT_TRUE(link.Take().empty());
}

// --- the page within the drive window --------------------------------------

namespace {

// Builds a real drive job on the shipped program data with a scripted link, inside a temporary
// folder of its own.
struct TPageFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;
    TScript link;
    std::unique_ptr<TDriveJob> drive;

    void SetUp() override {
        // The folder takes the test's name, so tests do not share files; TearDown removes it.
        dir = std::filesystem::temp_directory_path() /
              ("vantel_tuning_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        // Definitions come from the shipped program folder, while everything written goes to the
        // temporary folder.
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        // Keeps the settings from being saved when the test ends.
        sys->SaveOnDestroy = false;
        // The connection info of station 0 holds the same type, capacity and ROM values that the
        // script answers for monitor items 23, 24 and 25.
        TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        ci.Chk[0] = true;
        ci.InvType[0] = 0x2113;
        ci.Capacity[0] = 3000;
        ci.RomVer[0] = 50000;
        link.mon = {{23, 0x2113}, {24, 3000}, {25, 50000}};
        // Motor data the page reads: P01 = 4 is the pole value shown, and P07 = 321 and P08 = 999
        // are the before values the change marks are compared against.
        link.par = {{"H30", 3}, {"P01", 4}, {"P03", 1234}, {"P06", 500}, {"P07", 321}, {"P08", 999}};
        drive = std::make_unique<TDriveJob>(*sys, link);
        drive->Show();
        // Answers the requests Show made, then empties the log, so each test starts from a quiet
        // link.
        link.AnswerAll(*drive);
        link.Take();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One poll with this status word.
    void Status(int word) {
        link.mon[14] = word;
        drive->PollTimer();
        link.AnswerAll(*drive);
        link.Take();
    }
};

}  // namespace

TEST_F(TPageFixture, MotorDataAreReadAtSetUpThenEveryTwoSecondsAndShownOneTickLater) {
    EXPECT_TRUE(drive->Tuning().Motor2Visible());  // VX21S4a has an "A" group
    // A tick before the page is active; its requests are discarded.
    drive->Tick(0);
    link.Take();
    drive->SetActivePage(PageAutotuning);
    // The first tick on the autotuning page sends the six motor 1 reads as the last six entries.
    drive->Tick(100);
    const auto log = link.Take();
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{"RP01", "RP02", "RP03", "RP06", "RP07", "RP08"}));
    // The first tick shows what the set-up read.
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::Pole), TTuningPage::FormatCode("P01", 4, &drive->Cfg(), nullptr));
    link.AnswerAll(*drive);
    // 2 s later the reads are repeated, and the pole still shows 4.
    drive->Tick(2100);
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::Pole), TTuningPage::FormatCode("P01", 4, &drive->Cfg(), nullptr));
    // The rated current text carries its unit "A".
    EXPECT_NE(drive->Tuning().Before(TTuningPage::RatedCurrent).find("A"), std::string::npos);

    // Motor 2 clears the fields and reads its own codes; the first tick shows nothing.
    drive->SelectMotor(false);
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::Pole), "");
    link.AnswerAll(*drive);
    link.Take();
    drive->Tick(4200);
    const auto log2 = link.Take();
    // The reads for motor 2 end with A17.
    EXPECT_EQ(log2.back(), "RA17");
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::Pole), "");

    // Leaving the page stops the reads.
    link.AnswerAll(*drive);
    // On the operation page no more A reads are sent.
    drive->SetActivePage(PageOperation);
    drive->Tick(6400);
    for (const auto& l : link.Take()) EXPECT_NE(l.substr(0, 2), "RA");
}

TEST_F(TPageFixture, ChecksBeforeTheDialog) {
    struct Case {
        const char* name;
        int status, rotation, link;
        int answer;
        std::vector<std::string> captions;
        bool dialog;
    };
    // The link value goes to LinkChange. The captions list every question asked in order, and
    // dialog says whether the callback is reached. Only the local command case and remote FWD with
    // link 2 reach it.
    const Case cases[] = {
        {"remote with local command", kRemote, 0, 3, mrOK, {"Warning"}, false},
        {"local with FWD", 0, 1, 3, mrOK, {"Warning"}, false},
        {"confirmation refused", kRemote, 1, 3, mrCancel, {"Warning"}, false},
        {"no run command over the link", kRemote, 2, 1, mrOK, {"Warning", "Error"}, false},
        {"local command", 0, 0, 0, mrOK, {"Warning"}, true},
        {"remote FWD", kRemote, 1, 2, mrOK, {"Warning"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Status(c.status);
        // "no run command over the link" uses link 1 and gets an Error after the warning.
        drive->LinkChange(c.link);
        link.AnswerAll(*drive);
        link.Take();
        drive->Tuning().SetRotation(c.rotation);
        bool opened = false;
        TTuningRequest seen;
        // Stands in for the dialog: it records the request, checks that TuningBusy is set while it
        // runs, and returns false, so no result is shown afterwards.
        drive->StartTuning([&](const TTuningRequest& r) {
            opened = true;
            seen = r;
            EXPECT_TRUE(sys->TuningBusy);
            return false;
        });
        std::vector<std::string> captions;
        // Every question's caption is kept and answered with the case's answer.
        SettleDecisions(drive->Tuning(), {}, [&](const TDecision& d) {
            captions.push_back(d.Caption);
            return c.answer;
        });
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(opened, c.dialog);
        // TuningBusy is clear again afterwards, whether the dialog opened or not.
        EXPECT_FALSE(sys->TuningBusy);
        // Nothing goes to the station before the dialog runs.
        EXPECT_TRUE(link.Take().empty());
        if (opened) {
            EXPECT_EQ(seen.Rotation, c.rotation);
            EXPECT_EQ(seen.WriteTimeOut, 10000);  // column 14 of P04
            EXPECT_EQ(seen.TuneMode, 1);          // SwTun of VX21S4a
            EXPECT_EQ(seen.TuningTime, 15);
        }
    }
    // The confirmation text for FWD (rotation 1), checked word for word.
    EXPECT_EQ(TTuningPage::ConfirmText(1),
              "Execute tuning\n\r\n\rNote1) Set to remote mode to give RUN command by remote mode.\n\r"
              "Note2) Motor will rotate partially as RUN signal will be turned ON.\n\r\n\r"
              "Do you want to start tuning? ");
}

TEST_F(TPageFixture, AfterValuesAreMarkedWhenTheirTextChanged) {
    drive->SetActivePage(PageAutotuning);
    drive->Tick(0);
    link.AnswerAll(*drive);
    // Two rounds of reads fill the before values: P07 = 321 and P08 = 999.
    drive->Tick(2000);
    link.AnswerAll(*drive);
    Status(kRemote);
    // With remote status and link 3, FWD passes the checks, as in the "remote FWD" style cases.
    drive->LinkChange(3);
    link.AnswerAll(*drive);
    struct Case {
        int item;
        int p07;
        bool noLoadShown, r1Changed;
    };
    // Item 0 leaves P07 at 321, so R1 is not marked and the no-load field stays empty. Item 1
    // changes P07 to 400, so both appear. P08 changes from 999 to 1000 in both rounds.
    for (const Case& c : {Case{0, 321, false, false}, Case{1, 400, true, true}}) {
        drive->Tuning().SetRotation(1);
        drive->Tuning().SetTuneItem(c.item);
        drive->StartTuning([&](const TTuningRequest& r) {
            // The dialog's run against the script, to its end.
            EXPECT_EQ(r.TuneItem, c.item);
            link.par["P07"] = c.p07;
            link.par["P08"] = 1000;
            return true;
        });
        SettleDecisions(drive->Tuning(), {}, [](const TDecision&) { return mrOK; });
        EXPECT_EQ(drive->Tuning().After(0).empty(), !c.noLoadShown);
        EXPECT_EQ(drive->Tuning().AfterChanged(1), c.r1Changed);
        EXPECT_TRUE(drive->Tuning().AfterChanged(2));  // 999 -> 1000
        EXPECT_EQ(drive->Tuning().After(2), TTuningPage::FormatCode("P08", 1000, &drive->Cfg(), nullptr));
        // P08 goes back to 999 so the next round starts from the same before value; P07 keeps this
        // round's value.
        link.par["P07"] = c.p07;
        link.par["P08"] = 999;
        // Back to the "before" values for the next round.
        drive->Tick(4000 + c.item * 2000);
        link.AnswerAll(*drive);
        drive->Tick(6000 + c.item * 2000);
        link.AnswerAll(*drive);
    }
}

TEST_F(TPageFixture, BeforeColumnKeepsThePreTuningValuesWhileTheResultIsShown) {
    // The text the page shows for a code and raw value.
    auto text = [&](const char* code, int v) { return TTuningPage::FormatCode(code, v, &drive->Cfg(), nullptr); };
    drive->SetActivePage(PageAutotuning);
    drive->Tick(0);
    link.AnswerAll(*drive);
    drive->Tick(2000);
    link.AnswerAll(*drive);
    ASSERT_EQ(drive->Tuning().Before(TTuningPage::R1), text("P07", 321));
    Status(kRemote);
    drive->LinkChange(3);
    link.AnswerAll(*drive);
    drive->Tuning().SetRotation(1);
    auto tune = [&](int p07, int p08, bool ok) {
        // The values are captured by copy; ok is what the dialog returns, and true leads to a
        // shown result.
        drive->StartTuning([&, p07, p08, ok](const TTuningRequest&) {
            link.par["P07"] = p07;
            link.par["P08"] = p08;
            return ok;
        });
        SettleDecisions(drive->Tuning(), {}, [](const TDecision&) { return mrOK; });
    };
    tune(400, 1000, true);
    EXPECT_TRUE(drive->Tuning().ResultShown());
    // The motor data are read on every 2 s, but the comparison stays
    // before ==> after, not after ==> after.
    for (std::int64_t t : {4000, 6000, 8000}) {
        drive->Tick(t);
        link.AnswerAll(*drive);
    }
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::R1), text("P07", 321));
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::X1), text("P08", 999));
    EXPECT_EQ(drive->Tuning().After(1), text("P07", 400));
    EXPECT_TRUE(drive->Tuning().AfterChanged(1));

    // The next tuning starts from what the station holds now.
    std::string beforeAtStart;
    // The callback runs after the next start has taken the station's current values, so Before
    // already shows 400; returning false ends the shown result and empties the after column.
    drive->StartTuning([&](const TTuningRequest&) {
        beforeAtStart = drive->Tuning().Before(TTuningPage::R1);
        return false;
    });
    SettleDecisions(drive->Tuning(), {}, [](const TDecision&) { return mrOK; });
    EXPECT_EQ(beforeAtStart, text("P07", 400));
    EXPECT_FALSE(drive->Tuning().ResultShown());
    EXPECT_TRUE(drive->Tuning().After(1).empty());
    // Without a result shown, the reads follow the station again.
    link.par["P07"] = 410;
    for (std::int64_t t : {10000, 12000}) {
        drive->Tick(t);
        link.AnswerAll(*drive);
    }
    EXPECT_EQ(drive->Tuning().Before(TTuningPage::R1), text("P07", 410));

    // Choosing the motor again ends a shown result as well.
    tune(420, 1000, true);
    EXPECT_TRUE(drive->Tuning().ResultShown());
    // Selecting the same motor again also ends the shown result and clears the fields.
    drive->SelectMotor(true);
    EXPECT_FALSE(drive->Tuning().ResultShown());
    EXPECT_TRUE(drive->Tuning().Before(TTuningPage::R1).empty());
}
