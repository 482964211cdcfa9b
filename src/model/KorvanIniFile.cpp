/*
 * Holds the program's settings file: window placements, grid column widths, tool bars, drive and
 * trace options, the serial link, the station list, print layouts, folders and the access codes.
 * LoadFrom assigns every field from a TIniFile, with a default for each missing key. SaveTo erases
 * each section it owns and writes it again, and SaveIni runs it on the file as it is now so that
 * other sections survive. Window and print sections are handled through tables of member pointers.
 * Access codes are kept only as argon2id hash strings checked with libsodium, and Passwd stores
 * the hash of the level last entered, which LoadFrom maps back to enteredAccess_.
 */
#include "model/KorvanIniFile.h"

#include <sodium.h>

#include <cstdio>

#include "model/IniFile.h"

// The factory defaults of the two access codes, as argon2id hash strings
// (crypto_pwhash_str, interactive limits); the codes themselves are not kept.
const char* const TKorvanIniFile::kDefaultSysCodeHash =
    "$argon2id$v=19$m=65536,t=2,p=1$WPgPHXQaqM5PVb9Zv8eZ7w$88qgT//ecJZpYIZ0CXFA2TAcFuY467hKzV2Ki05ykhE";
// Both hashes are only defaults for LoadFrom: a SysCodeHash or MonitorCodeHash key in the file
// replaces them.
const char* const TKorvanIniFile::kDefaultMonitorCodeHash =
    "$argon2id$v=19$m=65536,t=2,p=1$rGR/dFY++XAdH7GYKbB3RQ$PDXJRHP/AaShh1vZpsBPtFOcBOXA+tZWHoiswmqibgk";

namespace {

// Entry i names field i of the block returned by WinFields, so this order has to follow the field
// order of TWindowInfo.
const char* const kWinKeys[10] = {"Flags",   "ShowCmd", "MinPosX", "MinPosY",  "MaxPosX",
                                  "MaxPosY", "PosLeft", "PosTop",  "PosRight", "PosBottom"};

// Returns the first of the ten int32 fields, which the loops below index from 0 to 9; the
// static_assert checks only the total size of the struct.
std::int32_t* WinFields(TWindowInfo& w) {
    // The ten fields are laid out in key order.
    static_assert(sizeof(TWindowInfo) == 10 * sizeof(std::int32_t));
    return &w.Flags;
}

// Values are stored in order starting at Flags; if fewer than ten are given, the remaining fields
// are left as they were.
void SetWin(TWindowInfo& w, std::initializer_list<std::int32_t> v) {
    std::int32_t* f = WinFields(w);
    for (std::int32_t x : v) *f++ = x;
}

// Always "$" followed by eight hex digits, so ReadHexInteger reads back the same int32: -1 becomes
// "$FFFFFFFF", and 0x00FFFFFF becomes "$00FFFFFF".
std::string Color(std::int32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<std::uint32_t>(c));
    return buf;
}

// One row per window section. defaults gives both the values set by the constructor and the
// defaults used when a key is missing.
struct WinSection {
    const char* name;
    TWindowInfo TKorvanIniFile::*member;
    TWindowInfo defaults;
};

TWindowInfo MakeWin(std::initializer_list<std::int32_t> v) {
    TWindowInfo w;
    SetWin(w, v);
    return w;
}

// Values follow kWinKeys order; for example, VantelWinInfo gets ShowCmd 1, PosLeft 35 and PosRight
// 640.
const WinSection kWinSections[4] = {
    {"VantelWinInfo", &TKorvanIniFile::VantelWinInfo, MakeWin({0, 1, -1, -1, -4, -4, 35, 17, 640, 440})},
    {"InvWinInfo", &TKorvanIniFile::InvWinInfo, MakeWin({0, 0, 0, 546, -1, -1, 0, 0, 567, 217})},
    {"DriveWinInfo", &TKorvanIniFile::DriveWinInfo, MakeWin({0, 0, 160, 546, -1, -1, 63, 0, 639, 421})},
    {"AlarmWinInfo", &TKorvanIniFile::AlarmWinInfo, MakeWin({0, 0, 320, 546, -4, -4, 51, 104, 639, 478})},
};

