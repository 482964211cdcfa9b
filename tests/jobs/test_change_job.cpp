// The change dialog's job without a window: the questions it stops at, each
// answered both ways, the order of holding and releasing the link around
// them, and a read through the real station set in demo mode driven by the
// loop dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/Journal.h"
#include "jobs/ParamChgLogic.h"
#include "jobs/StationChgLink.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"

namespace {
TChgDefinition Def(int min, int max) {
    TChgDefinition d;
    d.Code = d.CommCode = "P02";
    d.Name = "Motor capacity";
    d.Minimum = min;
    d.Maximum = max;
    d.Default = min;
    d.Step = 1;
    d.Scale = 1;
    d.WriteTimeOut = 500;
    return d;
}

struct TRecLink : TChgLink {
    std::vector<std::string>* log;
    explicit TRecLink(std::vector<std::string>* l) : log(l) {}
    void ReadFunctionCode(int invNo, const std::string& c, int) override {
        log->push_back("read " + std::to_string(invNo) + c);
    }
    void WriteFunctionCode(int invNo, const std::string& c, int v, int) override {
        log->push_back("write " + std::to_string(invNo) + c + "=" + std::to_string(v));
    }
    bool ParamValue(int, const std::string&, int* v) override {
        *v = 0;
        return false;
    }
    void SetSuspend(bool on) override { log->push_back(on ? "hold" : "release"); }
    void RequestPortClose() override { log->push_back("close port"); }
    void CancelRunningOperations() override { log->push_back("cancel others"); }
};

// Settles as a view does, answering `answer` and logging the question.
int Settle(TParamChgLogic& job, std::vector<std::string>& log, int answer) {
    return SettleDecisions(
        job, [&](bool hold) { job.Link->SetSuspend(hold); },
        [&](const TDecision& q) {
            log.push_back("ask " + q.Caption + ": " + q.Text);
            return answer;
        });
}
}  // namespace

