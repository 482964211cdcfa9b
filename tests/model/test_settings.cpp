// Settings file and system data module: every key with its default, the
// write-back, the access codes, the series-file cache and model names.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "model/IniFile.h"
#include "model/KorvanIniFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// S and B render fields as the text the settings file holds, Booleans as "1"/"0", so loaded fields
// and written keys compare as strings.
std::string S(std::int32_t v) { return std::to_string(v); }
std::string B(bool v) { return v ? "1" : "0"; }
// Colour form of the file: "$" plus eight upper-case hex digits, e.g. 255 becomes "$000000FF"; the
// unsigned cast keeps a negative value to its eight-digit two's-complement text.
std::string Hex8(std::int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(v));
    return buf;
}

// One key of the settings file: where it lives, its default and a changed
// value as written, and the field it lands in (as the text it is written as).
struct KeyRow {
    std::string section, key, def, changed;
    // Reads the key's member from a loaded settings object and renders it as the key's written
    // text, so a single row can check both the loaded field and the saved file.
    std::function<std::string(const TKorvanIniFile&)> field;
};

// One row for each key of the settings file; the tests below load, save and cross-check every row.
std::vector<KeyRow> KeyTable() {
    std::vector<KeyRow> t;
    // Each window section has ten keys; def lists their defaults in the order of winKeys, and m
    // points at that window's record in the settings object.
    struct Win {
        const char* name;
        TWindowInfo TKorvanIniFile::*m;
        std::array<int, 10> def;
    } wins[] = {
        {"VantelWinInfo", &TKorvanIniFile::VantelWinInfo, {0, 1, -1, -1, -4, -4, 35, 17, 640, 440}},
        {"InvWinInfo", &TKorvanIniFile::InvWinInfo, {0, 0, 0, 546, -1, -1, 0, 0, 567, 217}},
        {"DriveWinInfo", &TKorvanIniFile::DriveWinInfo, {0, 0, 160, 546, -1, -1, 63, 0, 639, 421}},
        {"AlarmWinInfo", &TKorvanIniFile::AlarmWinInfo, {0, 0, 320, 546, -4, -4, 51, 104, 639, 478}},
    };
    // winKeys and winFields are parallel: the i-th key is stored in the i-th field of the window
    // record.
    const char* winKeys[] = {"Flags", "ShowCmd", "MinPosX", "MinPosY", "MaxPosX",
                             "MaxPosY", "PosLeft", "PosTop", "PosRight", "PosBottom"};
    std::int32_t TWindowInfo::*winFields[] = {&TWindowInfo::Flags, &TWindowInfo::ShowCmd, &TWindowInfo::MinPosX,
                                              &TWindowInfo::MinPosY, &TWindowInfo::MaxPosX, &TWindowInfo::MaxPosY,
                                              &TWindowInfo::PosLeft, &TWindowInfo::PosTop, &TWindowInfo::PosRight,
                                              &TWindowInfo::PosBottom};
    // n runs on across all four windows so each of the 40 window keys gets its own changed value,
    // e.g. InvWinInfo/ShowCmd is n = 11 and is changed to "1011".
    int n = 0;
    for (const Win& w : wins)
        for (int i = 0; i < 10; ++i, ++n)
            t.push_back({w.name, winKeys[i], S(w.def[i]), S(1000 + n),
                         [m = w.m, f = winFields[i]](const TKorvanIniFile& s) { return S((s.*m).*f); }});

// expr is evaluated against the loaded object, named s inside the generated lambda.
#define ROW(sec, key, def, chg, expr) t.push_back({sec, key, def, chg, [](const TKorvanIniFile& s) { return expr; }})
    ROW("MDIWinInfo", "WindowState", "0", "1", B(s.MDIWinInfo));
    ROW("MDIWinInfo", "IchiranChangeWidth", "30", "1", S(s.ParamCellWidth.change));
    ROW("MDIWinInfo", "IchiranCodeWidth", "31", "2", S(s.ParamCellWidth.code));
    ROW("MDIWinInfo", "IchiranNameWidth", "200", "3", S(s.ParamCellWidth.name));
    ROW("MDIWinInfo", "IchiranRangeWidth", "90", "4", S(s.ParamCellWidth.range));
    ROW("MDIWinInfo", "IchiranInitWidth", "60", "5", S(s.ParamCellWidth.init));
    ROW("MDIWinInfo", "IchiranDataWidth", "60", "6", S(s.ParamCellWidth.data));
    ROW("MDIWinInfo", "HikakucodeWidth", "30", "7", S(s.ParamcompCellWidth.code));
    ROW("MDIWinInfo", "HikakunameWidth", "250", "8", S(s.ParamcompCellWidth.name));
    ROW("MDIWinInfo", "HikakuCompSakiWidth", "90", "9", S(s.ParamcompCellWidth.comp));
    ROW("MDIWinInfo", "HikakuCompMotoWidth", "100", "10", S(s.ParamcompCellWidth.compto));
    ROW("MDIWinInfo", "InvNoWidth", "30", "11", S(s.InvCellWidth.no));
    ROW("MDIWinInfo", "InvDriveWidth", "257", "12", S(s.InvCellWidth.drive));
    ROW("MDIWinInfo", "InvFoutWidth", "91", "13", S(s.InvCellWidth.fout));
    ROW("MDIWinInfo", "InvIoutWidth", "78", "14", S(s.InvCellWidth.iout));
    ROW("MDIWinInfo", "InvStatusWidth", "94", "15", S(s.InvCellWidth.status));
    ROW("ToolBarInfo", "MonitorBar", "1", "0", B(s.ToolBarInfo.MonitorBar));
    ROW("ToolBarInfo", "Parambar", "1", "0", B(s.ToolBarInfo.Parambar));
    ROW("ToolBarInfo", "InsMode", "0", "1", B(s.ToolBarInfo.InsMode));
    // A negative changed value checks that signed numbers survive the round trip.
    ROW("DriveMode", "DriveMonita", "0", "-1", S(s.DriveMode.DriveMonita));
    ROW("DriveMode", "LinkCircum", "0", "2", S(s.DriveMode.LinkCircum));
    ROW("DriveMode", "SpeedData", "6000", "1500", S(s.DriveMode.SpeedData));
    ROW("DriveMode", "AllOn", "0", "1", B(s.DriveMode.AllOn));
    ROW("DriveMode", "Tab", "0", "3", S(s.DriveMode.Tab));
    ROW("DriveMode", "BroadcastOn", "0", "1", B(s.DriveMode.BroadcastOn));
    ROW("DriveMode", "InvInfo", "0", "7", S(s.DriveMode.InvInfo));
    ROW("FolderInfo", "DataFolder", "Data", "/srv/prm", s.FolderInfo.DataFolder);
    ROW("FolderInfo", "ProgramFolder", "", "/srv/pat", s.FolderInfo.ProgramFolder);
    ROW("FolderInfo", "LogFolder", "", "/var/log/vantel", s.FolderInfo.LogFolder);
    ROW("TransmitInfo", "Baudrate", "9600bps", "19200bps", s.TransmitInfo.Baudrate);
    ROW("TransmitInfo", "PortNo", "Com1", "Com3", s.TransmitInfo.PortNo);
    ROW("TransmitInfo", "ByteSize", "8bit", "7bit", s.TransmitInfo.ByteSize);
    ROW("TransmitInfo", "StopBit", "2bit", "1bit", s.TransmitInfo.StopBit);
    ROW("TransmitInfo", "Parity", "None", "Even", s.TransmitInfo.Parity);
    ROW("TransmitInfo", "AnsInterval", "200", "500", S(s.TransmitInfo.AnsInterval));
    ROW("TransmitInfo", "Retry", "10", "3", S(s.TransmitInfo.Retry));
    ROW("TransmitInfo", "RS485", "1", "0", B(s.TransmitInfo.RS485));
    ROW("TransmitInfo", "RtsSendHi", "1", "0", B(s.TransmitInfo.RtsSendHi));
    ROW("ConnectInfo", "All", "0", "1", B(s.ConnectInfo.All));
    // Five keys per station; only station 0 is checked by default, and each changed value differs
    // per station (0x2131 + i, 370 + i, 9000 + i) so a swapped index shows up.
    for (int i = 0; i < TConnectInfo::kStations; ++i) {
        const std::string n = S(i);
        t.push_back({"ConnectInfo", "Chk" + n, i == 0 ? "1" : "0", i == 0 ? "0" : "1",
                     [i](const TKorvanIniFile& s) { return B(s.ConnectInfo.Chk[i]); }});
        t.push_back({"ConnectInfo", "InvType" + n, "0", S(0x2131 + i),
                     [i](const TKorvanIniFile& s) { return S(s.ConnectInfo.InvType[i]); }});
        t.push_back({"ConnectInfo", "Capacity" + n, "0", S(370 + i),
                     [i](const TKorvanIniFile& s) { return S(s.ConnectInfo.Capacity[i]); }});
        t.push_back({"ConnectInfo", "RomVer" + n, "0", S(9000 + i),
                     [i](const TKorvanIniFile& s) { return S(s.ConnectInfo.RomVer[i]); }});
        t.push_back({"ConnectInfo", "Comment" + n, "", "pump " + n,
                     [i](const TKorvanIniFile& s) { return s.ConnectInfo.Comment[i]; }});
    }
    // The three print layouts share the same sixteen keys, each under its own section.
    struct Print {
        const char* name;
        TPrintInfo TKorvanIniFile::*m;
    } prints[] = {{"ParamPrintInfo", &TKorvanIniFile::ParamPrintInfo},
                  {"CompPrintInfo", &TKorvanIniFile::CompPrintInfo},
                  {"AlarmPrintInfo", &TKorvanIniFile::AlarmPrintInfo}};
    for (const Print& p : prints) {
        // pi is copied out of p because add captures p by reference and p changes on the next loop
        // pass; the stored row lambda keeps its own copies of pi and f.
        auto pi = p.m;
        auto add = [&](const char* key, std::string def, std::string chg,
                       std::function<std::string(const TPrintInfo&)> f) {
            t.push_back({p.name, key, def, chg, [pi, f](const TKorvanIniFile& s) { return f(s.*pi); }});
        };
        add("PrintRange", "0", "2", [](const TPrintInfo& x) { return S(x.PrintRange); });
        add("PrintCount", "1", "4", [](const TPrintInfo& x) { return S(x.PrintCount); });
        add("FontSize", "8", "10", [](const TPrintInfo& x) { return S(x.FontSize); });
        add("FontKind", "Arial", "Liberation Sans", [](const TPrintInfo& x) { return x.FontKind; });
        add("HeaderComment", "", "Plant 4", [](const TPrintInfo& x) { return x.HeaderComment; });
        add("HeaderNameOn", "1", "0", [](const TPrintInfo& x) { return B(x.HeaderNameOn); });
        add("HeaderCommOn", "1", "0", [](const TPrintInfo& x) { return B(x.HeaderCommOn); });
        add("HeaderDateOn", "1", "0", [](const TPrintInfo& x) { return B(x.HeaderDateOn); });
        add("HeaderTimeOn", "1", "0", [](const TPrintInfo& x) { return B(x.HeaderTimeOn); });
        add("HeaderPageOn", "1", "0", [](const TPrintInfo& x) { return B(x.HeaderPageOn); });
        add("ItemParamOn", "1", "0", [](const TPrintInfo& x) { return B(x.ItemParamOn); });
        add("ItemRangeOn", "1", "0", [](const TPrintInfo& x) { return B(x.ItemRangeOn); });
        add("ItemDefaultOn", "1", "0", [](const TPrintInfo& x) { return B(x.ItemDefaultOn); });
        add("ItemChange", "1", "0", [](const TPrintInfo& x) { return B(x.ItemChange); });
        add("ColumnAuto", "1", "0", [](const TPrintInfo& x) { return B(x.ColumnAuto); });
        add("ColumnCount", "1", "3", [](const TPrintInfo& x) { return S(x.ColumnCount); });
    }
    // Both colours live in a single [PrintInfo] section and are checked on the alarm layout, which
    // is the one written back (see ThePrintColoursOfTheAlarmLayoutAreWhatRemains).
    ROW("PrintInfo", "FixColTextColor", "$00FFFFFF", "$000000FF", Hex8(s.AlarmPrintInfo.FixColTextColor));
    ROW("PrintInfo", "FixColBackColor", "$00000000", "$00C0C0C0", Hex8(s.AlarmPrintInfo.FixColBackColor));
    ROW("DemoMode", "DemoMode", "0", "1", B(s.DemoMode));
    ROW("RealData", "RealData", "0", "1", B(s.RealData));
    ROW("Log", "LogFg", "0", "1", B(s.LogFg));
    ROW("Log", "LogFileName", "", "vantel.log", s.LogFileName);
    ROW("AlarmInvInfo", "AlarmInvInfo", "0", "12", S(s.AlarmInvInfo));
    // WriteMode is a number, not a switch, hence S rather than B.
    ROW("WriteParam", "WriteMode", "1", "0", S(s.WriteParam.WriteMode));
    ROW("WriteParam", "Voltage", "1", "0", B(s.WriteParam.Voltage));
    ROW("WriteParam", "Motor", "1", "0", B(s.WriteParam.Motor));
    ROW("WriteParam", "Option", "1", "0", B(s.WriteParam.Option));
    ROW("WriteParam", "Maker", "1", "0", B(s.WriteParam.Maker));
    ROW("WriteParam", "UnShowParam", "1", "0", B(s.WriteParam.UnShowParam));
    ROW("WriteParam", "UsrParam", "1", "0", B(s.WriteParam.UsrParam));
    ROW("TraceParam", "Item", "1", "0", B(s.TraceParam.Item));
    ROW("TraceParam", "Xdiv", "0", "4", S(s.TraceParam.Xdiv));
    ROW("TraceParam", "Speed", "1", "0", B(s.TraceParam.Speed));
    ROW("TraceParam", "Trq", "0", "1", B(s.TraceParam.Trq));
    ROW("TraceParam", "TrqCurrent", "0", "1", B(s.TraceParam.TrqCurrent));
    ROW("TraceParam", "MotorOut", "0", "1", B(s.TraceParam.MotorOut));
    ROW("TraceParam", "OutCurrent", "1", "0", B(s.TraceParam.OutCurrent));
    ROW("TraceParam", "OutVolt", "0", "1", B(s.TraceParam.OutVolt));
    ROW("TraceParam", "CmdSpeed", "0", "1", B(s.TraceParam.CmdSpeed));
    ROW("TraceParam", "CmdTrq", "0", "1", B(s.TraceParam.CmdTrq));
    ROW("TraceParam", "CmdTrqCurrent", "0", "1", B(s.TraceParam.CmdTrqCurrent));
    ROW("TraceParam", "CmdMagnetic", "0", "1", B(s.TraceParam.CmdMagnetic));
    ROW("TraceParam", "TimeLimit", "100000", "5000", S(s.TraceParam.TimeLimit));
    // The key is written as "MIdVoltage" (checked in the section-order test), while keys are
    // matched without regard to case on reading.
    ROW("TraceParam", "MIdVoltage", "0", "1", B(s.TraceParam.MidVoltage));
    ROW("TraceParam", "Capture", "0", "1", B(s.TraceParam.Capture));
    ROW("TraceParam", "CapturePre", "5", "2", S(s.TraceParam.CapturePre));
    ROW("TraceParam", "CapturePost", "5", "3", S(s.TraceParam.CapturePost));
    ROW("OverWriteInfo", "DigiSpeed", "1", "0", B(s.OverWriteInfo.DigiSpeed));
    ROW("OverWriteInfo", "FuncData", "1", "0", B(s.OverWriteInfo.FuncData));
#undef ROW
    return t;
}