struct PrintSection {
    const char* name;
    TPrintInfo TKorvanIniFile::*member;
};
// The three layouts use the same list of keys, each in its own section, so one loop in LoadFrom
// and one in SaveTo handle all of them.
const PrintSection kPrintSections[3] = {{"ParamPrintInfo", &TKorvanIniFile::ParamPrintInfo},
                                        {"CompPrintInfo", &TKorvanIniFile::CompPrintInfo},
                                        {"AlarmPrintInfo", &TKorvanIniFile::AlarmPrintInfo}};

// Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

namespace vantel {
// An empty hash or code gives false before libsodium is called, and so does a failed library
// start. crypto_pwhash_str_verify returns 0 only when the code matches the hash string.
bool VerifyAccessCode(const std::string& hash, const std::string& code) {
    if (hash.empty() || code.empty()) return false;
    if (sodium_init() < 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), code.data(), code.size()) == 0;
}
}  // namespace vantel

// Station 0 starts checked, which matches the read default i == 0 in LoadFrom.
TConnectInfo::TConnectInfo() { Chk[0] = true; }

// The window fields get their factory values here, so an object that is never loaded still has
// usable placements.
TKorvanIniFile::TKorvanIniFile() {
    for (const WinSection& w : kWinSections) this->*w.member = w.defaults;
}

// "Com3" or "com3" gives 3. "Com", "Com0", "Com256" and "Com-1" give 0, and callers treat 0 as
// naming no port.
int TKorvanIniFile::PortNumber(const std::string& portNo) {
    std::int32_t n;
    if (portNo.size() < 4 || !vantel::EqualsNoCase(portNo.substr(0, 3), "Com") ||
        !vantel::ParseInt32(portNo.substr(3), false, n) || n < 1 || n > 255)
        return 0;
    return n;
}

// Protocol numbers 0 to 2; any other number gives "".
const char* TKorvanIniFile::ProtocolWord(int protocol) {
    switch (protocol) {
        case 0: return "XPB";
        case 1: return "RTU";
        case 2: return "Keypad";
        default: return "";
    }
}

// The match ignores case, so "rtu" gives 1. An empty or unknown word gives -1, because the loop
// never reaches the "" returned for other numbers.
int TKorvanIniFile::ProtocolOfWord(const std::string& word) {
    for (int p = 0; p <= 2; ++p)
        if (vantel::EqualsNoCase(word, ProtocolWord(p))) return p;
    return -1;
}

// A malformed portNo gives port 0, and LoadFrom never stores 0, so the result is "".
std::string TKorvanIniFile::PortDevicePath(const std::string& portNo) const {
    auto it = PortDevice.find(PortNumber(portNo));
    return it == PortDevice.end() ? std::string() : it->second;
}

// A missing file also gives true, and every field then takes its default; the error text, if any,
// goes to error.
bool TKorvanIniFile::LoadIni(std::string* error) {
    TIniFile ini;
    bool ok = ini.Load(FileName, error);
    LoadFrom(ini);  // an unreadable file reads as empty: every default
    return ok;
}

