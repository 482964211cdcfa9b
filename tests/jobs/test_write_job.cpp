// Writing a set to stations through the real station set on a scripted
// line: station after station, the model question, the exclusions of the
// write modes, refusals answered with retry, ignore and abort, a set whose
// lines are out of order, a time-out and Cancel; and what the change
// journal keeps of each.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TransferRig.h"
#include "jobs/JournalWrites.h"
#include "jobs/WriteAllJob.h"
#include "model/KorvanIniFile.h"

namespace {

// Six definitions. The second field is the name sent on the line, so u01 goes out as "#01" and n02
// as "$02", as kAllWrites shows.
TKorvanCfgFile Cfg() {
    TKorvanCfgFile cfg;
    cfg.ParamDef = {
        "F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,,0,500,1",
        "F07,F07,\"Stop frequency\",0,Hz,1,600,2,1,0,1,1,,1,500,1",
        "u01,#01,\"Model code\",0,-,0,65535,8467,1,2,5,1,,0,500,1",
        "E20,E20,\"Terminal Y1 function\",0,-,0,99,0,1,0,0,1,,1,500,1",
        "P02,P02,\"Motor capacity\",0,kW,0,65535,3000,1,0,0,1,,0,500,1",
        "n02,$02,\"Trim\",0,-,0,65535,0,1,0,0,1,,0,500,1",
    };
    return cfg;
}

// Values for every code of Cfg, in the same order, with type and capacity matching the stations
// the rig adds by default.
TKorvanDatFile Dat() {
    TKorvanDatFile dat;
    dat.Management.InvType = 0x2113;
    dat.Management.Capacity = 3000;
    dat.Management.RomVer = 2300;
    dat.Parameter = {"F03,500", "F07,3", "u01,8467", "E20,12", "P02,3000", "n02,77"};
    return dat;
}

// The frames each station should get, with line names and values in configuration order.
const std::vector<std::string> kAllWrites = {"F03=500", "F07=3", "#01=8467", "E20=12", "P02=3000", "$02=77"};

struct TWriteRig : rig::TRig {
    // Answers from the line go straight to the job; each OnChanged adds the job's position to
    // positions. Station(0) adds station 0, which is written at address 1.
    TWriteRig() : link(set, {}), job(*sys, link) {
        link.SetHandler([this](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
        job.OnChanged = [this] { positions.push_back(job.Position()); };
        job.Options.Mode = TWriteMode::SelectAndWrite;
        Station(0);
    }
    // Progress never went back and never beyond the total.
    bool ProgressSane() const {
        // A fall back to 0 is allowed; any other fall, or any position above Total, fails.
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (positions[i] < positions[i - 1] && positions[i] != 0) return false;
        for (const int p : positions)
            if (p > job.Total()) return false;
        return true;
    }
    TStationTransferLink link;
    TWriteAllJob job;
    std::vector<int> positions;
};

}  // namespace

TEST(WriteAllJob, TwoStationsOfOneModelAreWrittenOneAfterTheOther) {
    TWriteRig r;
    r.Station(2);
    r.Station(5);
    // Stations 2 and 5 are written at addresses 3 and 6.
    ASSERT_TRUE(r.job.StartWrite(Dat(), Cfg(), {2, 5}));
    EXPECT_EQ(r.job.Message(), "Reading model");
    EXPECT_FALSE(r.job.ParamNameVisible());
    // The models match, so no question is asked and the log stays empty.
    r.Run(r.job);
    ASSERT_EQ(r.job.Phase(), TJob::TPhase::Done);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.line.Sent('W', 3), kAllWrites);
    EXPECT_EQ(r.line.Sent('W', 6), kAllWrites);
    // Every write to the first station went out before the first to the second.
    std::size_t lastToFirst = 0, firstToSecond = r.line.frames.size();
    for (std::size_t i = 0; i < r.line.frames.size(); ++i) {
        if (r.line.frames[i].rfind("W3", 0) == 0) lastToFirst = i;
        if (r.line.frames[i].rfind("W6", 0) == 0) firstToSecond = std::min(firstToSecond, i);
    }
    EXPECT_LT(lastToFirst, firstToSecond);
    // Total counts the codes of all stations: 6 × 2 = 12.
    EXPECT_EQ(r.job.Total(), 12);
    EXPECT_EQ(r.job.Position(), 12);
    EXPECT_TRUE(r.ProgressSane());
    // The report names codes by their definitions (u01, n02), not by their line names.
    const TWriteReport& report = r.job.Report();
    EXPECT_FALSE(report.Incomplete());
    ASSERT_EQ(report.Stations.size(), 2u);
    EXPECT_EQ(report.Stations[1].InvNo, 5);
    EXPECT_EQ(report.Stations[1].Written,
              (std::vector<std::string>{"F03", "F07", "u01", "E20", "P02", "n02"}));
    EXPECT_EQ(r.job.StatusText(), "");
}

TEST(WriteAllJob, TheModelQuestionDecidesPerStation) {
    struct Case {
        const char* name;
        std::vector<int> stations;
        int answer;
        TJob::TPhase phase;
        std::vector<int> written;  // station addresses that got the set
    };
    // Station 1 has another capacity and is asked about. Station 0 matches, so in the last case it
    // is still written after station 1 is declined. Declining the only station leaves the job
    // Idle.
    const Case cases[] = {
        {"the only station declined", {1}, mrCancel, TJob::TPhase::Idle, {}},
        {"the only station accepted", {1}, mrOK, TJob::TPhase::Done, {2}},
        {"one of two declined", {1, 0}, mrCancel, TJob::TPhase::Done, {1}},
    };
    for (const Case& c : cases) {
        TWriteRig r;
        r.Station(1, 0x2113, 1500);  // another capacity
        r.job.StartWrite(Dat(), Cfg(), c.stations);
        r.Run(r.job, {c.answer});
        EXPECT_EQ(r.job.Phase(), c.phase) << c.name;
        ASSERT_EQ(r.log.size(), 1u) << c.name;
        EXPECT_EQ(r.log[0], "Warning: Type/capacity is different Do you want to continue writing\n\r"
                            "   Writing source:" + r.sys->FormatInvTypeName(0x2113, 3000, 2300) +
                            "\n\r   Writing destination:" + r.sys->FormatInvTypeName(0x2113, 1500, 2300))
            << c.name;
        EXPECT_EQ(r.buttons[0], TMsgButtons::OKCancel);
        // Address 1 is station 0 and address 2 is station 1; each gets all six writes or none.
        for (const int address : {1, 2})
            EXPECT_EQ(r.line.Sent('W', address).size(),
                      std::count(c.written.begin(), c.written.end(), address) ? kAllWrites.size() : 0u)
                << c.name << " address " << address;
        if (c.phase == TJob::TPhase::Idle) {
            EXPECT_FALSE(r.job.Writing());
            EXPECT_EQ(r.job.Message(), TWriteAllJob::kIdleMessage);
            // After a decline the job is idle again and takes a new start.
            EXPECT_TRUE(r.job.StartWrite(Dat(), Cfg(), {0}));  // can start again
        }
    }
}

TEST(WriteAllJob, ARefusalIsRetriedIgnoredOrAborted) {
    const std::string ask = "Error: F07:Data error\n\rDo you want to continue to write after this?";
    struct Case {
        const char* name;
        std::string refused;
        int answer;
        std::vector<std::string> writes;
        std::string question;
        TJob::TPhase phase;
        std::vector<std::string> written, skipped;
    };
    const Case cases[] = {
        {"retry sends the same code again", "F07", mrRetry,
         {"F03=500", "F07=3", "F07=3", "#01=8467", "E20=12", "P02=3000", "$02=77"}, ask, TJob::TPhase::Done,
         {"F03", "F07", "u01", "E20", "P02", "n02"}, {}},
        {"ignore goes on with the next code", "F07", mrIgnore, kAllWrites, ask, TJob::TPhase::Done,
         {"F03", "u01", "E20", "P02", "n02"}, {"F07"}},
        {"abort stops", "F07", mrAbort, {"F03=500", "F07=3"}, ask, TJob::TPhase::Cancelled, {"F03"}, {}},
        // The last code: no reply is pending any more, so no colon.
        {"ignore of the last code", "$02", mrIgnore, kAllWrites,
         "Error: $02Data error\n\rDo you want to continue to write after this?", TJob::TPhase::Done,
         {"F03", "F07", "u01", "E20", "P02"}, {"n02"}},
    };
    for (const Case& c : cases) {
        TWriteRig r;
        // F07 (or $02) is refused with 80; in the retry case its second sending is accepted.
        r.line.refuse[c.refused] = {80, 1};
        r.job.StartWrite(Dat(), Cfg(), {0});
        r.Run(r.job, {c.answer});
        // Lets the remaining traffic pass before the sent frames and the queue are checked.
        r.Drain();
        EXPECT_EQ(r.job.Phase(), c.phase) << c.name;
        // The question is wrapped in a hold and a release of the link.
        EXPECT_EQ(r.log, (std::vector<std::string>{"hold", c.question, "release"})) << c.name;
        EXPECT_EQ(r.buttons, std::vector<TMsgButtons>{TMsgButtons::AbortRetryIgnore}) << c.name;
        EXPECT_EQ(r.line.Sent('W', 1), c.writes) << c.name;
        const TWriteReport& report = r.job.Report();
        ASSERT_EQ(report.Stations.size(), 1u);
        EXPECT_EQ(report.Stations[0].Written, c.written) << c.name;
        EXPECT_EQ(report.Stations[0].Skipped, c.skipped) << c.name;
        // Only a retry leaves the report complete. Ignore leaves a skipped code, and abort leaves
        // codes unwritten.
        EXPECT_EQ(report.Incomplete(), c.answer != mrRetry) << c.name;
        EXPECT_TRUE(r.ProgressSane()) << c.name;
        // A retried reply does not advance the progress; the refused code
        // that is skipped counts as settled.
        if (c.phase == TJob::TPhase::Done) {
            EXPECT_EQ(r.job.Position(), 6) << c.name;
        }
        // Even after an abort, nothing is left in station 0's queue.
        EXPECT_TRUE(r.set.GetStation(0)->Queue().IsEmpty()) << c.name;
    }
}

TEST(WriteAllJob, TheWriteModesLeaveOutTheirCodes) {
    TKorvanCfgFile cfg;
    // Fourteen plainly writable definitions, so only UnWrite, UnAllWrite, the mode and the system
    // mode decide what is left out.
    for (const char* code : {"F03", "F16", "F17", "P01", "P02", "o01", "o02", "E70", "H35", "H80", "H81", "A40",
                             "u01", "n02"})
        cfg.ParamDef.push_back(std::string(code) + "," + code + ",\"x\",0,-,0,9,0,1,0,0,1,,0,500,1");
    // One line per box, in the order Voltage, Motor, Option, Maker, UsrParam, UnShowParam, as the
    // loop at the end checks. A line's entries catch every code that starts with them: "o" removes
    // o01 and o02.
    cfg.UnWrite = {"F16,F17", "P01", "o", "u,n", "E70", "H35"};
    // Codes caught here are never written in any mode: H8 catches H80 and H81.
    cfg.UnAllWrite = {"H8", "A40", ""};  // an empty line removes nothing
    struct Case {
        const char* name;
        TWriteMode mode;
        bool boxes;
        bool sysMode;
        std::vector<std::string> codes;
        // The others and why: m not in the mode, x excluded, w not writable
        // (a code both excluded and never written is not writable).
        std::string leftOut;
    };
    const Case cases[] = {
        {"select, every box", TWriteMode::SelectAndWrite, true, false, {"F03", "P02"},
         "F16=x F17=x P01=x o01=x o02=x E70=x H35=x H80=w H81=w A40=w u01=x n02=x"},
        // The two boxes hidden without the system mode still apply.
        {"select, every box, system mode", TWriteMode::SelectAndWrite, true, true, {"F03", "P02"},
         "F16=x F17=x P01=x o01=x o02=x E70=x H35=x H80=w H81=w A40=w u01=x n02=x"},
        {"select, no box", TWriteMode::SelectAndWrite, false, false,
         {"F03", "F16", "F17", "P01", "P02", "o01", "o02", "E70", "H35", "u01", "n02"}, "H80=w H81=w A40=w"},
        {"all, system mode off", TWriteMode::DownloadAll, true, false,
         {"F03", "F16", "F17", "P01", "P02", "o01", "o02", "E70", "H35"}, "H80=w H81=w A40=w u01=m n02=m"},
        {"all, system mode on", TWriteMode::DownloadAll, true, true,
         {"F03", "F16", "F17", "P01", "P02", "o01", "o02", "E70", "H35", "u01", "n02"}, "H80=w H81=w A40=w"},
        {"by list", TWriteMode::DownloadByList, true, false, {"F16", "o02", "u01"},
         "F03=m F17=m P01=m P02=m o01=m E70=m H35=m H80=w H81=w A40=w n02=m"},
    };
    // Turns each reason into the letter used in the cases; "?" for any other value.
    const auto letter = [](TWriteAllJob::TLeftOutWhy why) {
        switch (why) {
            case TWriteAllJob::TLeftOutWhy::NotInMode: return "m";
            case TWriteAllJob::TLeftOutWhy::Excluded: return "x";
            case TWriteAllJob::TLeftOutWhy::NotWritable: return "w";
        }
        return "?";
    };
    for (const Case& c : cases) {
        TWriteRig r;
        // The system mode only matters for DownloadAll: u01 and n02 are written there only when it
        // is on.
        r.sys->KorvanIniFile1.SysMode = c.sysMode;
        r.job.Options.Mode = c.mode;
        r.job.Options.Voltage = r.job.Options.Motor = r.job.Options.Option = r.job.Options.Maker = c.boxes;
        r.job.Options.UsrParam = r.job.Options.UnShowParam = c.boxes;
        // The list includes H80, which still comes out as "w" by list, because it is never
        // writable.
        r.job.ListedCodes = {"F16", "o02", "u01", "H80"};
        EXPECT_EQ(r.job.CodesToWrite(cfg), c.codes) << c.name;
        std::string leftOut;
        for (const TWriteAllJob::TLeftOut& l : r.job.CodesLeftOut(cfg))
            leftOut += (leftOut.empty() ? "" : " ") + l.Code + "=" + letter(l.Why);
        EXPECT_EQ(leftOut, c.leftOut) << c.name;
    }
    // Each box takes out its own line.
    const std::vector<std::string> base = {"F03", "F16", "F17", "P01", "P02", "o01", "o02", "E70", "H35", "u01", "n02"};
    // Each pointer to a member pairs by index with the codes removed below.
    bool TWriteOptions::*boxes[] = {&TWriteOptions::Voltage, &TWriteOptions::Motor, &TWriteOptions::Option,
                                    &TWriteOptions::Maker, &TWriteOptions::UsrParam, &TWriteOptions::UnShowParam};
    const std::vector<std::vector<std::string>> removed = {{"F16", "F17"}, {"P01"}, {"o01", "o02"},
                                                           {"u01", "n02"}, {"E70"}, {"H35"}};
    for (std::size_t i = 0; i < 6; ++i) {
        TWriteRig r;
        TWriteOptions o;
        // All boxes off, then just one on, so each run shows the codes of one UnWrite line.
        o.Voltage = o.Motor = o.Option = o.Maker = o.UsrParam = o.UnShowParam = false;
        o.*boxes[i] = true;
        r.job.Options = o;
        std::vector<std::string> expected;
        for (const auto& code : base)
            if (std::find(removed[i].begin(), removed[i].end(), code) == removed[i].end()) expected.push_back(code);
        EXPECT_EQ(r.job.CodesToWrite(cfg), expected) << "box " << i;
    }
}

TEST(WriteAllJob, OptionsGoToAndFromTheSettings) {
    TWriteParam p;
    p.WriteMode = 2;
    p.Motor = false;
    p.UsrParam = false;
    // Fields left unset keep their defaults, so Voltage is true; mode 2 reads as DownloadByList.
    const TWriteOptions o = TWriteOptions::FromSettings(p);
    EXPECT_EQ(o.Mode, TWriteMode::DownloadByList);
    EXPECT_FALSE(o.Motor);
    EXPECT_TRUE(o.Voltage);
    TWriteParam back;
    o.ToSettings(back);
    EXPECT_EQ(back.WriteMode, 2);
    EXPECT_FALSE(back.Motor);
    EXPECT_FALSE(back.UsrParam);
    EXPECT_TRUE(back.Option);
    EXPECT_STREQ(TWriteOptions::kModeNames[0], "Download all parameters ");
    EXPECT_TRUE(TWriteOptions::BoxesEnabled(TWriteMode::SelectAndWrite));
    EXPECT_FALSE(TWriteOptions::BoxesEnabled(TWriteMode::DownloadAll));
    // Finds the row whose text starts with the code: "09" is row 1, and an empty code gives -1.
    EXPECT_EQ(TWriteAllJob::PreselectRow({"01: a", "09: b"}, "09"), 1);
    EXPECT_EQ(TWriteAllJob::PreselectRow({"01: a", "09: b"}, ""), -1);
}

TEST(WriteAllJob, EachCodeGetsTheValueOfItsOwnLine) {
    TWriteRig r;
    TKorvanDatFile dat = Dat();
    // Out of configuration order, E20 missing, a line the definition lacks.
    dat.Parameter = {"n02,77", "P02,3000", "X99,5", "u01,8467", "F07,3", "F03,500"};
    r.job.StartWrite(dat, Cfg(), {0});
    r.Run(r.job);
    ASSERT_EQ(r.job.Phase(), TJob::TPhase::Done);
    EXPECT_EQ(r.line.Sent('W', 1), (std::vector<std::string>{"F03=500", "F07=3", "#01=8467", "P02=3000", "$02=77"}));
    EXPECT_EQ(r.job.Report().MissingInSet, std::vector<std::string>{"E20"});
    EXPECT_TRUE(r.job.Report().Incomplete());
    EXPECT_EQ(r.job.Total(), 5);
}

TEST(WriteAllJob, ATimeOutEndsTheWriteAndTellsWhatWasWritten) {
    TWriteRig r;
    // E20 is never answered: F03, F07 and u01 are written, E20 is sent, and nothing follows it.
    r.line.silent.insert("E20");
    r.job.StartWrite(Dat(), Cfg(), {0});
    r.Run(r.job);
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Failed);
    EXPECT_EQ(r.log, (std::vector<std::string>{"hold", "Error: Communication timeout error", "release"}));
    EXPECT_EQ(r.job.Report().Stations[0].Written, (std::vector<std::string>{"F03", "F07", "u01"}));
    EXPECT_TRUE(r.job.Report().Incomplete());
    r.Drain();
    EXPECT_EQ(r.line.Sent('W', 1).size(), 4u);  // nothing after the silent code
}

