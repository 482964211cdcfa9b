// Series definition files: defaults, the sample file, lists and terminals.
#include <gtest/gtest.h>

#include "TempFiles.h"

#include <filesystem>
#include <fstream>

#include "model/KorvanSerFile.h"

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// Writes the text in binary mode so the "\r\n" line ends reach the reader exactly as written, then
// loads it; a failed load is recorded but the object is still returned. Every call in one test
// rewrites the same model.ser, so each load replaces the one before.
TKorvanSerFile LoadText(const TempDir& dir, const std::string& text) {
    const std::string file = dir / "model.ser";
    std::ofstream(file, std::ios::binary) << text;
    TKorvanSerFile ser;
    ser.FileName = file;
    EXPECT_TRUE(ser.LoadSer());
    return ser;
}

// CRLF sample that touches several sections at once: InvType in its "$" hex form, two switches
// turned off (SwTabTun and SwM06, seen below as SwTab(4) and SwM(6) going false), a two-entry
// alarm list, and one input function name at index 0.
const char* const kSample =
    "[Management]\r\nFileTitle=Sample series\r\nFileVer=2\r\nInvType=$2131\r\nRomVer=9100\r\n"
    "[ShowSwitch]\r\nFrqSpeed=Hz\r\nSwTabTun=0\r\nSwM06=0\r\n"
    "[AlmCode]\r\nAlmCode0=0,---,NoAlarm\r\nAlmCode1=1,OC1,Overcurrent\r\n"
    "[Input]\r\nXNum=1-5,9\r\nX0=MultiStep\r\n"
    "[Capacity]\r\nCapRange=5500\r\nCapMin=1\r\nCapMax=20000\r\n"
    "[ShowChgData]\r\nShowChg11=Disable,Enable\r\n"
    "[InvSeries]\r\nInvType2=TYPE-K\r\nGeneration1=G1\r\nVoltage1=/X\r\n";

}  // namespace

// A file that does not exist still loads successfully and resets every field to its built-in
// value, so an InvType set beforehand (0x1234) comes back as 0.
TEST(SerFile, MissingFileGivesEveryDefault) {
    TempDir dir;
    TKorvanSerFile ser;
    ser.FileName = dir / "absent.ser";
    ser.InvType = 0x1234;
    EXPECT_TRUE(ser.LoadSer());
    EXPECT_EQ(ser.InvType, 0);
    EXPECT_EQ(ser.FrqSpeed, "Hz");
    EXPECT_EQ(ser.XNum, "9");
    EXPECT_EQ(ser.YNum, "5");
    EXPECT_TRUE(ser.AlmCode.empty());
    EXPECT_EQ(ser.LifeMain, 80);
    EXPECT_EQ(ser.LifePrint, 65000);
    EXPECT_EQ(ser.LifeCool, 25000);
    EXPECT_TRUE(ser.LinkType);
    EXPECT_EQ(ser.TuningTime, 5);
    EXPECT_EQ(ser.TuningTimeOut, 10);
    EXPECT_EQ(ser.CapRange, 65535);
    EXPECT_EQ(ser.CapMax, 65535);
    EXPECT_EQ(ser.CapMin, 1);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ser.SwTab(i)) << i;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ser.SwCmb(i)) << i;
    for (int item = 1; item <= 48; ++item) EXPECT_TRUE(ser.SwM(item)) << item;
    // Index 100 is still inside the input name list and gives "?" because no name was read, while
    // 101 (tested further down) is outside it and gives "".
    EXPECT_EQ(ser.InputFuncName(100), "?");
    EXPECT_EQ(ser.OutputFuncName(0), "?");
    // Built-in capacity table: indices 0..29 pair a code with its text, e.g. index 7 is code 370
    // shown as "3.7".
    const int codes[] = {5, 10, 20, 40, 75, 150, 220, 370, 550, 750, 1100, 1500, 1850, 2200, 3000,
                         3700, 4500, 5500, 7500, 9000, 11000, 13200, 16000, 20000, 22000, 25000,
                         28000, 31500, 35500, 40000};
    const char* texts[] = {"0.05", "0.1", "0.2", "0.4", "0.75", "1.5", "2.2", "3.7", "5.5", "7.5",
                           "11", "15", "18.5", "22", "30", "37", "45", "55", "75", "90", "110",
                           "132", "160", "200", "220", "250", "280", "315", "355", "400"};
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(ser.CapacityCode(i), codes[i]) << i;
        EXPECT_EQ(ser.CapacityText(i), texts[i]) << i;
    }
    // Past the built-in entries, indices 30..38 hold code 0 and index 39 holds 65535, and no index
    // from 30 to 40 has a text.
    for (int i = 30; i < 39; ++i) EXPECT_EQ(ser.CapacityCode(i), 0) << i;
    EXPECT_EQ(ser.CapacityCode(39), 65535);
    for (int i = 30; i <= 40; ++i) EXPECT_EQ(ser.CapacityText(i), "") << i;
    EXPECT_EQ(ser.CurrentBase(40), 0);
    // Default display positions of the five model-name words, read through DispOrder(0..4); a 0
    // leaves that word out (see FormatInvTypeName in the settings tests).
    const int orders[] = {1, 2, 0, 4, 3};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ser.DispOrder(k), orders[k]) << k;
    EXPECT_EQ(ser.InvTypeText(15), "?");
    EXPECT_EQ(ser.VoltageText(0), "?");
}

