// Comparing a set with a station on a scripted line or with a data file:
// replies matched by code, a refused read not compared, the line failures,
// the file messages and Cancel.
#include <gtest/gtest.h>

#include <fstream>

#include "TransferRig.h"
#include "jobs/CompareJob.h"

namespace {

// Each row starts with the code in the set, then the code sent on the line. So u01 goes out as
// #01, as the sent list in the first test shows.
TKorvanCfgFile Cfg() {
    TKorvanCfgFile cfg;
    cfg.ParamDef = {
        "F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,,0,500,1",
        "F07,F07,\"Stop frequency\",0,Hz,1,600,2,1,0,1,1,,1,500,1",
        "u01,#01,\"Model code\",0,-,0,65535,8467,1,2,5,1,,0,500,1",
        "E20,E20,\"Terminal Y1 function\",0,-,0,99,0,1,0,0,1,,1,500,1",
    };
    return cfg;
}

// Against the scripted station, F07 differs (3 against 4); E20 differs only where a test changes
// the station's value to 13.
TKorvanDatFile Source() {
    TKorvanDatFile dat;
    dat.Parameter = {"F03,500", "F07,3", "u01,8467", "E20,12"};
    return dat;
}

struct TCompareRig : rig::TRig {
    // Every reply the link gets is passed to the job through the handler, so running the rig
    // drives the job to its end.
    TCompareRig() : link(set, {}), job(&link, 200, true) {
        link.SetHandler([this](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
        // The scripted line keys stations by address, one above the index given to
        // StartWithStation, so index 3 reads these values.
        line.values[4] = {{"F03", 500}, {"F07", 4}, {"#01", 8467}, {"E20", 12}};
    }
    TStationTransferLink link;
    TCompareJob job;
};

}  // namespace

// A refused F03 is neither listed as different nor kept in the destination. It appears only in the
// lists of codes not returned and not compared. The destination keeps the set's codes, such as
// u01, not the line's #01.
TEST(CompareJob, AStationsRefusedCodeIsNotComparedNorEqual) {
    TCompareRig r;
    r.line.refuse["F03"] = {78, 1};
    r.line.values[4]["E20"] = 13;
    ASSERT_TRUE(r.job.StartWithStation(3, Source(), Cfg()));
    EXPECT_EQ(r.job.Message(), "Reading destination inverter parameter");
    r.Run(r.job);
    ASSERT_EQ(r.job.Phase(), TJob::TPhase::Done);
    EXPECT_EQ(r.line.Sent('R', 4), (std::vector<std::string>{"F03", "F07", "#01", "E20"}));
    EXPECT_EQ(r.job.Result().Lines,
              (std::vector<std::string>{"F07,\"Stop frequency\",3,4,0,1,1,Hz,",
                                        "E20,\"Terminal Y1 function\",12,13,0,0,1,-,"}));
    EXPECT_EQ(r.job.NotReturned(), std::vector<std::string>{"F03"});
    EXPECT_EQ(r.job.Result().NotCompared, std::vector<std::string>{"F03"});
    EXPECT_EQ(r.job.Destination().Parameter,
              (std::vector<std::string>{"F07,4", "u01,8467", "E20,13"}));
    EXPECT_EQ(r.job.Message(), "Comparing the parameters");
    // No question was raised: a refused read ends neither the job nor the comparison.
    EXPECT_TRUE(r.log.empty());
}

TEST(CompareJob, LineFailuresEndWithoutAResult) {
    struct Case {
        const char* name;
        std::function<void(rig::TLine&)> script;
        std::vector<std::string> log;
        bool portClosed;
    };
    const Case cases[] = {
        {"time-out", [](rig::TLine& l) { l.silent.insert("F07"); },
         {"hold", "Error: Communication timeout error", "release"}, true},
    };
    for (const Case& c : cases) {
        TCompareRig r;
        c.script(r.line);
        r.job.StartWithStation(3, Source(), Cfg());
        // The close count is taken before the run, to check that the time-out does not close the
        // port at once.
        const int closes = r.port->Closes();
        r.Run(r.job);
        EXPECT_EQ(r.job.Phase(), TJob::TPhase::Failed) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_TRUE(r.job.Result().Lines.empty()) << c.name;
        if (c.portClosed) {
            // The port is closed before the next request and opened again.
            EXPECT_EQ(r.port->Closes(), closes) << c.name;
            // With F07 answering again, the second run completes, and its first request triggers
            // the pending close.
            r.line.silent.clear();
            r.job.StartWithStation(3, Source(), Cfg());
            r.Run(r.job);
            EXPECT_EQ(r.job.Phase(), TJob::TPhase::Done) << c.name;
            EXPECT_EQ(r.port->Closes(), closes + 1) << c.name;
        }
    }
    // A refusal code (as a write would get) has the comparison's wording.
    TCompareRig r;
    // Held, so the requests stay queued while the job waits at its question.
    r.set.KorvanTransmit1().SetSuspend(true);
    r.job.StartWithStation(3, Source(), Cfg());
    r.job.OnResponse(0, 77);
    ASSERT_TRUE(r.job.NeedsDecision());
    EXPECT_EQ(r.job.Question().Text, "Function code write privlege error of communication");
    EXPECT_TRUE(r.job.Question().HoldLink);
    // After the question, the job fails and the station's queued reads are dropped.
    r.Run(r.job);
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Failed);
    EXPECT_TRUE(r.set.GetStation(3)->Queue().IsEmpty());
}

// The file holds F03 as 0500. Because values are compared as text, it differs from the set's 500
// even though the numbers are equal.
TEST(CompareJob, WithAFile) {
    TCompareRig r;
    const std::string file = r.folder + "other.prm";
    std::ofstream(file, std::ios::binary)
        << "[Management]\r\nCfgFile=VX21S4.cfg\r\nInvType=$2113\r\nCapacity=3000\r\nRomVer=2300\r\n"
           "[Parameter]\r\nParam0=E20,12\r\nParam1=F03,0500\r\nParam2=F07,3\r\n";
    struct Case {
        std::string name;
        std::string question;  // "" when it compares
    };
    const Case cases[] = {
        {file, ""},
        {r.folder + "missing.prm", "Warning: " + r.folder + "missing.prm does not exist"},
        {"", "Warning: Input file name"},
    };
    for (const Case& c : cases) {
        r.log.clear();
        // Comparing with a file needs no link; each bad name ends the job as Failed with a single
        // warning.
        TCompareJob job(nullptr, 200, false);
        job.StartWithFile(c.name, Source(), Cfg());
        r.Run(job);
        if (c.question.empty()) {
            ASSERT_EQ(job.Phase(), TJob::TPhase::Done);
            EXPECT_TRUE(r.log.empty());
            // Compared as text, up to the manufacturer row.
            EXPECT_EQ(job.Result().Lines,
                      std::vector<std::string>{"F03,\"Maximum output frequency\",500,0500,0,1,1,Hz,"});
            // Two rows means F03 and F07, which come before the u01 row in the set. E20 lies after
            // it and is not counted.
            EXPECT_EQ(job.Result().RowsCompared, 2);
            EXPECT_EQ(job.Destination().Management.Capacity, 3000);
        } else {
            EXPECT_EQ(job.Phase(), TJob::TPhase::Failed) << c.name;
            EXPECT_EQ(r.log, std::vector<std::string>{c.question}) << c.name;
        }
    }
}

// Held so the reads stay queued and Cancel can be seen emptying them.
TEST(CompareJob, CancelEmptiesTheQueueAndTheResult) {
    TCompareRig r;
    r.set.KorvanTransmit1().SetSuspend(true);
    r.job.StartWithStation(3, Source(), Cfg());
    ASSERT_FALSE(r.set.GetStation(3)->Queue().IsEmpty());
    r.job.Cancel();
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Cancelled);
    EXPECT_TRUE(r.set.GetStation(3)->Queue().IsEmpty());
    r.set.KorvanTransmit1().SetSuspend(false);
    // Draining after release must not restart the job or fill its result.
    r.Drain();
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Cancelled);
    EXPECT_TRUE(r.job.Result().Lines.empty());
    // The line sees at most one read for address 4 after the cancel.
    EXPECT_LE(r.line.Sent('R', 4).size(), 1u);
}
