/*
 * Chooses the program's read and write folders, loads and saves the settings file, and caches
 * series definition files. The constructors normalize the folders to end in "/" and then run
 * IniFile1Create. IniFile1Create makes the write folder, may change into it, loads the settings,
 * resolves the user model folder and fills the code tables. GetSerFile serves files from five
 * cache slots, or loads the file that BuildModelName and ModelFile name. FormatInvTypeName and
 * ConnectedStations build display text from those files.
 */
#include "model/SysData1.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "model/CodeTables.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/ModelFiles.h"

// The constructor does not set this pointer. The destructor clears it only when it points at the
// object being destroyed.
TSysData1* SysData1 = nullptr;

namespace {

std::string WithSlash(std::string folder) {
    // An empty folder becomes "./", so names appended later stay relative instead of starting at
    // the root.
    if (folder.empty()) folder = "./";
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool MakeFolders(const std::string& path) {
    if (vantel::FolderExists(path)) return true;
    std::size_t pos = 0;
    while (true) {
        // The search starts at pos + 1, so a leading "/" never yields an empty prefix. For "/a/b"
        // the prefixes made are "/a" and then "/a/b" (npos gives the whole path).
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (!part.empty() && !vantel::FolderExists(part)) {
            // EEXIST is tolerated in case the folder appeared between the check and mkdir.
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
        if (pos == std::string::npos) break;
    }
    // The result depends only on whether the full path exists at the end.
    return vantel::FolderExists(path);
}

}  // namespace

std::string TSysData1::ExecutableFolder() {
    std::string buf(4096, '\0');
    // readlink does not add a terminator, so n is used to trim the buffer. Any failure falls back
    // to "./".
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    buf.resize(static_cast<std::size_t>(n));
    return WithSlash(vantel::ExtractFilePath(buf));
}

bool TProgramFolders::IsWritableFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    return (st.st_mode & 0222) != 0;
}

std::string TProgramFolders::UserConfigFolder() {
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return WithSlash(xdg) + "vantel/";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return WithSlash(home.empty() ? "." : home) + ".config/vantel/";
}

TProgramFolders TProgramFolders::ForExecutable(const std::string& executableFolder, const std::string& configFolder,
                                               bool (*writable)(const std::string&)) {
    TProgramFolders f;
    const std::string folder = WithSlash(executableFolder);
    // The trailing slash is stripped to test the last component. For "/usr/bin/", bare is
    // "/usr/bin", its tail is "bin", and share becomes "/usr/share/vantel/".
    const std::string bare = folder.substr(0, folder.size() - 1);
    const std::size_t slash = bare.rfind('/');
    if (slash != std::string::npos && bare.compare(slash + 1, std::string::npos, "bin") == 0) {
        const std::string share = bare.substr(0, slash + 1) + "share/vantel/";
        if (vantel::FolderExists(share)) {
            f.Installed = true;
            f.Data = share;
        }
    }
    if (!f.Installed) f.Data = folder;
    // writable is called only when the program is not installed, because && short-circuits.
    f.Write = !f.Installed && writable(folder) ? folder : WithSlash(configFolder);
    f.UserModels = f.Write + "models/";
    return f;
}

TProgramFolders TProgramFolders::OfThisProgram() {
    return ForExecutable(TSysData1::ExecutableFolder(), UserConfigFolder());
}

TProgramFolders TProgramFolders::Single(const std::string& folder) {
    TProgramFolders f;
    // Single leaves UserModels empty, so ModelFile always reads from Data.
    f.Data = f.Write = WithSlash(folder);
    return f;
}

TSysData1::TSysData1(const std::string& programFolder, bool changeCurrentDirectory)
    : TSysData1(programFolder.empty() ? TProgramFolders::OfThisProgram() : TProgramFolders::Single(programFolder),
                changeCurrentDirectory) {}

TSysData1::TSysData1(const TProgramFolders& folders, bool changeCurrentDirectory)
    : folders_(folders), changeCurrentDirectory_(changeCurrentDirectory) {
    // The folders are normalized here because callers may pass TProgramFolders to this constructor
    // directly.
    folders_.Data = WithSlash(folders_.Data);
    folders_.Write = WithSlash(folders_.Write);
    if (!folders_.UserModels.empty()) folders_.UserModels = WithSlash(folders_.UserModels);
    // Every slot holds an object before IniFile1Create runs, so no slot is ever null.
    for (auto& slot : serCache_) slot = std::make_shared<TKorvanSerFile>();
    IniFile1Create();
}

TSysData1::~TSysData1() {
    if (!destroyed_ && SaveOnDestroy) IniFile1Destroy();
    if (SysData1 == this) SysData1 = nullptr;
}

void TSysData1::IniFile1Create() {
    TuningBusy = false;
    // The user's configuration folder does not exist before the first run.
    MakeFolders(folders_.Write);
    // A failed chdir is only reported, and start-up goes on.
    if (changeCurrentDirectory_ && ::chdir(folders_.Write.c_str()) != 0)
        std::perror(("Cannot change to folder " + folders_.Write).c_str());
    KorvanIniFile1.FileName = folders_.Write + kIniFileName;
    std::string error;
    // A load failure is printed, and start-up continues with whatever LoadIni left in the
    // settings.
    if (!KorvanIniFile1.LoadIni(&error)) std::fprintf(stderr, "%s\n", error.c_str());
    const std::string& named = KorvanIniFile1.ModelFolder;
    if (named.empty())
        userModels_ = folders_.UserModels;
    else
        userModels_ = WithSlash(named[0] == '/' ? named : folders_.Write + named);
    // The system mode survives a restart only with the factory mark.
    KorvanIniFile1.CheckSysMode();
    StartupMessage = TUserMessage();
    // MakeFolder returns the bare name, so the data folder is stored as "Data", relative to the
    // write folder.
    if (KorvanIniFile1.FolderInfo.DataFolder.empty())
        KorvanIniFile1.FolderInfo.DataFolder = MakeFolder("Data", &StartupMessage);
    // Running IniFile1Create again empties the cache. Holders of earlier shared pointers keep
    // their objects.
    for (auto& slot : serCache_) slot = std::make_shared<TKorvanSerFile>();
    for (int i = 0; i < 16; ++i) {
        // Null table entries become empty strings, so that digit adds nothing to a model name.
        FamilyTable[i] = kFamilyCodes[i] ? kFamilyCodes[i] : "";
        GenerationTable[i] = kGenerationCodes[i] ? kGenerationCodes[i] : "";
        DestinationTable[i] = kDestinationCodes[i] ? kDestinationCodes[i] : "";
        VoltageTable[i] = kVoltageCodes[i] ? kVoltageCodes[i] : "";
    }
}

bool TSysData1::IniFile1Destroy(std::string* error) {
    // destroyed_ is set before saving, so the destructor does not retry even when the save fails.
    destroyed_ = true;
    return KorvanIniFile1.SaveIni(error);
}

bool TSysData1::SaveSettings(std::string* error) {
    if (!SaveOnDestroy) return true;
    return KorvanIniFile1.SaveIni(error);
}

std::string TSysData1::MakeFolder(const std::string& name, TUserMessage* message) {
    // An absolute name is used as it stands.
    const std::string path = !name.empty() && name[0] == '/' ? name : folders_.Write + name;
    if (!MakeFolders(path) && message) *message = {"Failed to make folder", "Warning"};
    return name;
}

std::string TSysData1::ModelFile(const std::string& name) const {
    if (!userModels_.empty()) {
        const std::size_t dot = name.rfind('.');
        // The extension keeps its dot, e.g. "X.ser" gives ".ser". The user folder wins only when
        // FindModelFile returns a non-empty result for it.
        const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
        if (!vantel::FindModelFile(userModels_ + name, ext).empty()) return userModels_ + name;
    }
    return folders_.Data + name;
}

int TSysData1::FindSlotForName(std::uint16_t invType) const {
    // A slot with the same code is preferred, then the first empty slot (InvType 0), else slot 0.
    for (int i = 0; i < kSerSlots; ++i)
        if (serCache_[i]->InvType == invType) return i;
    for (int i = 0; i < kSerSlots; ++i)
        if (serCache_[i]->InvType == 0) return i;
    return 0;
}

std::string TSysData1::BuildModelName(std::uint16_t invType, std::uint16_t, std::uint16_t romVer) {
    // Each hex digit indexes one table. For 0x2135 the name is FamilyTable[2] + GenerationTable[1]
    // + DestinationTable[3] + VoltageTable[5].
    const int family = (invType >> 12) & 15, generation = (invType >> 8) & 15;
    std::string name = FamilyTable[family] + GenerationTable[generation] +
                       DestinationTable[(invType >> 4) & 15] + VoltageTable[invType & 15];
    const TKorvanSerFile& slot = *serCache_[FindSlotForName(invType)];
    if (slot.SwDispU != 0 || ((family == 2 || family == 3) && generation == 1 && romVer >= 9000))
        name += "a";
    if (romVer > 0) {
        char buf[16];
        // "%.5d" pads to at least five digits: 901 gives "_00901" and 12000 gives "_12000".
        std::snprintf(buf, sizeof buf, "_%.5d", static_cast<int>(romVer));
        name += buf;
    }
    return name;
}

std::shared_ptr<const TKorvanSerFile> TSysData1::GetSerFile(std::uint16_t invType, std::uint16_t,
                                                             std::uint16_t romVer) {
    for (int i = 0; i < kSerSlots; ++i) {
        const TKorvanSerFile& s = *serCache_[i];
        if (s.InvType != invType) continue;
        // An upper byte of 0x21 or 0x31 means family 2 or 3 with generation 1. These are the
        // models BuildModelName suffixes with "a" from ROM 9000 on.
        const int upper = invType >> 8;
        if (upper == 0x21 || upper == 0x31) {
            // These families have an "a" variant from ROM 9000 on: the cached
            // file counts only when it is the right variant.
            const std::string name = vantel::ExtractFileName(s.FileName);
            // A file name holding "a." or "a_" counts as the "a" variant. A mismatch leaves the
            // loop and reloads.
            const bool variantA = name.find("a.") != std::string::npos || name.find("a_") != std::string::npos;
            if (variantA == (romVer >= 9000)) return serCache_[i];
        } else {
            return serCache_[i];
        }
        break;  // the first slot of the code decides
    }
    // A reload goes into the first empty slot, else slot 0, whatever slot held the mismatched
    // variant.
    int slot = 0;
    for (int i = 0; i < kSerSlots; ++i)
        if (serCache_[i]->InvType == 0) {
            slot = i;
            break;
        }
    const std::string wanted = ModelFile(BuildModelName(invType, 0, romVer) + ".ser");
    std::string last;
    // When no candidate exists, found is empty and the name FindModelFile left in last is loaded
    // instead.
    const std::string found = vantel::FindModelFile(wanted, ".ser", &last);
    // A slot somebody still holds gets a new object, so the holder keeps
    // reading the model it asked for; a slot held by the cache alone is
    // reloaded in place.
    std::shared_ptr<TKorvanSerFile>& s = serCache_[slot];
    if (s.use_count() != 1) s = std::make_shared<TKorvanSerFile>();
    s->FileName = found.empty() ? last : found;
    s->LoadSer();
    return s;
}

TSerFileLookup TSysData1::SerFileLookup() {
    // The lambda captures this, so it must not be called after this module is destroyed.
    return [this](std::uint16_t invType, std::uint16_t capacity, std::uint16_t romVer) {
        return GetSerFile(invType, capacity, romVer);
    };
}

std::string TSysData1::FormatInvTypeName(std::uint16_t invType, std::uint16_t capacity, std::uint16_t romVer) {
    // A zero code and zero capacity give an empty name without any file lookup.
    if (invType == 0 && capacity == 0) return {};
    // Holding the shared pointer keeps this file alive even if a later lookup replaces its slot.
    const auto held = GetSerFile(invType, capacity, romVer);
    const TKorvanSerFile& ser = *held;
    std::string result;
    // Parts are emitted in DispOrder position 1..5. A part whose position is outside 1..5 is left
    // out, and parts sharing a position appear in k order.
    for (int p = 1; p <= 5; ++p)
        for (int k = 0; k <= 4; ++k) {
            if (ser.DispOrder(k) != p) continue;
            switch (k) {
            case 0: result += ser.InvTypeText((invType >> 12) & 15); break;
            case 1: result += ser.GenerationText((invType >> 8) & 15); break;
            case 2: result += ser.SeriesText((invType >> 4) & 15); break;
            case 3: result += ser.VoltageText(invType & 15); break;
            case 4: result += ser.CapacityText(ser.IndexOfCapacityCode(capacity)); break;
            }
        }
    return result;
}

std::vector<TSysData1::TStationEntry> TSysData1::ConnectedStations() {
    std::vector<TStationEntry> out;
    const TConnectInfo& ci = KorvanIniFile1.ConnectInfo;
    for (int i = 0; i < TConnectInfo::kStations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // All overrides the per-station check marks.
        if (!ci.All && !ci.Chk[k]) continue;
        char no[8];
        // The station number is 1-based and padded to two digits: index 0 shows "01" and index 30
        // shows "31".
        std::snprintf(no, sizeof no, "%.2d", i + 1);
        out.push_back({i, std::string(no) + ": " + FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]) +
                              " " + ci.Comment[k]});
    }
    return out;
}