TEST(SerFile, SampleFile) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir, kSample);
    EXPECT_EQ(ser.FileTitle, "Sample series");
    EXPECT_EQ(ser.FileVer, 2);
    EXPECT_EQ(ser.InvType, 0x2131);
    EXPECT_EQ(ser.RomVer, 9100);
    EXPECT_FALSE(ser.SwTab(4));
    EXPECT_TRUE(ser.SwTab(2));
    EXPECT_FALSE(ser.SwM(6));
    EXPECT_TRUE(ser.SwM(5));
    EXPECT_EQ(ser.AlmCode, (std::vector<std::string>{"0,---,NoAlarm", "1,OC1,Overcurrent"}));
    EXPECT_EQ(ser.InputFuncName(0), "MultiStep");
    EXPECT_EQ(ser.InputFuncName(1), "?");
    EXPECT_EQ(ser.CapRange, 5500);
    EXPECT_EQ(ser.CapMax, 20000);
    EXPECT_EQ(ser.ShowChgText(11), "Disable,Enable");
    EXPECT_EQ(ser.InvTypeText(2), "TYPE-K");
    // Code 370 is found at index 7 of the default table, whose text was not overridden, so "3.7"
    // comes back.
    EXPECT_EQ(ser.CapacityText(ser.IndexOfCapacityCode(370)), "3.7");
}

TEST(SerFile, InvTypeDecimalOrHexAndGarbage) {
    TempDir dir;
    // A plain number is read as decimal (8497 is 0x2131), a "$" prefix means hex, and text that is
    // neither gives 0.
    EXPECT_EQ(LoadText(dir, "[Management]\nInvType=8497\n").InvType, 0x2131);
    EXPECT_EQ(LoadText(dir, "[Management]\nInvType=$2131\n").InvType, 0x2131);
    EXPECT_EQ(LoadText(dir, "[Management]\nInvType=rubbish\n").InvType, 0);
}

// Numbered list keys are read from 0 upward and stop at the first missing number, so AlmCode3
// after the gap at 2 is dropped.
TEST(SerFile, ListsEndAtTheFirstGapOrErr) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir,
        "[AlmCode]\nAlmCode0=0,---,NoAlarm\nAlmCode1=1,OC1,Over\nAlmCode3=3,OC3,Late\n");
    EXPECT_EQ(ser.AlmCode.size(), 2u);
    // A value of "Err" also ends the list and is not kept itself, so the later AlmCode2 is never
    // reached.
    ser = LoadText(dir, "[AlmCode]\nAlmCode0=a\nAlmCode1=Err\nAlmCode2=c\n");
    EXPECT_EQ(ser.AlmCode, std::vector<std::string>{"a"});
}

// Only the number after "ShowChg" selects the entry: 11 and 1010 are kept, 5 and 1011 fall outside
// the accepted range, keys with no number or a non-number are skipped, and the prefix is matched
// without regard to case ("showchg12").
TEST(SerFile, ShowChgKeysOutsideTheRangeOrNotNumbersAreIgnored) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir,
        "[ShowChgData]\nShowChg5=five\nShowChg11=eleven\nShowChg1010=last\nShowChg1011=over\n"
        "ShowChgXY=bad\nShowChg=short\nshowchg12=case\n");
    EXPECT_EQ(ser.ShowChg(11), "eleven");
    EXPECT_EQ(ser.ShowChg(1010), "last");
    EXPECT_EQ(ser.ShowChg(12), "case");
    EXPECT_EQ(ser.ShowChg(5), "");
    EXPECT_EQ(ser.ShowChgText(1011), "");
    EXPECT_EQ(ser.ShowChgText(13), "");
}

// The reader strips a value's enclosing quotes. ShowChg returns what is left; ShowChgText wraps
// entry 12 in quotes again because quotes remain inside it, while entries 11 and 13 have none left
// and stay plain.
TEST(SerFile, ShowChgTextPutsBackTheQuotesTheReaderRemoved) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir,
        "[ShowChgData]\n"
        "ShowChg11=\"Disable,Enable\"\n"          // enclosing quotes removed: plain list
        "ShowChg12=\"Off \"\"0\"\"\",\"On, fast\"\n"  // items quoted inside
        "ShowChg13=Stop,Run\n");
    EXPECT_EQ(ser.ShowChgText(11), "Disable,Enable");
    EXPECT_EQ(ser.ShowChg(12), "Off \"\"0\"\"\",\"On, fast");
    EXPECT_EQ(ser.ShowChgText(12), "\"Off \"\"0\"\"\",\"On, fast\"");
    EXPECT_EQ(ser.ShowChgText(13), "Stop,Run");
}