// The module over a temporary program folder; message boxes are scripted.
struct Program {
    // Members are built in order, so scope installs boxes as the message service for the whole
    // life of the Program and removes it before boxes is destroyed.
    TempDir dir;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::string ini() const { return dir / "Vantel.INI"; }
    // The second argument false keeps the current directory; the new module is also published
    // through the global SysData1 pointer.
    std::unique_ptr<TSysData1> Start() {
        auto sys = std::make_unique<TSysData1>(dir.path.string(), false);
        SysData1 = sys.get();
        return sys;
    }
};

}  // namespace

// An empty settings file must give every table default, SysMode off, no password, and the default
// "Data" folder created inside the program folder.
TEST(Settings, EmptyFileGivesEveryDefaultAndExitWritesThem) {
    Program p;
    WriteAll(p.ini(), "");
    auto sys = p.Start();
    const auto table = KeyTable();
    for (const KeyRow& r : table)
        EXPECT_EQ(r.field(sys->KorvanIniFile1), r.def) << r.section << "/" << r.key;
    EXPECT_FALSE(sys->KorvanIniFile1.SysMode);
    EXPECT_EQ(sys->KorvanIniFile1.Passwd, "");
    EXPECT_FALSE(sys->TuningBusy);
    EXPECT_TRUE(fs::is_directory(p.dir / "Data"));  // the empty data folder is made

    std::string error;
    ASSERT_TRUE(sys->IniFile1Destroy(&error)) << error;
    // "<missing>" as the fallback tells an absent key apart from a key written with an empty
    // value.
    TIniFile saved(p.ini());
    for (const KeyRow& r : table)
        EXPECT_EQ(saved.ReadString(r.section, r.key, "<missing>"), r.def) << r.section << "/" << r.key;
    EXPECT_EQ(saved.ReadString("SysMode", "Passwd", "<missing>"), "");
    EXPECT_EQ(saved.ReadString("SysMode", "SysMode", "<missing>"), "0");
    // The two code hashes are written out even though the file never named them.
    EXPECT_EQ(saved.ReadString("SysMode", "SysCodeHash", ""), TKorvanIniFile::kDefaultSysCodeHash);
    EXPECT_EQ(saved.ReadString("SysMode", "MonitorCodeHash", ""), TKorvanIniFile::kDefaultMonitorCodeHash);
}

