// The drive window's "Maintenance" page without the window: the items a poll
// reads by the series switches, the field texts and the life captions, and
// the drive job polling and redrawing the page while it is active.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/DriveJob.h"
#include "jobs/MaintenanceJob.h"
#include "link/WindowRegistry.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

namespace {

// These values are passed both to GetSerFile to pick a series and, as monitor items 23, 24 and 25,
// to the page's redraw.
constexpr int kVx = 0x2113, kVxCap = 3000, kVxRom = 50000;  // VX21S4a: every maintenance switch on
constexpr int kMn = 0x4122, kMnRom = 1200;                    // MN21SEU2: SwM22 and SwM46 off

// Each test writes into its own temp folder, named by the run's random seed and the test's name,
// and TearDown removes it. Data is read from the program's data folder.
struct TMaintenanceFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TSysData1> sys;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantel_mnt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        TProgramFolders f;
        f.Data = VANTEL_PROGRAM_DIR;
        f.Write = dir.string();
        sys = std::make_unique<TSysData1>(f, false);
        sys->SaveOnDestroy = false;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Passed as the name callback of Redraw, so the page's type text is the one the system data
    // formats.
    std::string Name(int t, int c, int r) {
        return sys->FormatInvTypeName(static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(c),
                                      static_cast<std::uint16_t>(r));
    }
};

}  // namespace