TEST(ChangeJob, OutOfRangeWriteStopsAtItsQuestionAndGoesOnEitherWay) {
    struct Case {
        int answer;
        std::vector<std::string> log;
    };
    const std::string ask = "ask Warning: Setting data is out of range.\n\rDo you want to continue?";
    const Case cases[] = {
        // OK writes the value the dialog opened with; the link is not held.
        {mrOK, {ask, "write 2P02=40"}},
        // Cancel writes nothing.
        {mrCancel, {ask}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TRecLink link(&log);
        TParamChgLogic job(Def(10, 100), 40, TTypedStart::None, 40);
        job.Link = &link;
        job.SetEntryInt(500);
        job.WriteClick(2, "03: x");
        ASSERT_TRUE(job.NeedsDecision());
        EXPECT_FALSE(job.ButtonsEnabled());  // until the question is closed
        EXPECT_EQ(job.Question().Buttons, TMsgButtons::OKCancel);
        EXPECT_FALSE(job.Question().HoldLink);
        EXPECT_TRUE(log.empty());  // nothing is written before the answer
        Settle(job, log, c.answer);
        EXPECT_EQ(log, c.log) << "answer " << c.answer;
        EXPECT_TRUE(job.ButtonsEnabled());
        EXPECT_FALSE(job.NeedsDecision());
        EXPECT_EQ(job.Busy(), c.answer == mrOK);
    }
}

TEST(ChangeJob, OkClosesOnlyWhenTheAnswerSaysSo) {
    std::vector<std::string> log;
    TRecLink link(&log);
    TParamChgLogic job(Def(10, 100), 40, TTypedStart::None, 40);
    job.Link = &link;
    job.SetEntryInt(50);
    EXPECT_TRUE(job.Ok());  // in range: closes at once, no question
    EXPECT_EQ(job.Result(), 50);
    job.SetEntryInt(5);
    EXPECT_FALSE(job.Ok());
    Settle(job, log, mrCancel);
    EXPECT_FALSE(job.Closing());
    EXPECT_FALSE(job.Ok());
    Settle(job, log, mrOK);
    EXPECT_TRUE(job.Closing());
    EXPECT_EQ(job.Result(), 40);  // the value from when the dialog opened
}

TEST(ChangeJob, LineFailuresHoldTheLinkAroundTheirMessage) {
    struct Case {
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // A time-out closes the port while the link is still held.
        {0, {"read 0P02", "hold", "ask Error: Communication timeout error", "close port", "release"}},
        // A refusal releases first, then the other windows drop their requests.
        {78,
         {"read 0P02", "hold", "ask Error: Communication error\n\rFunction code error of communication",
          "release", "cancel others"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TRecLink link(&log);
        TParamChgLogic job(Def(0, 5000), 40, TTypedStart::None, 40);
        job.Link = &link;
        job.Repeat = true;
        job.ReadClick(0, "01: x");
        job.OnResponse(0, c.result);
        ASSERT_TRUE(job.NeedsDecision());
        EXPECT_TRUE(job.Question().HoldLink);
        EXPECT_EQ(job.Question().Caption, "Error");
        EXPECT_FALSE(job.ButtonsEnabled());
        Settle(job, log, mrOK);
        EXPECT_EQ(log, c.log) << "result " << c.result;
        EXPECT_TRUE(job.ButtonsEnabled());
        EXPECT_FALSE(job.Repeat);  // an error ends a repeat loop
    }
}

TEST(ChangeJob, ReadsThroughTheStationSetInDemoMode) {
    TLoopDispatcher dispatcher;
    TInverters1 inverters(dispatcher);
    TTransmitInfo info;
    inverters.ApplyCommSettings(true, info);
    TParamChgLogic job(Def(0, 5000), 0, TTypedStart::None, 0);
    TStationChgLink link(inverters, [&](int r) { job.OnResponse(0, r); }, [] {});
    job.Link = &link;
    job.ReadClick(0, "01: demo");
    ASSERT_TRUE(job.Busy());
    ASSERT_TRUE(dispatcher.ProcessUntil([&] { return !job.Busy(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(job.NeedsDecision());
    EXPECT_EQ(job.EditValue(), 3000);  // the demo table's motor capacity
}

TEST(ChangeJob, EachWriteIsKeptWithTheValueReadBeforeElseTheEditorsValue) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "vantel-chg-journal-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    struct TValueLink : TRecLink {
        using TRecLink::TRecLink;
        int value = 55;  // what the station holds for a read
        bool ParamValue(int, const std::string&, int* v) override {
            *v = value;
            return true;
        }
    };
    std::vector<std::string> log;
    TValueLink link(&log);
    TJournalKeeper keeper(folder + "/journal.sqlite3");
    TParamChgLogic job(Def(10, 100), 40, TTypedStart::None, 40);  // the editor's value: 40
    job.Link = &link;
    job.Journal = &keeper;
    job.JournalTarget = [](int invNo) { return TJournalTarget{"change dialog", invNo + 1, 0x2113, 3000, 2300}; };
    const auto write = [&](int invNo, int value, int reply) {
        job.SetEntryInt(value);
        job.WriteClick(invNo, "x");
        job.OnResponse(0, reply);
        Settle(job, log, mrOK);
    };
    write(2, 60, 2);  // nothing read: the editor's value is the old one
    write(2, 70, 79);  // refused: the station still holds 60
    job.ReadClick(2, "x");
    job.OnResponse(0, 1);  // read: 55
    write(2, 80, 0);  // no answer
    write(4, 90, 2);  // another station: the editor's value again

    std::vector<std::string> kept;
    for (const TJournalEntry& e : TJournal(folder + "/journal.sqlite3").List({})) {
        kept.push_back(std::to_string(e.Station) + " " + e.Code + " " + (e.OldRaw ? e.OldText : "?") + "->" +
                       e.NewText + " " + TJournal::ResultText(e));
        EXPECT_EQ(e.Source, "change dialog");
        EXPECT_EQ(e.RomVer, 2300);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"3 P02 40->60 accepted", "3 P02 60->70 refused 79",
                                              "3 P02 55->80 no answer", "5 P02 40->90 accepted"}));
    EXPECT_FALSE(keeper.Failed());
    fs::remove_all(folder);
}
