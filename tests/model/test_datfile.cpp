// Parameter data files: layout, round trip, gaps, and saving safely.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/IniFile.h"
#include "model/KorvanDatFile.h"

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// Fields in order: Title, CfgFile, CfgVer, ParamNo, InvType, Capacity, RomVer. ParamNo 99
// deliberately disagrees with the two parameter lines.
TKorvanDatFile Sample(const std::string& file) {
    TKorvanDatFile dat;
    dat.FileName = file;
    dat.Management = {"Line 3 pump", "sample.cfg", 3, 99, 0x2131, 370, 9100};
    dat.Parameter = {"F00,0", "F03,600"};
    return dat;
}

}  // namespace

// SaveDat writes CRLF lines, InvType as "$" plus four uppercase hex digits, and ParamNo taken from
// the actual line count (2), with keys Param0, Param1 and so on.
TEST(DatFile, SaveWritesTheLayoutWithTheTrueLineCount) {
    TempDir dir;
    TKorvanDatFile dat = Sample(dir / "a.prm");  // ParamNo 99 is stale
    ASSERT_TRUE(dat.SaveDat()) << dat.LastError();
    EXPECT_EQ(ReadAll(dir / "a.prm"),
              "[Management]\r\nTitle=Line 3 pump\r\nCfgFile=sample.cfg\r\nCfgVer=3\r\n"
              "InvType=$2131\r\nCapacity=370\r\nRomVer=9100\r\nParamNo=2\r\n"
              "[Parameter]\r\nParam0=F00,0\r\nParam1=F03,600\r\n");
    EXPECT_EQ(dat.Management.ParamNo, 99);  // the object itself is not changed
}

TEST(DatFile, SaveThenLoadGivesTheSameSet) {
    TempDir dir;
    TKorvanDatFile out = Sample(dir / "a.prm");
    // Leading and trailing blanks, quotes and a comma must all survive the ini round trip.
    out.Management.Title = "  \"Quoted\" title, with blanks ";
    out.Management.InvType = 0x0A05;
    for (int i = 0; i < 300; ++i) out.Parameter.push_back("E" + std::to_string(i) + "," + std::to_string(65535 - i));
    ASSERT_TRUE(out.SaveDat());
    // 0x0A05 is zero-padded to four digits.
    EXPECT_NE(ReadAll(dir / "a.prm").find("InvType=$0A05\r\n"), std::string::npos);
    TKorvanDatFile in;
    in.FileName = out.FileName;
    ASSERT_TRUE(in.LoadDat());
    EXPECT_EQ(in.Management.Title, out.Management.Title);
    EXPECT_EQ(in.Management.CfgFile, "sample.cfg");
    EXPECT_EQ(in.Management.CfgVer, 3);
    EXPECT_EQ(in.Management.InvType, 0x0A05);
    EXPECT_EQ(in.Management.Capacity, 370);
    EXPECT_EQ(in.Management.RomVer, 9100);
    // 2 sample lines plus 300 added lines give 302.
    EXPECT_EQ(in.Management.ParamNo, 302);
    EXPECT_EQ(in.Parameter, out.Parameter);
}

// Loading stops at the first missing key (Param1) or at an "Err" value. Section and key names
// match whatever their letter case. Each case presets Parameter to "stale" to show the list is
// replaced rather than appended to.
TEST(DatFile, LoadDefaultsGapsAndErr) {
    TempDir dir;
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"[Parameter]\nParam0=F00,0\nParam2=F03,600\n", {"F00,0"}},
        {"[Parameter]\nParam0=F00,0\nParam1=Err\nParam2=F03,600\n", {"F00,0"}},
        {"[parameter]\nparam0=F00,0\nPARAM1=F01,1\n", {"F00,0", "F01,1"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteAll(dir / "g.prm", c.text);
        TKorvanDatFile dat;
        dat.FileName = dir / "g.prm";
        dat.Parameter = {"stale"};
        ASSERT_TRUE(dat.LoadDat());
        EXPECT_EQ(dat.Parameter, c.lines) << c.text;
        // These are the defaults used when [Management] is absent.
        EXPECT_EQ(dat.Management.Title, "Parameters");
        EXPECT_EQ(dat.Management.CfgFile, "CfgFile");
        EXPECT_EQ(dat.Management.InvType, 0);
    }
    WriteAll(dir / "h.prm", "[Management]\nInvType=8497\nCapacity=370\n");
    TKorvanDatFile dat;
    dat.FileName = dir / "h.prm";
    ASSERT_TRUE(dat.LoadDat());
    // A decimal InvType of 8497 equals 0x2131.
    EXPECT_EQ(dat.Management.InvType, 0x2131);
}