// A lone number is a count: "9" means terminals 1..9 and "0" means none. In a comma list each item
// is an exact number or an "a-b" range; spaces are allowed, unreadable and empty items are
// skipped, and an open range such as "5-" matches nothing.
TEST(SerFile, TerminalExists) {
    struct Case {
        const char* list;
        int n;
        bool exists;
    } cases[] = {
        {"9", 1, true}, {"9", 9, true}, {"9", 10, false}, {"0", 1, false},
        {"1-5,7,9-11", 1, true}, {"1-5,7,9-11", 5, true}, {"1-5,7,9-11", 6, false},
        {"1-5,7,9-11", 7, true}, {"1-5,7,9-11", 8, false}, {"1-5,7,9-11", 9, true},
        {"1-5,7,9-11", 11, true}, {"1-5,7,9-11", 12, false},
        {"1-5,9", 9, true}, {"1 - 3 , 8", 2, true}, {"1 - 3 , 8", 8, true},
        {"", 1, false}, {"x,3", 3, true}, {"x,3", 1, false}, {"5-", 5, false}, {",,2", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKorvanSerFile::TerminalExists(c.n, c.list), c.exists) << c.list << " " << c.n;
}

// Data3 in [M24data] replaces the capacity code at index 3 (built-in 40) and Capacity3 its text.
// IndexOfCapacityCode returns 40 when the code is absent and compares only the low 16 bits, so
// 0x10000 + 370 still finds index 7.
TEST(SerFile, CapacityIndexAndOutOfRangeAccessors) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir, "[M24data]\nData3=999\n[Capacity]\nCapacity3=9.99\n");
    EXPECT_EQ(ser.IndexOfCapacityCode(999), 3);
    EXPECT_EQ(ser.CapacityText(3), "9.99");
    EXPECT_EQ(ser.IndexOfCapacityCode(40), 40);              // replaced by 999: not in the table
    EXPECT_EQ(ser.IndexOfCapacityCode(0x10000 + 370), 7);    // only the low 16 bits count
    EXPECT_EQ(ser.IndexOfCapacityCode(65535), 39);
    EXPECT_EQ(ser.IndexOfCapacityCode(12345), 40);
    EXPECT_EQ(ser.CapacityText(40), "");
    // Accessors asked for an index outside their table return "", 0 or false instead of reading
    // past it.
    EXPECT_EQ(ser.InputFuncName(101), "");
    EXPECT_EQ(ser.InputFuncName(-1), "");
    EXPECT_EQ(ser.CapacityText(41), "");
    EXPECT_EQ(ser.MotorBase(41), 0);
    EXPECT_FALSE(ser.SwTab(6));
}

// Loading again into the same object clears everything the previous file set, not only the keys
// the new file names.
TEST(SerFile, ReloadingASlotForgetsTheOldModel) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir, "[ShowChgData]\nShowChg20=old\n[AlmCode]\nAlmCode0=x\n");
    std::ofstream(ser.FileName, std::ios::binary | std::ios::trunc) << "[Input]\nXNum=3\n";
    ser.LoadSer();
    EXPECT_EQ(ser.ShowChg(20), "");
    EXPECT_TRUE(ser.AlmCode.empty());
    EXPECT_EQ(ser.XNum, "3");
}

// Each rated-value table is indexed by capacity index, up to 40 for Current; LinkType=0 reads as
// false.
TEST(SerFile, RatedValueTables) {
    TempDir dir;
    TKorvanSerFile ser = LoadText(dir,
        "[Current]\nCurrent0=11\nCurrent40=12\n[TrqCurrent]\nTrqCurrent7=13\n"
        "[Trq]\nTrq1=14\n[Motor]\nMotor39=15\n[Life]\nLifeMain=70\n[TuningTime]\nTuningTimeOut=20\n"
        "[Parameter]\nLinkType=0\nLinkParaFrq=F01\n");
    EXPECT_EQ(ser.CurrentBase(0), 11);
    EXPECT_EQ(ser.CurrentBase(40), 12);
    EXPECT_EQ(ser.TrqCurrentBase(7), 13);
    EXPECT_EQ(ser.TrqBase(1), 14);
    EXPECT_EQ(ser.MotorBase(39), 15);
    EXPECT_EQ(ser.LifeMain, 70);
    EXPECT_EQ(ser.TuningTimeOut, 20);
    EXPECT_FALSE(ser.LinkType);
    EXPECT_EQ(ser.LinkParaFrq, "F01");
}