// Every key is written with its changed value, loaded, and then saved again, so each row is
// checked in both directions.
TEST(Settings, EveryKeyIsReadIntoItsFieldAndWrittenBack) {
    Program p;
    TIniFile file;
    for (const KeyRow& r : KeyTable()) file.WriteString(r.section, r.key, r.changed);
    ASSERT_TRUE(file.SaveAs(p.ini()));
    auto sys = p.Start();
    for (const KeyRow& r : KeyTable())
        EXPECT_EQ(r.field(sys->KorvanIniFile1), r.changed) << r.section << "/" << r.key;
    // The shared colours reach all three layouts.
    EXPECT_EQ(sys->KorvanIniFile1.ParamPrintInfo.FixColTextColor, 0x000000FF);
    EXPECT_EQ(sys->KorvanIniFile1.CompPrintInfo.FixColBackColor, 0x00C0C0C0);
    ASSERT_TRUE(sys->IniFile1Destroy());
    TIniFile saved(p.ini());
    for (const KeyRow& r : KeyTable())
        EXPECT_EQ(saved.ReadString(r.section, r.key, "<missing>"), r.changed) << r.section << "/" << r.key;
}

// For each key alone, the file holds only that key; every other field must stay at its default and
// every other written key must match what the defaults alone produce.
TEST(Settings, EachKeyReachesOnlyItsOwnField) {
    // Keys with equal defaults (most Booleans) could be swapped unnoticed by
    // the tests above; here each key is changed on its own.
    const auto table = KeyTable();
    // base and baseOut are what an empty file loads to and saves as, the reference for all keys
    // not being changed.
    TKorvanIniFile base;
    base.LoadFrom(TIniFile());
    TIniFile baseOut;
    base.SaveTo(baseOut);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const KeyRow& r = table[i];
        TIniFile one;
        one.WriteString(r.section, r.key, r.changed);
        TKorvanIniFile s;
        s.LoadFrom(one);
        TIniFile out;
        s.SaveTo(out);
        for (std::size_t j = 0; j < table.size(); ++j) {
            const KeyRow& o = table[j];
            const std::string expectField = j == i ? r.changed : o.field(base);
            const std::string expectWritten =
                j == i ? r.changed : baseOut.ReadString(o.section, o.key, "<missing>");
            // ADD_FAILURE names both the key that was set and the key that moved, and lets the
            // loop go on to find every crossed pair.
            if (o.field(s) != expectField)
                ADD_FAILURE() << "setting " << r.section << "/" << r.key << " changed field of "
                              << o.section << "/" << o.key;
            if (out.ReadString(o.section, o.key, "<missing>") != expectWritten)
                ADD_FAILURE() << "setting " << r.section << "/" << r.key << " changed written "
                              << o.section << "/" << o.key;
        }
    }
}