TEST(DatFile, MissingFileIsReportedAndChangesNothing) {
    TempDir dir;
    TKorvanDatFile dat = Sample(dir / "absent.prm");
    // A missing file returns false and leaves every field as Sample set it.
    EXPECT_FALSE(dat.LoadDat());
    EXPECT_EQ(dat.Management.Title, "Line 3 pump");
    EXPECT_EQ(dat.Parameter.size(), 2u);
}

// Saving clears [Management] and [Parameter] completely, so Author and Param7 vanish, but it
// leaves the [Extra] section as it was.
TEST(DatFile, SaveErasesManagementButKeepsOtherSections) {
    TempDir dir;
    WriteAll(dir / "x.prm",
             "[Extra]\r\nNote=keep me\r\n[Management]\r\nTitle=old\r\nAuthor=someone\r\n"
             "[Parameter]\r\nParam0=F00,1\r\nParam7=F99,1\r\n");
    TKorvanDatFile dat = Sample(dir / "x.prm");
    ASSERT_TRUE(dat.SaveDat());
    TIniFile ini(dir / "x.prm");
    EXPECT_EQ(ini.ReadString("Extra", "Note", ""), "keep me");
    EXPECT_FALSE(ini.ValueExists("Management", "Author"));
    EXPECT_FALSE(ini.ValueExists("Parameter", "Param7"));
    EXPECT_EQ(ini.ReadString("Management", "Title", ""), "Line 3 pump");
}

TEST(DatFile, FailedSaveIsReportedAndKeepsTheOldFile) {
    TempDir dir;
    TKorvanDatFile dat = Sample(dir / "no-folder/a.prm");
    // The target folder does not exist, so the save fails and sets LastError.
    EXPECT_FALSE(dat.SaveDat());
    EXPECT_FALSE(dat.LastError().empty());

    const std::string file = dir / "keep.prm";
    const std::string old = "[Management]\r\nTitle=old\r\n";
    WriteAll(file, old);
    dat = Sample(file);
    // 2000 extra lines push the file well past the 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i) dat.Parameter.push_back("F00," + std::to_string(i));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that exceeding the size limit makes the write fail instead of killing
    // the test process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = dat.SaveDat();
    // The limit and handler are restored before any assertion runs, so later tests see normal
    // limits.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(dat.LastError().empty());
    // The old content is untouched after the failed save.
    EXPECT_EQ(ReadAll(file), old);
}

TEST(DatFile, Assign) {
    TempDir dir;
    TKorvanDatFile a = Sample(dir / "a.prm");
    TKorvanDatFile b;
    b.Assign(a);
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.Management.Title, a.Management.Title);
    EXPECT_EQ(b.Management.CfgFile, a.Management.CfgFile);
    EXPECT_EQ(b.Management.CfgVer, 3);
    // Assign copies ParamNo as stored (99), without recounting the lines.
    EXPECT_EQ(b.Management.ParamNo, 99);
    EXPECT_EQ(b.Management.InvType, 0x2131);
    EXPECT_EQ(b.Management.Capacity, 370);
    EXPECT_EQ(b.Management.RomVer, 9100);
    EXPECT_EQ(b.Parameter, a.Parameter);
}

// A name counts as bare when it is non-empty, is not "." or "..", and contains neither "/" nor
// "\\". Dots inside the name, as in "..cfg", are allowed.
TEST(DatFile, IsBareFileName) {
    struct Case {
        const char* name;
        bool bare;
    } cases[] = {
        {"sample.cfg", true}, {"XKG1a_09100.cfg", true}, {"..cfg", true}, {"a..b.cfg", true},
        {"", false}, {".", false}, {"..", false}, {"../x.cfg", false}, {"/etc/passwd", false},
        {"sub/x.cfg", false}, {"..\\x.cfg", false}, {"C:\\Vantel\\x.cfg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
}
