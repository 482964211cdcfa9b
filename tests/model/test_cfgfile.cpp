// Parameter configuration files: name fallbacks, the table, the lists and the
// motor-capacity range rewrite.
#include <gtest/gtest.h>

#include "TempFiles.h"

#include <filesystem>
#include <fstream>

#include "model/CommaText.h"
#include "model/KorvanCfgFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// Lines end in CRLF and InvType is written with a "$" prefix, which the load reads as hexadecimal.
// Word and AllParam have keys 0 to 8, UnWrite 0 to 5 and UnAllWrite 0 to 7; most are empty, and
// the test expects every empty value to stay in its list.
const char* const kSample =
    "[Management]\r\nTitle=Sample table\r\nFileVer=3\r\nInvType=$2131\r\nCapacity=370\r\n"
    "RomVer=9100\r\nParamNo=2\r\n"
    "[ParamDefine]\r\n0=F00,F00,Protection,0,-,0,1,0,1,0,0,1,,1,500,1\r\n"
    "1=F03,F03,Fmax,0,Hz,250,4000,600,1,0,1,1,,0,500,1\r\n"
    "[Word]\r\n0=F03\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\n"
    "[AllParam]\r\n0=F00,F03\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\n"
    "[UnWrite]\r\n0=\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n"
    "[UnAllWrite]\r\n0=\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n";

// A program folder with its own module, code tables and files.
struct ModelFolder {
    TempDir dir;
    TScriptedMessageService boxes;
    // Declared after boxes, so boxes is built before the scope receives it and is destroyed after
    // the scope.
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TSysData1> sys;
    ModelFolder() {
        sys = std::make_unique<TSysData1>(dir.path.string(), false);
        // Turned off so the throwaway folder's system data is not written back when sys is
        // destroyed.
        sys->SaveOnDestroy = false;
        // Tables are indexed by position. The series-file test below relies on them building the
        // name "XKG1V1", with the empty destination table adding nothing.
        sys->FamilyTable = {"", "", "XK", "XM"};
        sys->GenerationTable = {"", "G1"};
        sys->DestinationTable = {};
        sys->VoltageTable = {"Undef", "V1"};
        // Points the global at this folder's data so LoadCfg's lookups use these tables.
        SysData1 = sys.get();
    }
    // Cleared in the destructor body, which runs before the member sys is freed, so the global
    // never points at freed data.
    ~ModelFolder() { SysData1 = nullptr; }
    // Returns the folder path joined with a file name, as a string ready for WriteAll and
    // FileName.
    std::string operator/(const std::string& name) const { return dir / name; }
};

}  // namespace

TEST(CfgFile, SampleFile) {
    ModelFolder m;
    WriteAll(m / "sample.cfg", kSample);
    TKorvanCfgFile cfg;
    cfg.FileName = m / "sample.cfg";
    // The first argument is the motor capacity; 370 is below any capacity range, so no rows are
    // rewritten.
    ASSERT_TRUE(cfg.LoadCfg(370, m.sys->SerFileLookup()));
    EXPECT_EQ(cfg.ManageInfo.Title, "Sample table");
    EXPECT_EQ(cfg.ManageInfo.FileVer, 3);
    EXPECT_EQ(cfg.ManageInfo.InvType, 0x2131);
    EXPECT_EQ(cfg.ManageInfo.Capacity, 370);
    EXPECT_EQ(cfg.ManageInfo.RomVer, 9100);
    EXPECT_EQ(cfg.ManageInfo.ParamNo, 2);
    ASSERT_EQ(cfg.ParamDef.size(), 2u);
    EXPECT_EQ(cfg.ParamDef[1], "F03,F03,Fmax,0,Hz,250,4000,600,1,0,1,1,,0,500,1");
    // RowItems splits the stored row text into its 16 items; riDefault is the position of "600",
    // the eighth item.
    EXPECT_EQ(cfg.RowItems(1).size(), 16u);
    EXPECT_EQ(cfg.RowItems(1)[TKorvanCfgFile::riDefault], "600");
    EXPECT_EQ(cfg.RowCode(1), "F03");
    EXPECT_EQ(cfg.IndexOfCode("F03"), 1);
    // IndexOfCode matches the code exactly and returns -1 when no row has it.
    EXPECT_EQ(cfg.IndexOfCode("f03"), -1);  // codes compare with case
    // Nine entries because each key 0 to 8 exists, even though eight of the values are empty.
    EXPECT_EQ(cfg.Word.size(), 9u);
    EXPECT_EQ(cfg.Word[0], "F03");
    EXPECT_EQ(cfg.AllParam.size(), 9u);
    EXPECT_EQ(cfg.AllParam[0], "F00,F03");
    EXPECT_EQ(cfg.UnWrite.size(), 6u);
    EXPECT_EQ(cfg.UnAllWrite.size(), 8u);
    // With no [Application] section the list stays empty.
    EXPECT_TRUE(cfg.Application.empty());
}

