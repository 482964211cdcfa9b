// How the transfer jobs end, as typed results: the kind, the station and
// the codes, the same whatever the window's text says; and a port that
// fails under a job ends it (never leaves it waiting) while the next job
// started tries the port again.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>

#include "TransferRig.h"
#include "jobs/CompareJob.h"
#include "jobs/DetectJob.h"
#include "jobs/ReadAllJob.h"
#include "jobs/WriteAllJob.h"
#include "link/LineResults.h"
#include "model/ParamEditorCore.h"

namespace {

using TKind = TJobResult::TKind;

TKorvanCfgFile Cfg() {
    TKorvanCfgFile cfg;
    cfg.ParamDef = {
        "F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,,0,500,1",
        "F07,F07,\"Stop frequency\",0,Hz,1,600,2,1,0,1,1,,1,500,1",
        "E20,E20,\"Terminal Y1 function\",0,-,0,99,0,1,0,0,1,,1,500,1",
        "P02,P02,\"Motor capacity\",0,kW,0,65535,3000,1,0,0,1,,0,500,1",
    };
    return cfg;
}

TKorvanDatFile Dat() {
    TKorvanDatFile dat;
    dat.Management.InvType = 0x2113;
    dat.Management.Capacity = 3000;
    dat.Management.RomVer = 2300;
    dat.Parameter = {"F03,500", "F07,3", "E20,12", "P02,3000"};
    return dat;
}

// The three transfer jobs over one link, each started the way its window
// starts it, on station index 2 (address 03).
struct TJobsRig : rig::TRig {
    TJobsRig() : link(set, {}) {
        sys->KorvanIniFile1.TransmitInfo.AnsInterval = 200;
        Station(2);
        line.values[3].insert({{"F03", 500}, {"F07", 3}, {"E20", 12}, {"P02", 3000}});
    }
    // Starts job kind "read", "write" or "compare" and returns it.
    TJob& Start(const std::string& kind, std::vector<int> stations = {2}) {
        if (kind == "read") {
            auto j = std::make_unique<TReadAllJob>(*sys, link);
            j->StartRead(2);
            job = std::move(j);
        } else if (kind == "write") {
            auto j = std::make_unique<TWriteAllJob>(*sys, link);
            j->Options.Mode = TWriteMode::DownloadAll;
            j->StartWrite(Dat(), Cfg(), stations);
            job = std::move(j);
        } else {
            auto j = std::make_unique<TCompareJob>(&link, 200, true);
            j->StartWithStation(2, Dat(), Cfg());
            job = std::move(j);
        }
        link.SetHandler([this](std::uint32_t w, std::int32_t l) { job->OnResponse(w, l); });
        return *job;
    }
    TStationTransferLink link;
    std::unique_ptr<TJob> job;
};

const char* const kKinds[] = {"read", "write", "compare"};

}  // namespace