TEST(WriteAllJob, CancelEmptiesTheQueues) {
    TWriteRig r;
    r.Station(1);
    r.job.StartWrite(Dat(), Cfg(), {0, 1});
    // Waits up to 10 s on the real UI loop until the model phase ends, then halts the transmission
    // so writes stay queued for station 0.
    ASSERT_TRUE(r.ui.ProcessUntil([&] { return !r.job.ModelPhase(); }, std::chrono::seconds(10)));
    r.set.KorvanTransmit1().SetSuspend(true);
    ASSERT_FALSE(r.set.GetStation(0)->Queue().IsEmpty());
    // After Cancel the queue is empty. Once sending resumes, at most one write reaches address 1
    // and none reaches address 2.
    r.job.Cancel();
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Cancelled);
    EXPECT_TRUE(r.job.Aborted());
    EXPECT_TRUE(r.set.GetStation(0)->Queue().IsEmpty());
    r.set.KorvanTransmit1().SetSuspend(false);
    r.Drain();
    EXPECT_LE(r.line.Sent('W', 1).size(), 1u);
    EXPECT_TRUE(r.line.Sent('W', 2).empty());
    EXPECT_TRUE(r.job.Report().Incomplete());
}

TEST(WriteAllJob, TheJournalKeepsEveryPlannedCodeWithItsResult) {
    struct Case {
        const char* name;
        std::vector<int> stations;
        std::function<void(rig::TLine&)> line;
        std::vector<int> answers;
        // per station address: "code result" in writing order
        std::map<int, std::vector<std::string>> kept;
    };
    const std::vector<std::string> allAccepted = {"F03 accepted", "F07 accepted", "u01 accepted",
                                                  "E20 accepted", "P02 accepted", "n02 accepted"};
    const std::vector<std::string> noneSent = {"F03 not sent", "F07 not sent", "u01 not sent",
                                               "E20 not sent", "P02 not sent", "n02 not sent"};
    const Case cases[] = {
        {"two stations written", {0, 1}, [](rig::TLine&) {}, {}, {{1, allAccepted}, {2, allAccepted}}},
        {"a refusal ignored", {0}, [](rig::TLine& l) { l.refuse["F07"] = {80, 1}; }, {mrIgnore},
         {{1, {"F03 accepted", "F07 refused 80", "u01 accepted", "E20 accepted", "P02 accepted", "n02 accepted"}}}},
        {"a refusal retried", {0}, [](rig::TLine& l) { l.refuse["F07"] = {80, 1}; }, {mrRetry}, {{1, allAccepted}}},
        {"an abort leaves the rest and the next station unsent", {0, 1},
         [](rig::TLine& l) { l.refuse["F07"] = {80, 1}; }, {mrAbort},
         {{1, {"F03 accepted", "F07 refused 80", "u01 not sent", "E20 not sent", "P02 not sent", "n02 not sent"}},
          {2, noneSent}}},
        {"a station that stops answering", {0}, [](rig::TLine& l) { l.silent.insert("E20"); }, {},
         {{1, {"F03 accepted", "F07 accepted", "u01 accepted", "E20 no answer", "P02 not sent", "n02 not sent"}}}},
    };
    for (const Case& c : cases) {
        TWriteRig r;
        r.Station(1);
        c.line(r.line);
        // The journal file lives in the rig's folder.
        TJournalKeeper keeper(r.folder + "/journal.sqlite3");
        r.job.Journal = &keeper;
        r.job.JournalSource = "write all (select) Test.prm";
        // The old values of station 1 are known, those of station 2 are not.
        r.job.OldValue = [](int invNo, const std::string& code) -> std::optional<int> {
            if (invNo == 0 && code == "F03") return 600;
            return std::nullopt;
        };
        r.job.StartWrite(Dat(), Cfg(), c.stations);
        r.Run(r.job, c.answers);
        EXPECT_FALSE(keeper.Failed()) << c.name;
        TJournal journal(r.folder + "/journal.sqlite3");
        // Entries are grouped by their Station value, which holds the address, as the keys 1 and 2
        // in the cases show.
        const auto entries = journal.List({});
        std::map<int, std::vector<std::string>> kept;
        for (const TJournalEntry& e : entries) {
            kept[e.Station].push_back(e.Code + " " + TJournal::ResultText(e));
            EXPECT_EQ(e.Source, "write all (select) Test.prm");
            EXPECT_EQ(e.InvType, 0x2113);
            EXPECT_EQ(e.Capacity, 3000);
        }
        EXPECT_EQ(kept, c.kept) << c.name;
        ASSERT_FALSE(entries.empty());
        // The first entry is F03 of the first station, with old 600 shown as "60.0Hz" and new 500
        // shown as "50.0Hz".
        const TJournalEntry& f03 = entries.front();
        EXPECT_EQ(f03.OldRaw, std::optional<int>(600)) << c.name;
        EXPECT_EQ(f03.OldText, "60.0Hz") << c.name;  // as the editor shows the row
        EXPECT_EQ(f03.NewRaw, 500);
        EXPECT_EQ(f03.NewText, "50.0Hz");
        // With two stations the last entry belongs to the second, whose old values are unknown.
        if (c.stations.size() > 1) EXPECT_FALSE(entries.back().OldRaw.has_value()) << c.name;
    }
}
