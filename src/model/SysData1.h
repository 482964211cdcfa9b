#pragma once
// The system data module: owns the settings object, a five-slot cache of
// series definition files and the code tables that model file names are built
// from. One per process, reachable through the SysData1 pointer, which the
// creator (GUI, CLI, test) sets.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/KorvanCfgFile.h"
#include "model/KorvanIniFile.h"
#include "model/KorvanSerFile.h"
#include "model/UserMessage.h"

// Where the program reads its shipped files and where it writes its own.
// A run from the build folder keeps everything in the folder of the
// executable; an installed run (or one from a folder it may not write) reads
// the shipped files where they were installed and writes into the user's
// configuration folder.
struct TProgramFolders {
    // Shipped definition files, sample sets and help; only read. Ends in "/".
    std::string Data;
    // The settings file, the logs, Monitor.txt and the default data folder;
    // made when first needed. Ends in "/".
    std::string Write;
    // The user's own definition files, searched before Data; "" for none.
    // Ends in "/" unless empty.
    std::string UserModels;
    // Data is <prefix>/share/vantel beside <prefix>/bin.
    bool Installed = false;

    // Whether the program may write into folder: the system allows it
    // (access) and the folder's mode grants write to someone. The second
    // test makes a folder marked read-only count as such for root too, who
    // passes every access check.
    static bool IsWritableFolder(const std::string& folder);
    // The user's configuration folder for the program:
    // $XDG_CONFIG_HOME/vantel/ (when set and absolute), else ~/.config/vantel/.
    static std::string UserConfigFolder();
    // The rule for an executable in executableFolder: installed when the
    // folder is <prefix>/bin and <prefix>/share/vantel exists; written files
    // go beside the executable only when it is not installed and its folder
    // is writable, else into configFolder; the user's definition files are
    // "models" beside the settings file.
    static TProgramFolders ForExecutable(const std::string& executableFolder, const std::string& configFolder,
                                         bool (*writable)(const std::string&) = IsWritableFolder);
    // The rule for the running executable and this user.
    static TProgramFolders OfThisProgram();
    // Everything in one folder, no user definition files (tests and tools
    // that name their own program folder).
    static TProgramFolders Single(const std::string& folder);
};

class TSysData1 {
public:
    static constexpr int kSerSlots = 5;
    static constexpr const char* kIniFileName = "Vantel.INI";

    // Runs IniFile1Create. programFolder "" means the folders of the running
    // executable (TProgramFolders::OfThisProgram); a named folder holds
    // everything (TProgramFolders::Single). With changeCurrentDirectory the
    // process's current directory becomes the write folder, as at start-up
    // of the program (relative log names land there); tests and tools may
    // leave it alone.
    explicit TSysData1(const std::string& programFolder = "",
                       bool changeCurrentDirectory = true);
    TSysData1(const TProgramFolders& folders, bool changeCurrentDirectory);
    // Runs IniFile1Destroy unless it ran already and SaveOnDestroy is set.
    ~TSysData1();
    TSysData1(const TSysData1&) = delete;
    TSysData1& operator=(const TSysData1&) = delete;

    // Whether the destructor writes the settings file (when IniFile1Destroy
    // was not called explicitly), and whether SaveSettings writes it. Tools
    // that only read may clear it.
    bool SaveOnDestroy = true;

    TKorvanIniFile KorvanIniFile1;
    bool TuningBusy = false;

    // Code tables indexed by one hexadecimal digit of the model code; filled
    // from the shipped tables at creation (replaceable, e.g. by tests).
    std::array<std::string, 16> FamilyTable, GenerationTable, DestinationTable, VoltageTable;

