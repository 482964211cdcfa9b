// Reading all parameters of a station through the real station set on a
// scripted line: the model phase, the manufacturer groups, refused reads
// left out and reported, the already-open check, a time-out and Cancel.
#include <gtest/gtest.h>

#include "TransferRig.h"
#include "jobs/ReadAllJob.h"
#include "jobs/TransferStations.h"

namespace {

// Each test builds its own rig, so the line script, the settings and the recorded statuses start
// fresh. Station 8 appears on the line and in every text as address 09.
struct TReadRig : rig::TRig {
    TReadRig() : link(set, {}), job(*sys, link) {
        // Every reply the link receives is handed to the job; this is the only path by which the
        // job advances through its phases.
        link.SetHandler([this](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
        job.OnChanged = [this] {
            // A text is recorded only when it differs from the last one. Because lastStatus starts
            // empty, an initial empty status is never recorded.
            if (job.StatusText() != lastStatus) statuses.push_back(lastStatus = job.StatusText());
        };
        Station(8);
        auto& v = line.values[9];
        // M23, M24 and M25 identify the model as 0x2113, 3000 and ROM 2300. The other codes are
        // parameter values, and #01 and $02 are read only in system mode.
        v = {{"M23", 0x2113}, {"M24", 3000}, {"M25", 2300}, {"F03", 500}, {"F07", 3},
             {"#01", 8467},   {"E20", 12},   {"P02", 3000}, {"$02", 77}};
        // This comment is appended to the read's title after the model name.
        sys->KorvanIniFile1.ConnectInfo.Comment[8] = "Extruder";
    }
    // link must stay declared before job: members are initialized in declaration order, and job's
    // constructor takes link.
    TStationTransferLink link;
    TReadAllJob job;
    std::string lastStatus;
    std::vector<std::string> statuses;  // the status panel's texts as they changed
};

}  // namespace

TEST(ReadAllJob, ReadsTheConfigurationsCodesInOrderWithTheManufacturerGroupsOnlyInSystemMode) {
    struct Case {
        bool sysMode;
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    };
    // The model codes are read first but never stored as lines. In system mode, #01 and $02 are
    // stored as u01 and n02, giving 6 lines instead of 4.
    const Case cases[] = {
        {false, {"M23", "M24", "M25", "F03", "F07", "E20", "P02"}, {"F03,500", "F07,3", "E20,12", "P02,3000"}},
        {true,
         {"M23", "M24", "M25", "F03", "F07", "#01", "E20", "P02", "$02"},
         {"F03,500", "F07,3", "u01,8467", "E20,12", "P02,3000", "n02,77"}},
    };
    for (const Case& c : cases) {
        TReadRig r;
        r.sys->KorvanIniFile1.SysMode = c.sysMode;
        // The open list names only address 03, so the already-open check passes for 09.
        ASSERT_TRUE(r.job.StartRead(8, {"03:other station"}));
        EXPECT_EQ(r.job.Message(), "Reading model from 09");
        r.Run(r.job);
        ASSERT_EQ(r.job.Phase(), TJob::TPhase::Done) << c.sysMode;
        EXPECT_EQ(r.line.Sent('R', 9), c.reads);
        const TKorvanDatFile& dat = r.job.Dat();
        EXPECT_EQ(dat.Parameter, c.lines);
        EXPECT_EQ(dat.Management.InvType, 0x2113);
        EXPECT_EQ(dat.Management.Capacity, 3000);
        EXPECT_EQ(dat.Management.RomVer, 2300);
        // The record names the exact ROM's file even though the base file was loaded in its place.
        EXPECT_EQ(dat.Management.CfgFile, "VX21S4_02300.cfg");
        EXPECT_EQ(dat.Management.CfgVer, 7);
        // With 4 lines outside system mode and 6 within, ParamNo counts stored lines only, not the
        // model reads.
        EXPECT_EQ(dat.Management.ParamNo, static_cast<int>(c.lines.size()));
        EXPECT_EQ(r.job.Cfg().ParamDef.size(), c.lines.size());
        // The file of ROM 2300 is missing: the base file stands in.
        EXPECT_TRUE(r.job.CfgNotExact());
        EXPECT_TRUE(r.job.LeftOut().empty());
        EXPECT_EQ(r.job.StationNo(), 8);
        EXPECT_EQ(r.job.Title().substr(0, 3), "09:");
        EXPECT_EQ(r.job.Title(), "09:" + r.sys->FormatInvTypeName(0x2113, 3000, 2300) + " Extruder");
        EXPECT_EQ(r.job.Position(), r.job.Total());
        EXPECT_EQ(r.job.Total(), static_cast<int>(c.lines.size()));
        // The statuses are the model phase, then the data phase, then an empty text once the read
        // is done.
        EXPECT_EQ(r.statuses, (std::vector<std::string>{"Reading model from 09", "Reading data from address 09", ""}));
        EXPECT_TRUE(r.log.empty());  // no question on the way
    }
}

TEST(ReadAllJob, ARefusedReadIsLeftOutAndReported) {
    TReadRig r;
    // Both refusals come back as answers rather than time-outs, so the read continues past them.
    r.line.refuse["F07"] = {80, 1};
    r.line.refuse["P02"] = {78, 1};
    r.job.StartRead(8);
    r.Run(r.job);
    ASSERT_EQ(r.job.Phase(), TJob::TPhase::Done);
    EXPECT_EQ(r.job.Dat().Parameter, (std::vector<std::string>{"F03,500", "E20,12"}));
    EXPECT_EQ(r.job.LeftOut(), (std::vector<std::string>{"F07", "P02"}));
    EXPECT_EQ(r.job.Dat().Management.ParamNo, 2);
}

TEST(ReadAllJob, AStationWithAnOpenEditorIsNotReadAgain) {
    TReadRig r;
    // The second entry starts with 09:, which marks address 09 as open. StartRead therefore
    // refuses and asks a Warning instead of reading.
    EXPECT_FALSE(r.job.StartRead(8, {"03:x", "09:VX21S4 Extruder"}));
    ASSERT_TRUE(r.job.NeedsDecision());
    EXPECT_EQ(r.job.Question().Caption, "Warning");
    EXPECT_EQ(r.job.Question().Text, "Address 09\n\ris already opened");
    r.Run(r.job);
    EXPECT_EQ(r.job.Phase(), TJob::TPhase::Idle);
    EXPECT_FALSE(r.job.Reading());
    r.Drain();
    // Even after the line has settled, no frame was sent.
    EXPECT_TRUE(r.line.frames.empty());
    // Once that window is closed the station can be read.
    EXPECT_TRUE(r.job.StartRead(8, {"03:x"}));
}

TEST(ReadAllJob, LineFailuresEndTheReadAfterTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(rig::TLine&)> script;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"time-out in the data phase", [](rig::TLine& l) { l.silent.insert("E20"); },
         {"hold", "Error: Communication timeout error", "release"}},
        {"time-out in the model phase", [](rig::TLine& l) { l.silent.insert("M24"); },
         {"hold", "Error: Communication timeout error", "release"}},
        {"unknown model", [](rig::TLine& l) { l.values[9]["M23"] = 0x7F7F; },
         {"Warning: No setting of parameter configuration file"}},
    };
    for (const Case& c : cases) {
        TReadRig r;
        c.script(r.line);
        r.job.StartRead(8);
        r.Run(r.job);
        EXPECT_EQ(r.job.Phase(), TJob::TPhase::Failed) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
        // A failed read leaves nothing queued for the station.
        EXPECT_TRUE(r.set.GetStation(8)->Queue().IsEmpty()) << c.name;
        EXPECT_EQ(r.job.StatusText(), "") << c.name;
    }
}