TEST(JobResults, EachEndOfATransferHasItsKindStationAndCodes) {
    struct Case {
        const char* name;
        const char* job;
        std::function<void(rig::TLine&)> script;
        TKind kind;
        int invNo;
        std::vector<int> refusals;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"read done", "read", [](rig::TLine&) {}, TKind::Done, 2, {}, {}},
        {"read, a code refused and left out", "read", [](rig::TLine& l) { l.refuse["E20"] = {78, 1}; },
         TKind::Refused, 2, {}, {"E20"}},
        {"read, silent station", "read", [](rig::TLine& l) { l.silent.insert("M23"); }, TKind::TimedOut, 2, {}, {}},
        {"read, no configuration for the model", "read", [](rig::TLine& l) { l.values[3]["M23"] = 0x7F7F; },
         TKind::LocalError, 2, {}, {}},
        {"write done", "write", [](rig::TLine&) {}, TKind::Done, -1, {}, {}},
        {"write, a code refused (Abort)", "write", [](rig::TLine& l) { l.refuse["E20"] = {79, 1}; },
         TKind::Refused, 2, {79}, {"E20"}},
        {"write, silent station", "write", [](rig::TLine& l) { l.silent.insert("F07"); }, TKind::TimedOut, 2, {},
         {}},
        {"compare done, a code the station refused named", "compare",
         [](rig::TLine& l) { l.refuse["F07"] = {78, 1}; }, TKind::Done, 2, {}, {"F07"}},
        {"compare, silent station", "compare", [](rig::TLine& l) { l.silent.insert("F03"); }, TKind::TimedOut, 2,
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJobsRig r;
        c.script(r.line);
        TJob& job = r.Start(c.job);
        // Abort for a refused write; OK for everything else.
        r.Run(job, {mrAbort});
        const TJobResult& out = job.Outcome();
        EXPECT_EQ(out.Kind, c.kind);
        EXPECT_EQ(out.InvNo, c.invNo);
        EXPECT_EQ(out.RefusalCodes, c.refusals);
        if (c.kind != TKind::LocalError) {
            EXPECT_EQ(out.Codes, c.codes);
        }
        // A failure's question says its kind too, and what the window showed
        // is kept with the result.
        if (c.kind == TKind::TimedOut) {
            EXPECT_EQ(out.Message, vantel::kTimeOutText);
            ASSERT_FALSE(r.log.empty());
            EXPECT_EQ(r.log[1], std::string("Error: ") + vantel::kTimeOutText);
        }
        if (c.kind == TKind::LocalError) {
            EXPECT_EQ(out.Message, "No setting of parameter configuration file");
            EXPECT_EQ(out.Codes.size(), 1u);  // the configuration file wanted
        }
    }
}

TEST(JobResults, AnAbsentStationOfSeveralIsNamedInTheWritesBox) {
    // Station 05 is absent: only 03 answers.
    TJobsRig r;
    r.port->Responder = [&r](const std::string& w) {
        vantel::RequestFrame f;
        if (vantel::ParseRequestFrame(w, f) == vantel::RequestCheck::Ok && f.Station == 5) return std::string();
        return r.line.Answer(w);
    };
    TJob& job = r.Start("write", {2, 4});
    r.Run(job);
    EXPECT_EQ(job.Phase(), TJob::TPhase::Failed);
    EXPECT_EQ(job.Outcome().Kind, TKind::TimedOut);
    EXPECT_EQ(job.Outcome().InvNo, 4);
    EXPECT_EQ(r.log, (std::vector<std::string>{"hold", "Error: Address 05\n\rCommunication timeout error", "release"}));
}

TEST(JobResults, APortThatFailsEndsTheJobAndTheNextJobTriesItAgain) {
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        TJobsRig r;
        // The device goes after the third frame: that frame is still
        // answered, the next cannot be sent.
        std::atomic<int> frames{0};
        r.port->Responder = [&](const std::string& w) {
            if (++frames == 3) {
                r.port->FailOpen = true;
                r.port->Close();
            }
            return r.line.Answer(w);
        };
        int warnings = 0;
        r.set.OnMessage = [&](const std::string& text) { warnings += text == kOpenPortFailed; };
        TJob& job = r.Start(kind);
        r.Run(job);
        EXPECT_EQ(job.Phase(), TJob::TPhase::Failed);
        EXPECT_EQ(job.Outcome().Kind, TKind::PortFailed);
        EXPECT_EQ(job.Outcome().InvNo, 2);
        EXPECT_TRUE(r.log.empty());  // the station set's own warning is the only box
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(r.set.GetStation(2)->Queue().IsEmpty());
        EXPECT_TRUE(r.set.PortHeld());

        // The device is back: the next job opens it and runs to its end.
        r.port->FailOpen = false;
        frames = 100;
        TJob& again = r.Start(kind);
        r.Run(again);
        EXPECT_EQ(again.Phase(), TJob::TPhase::Done);
        EXPECT_EQ(again.Outcome().Kind, TKind::Done);
        EXPECT_TRUE(again.Outcome().Codes.empty());
        EXPECT_FALSE(r.set.PortHeld());
        EXPECT_EQ(warnings, 1);
    }
}