// Saving straight after start fixes the order of the written sections and the exact key spellings.
TEST(Settings, SectionsAreWrittenInOrderWithTheWrittenKeySpelling) {
    Program p;
    auto sys = p.Start();
    ASSERT_TRUE(sys->IniFile1Destroy());
    TIniFile saved(p.ini());
    EXPECT_EQ(saved.ReadSections(),
              (std::vector<std::string>{"VantelWinInfo", "InvWinInfo", "DriveWinInfo", "AlarmWinInfo",
                                        "MDIWinInfo", "ToolBarInfo", "DriveMode", "FolderInfo",
                                        "TransmitInfo", "ConnectInfo", "ParamPrintInfo", "PrintInfo",
                                        "CompPrintInfo", "AlarmPrintInfo", "DemoMode", "RealData", "Log",
                                        "SysMode", "AlarmInvInfo", "WriteParam", "TraceParam",
                                        "OverWriteInfo"}));
    const auto mdi = saved.ReadSection("MDIWinInfo");
    EXPECT_NE(std::find(mdi.begin(), mdi.end(), "HikakuCompSakiWidth"), mdi.end());
    EXPECT_NE(std::find(mdi.begin(), mdi.end(), "InvFoutWidth"), mdi.end());
    const auto trace = saved.ReadSection("TraceParam");
    EXPECT_EQ(trace.back(), "MIdVoltage");
    EXPECT_EQ(saved.ReadSection("SysMode"),
              (std::vector<std::string>{"Passwd", "SysMode", "SysCodeHash", "MonitorCodeHash"}));
    const auto connect = saved.ReadSection("ConnectInfo");
    // One All key plus five keys for each of 31 stations, numbered 0 to 30.
    ASSERT_EQ(connect.size(), 1u + 31 * 5);
    EXPECT_EQ((std::vector<std::string>(connect.begin(), connect.begin() + 6)),
              (std::vector<std::string>{"All", "Chk0", "InvType0", "Capacity0", "RomVer0", "Comment0"}));
    EXPECT_EQ(connect.back(), "Comment30");
}