TEST(ReadAllJob, CancelDropsTheStationsRemainingReads) {
    for (const bool escape : {false, true}) {
        TReadRig r;
        // With transmission suspended, requests wait in the station's queue instead of going out.
        r.set.KorvanTransmit1().SetSuspend(true);  // the reads wait in the station's queue
        r.job.StartRead(8);
        // Model replies come while the engine runs; hold it again once the
        // data reads are queued.
        r.set.KorvanTransmit1().SetSuspend(false);
        ASSERT_TRUE(r.ui.ProcessUntil([&] { return !r.job.ModelPhase(); }, std::chrono::seconds(10)));
        r.set.KorvanTransmit1().SetSuspend(true);
        ASSERT_FALSE(r.set.GetStation(8)->Queue().IsEmpty());
        if (escape) r.job.Escape();
        else r.job.Cancel();
        EXPECT_EQ(r.job.Phase(), TJob::TPhase::Cancelled);
        // Cancel and Escape both end in Cancelled; only Cancel marks the read as aborted.
        EXPECT_EQ(r.job.Aborted(), !escape);
        EXPECT_TRUE(r.set.GetStation(8)->Queue().IsEmpty());
        r.set.KorvanTransmit1().SetSuspend(false);
        r.Drain();
        EXPECT_EQ(r.job.Phase(), TJob::TPhase::Cancelled);  // a late reply changes nothing
        EXPECT_TRUE(r.job.Dat().Parameter.empty());
        EXPECT_LE(r.line.Sent('R', 9).size(), 5u);  // the model and at most the read in flight
    }
}

TEST(TransferStations, ListRowsAndOpenCheck) {
    rig::TRig r;
    TConnectInfo& ci = r.sys->KorvanIniFile1.ConnectInfo;
    ci.All = false;
    ci.Chk.fill(false);
    ci.Chk[8] = ci.Chk[10] = true;
    ci.InvType[8] = 0x2113;
    ci.Capacity[8] = 3000;
    ci.RomVer[8] = 2300;
    ci.Comment[8] = "Extruder";
    const auto rows = TransferStations(*r.sys);
    ASSERT_EQ(rows.size(), 2u);
    const std::string name = r.sys->FormatInvTypeName(0x2113, 3000, 2300);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(rows[0].InvNo, 8);
    // Text puts a space after the address and Title does not. Only the checked stations, 8 and 10,
    // get rows.
    EXPECT_EQ(rows[0].Text, "09: " + name + " Extruder");
    EXPECT_EQ(rows[0].Title, "09:" + name + " Extruder");
    EXPECT_EQ(rows[1].Text.substr(0, 4), "11: ");
    EXPECT_TRUE(IsStationOpened(8, {"09:abc"}));
    // The match is on the 09: prefix, so another address, a bare number or an empty entry does not
    // count as open.
    EXPECT_FALSE(IsStationOpened(8, {"10:abc", "0", ""}));
}
