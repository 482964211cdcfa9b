#pragma once
// The settings object: every user preference of the program, read once from
// "Vantel.INI" beside the executable at start-up and written once at exit.
#include <array>
#include <cstdint>
#include <map>
#include <string>

class TIniFile;

// Which hidden mode the access code entered in the about window opened.
enum class TAccessCode { None, Factory, Monitor };

struct TWindowInfo {
    std::int32_t Flags = 0, ShowCmd = 0, MinPosX = 0, MinPosY = 0, MaxPosX = 0,
                 MaxPosY = 0, PosLeft = 0, PosTop = 0, PosRight = 0, PosBottom = 0;
};

struct TToolBarInfo {
    bool MonitorBar = true;
    bool Parambar = true;
    bool InsMode = false;
};

struct TDriveMode {
    std::int32_t DriveMonita = 0;
    std::int32_t LinkCircum = 0;
    std::int32_t SpeedData = 6000;
    std::int32_t Tab = 0;
    bool AllOn = false;
    bool BroadcastOn = false;
    std::int32_t InvInfo = 0;
};

struct TFolderInfo {
    std::string DataFolder;
    std::string ProgramFolder;
    std::string LogFolder;
};

struct TTransmitInfo {
    std::int32_t AnsInterval = 200;
    std::int32_t Retry = 10;
    std::string PortNo = "Com1";
    std::string Baudrate = "9600bps";
    std::string ByteSize = "8bit";
    std::string StopBit = "2bit";
    std::string Parity = "None";
    bool RS485 = true;
    bool RtsSendHi = true;
};

struct TConnectInfo {
    static constexpr int kStations = 31;
    TConnectInfo();
    bool All = false;
    std::array<bool, kStations> Chk{};
    std::array<std::uint16_t, kStations> InvType{};
    std::array<std::uint16_t, kStations> Capacity{};
    std::array<std::uint16_t, kStations> RomVer{};
    std::array<std::string, kStations> Comment;
};

struct TPrintInfo {
    std::int32_t PrintRange = 0;
    std::int32_t PrintCount = 1;
    std::int32_t FontSize = 8;
    std::string FontKind = "Arial";
    std::string HeaderComment;
    bool HeaderNameOn = true, HeaderDateOn = true, HeaderTimeOn = true,
         HeaderPageOn = true, HeaderCommOn = true, ItemParamOn = true,
         ItemRangeOn = true, ItemDefaultOn = true, ItemChange = true, ColumnAuto = true;
    std::int32_t ColumnCount = 1;
    std::int32_t FixColTextColor = 0x00FFFFFF;  // 0x00BBGGRR
    std::int32_t FixColBackColor = 0x00000000;
};

struct TWriteParam {
    std::int32_t WriteMode = 1;
    bool Voltage = true, Motor = true, Option = true, Maker = true,
         UnShowParam = true, UsrParam = true;
};

struct TTraceParam {
    std::int32_t Xdiv = 0;
    bool Item = true, Speed = true, Trq = false, TrqCurrent = false, MotorOut = false,
         OutCurrent = true, OutVolt = false, CmdSpeed = false, CmdTrq = false,
         CmdTrqCurrent = false, CmdMagnetic = false, MidVoltage = false;
    std::int32_t TimeLimit = 100000;
    // "Capture on alarm": incidents of trips while the trend runs, with
    // these seconds before and after the trip.
    bool Capture = false;
    std::int32_t CapturePre = 5, CapturePost = 5;
};

struct TOverWriteInfo {
    bool DigiSpeed = true;
    bool FuncData = true;
};

struct TParamCellWidth {
    std::int32_t change = 30, code = 31, name = 200, range = 90, init = 60, data = 60;
};

struct TParamCompCellWidth {
    std::int32_t code = 30, name = 250, comp = 90, compto = 100;
};

struct TInvCellWidth {
    std::int32_t no = 30, drive = 257, fout = 91, iout = 78, status = 94;
};

class TKorvanIniFile {
public:
    // argon2id hashes of the factory defaults of the two access codes.
    static const char* const kDefaultSysCodeHash;
    static const char* const kDefaultMonitorCodeHash;