// Keys outside the known set (Chk31, past the last station) are dropped, while unknown sections
// ([Custom]) and every line of [PortDevice] are kept as read.
TEST(Settings, UnknownKeysAreDroppedUnknownSectionsAndPortDevicesKept) {
    Program p;
    WriteAll(p.ini(),
             "[ConnectInfo]\r\nChk31=1\r\nChk2=1\r\n[Custom]\r\nmine=1\r\n"
             "[PortDevice]\r\nCom1=/dev/ttyUSB0\r\ncom12=/dev/serial/by-id/usb-x\r\nCom0=/dev/null\r\n"
             "Com3=tcp://10.0.0.5:4001\r\n"
             "Com256=/dev/null\r\nFoo=/dev/null\r\n"
             "[TraceParam]\r\nMidVoltage=1\r\n[MDIWinInfo]\r\nHikakuCompSakiWidth=77\r\ninvfoutwidth=66\r\n");
    auto sys = p.Start();
    const TKorvanIniFile& s = sys->KorvanIniFile1;
    EXPECT_TRUE(s.ConnectInfo.Chk[2]);
    EXPECT_TRUE(s.TraceParam.MidVoltage);
    EXPECT_EQ(s.ParamcompCellWidth.comp, 77);
    EXPECT_EQ(s.InvCellWidth.fout, 66);
    // Only keys of the form Com<number> enter the map, matched without regard to case and keyed by
    // that number; Com0, Com256 and Foo stay out of it yet are still written back.
    EXPECT_EQ(s.PortDevice, (std::map<int, std::string>{
                                {1, "/dev/ttyUSB0"}, {3, "tcp://10.0.0.5:4001"}, {12, "/dev/serial/by-id/usb-x"}}));
    // PortDevicePath takes a port name in any case and returns "" when the number has no entry or
    // the name is not a Com name.
    EXPECT_EQ(s.PortDevicePath("Com12"), "/dev/serial/by-id/usb-x");
    EXPECT_EQ(s.PortDevicePath("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(s.PortDevicePath("Com2"), "");
    EXPECT_EQ(s.PortDevicePath("Cox1"), "");
    ASSERT_TRUE(sys->IniFile1Destroy());
    TIniFile saved(p.ini());
    EXPECT_FALSE(saved.ValueExists("ConnectInfo", "Chk31"));
    EXPECT_EQ(saved.ReadString("Custom", "mine", ""), "1");
    EXPECT_EQ(saved.ReadString("PortDevice", "Com1", ""), "/dev/ttyUSB0");
    EXPECT_EQ(saved.ReadString("PortDevice", "Foo", ""), "/dev/null");
    EXPECT_EQ(saved.ReadString("PortDevice", "Com3", ""), "tcp://10.0.0.5:4001");
}

// The map is what gets written: an erased entry disappears from the file, an added one appears, a
// read key comes back spelled "Com2", and a line that never entered the map (Foo) is kept.
TEST(Settings, PortDevicesSetInTheProgramAreWrittenBack) {
    Program p;
    WriteAll(p.ini(), "[PortDevice]\r\ncom2=/dev/ttyUSB1\r\nCom5=/dev/old\r\nFoo=/dev/null\r\n");
    auto sys = p.Start();
    std::map<int, std::string>& devices = sys->KorvanIniFile1.PortDevice;
    devices.erase(5);
    devices[3] = "tcp://10.0.0.5:4001";
    ASSERT_TRUE(sys->IniFile1Destroy());
    TIniFile saved(p.ini());
    EXPECT_EQ(saved.ReadString("PortDevice", "Com2", ""), "/dev/ttyUSB1");
    EXPECT_EQ(saved.ReadString("PortDevice", "Com3", ""), "tcp://10.0.0.5:4001");
    EXPECT_FALSE(saved.ValueExists("PortDevice", "Com5"));
    EXPECT_EQ(saved.ReadString("PortDevice", "Foo", ""), "/dev/null");
}

// The protocol the desktop program left the stations in: a word in the
// file, the engine's number in the program; an unknown word or a missing key
// says nothing (-1), and nothing is written then.
TEST(Settings, ProtocolAtExitIsAWordInTheFile) {
    // Reading maps XPB to 0, RTU to 1 and Keypad to 2 regardless of case, and anything else or no
    // key to -1; writing maps the number back to its word and writes no key for -1.
    struct Case {
        const char* file;  // the section's lines
        int read;
        int set;             // then set in the program (-2: left alone)
        const char* written; // "": no key written
    } cases[] = {
        {"AtExit=RTU\r\n", 1, -2, "RTU"},
        {"AtExit=keypad\r\n", 2, -2, "Keypad"},
        {"AtExit=XPB\r\n", 0, 1, "RTU"},
        {"AtExit=modbus\r\n", -1, 2, "Keypad"},
        {"", -1, -2, ""},
        {"", -1, 0, "XPB"},
    };
    // Each case gets a fresh program folder so no settings file leaks from one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Program p;
        WriteAll(p.ini(), std::string("[Protocol]\r\n") + c.file);
        auto sys = p.Start();
        EXPECT_EQ(sys->KorvanIniFile1.ProtocolAtExit, c.read);
        if (c.set != -2) sys->KorvanIniFile1.ProtocolAtExit = c.set;
        ASSERT_TRUE(sys->IniFile1Destroy());
        TIniFile saved(p.ini());
        if (*c.written)
            EXPECT_EQ(saved.ReadString("Protocol", "AtExit", ""), c.written);
        else
            EXPECT_FALSE(saved.ValueExists("Protocol", "AtExit"));
    }
}

// One colour pair is stored: saving writes the alarm layout's pair, and loading gives that pair to
// all three layouts, so changes made only to the parameter layout are lost at exit.
TEST(Settings, ThePrintColoursOfTheAlarmLayoutAreWhatRemains) {
    Program p;
    {
        // The module is destroyed at the end of this block, and with SaveOnDestroy left on that
        // writes the file.
        auto sys = p.Start();
        sys->KorvanIniFile1.ParamPrintInfo.FixColTextColor = 0x00112233;
        sys->KorvanIniFile1.ParamPrintInfo.FixColBackColor = 0x00445566;
    }  // exit writes the file
    {
        auto sys = p.Start();
        for (const TPrintInfo* pi : {&sys->KorvanIniFile1.ParamPrintInfo, &sys->KorvanIniFile1.CompPrintInfo,
                                     &sys->KorvanIniFile1.AlarmPrintInfo}) {
            EXPECT_EQ(pi->FixColTextColor, 0x00FFFFFF);
            EXPECT_EQ(pi->FixColBackColor, 0x00000000);
        }
        sys->KorvanIniFile1.AlarmPrintInfo.FixColTextColor = 0x00ABCDEF;
    }
    // The file read below was written when the second block's module was destroyed.
    auto sys = p.Start();
    EXPECT_EQ(sys->KorvanIniFile1.ParamPrintInfo.FixColTextColor, 0x00ABCDEF);
    EXPECT_EQ(sys->KorvanIniFile1.CompPrintInfo.FixColTextColor, 0x00ABCDEF);
    TIniFile saved(p.ini());
    EXPECT_EQ(saved.ReadString("PrintInfo", "FixColTextColor", ""), "$00ABCDEF");
}

// "white" cannot be read as a number, so the default colour is kept; a plain decimal such as 255
// is accepted.
TEST(Settings, BadColourTextFallsBackToTheDefault) {
    Program p;
    WriteAll(p.ini(), "[PrintInfo]\nFixColTextColor=white\nFixColBackColor=255\n");
    auto sys = p.Start();
    EXPECT_EQ(sys->KorvanIniFile1.CompPrintInfo.FixColTextColor, 0x00FFFFFF);
    EXPECT_EQ(sys->KorvanIniFile1.CompPrintInfo.FixColBackColor, 255);
}

// Passwd holds a stored hash, not a typed code: equal to the factory hash it restores factory
// access and keeps SysMode on; equal to the monitor hash it gives monitor access with SysMode off;
// any other text clears both, and the cleared Passwd is what gets saved.
TEST(Settings, SystemModeSurvivesARestartOnlyWithTheFactoryMark) {
    const std::string sysHash = TKorvanIniFile::kDefaultSysCodeHash;
    const std::string monHash = TKorvanIniFile::kDefaultMonitorCodeHash;
    struct Case {
        std::string passwd;
        bool sysModeAfterStart;
        TAccessCode access;
        std::string savedPasswd;
    } cases[] = {
        {"", false, TAccessCode::None, ""},
        {"wrong", false, TAccessCode::None, ""},
        {"an old code in the clear", false, TAccessCode::None, ""},
        {monHash, false, TAccessCode::Monitor, monHash},
        {sysHash, true, TAccessCode::Factory, sysHash},
    };
    for (const Case& c : cases) {
        Program p;
        WriteAll(p.ini(), "[SysMode]\r\nPasswd=" + c.passwd + "\r\nSysMode=1\r\n");
        auto sys = p.Start();
        EXPECT_EQ(sys->KorvanIniFile1.SysMode, c.sysModeAfterStart) << c.passwd;
        EXPECT_EQ(sys->EnteredAccess(), c.access) << c.passwd;
        ASSERT_TRUE(sys->IniFile1Destroy());
        TIniFile saved(p.ini());
        EXPECT_EQ(saved.ReadString("SysMode", "SysMode", ""), c.sysModeAfterStart ? "1" : "0") << c.passwd;
        EXPECT_EQ(saved.ReadString("SysMode", "Passwd", "<missing>"), c.savedPasswd) << c.passwd;
    }
}

// The hashes are made with the minimum libsodium limits only to keep the test fast;
// ClassifyAccessCode checks a typed code against both stored hashes.
TEST(Settings, AccessCodesAreCheckedAgainstTheStoredHashes) {
    ASSERT_GE(sodium_init(), 0);
    auto hash = [](const std::string& code) {
        // crypto_pwhash_STRBYTES is room for the whole encoded hash string including its
        // terminating zero.
        char out[crypto_pwhash_STRBYTES];
        EXPECT_EQ(crypto_pwhash_str(out, code.data(), code.size(), crypto_pwhash_OPSLIMIT_MIN,
                                    crypto_pwhash_MEMLIMIT_MIN), 0);
        return std::string(out);
    };
    Program p;
    const std::string factory = hash("FAC1"), monitor = hash("MON22");
    WriteAll(p.ini(), "[SysMode]\r\nSysCodeHash=" + factory + "\r\nMonitorCodeHash=" + monitor + "\r\n");
    auto sys = p.Start();
    EXPECT_EQ(sys->ClassifyAccessCode("FAC1"), TAccessCode::Factory);
    EXPECT_EQ(sys->ClassifyAccessCode("MON22"), TAccessCode::Monitor);
    EXPECT_EQ(sys->ClassifyAccessCode("fac1"), TAccessCode::None);  // case counts
    EXPECT_EQ(sys->ClassifyAccessCode(""), TAccessCode::None);
    // The hash text itself is not accepted as a code.
    EXPECT_EQ(sys->ClassifyAccessCode(factory), TAccessCode::None);

    // With factory access entered and SysMode on, saving stores the factory hash as Passwd, which
    // is how the next start restores SysMode.
    sys->SetEnteredAccess(TAccessCode::Factory);
    sys->KorvanIniFile1.SysMode = true;
    ASSERT_TRUE(sys->IniFile1Destroy());
    sys.reset();
    TIniFile saved(p.ini());
    EXPECT_EQ(saved.ReadString("SysMode", "Passwd", ""), factory);
    EXPECT_EQ(saved.ReadString("SysMode", "SysCodeHash", ""), factory);
    EXPECT_EQ(p.Start()->KorvanIniFile1.SysMode, true);  // factory mode survives
}

// The built-in hashes must be argon2id strings whose parameters already meet the interactive
// limits, and the two must differ.
TEST(Settings, DefaultHashesAreArgon2idWithInteractiveLimits) {
    ASSERT_GE(sodium_init(), 0);
    for (const char* h : {TKorvanIniFile::kDefaultSysCodeHash, TKorvanIniFile::kDefaultMonitorCodeHash}) {
        EXPECT_EQ(std::string(h).rfind("$argon2id$", 0), 0u) << h;
        EXPECT_EQ(crypto_pwhash_str_needs_rehash(h, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE), 0) << h;
    }
    EXPECT_STRNE(TKorvanIniFile::kDefaultSysCodeHash, TKorvanIniFile::kDefaultMonitorCodeHash);
}

// A DataFolder set in the file is used as given, and the default "Data" folder is then not
// created.
TEST(Settings, DataFolderAndMakeFolder) {
    Program p;
    WriteAll(p.ini(), "[FolderInfo]\r\nDataFolder=/somewhere/else\r\n");
    auto sys = p.Start();
    EXPECT_EQ(sys->KorvanIniFile1.FolderInfo.DataFolder, "/somewhere/else");
    EXPECT_FALSE(fs::exists(p.dir / "Data"));  // a set folder is left alone

    // The caller shows what MakeFolder reports.
    TUserMessage message;
    // MakeFolder only fills message; shown passes it on to ShowUserMessage the way a caller would
    // and clears it for the next call. The call inside the argument runs first.
    auto shown = [&](std::string name) {
        ShowUserMessage(nullptr, message);
        message = TUserMessage();
        return name;
    };
    // A relative name is created under the program folder and returned as it was given; success
    // leaves the message empty, so no box appears.
    EXPECT_EQ(shown(sys->MakeFolder("logs/2026", &message)), "logs/2026");
    EXPECT_TRUE(fs::is_directory(p.dir / "logs/2026"));
    EXPECT_TRUE(p.boxes.Shown.empty());

    // A plain file in the path makes the folder impossible to create; the name is still returned,
    // and exactly one OK warning box is shown.
    WriteAll(p.dir / "blocker", "x");
    EXPECT_EQ(shown(sys->MakeFolder(p.dir / "blocker/sub", &message)), p.dir / "blocker/sub");
    ASSERT_EQ(p.boxes.Shown.size(), 1u);
    EXPECT_EQ(p.boxes.Shown[0].Text, "Failed to make folder");
    EXPECT_EQ(p.boxes.Shown[0].Caption, "Warning");
    EXPECT_EQ(p.boxes.Shown[0].Buttons, TMsgButtons::OK);
}

// A directory where the settings file belongs makes the save fail: false, a non-empty error text,
// and the directory left as it was.
TEST(Settings, FailedSaveIsReportedAndTheFileKept) {
    Program p;
    auto sys = p.Start();
    fs::create_directory(p.ini());  // a folder where the file should be
    std::string error;
    EXPECT_FALSE(sys->IniFile1Destroy(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(p.ini()));
}

// With true the module moves the process into the program folder; the test moves back afterwards
// because the current directory is shared by the whole process.
TEST(Settings, ChangeCurrentDirectoryToTheProgramFolder) {
    Program p;
    const fs::path before = fs::current_path();
    {
        TSysData1 sys(p.dir.path.string(), true);
        sys.SaveOnDestroy = false;
        EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(p.dir.path));
    }
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(p.ini()));  // SaveOnDestroy off: nothing written
}