// Every field is assigned, so nothing from an earlier load survives. enteredAccess_ is worked out
// last because it depends on Passwd and both hashes having been read.
void TKorvanIniFile::LoadFrom(const TIniFile& ini) {
    for (const WinSection& w : kWinSections) {
        std::int32_t* f = WinFields(this->*w.member);
        // The const_cast exists only because WinFields takes a non-const reference; the defaults
        // are only read through d.
        const std::int32_t* d = WinFields(const_cast<TWindowInfo&>(w.defaults));
        for (int i = 0; i < 10; ++i) f[i] = ini.ReadInteger(w.name, kWinKeys[i], d[i]);
    }

    const char* md = "MDIWinInfo";
    MDIWinInfo = ini.ReadBool(md, "WindowState", false);
    ParamCellWidth.change = ini.ReadInteger(md, "IchiranChangeWidth", 30);
    ParamCellWidth.code = ini.ReadInteger(md, "IchiranCodeWidth", 31);
    ParamCellWidth.name = ini.ReadInteger(md, "IchiranNameWidth", 200);
    ParamCellWidth.range = ini.ReadInteger(md, "IchiranRangeWidth", 90);
    ParamCellWidth.init = ini.ReadInteger(md, "IchiranInitWidth", 60);
    ParamCellWidth.data = ini.ReadInteger(md, "IchiranDataWidth", 60);
    ParamcompCellWidth.code = ini.ReadInteger(md, "HikakucodeWidth", 30);
    ParamcompCellWidth.name = ini.ReadInteger(md, "HikakunameWidth", 250);
    // Section and key names are compared without regard to case, so this finds the key that SaveTo
    // writes as "HikakuCompSakiWidth"; the same holds for "InvFoutWIdth".
    ParamcompCellWidth.comp = ini.ReadInteger(md, "HikakuCompSakiWIdth", 90);
    ParamcompCellWidth.compto = ini.ReadInteger(md, "HikakuCompMotoWidth", 100);
    InvCellWidth.no = ini.ReadInteger(md, "InvNoWidth", 30);
    InvCellWidth.drive = ini.ReadInteger(md, "InvDriveWidth", 257);
    InvCellWidth.fout = ini.ReadInteger(md, "InvFoutWIdth", 91);
    InvCellWidth.iout = ini.ReadInteger(md, "InvIoutWidth", 78);
    InvCellWidth.status = ini.ReadInteger(md, "InvStatusWidth", 94);

    ToolBarInfo.MonitorBar = ini.ReadBool("ToolBarInfo", "MonitorBar", true);
    ToolBarInfo.Parambar = ini.ReadBool("ToolBarInfo", "Parambar", true);
    ToolBarInfo.InsMode = ini.ReadBool("ToolBarInfo", "InsMode", false);

    const char* dm = "DriveMode";
    DriveMode.DriveMonita = ini.ReadInteger(dm, "DriveMonita", 0);
    DriveMode.LinkCircum = ini.ReadInteger(dm, "LinkCircum", 0);
    DriveMode.SpeedData = ini.ReadInteger(dm, "SpeedData", 6000);
    DriveMode.AllOn = ini.ReadBool(dm, "AllOn", false);
    DriveMode.Tab = ini.ReadInteger(dm, "Tab", 0);
    DriveMode.BroadcastOn = ini.ReadBool(dm, "BroadcastOn", false);
    DriveMode.InvInfo = ini.ReadInteger(dm, "InvInfo", 0);

    FolderInfo.DataFolder = ini.ReadString("FolderInfo", "DataFolder", "");
    FolderInfo.ProgramFolder = ini.ReadString("FolderInfo", "ProgramFolder", "");
    FolderInfo.LogFolder = ini.ReadString("FolderInfo", "LogFolder", "");

    const char* tr = "TransmitInfo";
    TransmitInfo.Baudrate = ini.ReadString(tr, "Baudrate", "9600bps");
    TransmitInfo.PortNo = ini.ReadString(tr, "PortNo", "Com1");
    TransmitInfo.ByteSize = ini.ReadString(tr, "ByteSize", "8bit");
    TransmitInfo.StopBit = ini.ReadString(tr, "StopBit", "2bit");
    TransmitInfo.Parity = ini.ReadString(tr, "Parity", "None");
    TransmitInfo.AnsInterval = ini.ReadInteger(tr, "AnsInterval", 200);
    TransmitInfo.Retry = ini.ReadInteger(tr, "Retry", 10);
    TransmitInfo.RS485 = ini.ReadBool(tr, "RS485", true);
    TransmitInfo.RtsSendHi = ini.ReadBool(tr, "RtsSendHi", true);

    const char* ci = "ConnectInfo";
    ConnectInfo.All = ini.ReadBool(ci, "All", false);
    for (int i = 0; i < TConnectInfo::kStations; ++i) {
        const std::string n = std::to_string(i);
        // Only station 0 defaults to checked.
        ConnectInfo.Chk[i] = ini.ReadBool(ci, "Chk" + n, i == 0);
        ConnectInfo.InvType[i] = U16(ini.ReadInteger(ci, "InvType" + n, 0));
        ConnectInfo.Capacity[i] = U16(ini.ReadInteger(ci, "Capacity" + n, 0));
        ConnectInfo.RomVer[i] = U16(ini.ReadInteger(ci, "RomVer" + n, 0));
        ConnectInfo.Comment[i] = ini.ReadString(ci, "Comment" + n, "");
    }

    for (const PrintSection& ps : kPrintSections) {
        TPrintInfo& p = this->*ps.member;
        const char* s = ps.name;
        p.PrintRange = ini.ReadInteger(s, "PrintRange", 0);
        p.PrintCount = ini.ReadInteger(s, "PrintCount", 1);
        p.FontSize = ini.ReadInteger(s, "FontSize", 8);
        p.FontKind = ini.ReadString(s, "FontKind", "Arial");
        p.HeaderComment = ini.ReadString(s, "HeaderComment", "");
        p.HeaderNameOn = ini.ReadBool(s, "HeaderNameOn", true);
        p.HeaderCommOn = ini.ReadBool(s, "HeaderCommOn", true);
        p.HeaderDateOn = ini.ReadBool(s, "HeaderDateOn", true);
        p.HeaderTimeOn = ini.ReadBool(s, "HeaderTimeOn", true);
        p.HeaderPageOn = ini.ReadBool(s, "HeaderPageOn", true);
        p.ItemParamOn = ini.ReadBool(s, "ItemParamOn", true);
        p.ItemRangeOn = ini.ReadBool(s, "ItemRangeOn", true);
        p.ItemDefaultOn = ini.ReadBool(s, "ItemDefaultOn", true);
        p.ItemChange = ini.ReadBool(s, "ItemChange", true);
        p.ColumnAuto = ini.ReadBool(s, "ColumnAuto", true);
        p.ColumnCount = ini.ReadInteger(s, "ColumnCount", 1);
        // One colour pair shared by the three layouts.
        p.FixColTextColor = ini.ReadHexInteger("PrintInfo", "FixColTextColor", 0x00FFFFFF);
        p.FixColBackColor = ini.ReadHexInteger("PrintInfo", "FixColBackColor", 0x00000000);
    }

    DemoMode = ini.ReadBool("DemoMode", "DemoMode", false);
    RealData = ini.ReadBool("RealData", "RealData", false);
    LogFg = ini.ReadBool("Log", "LogFg", false);
    LogFileName = ini.ReadString("Log", "LogFileName", "");
    Passwd = ini.ReadString("SysMode", "Passwd", "");
    SysMode = ini.ReadBool("SysMode", "SysMode", false);
    // If the key is present but its value is empty, the result is "" and not the factory hash; the
    // empty checks at the end of this method handle that case.
    SysCodeHash = ini.ReadString("SysMode", "SysCodeHash", kDefaultSysCodeHash);
    MonitorCodeHash = ini.ReadString("SysMode", "MonitorCodeHash", kDefaultMonitorCodeHash);
    AlarmInvInfo = ini.ReadInteger("AlarmInvInfo", "AlarmInvInfo", 0);

    const char* wp = "WriteParam";
    WriteParam.WriteMode = ini.ReadInteger(wp, "WriteMode", 1);
    WriteParam.Voltage = ini.ReadBool(wp, "Voltage", true);
    WriteParam.Motor = ini.ReadBool(wp, "Motor", true);
    WriteParam.Option = ini.ReadBool(wp, "Option", true);
    WriteParam.Maker = ini.ReadBool(wp, "Maker", true);
    WriteParam.UnShowParam = ini.ReadBool(wp, "UnShowParam", true);
    WriteParam.UsrParam = ini.ReadBool(wp, "UsrParam", true);

    const char* tp = "TraceParam";
    TraceParam.Item = ini.ReadBool(tp, "Item", true);
    TraceParam.Xdiv = ini.ReadInteger(tp, "Xdiv", 0);
    TraceParam.Speed = ini.ReadBool(tp, "Speed", true);
    TraceParam.Trq = ini.ReadBool(tp, "Trq", false);
    TraceParam.TrqCurrent = ini.ReadBool(tp, "TrqCurrent", false);
    TraceParam.MotorOut = ini.ReadBool(tp, "MotorOut", false);
    TraceParam.OutCurrent = ini.ReadBool(tp, "OutCurrent", true);
    TraceParam.OutVolt = ini.ReadBool(tp, "OutVolt", false);
    TraceParam.CmdSpeed = ini.ReadBool(tp, "CmdSpeed", false);
    TraceParam.CmdTrq = ini.ReadBool(tp, "CmdTrq", false);
    TraceParam.CmdTrqCurrent = ini.ReadBool(tp, "CmdTrqCurrent", false);
    TraceParam.CmdMagnetic = ini.ReadBool(tp, "CmdMagnetic", false);
    TraceParam.TimeLimit = ini.ReadInteger(tp, "TimeLimit", 100000);
    TraceParam.MidVoltage = ini.ReadBool(tp, "MidVoltage", false);
    TraceParam.Capture = ini.ReadBool(tp, "Capture", false);
    TraceParam.CapturePre = ini.ReadInteger(tp, "CapturePre", 5);
    TraceParam.CapturePost = ini.ReadInteger(tp, "CapturePost", 5);

    OverWriteInfo.DigiSpeed = ini.ReadBool("OverWriteInfo", "DigiSpeed", true);
    OverWriteInfo.FuncData = ini.ReadBool("OverWriteInfo", "FuncData", true);

    ModelFolder = ini.ReadString("Models", "Folder", "");
    // An unknown word gives -1, and SaveTo then leaves the file's key untouched.
    ProtocolAtExit = ProtocolOfWord(ini.ReadString("Protocol", "AtExit", ""));

    // Cleared first so that ports removed from the file disappear. Keys such as "Modem" that name
    // no port are skipped, and so are empty paths.
    PortDevice.clear();
    for (const std::string& key : ini.ReadSection("PortDevice")) {
        if (const int n = PortNumber(key)) {
            std::string path = ini.ReadString("PortDevice", key, "");
            if (!path.empty()) PortDevice[n] = path;
        }
    }

    // Passwd holds a hash string, not the code, and is compared as text. The system hash is tested
    // first, so if both hashes are equal the level is Factory. The empty checks keep an empty
    // Passwd from matching an empty hash.
    if (!SysCodeHash.empty() && Passwd == SysCodeHash)
        enteredAccess_ = TAccessCode::Factory;
    else if (!MonitorCodeHash.empty() && Passwd == MonitorCodeHash)
        enteredAccess_ = TAccessCode::Monitor;
    else
        enteredAccess_ = TAccessCode::None;
}