    TKorvanIniFile();

    std::string FileName;  // full path of the settings file

    TWindowInfo VantelWinInfo, InvWinInfo, DriveWinInfo, AlarmWinInfo;
    bool MDIWinInfo = false;
    TToolBarInfo ToolBarInfo;
    TDriveMode DriveMode;
    TFolderInfo FolderInfo;
    TTransmitInfo TransmitInfo;
    TConnectInfo ConnectInfo;
    TPrintInfo ParamPrintInfo, CompPrintInfo, AlarmPrintInfo;
    bool DemoMode = false;
    bool RealData = false;
    // The stored access mark: never a code in the clear, but a copy of the
    // hash of the code last entered (see SetEnteredAccess), or empty.
    std::string Passwd;
    bool SysMode = false;
    bool LogFg = false;
    std::string LogFileName;
    std::int32_t AlarmInvInfo = 0;
    TWriteParam WriteParam;
    TTraceParam TraceParam;
    TOverWriteInfo OverWriteInfo;
    TParamCellWidth ParamCellWidth;
    TParamCompCellWidth ParamcompCellWidth;
    TInvCellWidth InvCellWidth;

    // Settings of the two access codes, stored as argon2id hash strings
    // (section "SysMode", keys "SysCodeHash" and "MonitorCodeHash").
    std::string SysCodeHash = kDefaultSysCodeHash;
    std::string MonitorCodeHash = kDefaultMonitorCodeHash;

    // Section "PortDevice": port number n of "Com<n>" -> device path
    // (Com1=/dev/ttyUSB0). Set in the environment settings dialog; written
    // back as "Com<n>" keys, other keys of the section are kept.
    std::map<int, std::string> PortDevice;
    // Section "Models", key "Folder": where the user keeps definition files
    // of their own, searched before the shipped ones ("" = the default,
    // "models" beside the settings file). Read only; kept in the file as it is.
    std::string ModelFolder;
    // Section "Protocol", key "AtExit": the protocol the desktop program
    // leaves the stations in when it closes ("XPB", "RTU" or "Keypad", as
    // its status bar names it): 0, 1, 2 as the engine's ProtcolChange; -1
    // when the file does not say. The desktop program writes it at exit;
    // vantel-cli takes it as its default, so that it finds the stations
    // where the desktop program left them and leaves them the same way.
    int ProtocolAtExit = -1;
    static const char* ProtocolWord(int protocol);  // "XPB", "RTU", "Keypad"; "" otherwise
    static int ProtocolOfWord(const std::string& word);  // -1 for any other word

    // Device path configured for a port text such as "Com3"; "" when none.
    std::string PortDevicePath(const std::string& portNo) const;
    // The number n of a port text "Com<n>" (any letter case), 1..255; 0 when
    // the text is not one.
    static int PortNumber(const std::string& portNo);

    // Reads FileName (a missing file gives every default). Afterwards
    // EnteredAccess() is Factory when Passwd equals SysCodeHash, Monitor when
    // it equals MonitorCodeHash, else None. False (defaults kept) when the
    // file exists but cannot be read.
    bool LoadIni(std::string* error = nullptr);
    void LoadFrom(const TIniFile& ini);
    // Writes every known section of FileName anew (other sections are kept)
    // and replaces the file atomically. False with an error text on failure;
    // the old file is then intact.
    bool SaveIni(std::string* error = nullptr);
    void SaveTo(TIniFile& ini);

    // Which code the user entered last in the about window. Setting it also
    // sets Passwd to the matching hash (or empty), so that SaveIni stores it.
    void SetEnteredAccess(TAccessCode access);
    TAccessCode EnteredAccess() const { return enteredAccess_; }
    // Which code an entered text is (verified against the two hashes).
    TAccessCode ClassifyAccessCode(const std::string& entered) const;
    // The start-up rule: the system mode survives only with the factory mark.
    void CheckSysMode();

private:
    TAccessCode enteredAccess_ = TAccessCode::None;
};

namespace vantel {
// true when code matches an argon2id hash string made by crypto_pwhash_str.
bool VerifyAccessCode(const std::string& hash, const std::string& code);
}  // namespace vantel