// ---- series-file cache and model names ----------------------------------

namespace {

// The lookup tables are set by hand so model names are predictable: each hex digit of the type
// code selects an entry, e.g. family digit 2 gives "XK". The destructor clears the global pointer
// set by Start before sys is destroyed.
struct Models : Program {
    std::unique_ptr<TSysData1> sys;
    Models() {
        sys = Start();
        sys->SaveOnDestroy = false;
        sys->FamilyTable = {"", "", "XK", "XM", "XP"};
        sys->GenerationTable = {"", "G1", "G2"};
        sys->DestinationTable = {"", "", "", "D3"};
        sys->VoltageTable = {"Undef", "V1", "V2"};
    }
    ~Models() { SysData1 = nullptr; }
    void Ser(const std::string& name, const std::string& text) { WriteAll(dir / name, text); }
};

}  // namespace

// Digits of 0x2131 select family 2 "XK", generation 1 "G1", destination 3 "D3" and voltage 1 "V1";
// a non-zero ROM adds "_" and five digits.
TEST(ModelNames, BuildModelName) {
    Models m;
    struct Case {
        std::uint16_t type, rom;
        const char* name;
    } cases[] = {
        {0x2131, 0, "XKG1D3V1"},
        {0x2131, 12, "XKG1D3V1_00012"},
        {0x2131, 8000, "XKG1D3V1_08000"},
        {0x2131, 9000, "XKG1D3V1a_09000"},
        {0x3101, 9100, "XMG1V1a_09100"},
        {0x2201, 9100, "XKG2V1_09100"},   // generation 2: no "a" by ROM version
        {0x4101, 9100, "XPG1V1_09100"},   // family 4: no "a" by ROM version
        {0x2131, 65535, "XKG1D3V1a_65535"},
        {0x0000, 0, "Undef"},
        {0xFFFF, 123, "_00123"},
    };
    // The capacity argument (370) never appears in the name.
    for (const Case& c : cases) EXPECT_EQ(m.sys->BuildModelName(c.type, 370, c.rom), c.name);
}