// Each case rebuilds the monitor table from the model items and sets one raw value on it; items
// left out read 0. Numbers are right-aligned in five places with their unit, and tenths become one
// decimal place, so 453 gives " 45.3deg.C". RS-485 codes without a text, such as 0 and 82, give an
// empty field.
TEST_F(TMaintenanceFixture, FieldTexts) {
    TMaintenanceJob page;
    page.ApplyModel(sys->GetSerFile(kVx, kVxCap, kVxRom).get());
    const struct {
        TMaintenanceField field;
        int item, raw;
        std::string text;
    } cases[] = {
        {MntRomVer, 25, 123, "00123"},
        {MntRomVer, 25, 50000, "50000"},
        {MntDrvTime, 20, 65535, "65535h"},
        {MntDrvTime, 20, 105, "  105h"},
        {MntMidVolt, 21, 282, "  282V"},
        {MntMotorTemp, 22, 453, " 45.3deg.C"},
        {MntRs485Err, 26, 73, "73:Other error(exept check sum and parity)"},
        {MntRs485Err, 26, 77, "77:Right error to write function"},
        {MntRs485Err, 26, 74, "74:Format error"},
        {MntRs485Err, 26, 0, ""},
        {MntRs485Err, 26, 82, ""},
        {MntLifeMain, 46, 853, " 85.3%"},
        {MntLifePrint, 47, 247, "  247h"},
        {MntLifeCool, 48, 40000, "40000h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TMaintenanceJob::FieldName(c.field)) + " " + std::to_string(c.raw));
        std::map<int, int> mon = {{23, kVx}, {24, kVxCap}, {25, kVxRom}};
        mon[c.item] = c.raw;
        page.Redraw([&](int item) { return mon.count(item) ? mon[item] : 0; },
                    [&](int t, int cap, int r) { return Name(t, cap, r); });
        EXPECT_EQ(page.FieldText(c.field), c.text);
    }
    // The model's display name; none when type and capacity are both 0.
    std::map<int, int> mon = {{23, kVx}, {24, kVxCap}, {25, kVxRom}};
    auto monitor = [&](int item) { return mon.count(item) ? mon[item] : 0; };
    auto name = [&](int t, int c, int r) { return Name(t, c, r); };
    page.Redraw(monitor, name);
    EXPECT_EQ(page.FieldText(MntType), Name(kVx, kVxCap, kVxRom));
    EXPECT_FALSE(page.FieldText(MntType).empty());
    // With items 23 and 24 both 0 the type text is empty. Items 46 to 48 now read 0 too, yet the
    // life captions below keep the series' limits, so the captions come from the model given to
    // ApplyModel and not from the readings.
    mon = {{25, 100}};
    page.Redraw(monitor, name);
    EXPECT_EQ(page.FieldText(MntType), "");
    EXPECT_EQ(page.LblLifeMain(), "85% Less than life expectancy");
    EXPECT_EQ(page.LblLifePrint(), "61000h More than life expectancy");
    EXPECT_EQ(page.LblLifeCool(), "40000h More than life expectancy");
}

// A wear part's life in words, against the series' limits (VX: 85 %,
// 61000 h, 40000 h): within it up to the limit, past it from there on.
TEST_F(TMaintenanceFixture, WearPartsSayWhetherTheyAreWithinTheirLife) {
    TMaintenanceJob page;
    page.ApplyModel(sys->GetSerFile(kVx, kVxCap, kVxRom).get());
    const struct {
        TMaintenanceField field;
        int raw;
        const char* text;
    } cases[] = {
        {MntLifePrint, 247, "247 h of 61 000 h expected life: within its life"},
        {MntLifePrint, 60999, "60 999 h of 61 000 h expected life: within its life"},
        {MntLifePrint, 61000, "61 000 h of 61 000 h expected life: past its expected life"},
        {MntLifeCool, 0x10000 + 5, "5 h of 40 000 h expected life: within its life"},  // low 16 bits
        {MntLifeMain, 853, "85.3 %, expected life down to 85 %: within its life"},
        {MntLifeMain, 850, "85.0 %, expected life down to 85 %: within its life"},
        {MntLifeMain, 849, "84.9 %, expected life down to 85 %: past its expected life"},
        {MntDrvTime, 247, ""},
    };
    // An hour count is past its life once it equals the limit (61000 of 61000), while a percentage
    // at the limit is still within it (85.0 against 85). Only the low 16 bits count, so 0x10005
    // reads as 5 h. Fields that are not wear parts give an empty text.
    for (const auto& c : cases) EXPECT_EQ(page.LifeStatement(c.field, c.raw), c.text) << c.raw;
}

TEST_F(TMaintenanceFixture, SwitchesDecideTheReadsAndEmptyTheFields) {
    TMaintenanceJob page;
    page.ApplyModel(sys->GetSerFile(kVx, kVxCap, kVxRom).get());
    EXPECT_EQ(page.Items(), (std::vector<int>{23, 24, 25, 20, 21, 22, 26, 46, 47, 48}));
    // This model's switches drop items 22 and 46 from the reads and disable their labels. Its
    // redraw leaves those fields empty even though every item reads 853, and its print-board limit
    // is 50000h.
    page.ApplyModel(sys->GetSerFile(kMn, kVxCap, kMnRom).get());
    EXPECT_EQ(page.Items(), (std::vector<int>{23, 24, 25, 20, 21, 26, 47, 48}));
    EXPECT_FALSE(page.LabelEnabled(MntMotorTemp));
    EXPECT_FALSE(page.LabelEnabled(MntLifeMain));
    EXPECT_TRUE(page.LabelEnabled(MntType));
    page.Redraw([](int) { return 853; }, [](int, int, int) { return std::string("x"); });
    EXPECT_EQ(page.FieldText(MntLifeMain), "");
    EXPECT_EQ(page.FieldText(MntMotorTemp), "");
    EXPECT_EQ(page.FieldText(MntLifePrint), "  853h");
    EXPECT_EQ(page.LblLifePrint(), "50000h More than life expectancy");
}

namespace {

// Answers every read at once from a table.
struct TPageLink : TDriveLink {
    // log records only monitor items, in the order read; replies holds one encoded answer per
    // read, monitor or function code, until AnswerAll delivers it.
    std::vector<std::string> log;
    std::deque<std::uint32_t> replies;
    std::map<int, int> mon;
    void ReadMonitor(int, int item, int) override {
        log.push_back("M" + std::to_string(item));
        replies.push_back(InvResponseWParam('M', item));
    }
    void ReadFunctionCode(int, const std::string& code, int) override {
        // A code such as "F03" is answered with its letter 'F' and its number 3.
        replies.push_back(InvResponseWParam(code[0], std::stoi(code.substr(1))));
    }
    void WriteFunctionCode(int, const std::string&, int, int) override {}
    void WriteCommandData(int, int, int, int, bool) override {}
    int MonitorValue(int, int item) const override { return mon.count(item) ? mon.at(item) : 0; }
    int CommandValue(int, int) const override { return 0; }
    int ParamValue(int, const std::string&) const override { return 0; }
    std::string MonitorSign9(int) const override { return " "; }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    // Like the station set: replies of an older batch never arrive.
    void NewBatch() override { replies.clear(); }
    void CancelRunningOperations() override {}
    // Each reply is taken off the queue before it goes to OnResponse, with 1 as the second value.
    // The loop runs until the queue is empty, so replies to reads the job starts while handling a
    // response are answered in the same call.
    void AnswerAll(TDriveJob& job) {
        while (!replies.empty()) {
            const auto w = replies.front();
            replies.pop_front();
            job.OnResponse(w, 1);
        }
    }
};

}  // namespace

// Station 0 is set up as the first model. Show together with answering every read leaves setup
// mode, and the life caption then follows that model. Once the maintenance page is active, each
// poll ends with the page's reads in Items() order, and their answers fill its fields: 105 becomes
// "  105h" and 970 becomes " 97.0%".
TEST_F(TMaintenanceFixture, TheDriveJobPollsAndRedrawsThePageWhileItIsActive) {
    TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
    ci.Chk[0] = true;
    ci.InvType[0] = kVx;
    ci.Capacity[0] = kVxCap;
    ci.RomVer[0] = kVxRom;
    TPageLink link;
    link.mon = {{23, kVx}, {24, kVxCap}, {25, kVxRom}, {20, 105}, {46, 970}};
    TDriveJob job(*sys, link);
    job.Show();
    link.AnswerAll(job);
    ASSERT_FALSE(job.SetupMode());
    EXPECT_EQ(job.Maintenance().LblLifeMain(), "85% Less than life expectancy");

    job.SetActivePage(PageMaintenance);
    link.log.clear();
    job.PollTimer();
    // Status, alarm and F03, the monitor-bar item, then the page's reads.
    EXPECT_EQ(std::vector<std::string>(link.log.end() - 10, link.log.end()),
              (std::vector<std::string>{"M23", "M24", "M25", "M20", "M21", "M22", "M26", "M46", "M47", "M48"}));
    link.AnswerAll(job);
    EXPECT_EQ(job.Maintenance().FieldText(MntDrvTime), "  105h");
    EXPECT_EQ(job.Maintenance().FieldText(MntLifeMain), " 97.0%");

    // The operation page reads none of them; a station change clears them.
    job.SetActivePage(PageOperation);
    link.log.clear();
    job.PollTimer();
    // On the operation page the poll reads no maintenance item, checked here by the absence of
    // M46.
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "M46"), 0);
    link.AnswerAll(job);
    // Selecting a station empties the page's fields, even when it is the same station.
    job.SelectStation(0);
    EXPECT_EQ(job.Maintenance().FieldText(MntDrvTime), "");
}