// Each section owned here is erased before it is written, so stale keys go away; WriteString then
// places the section at the end of the file. [PrintInfo], [Protocol] and [PortDevice] are never
// erased.
void TKorvanIniFile::SaveTo(TIniFile& ini) {
    for (const WinSection& w : kWinSections) {
        ini.EraseSection(w.name);
        const std::int32_t* f = WinFields(this->*w.member);
        for (int i = 0; i < 10; ++i) ini.WriteInteger(w.name, kWinKeys[i], f[i]);
    }

    const char* md = "MDIWinInfo";
    ini.EraseSection(md);
    ini.WriteBool(md, "WindowState", MDIWinInfo);
    ini.WriteInteger(md, "IchiranChangeWidth", ParamCellWidth.change);
    ini.WriteInteger(md, "IchiranCodeWidth", ParamCellWidth.code);
    ini.WriteInteger(md, "IchiranNameWidth", ParamCellWidth.name);
    ini.WriteInteger(md, "IchiranRangeWidth", ParamCellWidth.range);
    ini.WriteInteger(md, "IchiranInitWidth", ParamCellWidth.init);
    ini.WriteInteger(md, "IchiranDataWidth", ParamCellWidth.data);
    ini.WriteInteger(md, "HikakucodeWidth", ParamcompCellWidth.code);
    ini.WriteInteger(md, "HikakunameWidth", ParamcompCellWidth.name);
    ini.WriteInteger(md, "HikakuCompSakiWidth", ParamcompCellWidth.comp);
    ini.WriteInteger(md, "HikakuCompMotoWidth", ParamcompCellWidth.compto);
    ini.WriteInteger(md, "InvNoWidth", InvCellWidth.no);
    ini.WriteInteger(md, "InvDriveWidth", InvCellWidth.drive);
    ini.WriteInteger(md, "InvFoutWidth", InvCellWidth.fout);
    ini.WriteInteger(md, "InvIoutWidth", InvCellWidth.iout);
    ini.WriteInteger(md, "InvStatusWidth", InvCellWidth.status);

    ini.EraseSection("ToolBarInfo");
    ini.WriteBool("ToolBarInfo", "MonitorBar", ToolBarInfo.MonitorBar);
    ini.WriteBool("ToolBarInfo", "Parambar", ToolBarInfo.Parambar);
    ini.WriteBool("ToolBarInfo", "InsMode", ToolBarInfo.InsMode);

    const char* dm = "DriveMode";
    ini.EraseSection(dm);
    ini.WriteInteger(dm, "DriveMonita", DriveMode.DriveMonita);
    ini.WriteInteger(dm, "LinkCircum", DriveMode.LinkCircum);
    ini.WriteInteger(dm, "SpeedData", DriveMode.SpeedData);
    ini.WriteBool(dm, "AllOn", DriveMode.AllOn);
    ini.WriteInteger(dm, "Tab", DriveMode.Tab);
    ini.WriteBool(dm, "BroadcastOn", DriveMode.BroadcastOn);
    ini.WriteInteger(dm, "InvInfo", DriveMode.InvInfo);

    ini.EraseSection("FolderInfo");
    ini.WriteString("FolderInfo", "DataFolder", FolderInfo.DataFolder);
    ini.WriteString("FolderInfo", "ProgramFolder", FolderInfo.ProgramFolder);
    ini.WriteString("FolderInfo", "LogFolder", FolderInfo.LogFolder);

    const char* tr = "TransmitInfo";
    ini.EraseSection(tr);
    ini.WriteString(tr, "Baudrate", TransmitInfo.Baudrate);
    ini.WriteString(tr, "PortNo", TransmitInfo.PortNo);
    ini.WriteString(tr, "ByteSize", TransmitInfo.ByteSize);
    ini.WriteString(tr, "StopBit", TransmitInfo.StopBit);
    ini.WriteString(tr, "Parity", TransmitInfo.Parity);
    ini.WriteInteger(tr, "AnsInterval", TransmitInfo.AnsInterval);
    ini.WriteInteger(tr, "Retry", TransmitInfo.Retry);
    ini.WriteBool(tr, "RS485", TransmitInfo.RS485);
    ini.WriteBool(tr, "RtsSendHi", TransmitInfo.RtsSendHi);

    const char* ci = "ConnectInfo";
    ini.EraseSection(ci);
    ini.WriteBool(ci, "All", ConnectInfo.All);
    for (int i = 0; i < TConnectInfo::kStations; ++i) {
        const std::string n = std::to_string(i);
        ini.WriteBool(ci, "Chk" + n, ConnectInfo.Chk[i]);
        ini.WriteInteger(ci, "InvType" + n, ConnectInfo.InvType[i]);
        ini.WriteInteger(ci, "Capacity" + n, ConnectInfo.Capacity[i]);
        ini.WriteInteger(ci, "RomVer" + n, ConnectInfo.RomVer[i]);
        ini.WriteString(ci, "Comment" + n, ConnectInfo.Comment[i]);
    }

    for (const PrintSection& ps : kPrintSections) {
        const TPrintInfo& p = this->*ps.member;
        const char* s = ps.name;
        ini.EraseSection(s);
        ini.WriteInteger(s, "PrintRange", p.PrintRange);
        ini.WriteInteger(s, "PrintCount", p.PrintCount);
        ini.WriteInteger(s, "FontSize", p.FontSize);
        ini.WriteString(s, "FontKind", p.FontKind);
        ini.WriteString(s, "HeaderComment", p.HeaderComment);
        ini.WriteBool(s, "HeaderNameOn", p.HeaderNameOn);
        ini.WriteBool(s, "HeaderCommOn", p.HeaderCommOn);
        ini.WriteBool(s, "HeaderDateOn", p.HeaderDateOn);
        ini.WriteBool(s, "HeaderTimeOn", p.HeaderTimeOn);
        ini.WriteBool(s, "HeaderPageOn", p.HeaderPageOn);
        ini.WriteBool(s, "ItemParamOn", p.ItemParamOn);
        ini.WriteBool(s, "ItemRangeOn", p.ItemRangeOn);
        ini.WriteBool(s, "ItemDefaultOn", p.ItemDefaultOn);
        ini.WriteBool(s, "ItemChange", p.ItemChange);
        ini.WriteBool(s, "ColumnAuto", p.ColumnAuto);
        ini.WriteInteger(s, "ColumnCount", p.ColumnCount);
        // Not erased: the three layouts share it, the last one written stays.
        ini.WriteString("PrintInfo", "FixColTextColor", Color(p.FixColTextColor));
        ini.WriteString("PrintInfo", "FixColBackColor", Color(p.FixColBackColor));
    }

    ini.EraseSection("DemoMode");
    ini.WriteBool("DemoMode", "DemoMode", DemoMode);
    ini.EraseSection("RealData");
    ini.WriteBool("RealData", "RealData", RealData);
    ini.EraseSection("Log");
    ini.WriteBool("Log", "LogFg", LogFg);
    ini.WriteString("Log", "LogFileName", LogFileName);
    ini.EraseSection("SysMode");
    // This refreshes Passwd from the current hash of the entered level, so that if SysCodeHash has
    // changed since the code was entered, the next LoadFrom still matches it.
    SetEnteredAccess(enteredAccess_);  // Passwd: the mark of the code last entered
    ini.WriteString("SysMode", "Passwd", Passwd);
    ini.WriteBool("SysMode", "SysMode", SysMode);
    ini.WriteString("SysMode", "SysCodeHash", SysCodeHash);
    ini.WriteString("SysMode", "MonitorCodeHash", MonitorCodeHash);
    // Only the key this program owns; one it never learnt stays unwritten.
    if (ProtocolAtExit >= 0) ini.WriteString("Protocol", "AtExit", ProtocolWord(ProtocolAtExit));
    ini.EraseSection("AlarmInvInfo");
    ini.WriteInteger("AlarmInvInfo", "AlarmInvInfo", AlarmInvInfo);

    // The port devices as the settings dialog leaves them; keys that name no
    // port are the user's own and stay.
    for (const std::string& key : ini.ReadSection("PortDevice"))
        if (PortNumber(key)) ini.DeleteKey("PortDevice", key);
    // Port 7 is written as "Com7". Because the loop above deleted every key that names a port, a
    // differently spelled key such as "COM7" does not remain beside it.
    for (const auto& [port, path] : PortDevice)
        if (!path.empty()) ini.WriteString("PortDevice", "Com" + std::to_string(port), path);

    const char* wp = "WriteParam";
    ini.EraseSection(wp);
    ini.WriteInteger(wp, "WriteMode", WriteParam.WriteMode);
    ini.WriteBool(wp, "Voltage", WriteParam.Voltage);
    ini.WriteBool(wp, "Motor", WriteParam.Motor);
    ini.WriteBool(wp, "Option", WriteParam.Option);
    ini.WriteBool(wp, "Maker", WriteParam.Maker);
    ini.WriteBool(wp, "UnShowParam", WriteParam.UnShowParam);
    ini.WriteBool(wp, "UsrParam", WriteParam.UsrParam);

    const char* tp = "TraceParam";
    ini.EraseSection(tp);
    ini.WriteBool(tp, "Item", TraceParam.Item);
    ini.WriteInteger(tp, "Xdiv", TraceParam.Xdiv);
    ini.WriteBool(tp, "Speed", TraceParam.Speed);
    ini.WriteBool(tp, "Trq", TraceParam.Trq);
    ini.WriteBool(tp, "TrqCurrent", TraceParam.TrqCurrent);
    ini.WriteBool(tp, "MotorOut", TraceParam.MotorOut);
    ini.WriteBool(tp, "OutCurrent", TraceParam.OutCurrent);
    ini.WriteBool(tp, "OutVolt", TraceParam.OutVolt);
    ini.WriteBool(tp, "CmdSpeed", TraceParam.CmdSpeed);
    ini.WriteBool(tp, "CmdTrq", TraceParam.CmdTrq);
    ini.WriteBool(tp, "CmdTrqCurrent", TraceParam.CmdTrqCurrent);
    ini.WriteBool(tp, "CmdMagnetic", TraceParam.CmdMagnetic);
    ini.WriteInteger(tp, "TimeLimit", TraceParam.TimeLimit);
    ini.WriteBool(tp, "Capture", TraceParam.Capture);
    ini.WriteInteger(tp, "CapturePre", TraceParam.CapturePre);
    ini.WriteInteger(tp, "CapturePost", TraceParam.CapturePost);
    // Written as "MIdVoltage", but the case-blind lookup in LoadFrom finds it under "MidVoltage".
    // The order of keys within a section does not affect reading.
    ini.WriteBool(tp, "MIdVoltage", TraceParam.MidVoltage);

    ini.EraseSection("OverWriteInfo");
    ini.WriteBool("OverWriteInfo", "DigiSpeed", OverWriteInfo.DigiSpeed);
    ini.WriteBool("OverWriteInfo", "FuncData", OverWriteInfo.FuncData);
}