// Before the series file is cached the name is plain; once GetSerFile has loaded it, its SwDispU=1
// adds the "a" even for family 4 generation 2.
TEST(ModelNames, SwDispUOfTheCachedFileSelectsTheAVariant) {
    Models m;
    m.Ser("XPG2V2.ser", "[Management]\nInvType=$4222\n[ShowSwitch]\nSwDispU=1\n");
    EXPECT_EQ(m.sys->BuildModelName(0x4222, 0, 0), "XPG2V2");
    const auto ser = m.sys->GetSerFile(0x4222, 0, 0);
    EXPECT_EQ(ser->InvType, 0x4222);
    EXPECT_EQ(m.sys->BuildModelName(0x4222, 0, 0), "XPG2V2a");
    EXPECT_EQ(m.sys->BuildModelName(0x4222, 0, 5), "XPG2V2a_00005");
}

// ROM 9100 names XKG1D3V1a_09100; with no file of that name the lookup falls back to the name
// without the ROM suffix and loads it into the first free slot.
TEST(ModelNames, GetSerFileFallbacksAndVariants) {
    Models m;
    m.Ser("XKG1D3V1a.ser", "[Management]\nFileTitle=A variant\nInvType=$2131\n");
    m.Ser("XKG1D3V1.ser", "[Management]\nFileTitle=Base\nInvType=$2131\n");

    const auto a = m.sys->GetSerFile(0x2131, 370, 9100);  // a_09100 -> a.ser
    EXPECT_EQ(a->FileTitle, "A variant");
    EXPECT_EQ(fs::path(a->FileName).filename(), "XKG1D3V1a.ser");
    EXPECT_EQ(a, &m.sys->SerSlot(0));
    EXPECT_EQ(m.sys->GetSerFile(0x2131, 370, 9500), a);  // hit: same variant

    // ROM 8000 gives the name without "a", so the cached "a" file does not match and the base file
    // goes into slot 1.
    const auto base = m.sys->GetSerFile(0x2131, 370, 8000);  // cached "a" is a miss
    EXPECT_EQ(base->FileTitle, "Base");
    EXPECT_EQ(base, &m.sys->SerSlot(1));
    // The first slot of the code decides: the "a" file in slot 0 misses again
    // for ROM 8000, so a free slot is loaded once more.
    const auto again = m.sys->GetSerFile(0x2131, 370, 8000);
    EXPECT_EQ(again->FileTitle, "Base");
    EXPECT_EQ(again, &m.sys->SerSlot(2));
}

// A missing file hands back slot 0 filled with defaults but does not mark it as used, so once the
// file exists the same code loads into slot 0 again.
TEST(ModelNames, MissingSeriesFileLeavesTheSlotFree) {
    Models m;
    // The returned handle is dropped at once, keeping only a raw pointer.
    const TKorvanSerFile* ser = m.sys->GetSerFile(0x2201, 0, 0).get();  // not held
    EXPECT_EQ(ser->InvType, 0);
    EXPECT_EQ(ser->XNum, "9");
    EXPECT_EQ(ser, &m.sys->SerSlot(0));
    m.Ser("XKG2V1.ser", "[Management]\nInvType=$2201\n");
    EXPECT_EQ(m.sys->GetSerFile(0x2201, 0, 0), &m.sys->SerSlot(0));
    EXPECT_EQ(m.sys->SerSlot(0).InvType, 0x2201);
}

// The cache has five slots; a sixth distinct model overwrites slot 0 while slot 1 keeps its model.
TEST(ModelNames, AFullCacheReloadsSlotZero) {
    Models m;
    const std::uint16_t types[] = {0x2101, 0x2201, 0x3101, 0x3201, 0x4101, 0x4201};
    const char* names[] = {"XKG1V1", "XKG2V1", "XMG1V1", "XMG2V1", "XPG1V1", "XPG2V1"};
    // InvType is written in decimal here, which the reader also accepts.
    for (int i = 0; i < 6; ++i) m.Ser(std::string(names[i]) + ".ser", "[Management]\nInvType=" + std::to_string(types[i]) + "\n");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.sys->GetSerFile(types[i], 0, 0), &m.sys->SerSlot(i));
    EXPECT_EQ(m.sys->GetSerFile(types[5], 0, 0), &m.sys->SerSlot(0));
    EXPECT_EQ(m.sys->SerSlot(0).InvType, 0x4201);
    EXPECT_EQ(m.sys->GetSerFile(types[1], 0, 0), &m.sys->SerSlot(1));  // still cached
}

// A window holds the series file of its model while other windows load five
// more: the held file still describes the first model, and a holder that
// drops it lets the slot be reloaded.
TEST(ModelNames, AHeldSeriesFileOutlivesReloadsOfItsSlot) {
    Models m;
    const std::uint16_t types[] = {0x2101, 0x2201, 0x3101, 0x3201, 0x4101, 0x4201};
    const char* names[] = {"XKG1V1", "XKG2V1", "XMG1V1", "XMG2V1", "XPG1V1", "XPG2V1"};
    for (int i = 0; i < 6; ++i)
        m.Ser(std::string(names[i]) + ".ser", std::string("[Management]\nFileTitle=") + names[i] +
                                                  "\nInvType=" + std::to_string(types[i]) + "\n");
    // first keeps its handle, so the file object it points to stays alive after slot 0 is reloaded
    // with the sixth model.
    const auto first = m.sys->GetSerFile(types[0], 0, 0);
    for (int i = 1; i < 6; ++i) m.sys->GetSerFile(types[i], 0, 0);  // the sixth takes slot 0
    EXPECT_EQ(m.sys->SerSlot(0).InvType, types[5]);
    EXPECT_EQ(first->InvType, types[0]);
    EXPECT_EQ(first->FileTitle, "XKG1V1");
    EXPECT_EQ(vantel::ExtractFileName(first->FileName), "XKG1V1.ser");
    // Asking for the first model again loads it anew: the slot no longer has it.
    const auto again = m.sys->GetSerFile(types[0], 0, 0);
    EXPECT_EQ(again->FileTitle, "XKG1V1");
    // The reloaded model is a new object, and the held one is unchanged.
    EXPECT_NE(again.get(), first.get());
    EXPECT_EQ(first->FileTitle, "XKG1V1");
}