TEST(CfgFile, MissingKeysGiveDefaults) {
    ModelFolder m;
    WriteAll(m / "empty.cfg", "");
    TKorvanCfgFile cfg;
    cfg.FileName = m / "empty.cfg";
    // An empty file still loads successfully; every key then takes its default value.
    ASSERT_TRUE(cfg.LoadCfg(0, m.sys->SerFileLookup()));
    EXPECT_EQ(cfg.ManageInfo.Title, "Err");
    EXPECT_EQ(cfg.ManageInfo.InvType, 0);
    EXPECT_TRUE(cfg.ParamDef.empty());
    EXPECT_TRUE(cfg.Word.empty());
}

// The requested name is "XKG1V1a_09100.cfg". It is tried as given, then without "_09100", then
// also without the "a". Names differ only in letter case still match, and FileName takes the
// spelling found on disk. "XKG1V1_09100.cfg" is never tried, so it alone gives no match.
TEST(CfgFile, NameFallbacks) {
    struct Case {
        std::vector<std::string> present;
        std::string expected;  // "" = not found
    } cases[] = {
        {{"XKG1V1a_09100.cfg", "XKG1V1a.cfg", "XKG1V1.cfg"}, "XKG1V1a_09100.cfg"},
        {{"XKG1V1a.cfg", "XKG1V1.cfg"}, "XKG1V1a.cfg"},
        {{"XKG1V1.cfg"}, "XKG1V1.cfg"},
        {{"xkg1v1A.CFG"}, "xkg1v1A.CFG"},  // file names are blind to case
        {{"XKG1V1_09100.cfg"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ModelFolder m;
        // The folder name contains "_" and "a." so the test shows that the shortening only touches
        // the file name.
        fs::create_directory(m / "my_folder.a.b");  // "_" and "a." in the folder do not count
        const std::string folder = m / "my_folder.a.b";
        // Each file's Title is its own name, so the loaded Title shows which file was read.
        for (const std::string& f : c.present) WriteAll(folder + "/" + f, "[Management]\nTitle=" + f + "\n");
        TKorvanCfgFile cfg;
        cfg.FileName = folder + "/XKG1V1a_09100.cfg";
        // Preset so a failed load can be seen to leave ManageInfo alone.
        cfg.ManageInfo.Title = "untouched";
        const bool ok = cfg.LoadCfg(0, m.sys->SerFileLookup());
        if (c.expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(cfg.FileName, folder + "/XKG1V1a_09100.cfg");
            EXPECT_EQ(cfg.ManageInfo.Title, "untouched");
        } else {
            ASSERT_TRUE(ok) << c.expected;
            EXPECT_EQ(cfg.FileName, folder + "/" + c.expected);
            EXPECT_EQ(cfg.ManageInfo.Title, c.expected);
        }
    }
}

// The series file sets CapRange 5500, CapMin 10 and CapMax 40000. When the capacity is at least
// 5500, a row whose second item is exactly "P02" gets items 5 and 6 set to 10 and 40000 and item
// 10 set to "1". This applies to rows after the first that have all their items.
TEST(CfgFile, MotorCapacityRangeRewrite) {
    const std::string cfgText =
        "[Management]\nInvType=$2131\nCapacity=5500\nRomVer=8000\n"
        "[ParamDefine]\n"
        "0=P02,P02,MotorCap,0,kW,1,5500,370,1,0,2,1,,0,500,1\n"
        "1=F03,F03,Fmax,0,Hz,250,4000,600,1,0,1,1,,0,500,1\n"
        "2=A11,A11,\"Motor 2, cap\",0,kW,1,5500,370,1,0,2,1,,0,500,1\n"
        "3=X02,P02,Short,0,kW,1,5500\n"
        "4=P03,P02X,Other,0,kW,1,5500,370,1,0,2,1,,0,500,1\n";
    // Capacities of one below, equal to and far above CapRange cover both sides of the comparison.
    for (int capacity : {5499, 5500, 40000}) {
        ModelFolder m;
        // Series file found by the name rule: XK + G1 + "" + V1, no "a" below ROM 9000.
        WriteAll(m / "XKG1V1.ser", "[Management]\nInvType=$2131\n[Capacity]\nCapRange=5500\nCapMin=10\nCapMax=40000\n");
        WriteAll(m / "t.cfg", cfgText);
        TKorvanCfgFile cfg;
        cfg.FileName = m / "t.cfg";
        // 40000 still fits in the 16-bit capacity argument.
        ASSERT_TRUE(cfg.LoadCfg(static_cast<std::uint16_t>(capacity), m.sys->SerFileLookup()));
        ASSERT_EQ(cfg.ParamDef.size(), 5u);
        // The first row is always taken as stored.
        EXPECT_EQ(cfg.ParamDef[0], "P02,P02,MotorCap,0,kW,1,5500,370,1,0,2,1,,0,500,1");
        if (capacity < 5500) {
            EXPECT_EQ(cfg.RowItems(2)[6], "5500");
        } else {
            // The rebuilt row puts the name back in quotes because it holds a comma.
            EXPECT_EQ(cfg.ParamDef[2], "A11,A11,\"Motor 2, cap\",0,kW,10,40000,370,1,0,1,1,,0,500,1") << capacity;
            const auto items = cfg.RowItems(2);
            EXPECT_EQ(items[2], "Motor 2, cap");
            EXPECT_EQ(items[5], "10");
            EXPECT_EQ(items[6], "40000");
            EXPECT_EQ(items[10], "1");
            EXPECT_EQ(items.size(), 16u);
        }
        EXPECT_EQ(cfg.ParamDef[1], "F03,F03,Fmax,0,Hz,250,4000,600,1,0,1,1,,0,500,1");
        EXPECT_EQ(cfg.ParamDef[3], "X02,P02,Short,0,kW,1,5500");  // too short to adjust: kept
        // Row 4's second item is "P02X", not "P02", so it keeps 5500.
        EXPECT_EQ(cfg.RowItems(4)[6], "5500");                     // link code is not P02
    }
}

// With no series file, a capacity of 65534 stays below the default range of 65535, so the row
// keeps its stored maximum.
TEST(CfgFile, WithoutSeriesFileTheDefaultRangeNeverApplies) {
    ModelFolder m;  // no .ser: CapRange defaults to 65535
    WriteAll(m / "t.cfg", "[Management]\nInvType=$2131\n[ParamDefine]\n0=P02,P02,Cap,0,kW,1,5500,370,1,0,2,1,,0,500,1\n");
    TKorvanCfgFile cfg;
    cfg.FileName = m / "t.cfg";
    ASSERT_TRUE(cfg.LoadCfg(65534, m.sys->SerFileLookup()));
    EXPECT_EQ(cfg.RowItems(0)[6], "5500");
}

// InvType without "$" is read as decimal, and 8497 is 0x2131. The table stops at row 5's "Err"
// even though row 6 exists. Word stops at the missing key 2, and Application stops at "Err".
TEST(CfgFile, TableAndListsEndAtErrOrGap) {
    ModelFolder m;
    std::string text = "[Management]\nInvType=8497\n[ParamDefine]\n";
    for (int i = 0; i < 5; ++i) text += std::to_string(i) + "=F0" + std::to_string(i) + ",F00,N,0,-,0,1,0,1,0,0,1,,1,500,1\n";
    text += "5=Err\n6=F06,F06,N,0,-,0,1,0,1,0,0,1,,1,500,1\n";
    text += "[Word]\n0=F00\n1=F01\n3=F03\n[Application]\n0=one\n1=Err\n2=two\n";
    WriteAll(m / "t.cfg", text);
    TKorvanCfgFile cfg;
    cfg.FileName = m / "t.cfg";
    ASSERT_TRUE(cfg.LoadCfg(0, m.sys->SerFileLookup()));
    EXPECT_EQ(cfg.ManageInfo.InvType, 0x2131);
    EXPECT_EQ(cfg.ParamDef.size(), 5u);
    EXPECT_EQ(cfg.Word, (std::vector<std::string>{"F00", "F01"}));
    EXPECT_EQ(cfg.Application, std::vector<std::string>{"one"});
}

// Row 0 quotes the name, so it stays one item. Row 1 splits into "Acc" and "time", which pushes
// every later item one place right, so item 4 reads "0" instead of "s".
TEST(CfgFile, UnquotedNameWithACommaShiftsTheItems) {
    ModelFolder m;
    WriteAll(m / "t.cfg",
             "[ParamDefine]\n0=F01,F01,\"Acc, time\",0,s,0,36000,60,1,0,1,1,,1,500,1\n"
             "1=F01,F01,Acc, time,0,s,0,36000,60,1,0,1,1,,1,500,1\n");
    TKorvanCfgFile cfg;
    cfg.FileName = m / "t.cfg";
    ASSERT_TRUE(cfg.LoadCfg(0, m.sys->SerFileLookup()));
    EXPECT_EQ(cfg.RowItems(0)[2], "Acc, time");
    EXPECT_EQ(cfg.RowItems(0)[4], "s");
    EXPECT_EQ(cfg.RowItems(1)[2], "Acc");
    EXPECT_EQ(cfg.RowItems(1)[4], "0");
}

// Assign copies the file name, every ManageInfo field and all the lists, including Application.
TEST(CfgFile, Assign) {
    ModelFolder m;
    WriteAll(m / "sample.cfg", std::string(kSample) + "[Application]\r\n0=app\r\n");
    TKorvanCfgFile a;
    a.FileName = m / "sample.cfg";
    ASSERT_TRUE(a.LoadCfg(370, m.sys->SerFileLookup()));
    TKorvanCfgFile b;
    b.Assign(a);
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.ManageInfo.Title, "Sample table");
    EXPECT_EQ(b.ManageInfo.FileVer, 3);
    EXPECT_EQ(b.ManageInfo.InvType, 0x2131);
    EXPECT_EQ(b.ManageInfo.Capacity, 370);
    EXPECT_EQ(b.ManageInfo.RomVer, 9100);
    EXPECT_EQ(b.ManageInfo.ParamNo, 2);
    EXPECT_EQ(b.ParamDef, a.ParamDef);
    EXPECT_EQ(b.Application, std::vector<std::string>{"app"});
    EXPECT_EQ(b.Word, a.Word);
    EXPECT_EQ(b.UnWrite, a.UnWrite);
    EXPECT_EQ(b.UnAllWrite, a.UnAllWrite);
    EXPECT_EQ(b.AllParam, a.AllParam);
}

// The typed rows follow the row texts however they change: directly (as the
// windows and tests write them), through SetRowItem and AppendRowItem.
TEST(CfgRows, TypedRowsFollowTheRowText) {
    TKorvanCfgFile cfg;
    // Item 12 "0;" gives SpecialA "0", the part before the semicolon. Row 1 has one item, so its
    // numeric fields read as 0.
    cfg.ParamDef = {"F03,F03,Fmax,0,Hz,250,4000,600,1,0,1,1,0;,0,500,1", "F00"};
    EXPECT_EQ(cfg.Row(0).Max, 4000);
    EXPECT_EQ(cfg.Row(0).SpecialA, "0");
    EXPECT_EQ(cfg.Row(1).ItemCount(), 1u);
    EXPECT_EQ(cfg.Row(1).Max, 0);

    // Writing ParamDef directly is enough; the next Row call reflects the new text.
    cfg.ParamDef[0] = "F03,F03,\"Max, freq\",0,Hz,250,5000,600,1,0,1,1,,0,500,1";
    EXPECT_EQ(cfg.Row(0).Max, 5000);
    EXPECT_EQ(cfg.Row(0).Name, "Max, freq");
    EXPECT_EQ(cfg.Row(0).SpecialA, "");

    // After appending, row 0 has 17 items and item 16 is read as Changed.
    cfg.AppendRowItem("0");
    EXPECT_EQ(cfg.Row(0).ItemCount(), 17u);
    EXPECT_EQ(cfg.Row(0).Changed, "0");
    // SetRowItem rebuilds the row text, keeping the name quoted and the empty item 12 in its
    // place.
    cfg.SetRowItem(0, TKorvanCfgFile::riChanged, "1");
    EXPECT_EQ(cfg.ParamDef[0], "F03,F03,\"Max, freq\",0,Hz,250,5000,600,1,0,1,1,,0,500,1,1");
    EXPECT_EQ(cfg.Row(0).Changed, "1");
    EXPECT_EQ(cfg.RowItems(0).size(), 17u);

    // A copy carries its own rows.
    TKorvanCfgFile copy = cfg;
    // Only the copy's row text changes, so the typed rows are not shared between objects.
    copy.ParamDef[0] = "E01,E01,Other,0,-,0,9,0,1,0,0,1,,1,500,1,0";
    EXPECT_EQ(copy.Row(0).Code, "E01");
    EXPECT_EQ(cfg.Row(0).Code, "F03");

    // Rows removed and added: the typed rows follow the count.
    cfg.ParamDef.erase(cfg.ParamDef.begin());
    // After the erase, index 0 refers to the former second row.
    EXPECT_EQ(cfg.Row(0).Code, "F00");
    cfg.ParamDef.push_back("C01,C01,X,0,-,0,1,0,1,0,0,1,,1,500,1");
    EXPECT_EQ(cfg.Row(1).Code, "C01");
}