TEST(JobResults, DetectionEndsWithThePortsFailureOrSaysNoStationAnswered) {
    // Only address 03 is on the line.
    auto onlyThree = [](TJobsRig& r) {
        r.port->Responder = [&r](const std::string& w) {
            vantel::RequestFrame f;
            if (vantel::ParseRequestFrame(w, f) == vantel::RequestCheck::Ok && f.Station != 3) return std::string();
            return r.line.Answer(w);
        };
    };
    {
        TJobsRig r;
        onlyThree(r);
        r.port->FailOpen = true;
        r.port->Close();
        TDetectJob detect(r.set, 0, 100, {0, 1, 2});
        detect.Start();
        r.Run(detect);
        EXPECT_EQ(detect.Phase(), TJob::TPhase::Failed);
        EXPECT_EQ(detect.Outcome().Kind, TKind::PortFailed);
        EXPECT_EQ(r.set.KorvanTransmit1().Retry, 0);  // put back
        r.port->FailOpen = false;
        TDetectJob again(r.set, 0, 100, {1, 2});
        again.Start();
        r.Run(again);
        EXPECT_EQ(again.Outcome().Kind, TKind::Done);
        ASSERT_EQ(again.Result().size(), 1u);
        EXPECT_EQ(again.Result()[0].InvNo, 2);
    }
    {
        TJobsRig r;
        onlyThree(r);
        TDetectJob detect(r.set, 0, 100, {0, 1});
        detect.Start();
        r.Run(detect);
        EXPECT_EQ(detect.Phase(), TJob::TPhase::Done);
        EXPECT_EQ(detect.Outcome().Kind, TKind::TimedOut);
    }
}

TEST(JobResults, AComparisonNamesWhatOneSideLacksAndRefusesAFileThatIsNoSet) {
    TJobsRig r;
    // A set read while the station refused F07: the editor keeps only the
    // rows it has lines for, but the comparison runs over the whole
    // definition, so F07 is named even after the station's F07 changed.
    TKorvanDatFile read = Dat();
    read.Parameter = {"F03,500", "E20,12", "P02,3000"};
    TParamEditorCore core(r.sys.get());
    core.BindToReadData(Cfg(), read);
    ASSERT_EQ(core.Cfg.ParamDef.size(), 3u);
    r.line.values[3]["F07"] = 9;
    TCompareJob job(&r.link, 200, true);
    r.link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
    ASSERT_TRUE(job.StartWithStation(2, core.Dat, core.ComparisonCfg()));
    r.Run(job);
    ASSERT_EQ(job.Phase(), TJob::TPhase::Done);
    EXPECT_TRUE(job.Result().Identical());  // no differing value...
    EXPECT_EQ(job.Result().NotCompared, std::vector<std::string>{"F07"});  // ...but F07 is not the same
    EXPECT_EQ(job.Outcome().Codes, std::vector<std::string>{"F07"});

    // Files: one that is no parameter data file, one that does not exist.
    const std::string junk = r.folder + "notes.prm";
    std::ofstream(junk, std::ios::binary) << "F07,9\nnot a set\n";
    struct Case {
        std::string file;
        TKind kind;
        std::string text;
    } cases[] = {
        {junk, TKind::Refused, junk + " is not a parameter data file"},
        {r.folder + "none.prm", TKind::LocalError, r.folder + "none.prm does not exist"},
    };
    for (const Case& c : cases) {
        TCompareJob files(nullptr, 200, true);
        files.StartWithFile(c.file, core.Dat, core.ComparisonCfg());
        ASSERT_TRUE(files.NeedsDecision()) << c.file;
        EXPECT_EQ(files.Question().Text, c.text);
        EXPECT_EQ(files.Outcome().Kind, c.kind);
        SettleDecisions(files, {}, [](const TDecision&) { return static_cast<int>(mrOK); });
        EXPECT_EQ(files.Phase(), TJob::TPhase::Failed);
        EXPECT_TRUE(files.Result().Lines.empty());
    }
}