// Default word positions (InvType 1, Generation 2, Series 0, Capacity 3, Voltage 4) give "TYPE-K"
// + "G1" + "3.7" + "/X"; Series has position 0 and is left out, so "-EU" does not appear.
TEST(ModelNames, FormatInvTypeName) {
    Models m;
    m.Ser("XKG1D3V1.ser",
          "[Management]\nInvType=$2131\n[InvSeries]\nInvType2=TYPE-K\nGeneration1=G1\nVoltage1=/X\nSeries3=-EU\n");
    EXPECT_EQ(m.sys->FormatInvTypeName(0x2131, 370, 0), "TYPE-KG13.7/X");
    // Capacity 12345 is not in the table, so its text is empty.
    EXPECT_EQ(m.sys->FormatInvTypeName(0x2131, 12345, 0), "TYPE-KG1/X");  // unknown capacity: no text
    EXPECT_EQ(m.sys->FormatInvTypeName(0, 0, 0), "");

    // Positions: Series 1, Voltage 2, Capacity 2, InvType 5, Generation 9 (left out). 5500 is
    // index 17, text "55". Result: "-EU", "v", "55", "M".
    m.Ser("XMG1D3V1.ser",
          "[Management]\nInvType=$3131\n[InvSeries]\nInvType3=M\nGeneration1=g\nSeries3=-EU\nVoltage1=v\n"
          "InvTypeDispOrder=5\nGenerationDispOrder=9\nSeriesDispOrder=1\nVoltageDispOrder=2\nCapacityDispOrder=2\n");
    // Equal positions keep the word order; values outside 1..5 leave a word out.
    EXPECT_EQ(m.sys->FormatInvTypeName(0x3131, 5500, 0), "-EUv55M");
}

// Each checked station is listed with its 1-based two-digit number, the model name and the
// comment: index 2 gives "03: TYPE-KG13.7/X Pump".
TEST(ModelNames, ConnectedStationsAsTheListsShowThem) {
    Models m;
    m.Ser("XKG1D3V1.ser", "[Management]\nInvType=$2131\n[InvSeries]\nInvType2=TYPE-K\nGeneration1=G1\nVoltage1=/X\n");
    TConnectInfo& ci = m.sys->KorvanIniFile1.ConnectInfo;
    ci.Chk[0] = false;
    ci.Chk[2] = true;
    ci.InvType[2] = 0x2131;
    ci.Capacity[2] = 370;
    ci.Comment[2] = "Pump";
    ci.Chk[11] = true;  // never seen: no model name
    auto list = m.sys->ConnectedStations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].index, 2);
    EXPECT_EQ(list[0].text, "03: TYPE-KG13.7/X Pump");
    EXPECT_EQ(list[1].index, 11);
    // Station 11 has type 0, so name and comment are both empty; the separating spaces remain.
    EXPECT_EQ(list[1].text, "12:  ");
    // With All set, all 31 stations are listed whatever their Chk.
    ci.All = true;  // every slot, selected or not
    list = m.sys->ConnectedStations();
    ASSERT_EQ(list.size(), 31u);
    EXPECT_EQ(list[30].text.substr(0, 4), "31: ");
}

TEST(Settings, ProgramFolderIsTheFolderOfTheExecutable) {
    // The test programs are built into the program folder.
    EXPECT_EQ(fs::canonical(TSysData1::ExecutableFolder()), fs::canonical(VANTEL_PROGRAM_DIR));
    // The folder name ends in '/', so file names can be appended directly.
    EXPECT_EQ(TSysData1::ExecutableFolder().back(), '/');
}

TEST(MessageService, AnswersAndInstallation) {
    struct Case {
        TMsgButtons buttons;
        int first;
    } cases[] = {{TMsgButtons::OK, mrOK}, {TMsgButtons::OKCancel, mrOK}, {TMsgButtons::YesNo, mrYes},
                 {TMsgButtons::YesNoCancel, mrYes}, {TMsgButtons::AbortRetryIgnore, mrAbort}};
    // The console service needs no input and answers with the first button of each set, e.g. mrYes
    // for YesNoCancel.
    TStderrMessageService console;
    for (const Case& c : cases) EXPECT_EQ(console.ShowMessageBox(nullptr, "text", c.buttons, "Warning"), c.first);
    // The values the windows compare against.
    EXPECT_EQ((std::vector<int>{mrOK, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    // Each scope installs its service for its lifetime and puts back the one before it, so after
    // both scopes the original service is current again.
    TMessageService* before = &MessageService();
    TScriptedMessageService outer, inner;
    {
        TMessageServiceScope a(outer);
        outer.Answers = {mrNo};
        // The owner given is recorded as passed; a call with nullptr goes to the service currently
        // installed.
        EXPECT_EQ(ShowMessageBox(&outer, "Do you retry the communication?", TMsgButtons::YesNo, "Error"), mrNo);
        // Once the scripted answers run out, the first button is the answer: mrAbort for
        // AbortRetryIgnore.
        EXPECT_EQ(ShowMessageBox(nullptr, "again", TMsgButtons::AbortRetryIgnore, "Error"), mrAbort);
        {
            TMessageServiceScope b(inner);
            // While inner is installed its boxes go only to inner, which is why outer records
            // three boxes, not four.
            ShowMessageBox(nullptr, "inner", TMsgButtons::OK, "information");
        }
        ShowMessageBox(nullptr, "outer again", TMsgButtons::OK, "information");
    }
    EXPECT_EQ(&MessageService(), before);
    ASSERT_EQ(outer.Shown.size(), 3u);
    EXPECT_EQ(outer.Shown[0].Owner, &outer);
    EXPECT_EQ(outer.Shown[0].Text, "Do you retry the communication?");
    EXPECT_EQ(outer.Shown[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(outer.Shown[0].Caption, "Error");
    EXPECT_EQ(outer.Shown[2].Text, "outer again");
    ASSERT_EQ(inner.Shown.size(), 1u);
    EXPECT_EQ(inner.Shown[0].Text, "inner");
}