    // The folder definition files and help are read from (the shipped
    // ones), ending in "/": the folder of the executable in a build-folder
    // run, <prefix>/share/vantel/ when installed.
    const std::string& ProgramFolder() const { return folders_.Data; }
    // The folder the settings file and the program's other files are
    // written to, ending in "/".
    const std::string& WriteFolder() const { return folders_.Write; }
    // The user's own definition files: the settings' "Models" folder
    // (relative to the write folder) when named, else the default of the
    // folders; "" for none.
    const std::string& UserModelFolder() const { return userModels_; }
    const TProgramFolders& Folders() const { return folders_; }
    // Full name to load the definition file name (bare, with extension)
    // from: the user's folder when it or one of its fallbacks is there,
    // else the shipped folder.
    std::string ModelFile(const std::string& name) const;

    // Start-up: TuningBusy off, current directory, LoadIni, the system-mode
    // check, the data folder, empty cache slots, code tables.
    void IniFile1Create();
    // Exit: SaveIni (false with an error text when the file cannot be
    // written; the old file is intact). Runs once.
    bool IniFile1Destroy(std::string* error = nullptr);
    // Writes the settings file now, whole or not at all (a dialog that
    // changed the settings was confirmed), so a crash or a power cut does
    // not lose them. Exit still writes. Does nothing (true) when
    // SaveOnDestroy is cleared; false with an error text when the file
    // cannot be written, the old file then intact.
    bool SaveSettings(std::string* error = nullptr);

    // The settings by accessor; today's callers use KorvanIniFile1 itself.
    TKorvanIniFile* GetIniFile() { return &KorvanIniFile1; }

    // The series file of a model (cached; see the name rule and fallbacks).
    // A holder keeps the file it was given: a later miss that picks the slot
    // puts a new object there and leaves the held one as it was.
    std::shared_ptr<const TKorvanSerFile> GetSerFile(std::uint16_t invType, std::uint16_t capacity,
                                                     std::uint16_t romVer);
    // GetSerFile of this module, for TKorvanCfgFile::LoadCfg.
    TSerFileLookup SerFileLookup();
    // Model file name without folder and extension.
    std::string BuildModelName(std::uint16_t invType, std::uint16_t capacity, std::uint16_t romVer);
    // Display name of a model built from the words of its series file.
    std::string FormatInvTypeName(std::uint16_t invType, std::uint16_t capacity, std::uint16_t romVer);
    // The connected stations (all when ConnectInfo.All) as the station lists
    // show them: "NN: display name comment", with the station index 0..30.
    struct TStationEntry {
        int index;
        std::string text;
    };
    std::vector<TStationEntry> ConnectedStations();
    // Makes sure the folder exists (relative names are taken from the write
    // folder); when it cannot be made, *message is "Failed to make folder"
    // (caption "Warning") for the caller to show. Returns name.
    std::string MakeFolder(const std::string& name, TUserMessage* message = nullptr);
    // What start-up (IniFile1Create) has to tell the user; the creator shows
    // it once the message boxes can be shown.
    TUserMessage StartupMessage;

    // The access-code helpers of the settings, for the about window.
    TAccessCode ClassifyAccessCode(const std::string& entered) const {
        return KorvanIniFile1.ClassifyAccessCode(entered);
    }
    void SetEnteredAccess(TAccessCode access) { KorvanIniFile1.SetEnteredAccess(access); }
    TAccessCode EnteredAccess() const { return KorvanIniFile1.EnteredAccess(); }

    // Cache slot i (0..4), for inspection.
    const TKorvanSerFile& SerSlot(int i) const { return *serCache_[i]; }

    // Folder of the running executable, ending in "/".
    static std::string ExecutableFolder();

private:
    int FindSlotForName(std::uint16_t invType) const;

    TProgramFolders folders_;
    std::string userModels_;
    bool changeCurrentDirectory_;
    bool destroyed_ = false;
    std::array<std::shared_ptr<TKorvanSerFile>, kSerSlots> serCache_;
};

// A held series file is the one in a cache slot (tests and inspection).
inline bool operator==(const std::shared_ptr<const TKorvanSerFile>& held, const TKorvanSerFile* slot) {
    return held.get() == slot;
}

// The process-wide module (nullptr until its creator sets it).
extern TSysData1* SysData1;