// If the existing file cannot be read, the method returns false and writes nothing, so the file is
// not replaced by one without its other sections.
bool TKorvanIniFile::SaveIni(std::string* error) {
    // Start from the file as it is now, so sections the program does not
    // write (the port devices, anything added by hand) are kept.
    TIniFile ini;
    if (!ini.Load(FileName, error)) return false;
    SaveTo(ini);
    return ini.Save(error);
}

// Keeps Passwd and enteredAccess_ in step: Passwd takes the hash of the chosen level, which lets
// LoadFrom restore that level.
void TKorvanIniFile::SetEnteredAccess(TAccessCode access) {
    enteredAccess_ = access;
    switch (access) {
    case TAccessCode::Factory: Passwd = SysCodeHash; break;
    case TAccessCode::Monitor: Passwd = MonitorCodeHash; break;
    case TAccessCode::None: Passwd.clear(); break;
    }
}

// The system code is checked first. Each check is a full argon2id computation, so one call can
// cost two of them.
TAccessCode TKorvanIniFile::ClassifyAccessCode(const std::string& entered) const {
    if (vantel::VerifyAccessCode(SysCodeHash, entered)) return TAccessCode::Factory;
    if (vantel::VerifyAccessCode(MonitorCodeHash, entered)) return TAccessCode::Monitor;
    return TAccessCode::None;
}

// SysMode stays on only with Factory access; any other level turns it off.
void TKorvanIniFile::CheckSysMode() {
    if (enteredAccess_ != TAccessCode::Factory) SysMode = false;
}
