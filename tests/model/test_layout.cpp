// Where the program reads its shipped files and where it writes its own: a
// build-folder run, an installed run, a program folder it may not write, and
// the user's own definition files found before the shipped ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFiles.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/SysData1.h"

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

std::string Slash(const fs::path& p) { return p.string() + "/"; }

// Every file under root with its size and time: what a run wrote there.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string stamp = e.is_regular_file() ? std::to_string(e.file_size()) : "dir";
        stamp += "@" + std::to_string(e.last_write_time().time_since_epoch().count());
        out[e.path().string()] = stamp;
    }
    return out;
}

// Sets (or unsets, nullopt) an environment variable for one scope.
struct EnvVar {
    std::string name;
    std::optional<std::string> old;
    EnvVar(std::string n, std::optional<std::string> value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~EnvVar() {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

}  // namespace

TEST(Layout, WritableFolder) {
    TempDir d;
    fs::create_directories(d.path / "rw");
    fs::create_directories(d.path / "ro");
    WriteAll(d / "file", "x");
    ::chmod((d / "ro").c_str(), 0555);
    // A folder marked read-only counts as such for root too, who passes
    // access(W_OK) everywhere: the tests run as root.
    EXPECT_TRUE(TProgramFolders::IsWritableFolder(d / "rw"));
    EXPECT_FALSE(TProgramFolders::IsWritableFolder(d / "ro"));
    EXPECT_FALSE(TProgramFolders::IsWritableFolder(d / "missing"));
    EXPECT_FALSE(TProgramFolders::IsWritableFolder(d / "file"));
    ::chmod((d / "ro").c_str(), 0755);
}

TEST(Layout, RulesByKindOfRun) {
    TempDir d;
    const fs::path config = d.path / "home/.config/vantel";
    // build/bin: the build folder (nothing installed beside it).
    fs::create_directories(d.path / "build/bin");
    // usr/bin with usr/share/vantel: installed; its bin is writable (root),
    // which must not matter.
    fs::create_directories(d.path / "usr/bin");
    fs::create_directories(d.path / "usr/share/vantel");
    // opt/bin without share/vantel, marked read-only: a copied program in a
    // folder it may not write.
    fs::create_directories(d.path / "opt/bin");
    ::chmod((d.path / "opt/bin").c_str(), 0555);
    // tools: a folder not named bin but with share/vantel beside it.
    fs::create_directories(d.path / "tools");
    fs::create_directories(d.path / "share/vantel");

    struct Case {
        const char* run;
        fs::path exe;
        bool installed;
        fs::path data, write;
    } cases[] = {
        {"build folder", d.path / "build/bin", false, d.path / "build/bin", d.path / "build/bin"},
        {"installed", d.path / "usr/bin", true, d.path / "usr/share/vantel", config},
        {"read-only program folder", d.path / "opt/bin", false, d.path / "opt/bin", config},
        {"not a bin folder", d.path / "tools", false, d.path / "tools", d.path / "tools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        for (const std::string& exe : {c.exe.string(), Slash(c.exe)}) {
            const TProgramFolders f = TProgramFolders::ForExecutable(exe, config.string());
            EXPECT_EQ(f.Installed, c.installed);
            EXPECT_EQ(f.Data, Slash(c.data));
            EXPECT_EQ(f.Write, Slash(c.write));
            EXPECT_EQ(f.UserModels, Slash(c.write / "models"));
        }
    }
    ::chmod((d.path / "opt/bin").c_str(), 0755);

    // This test program runs from the build folder: everything beside it,
    // as before.
    const TProgramFolders self = TProgramFolders::OfThisProgram();
    EXPECT_FALSE(self.Installed);
    EXPECT_EQ(fs::canonical(self.Data), fs::canonical(VANTEL_PROGRAM_DIR));
    EXPECT_EQ(self.Write, self.Data);
}

TEST(Layout, UserConfigFolderFollowsXdg) {
    EnvVar home("HOME", "/home/eng");
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    } cases[] = {
        {std::nullopt, "/home/eng/.config/vantel/"},
        {"", "/home/eng/.config/vantel/"},
        {"/srv/cfg", "/srv/cfg/vantel/"},
        {"/srv/cfg/", "/srv/cfg/vantel/"},
        {"relative/cfg", "/home/eng/.config/vantel/"},  // relative values are ignored
    };
    for (const Case& c : cases) {
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(TProgramFolders::UserConfigFolder(), c.expected) << c.xdg.value_or("(unset)");
    }
}

namespace {

// A fake installation: <root>/usr/bin, the shipped definition files in
// <root>/usr/share/vantel, and a user configuration folder that does not
// exist yet.
struct Installed {
    TempDir d;
    fs::path share = d.path / "usr/share/vantel";
    fs::path config = d.path / "home/.config/vantel";
    TProgramFolders folders;
    Installed() {
        fs::create_directories(d.path / "usr/bin");
        fs::create_directories(share);
        for (const auto& e : fs::directory_iterator(VANTEL_PROGRAM_DIR)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".ser" || ext == ".cfg") fs::copy_file(e.path(), share / e.path().filename());
        }
        folders = TProgramFolders::ForExecutable(d / "usr/bin", config.string());
    }
};

}  // namespace

TEST(Layout, InstalledRunWritesOnlyIntoTheConfigFolder) {
    Installed inst;
    ASSERT_TRUE(inst.folders.Installed);
    const auto before = Snapshot(inst.d.path / "usr");
    const fs::path cwd = fs::current_path();
    {
        TSysData1 sys(inst.folders, true);
        EXPECT_EQ(sys.ProgramFolder(), Slash(inst.share));
        EXPECT_EQ(sys.WriteFolder(), Slash(inst.config));
        EXPECT_EQ(sys.KorvanIniFile1.FileName, (inst.config / "Vantel.INI").string());
        // Relative names (the logs) land in the config folder.
        EXPECT_TRUE(fs::equivalent(fs::current_path(), inst.config));
        EXPECT_EQ(sys.KorvanIniFile1.FolderInfo.DataFolder, "Data");
        EXPECT_TRUE(fs::is_directory(inst.config / "Data"));
        EXPECT_TRUE(sys.StartupMessage.Empty());
        EXPECT_EQ(sys.MakeFolder("logs"), "logs");
        EXPECT_TRUE(fs::is_directory(inst.config / "logs"));
        // The shipped definition files are read from share/vantel.
        const std::string name = sys.BuildModelName(0x2113, 0, 0) + ".ser";
        ASSERT_TRUE(fs::exists(inst.share / name)) << name;
        EXPECT_EQ(sys.GetSerFile(0x2113, 0, 0)->FileName, (inst.share / name).string());
    }
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(inst.config / "Vantel.INI"));
    EXPECT_EQ(Snapshot(inst.d.path / "usr"), before);
}

TEST(Layout, UserDefinitionFilesComeFirst) {
    Installed inst;
    const std::string ser = [&] {
        TSysData1 probe(inst.folders, false);
        probe.SaveOnDestroy = false;
        return probe.BuildModelName(0x2113, 0, 0) + ".ser";
    }();
    const std::string cfg = fs::path(ser).replace_extension(".cfg").string();
    ASSERT_TRUE(fs::exists(inst.share / cfg)) << cfg;

    // Nothing of the user's yet: the shipped files.
    {
        TSysData1 sys(inst.folders, false);
        sys.SaveOnDestroy = false;
        EXPECT_EQ(sys.UserModelFolder(), Slash(inst.config / "models"));
        EXPECT_EQ(sys.ModelFile(cfg), (inst.share / cfg).string());
        EXPECT_EQ(sys.GetSerFile(0x2113, 0, 0)->FileName, (inst.share / ser).string());
    }

    // The user's copies in models/ win, also when reached by a fallback
    // (a ROM-specific name falls back to the user's base file); a name the
    // user has no file for still comes from the shipped folder.
    fs::create_directories(inst.config / "models");
    fs::copy_file(inst.share / ser, inst.config / "models" / ser);
    fs::copy_file(inst.share / cfg, inst.config / "models" / cfg);
    const std::string romCfg = fs::path(cfg).stem().string() + "_00123.cfg";
    {
        TSysData1 sys(inst.folders, false);
        sys.SaveOnDestroy = false;
        const std::string models = Slash(inst.config / "models");
        EXPECT_EQ(sys.ModelFile(cfg), models + cfg);
        EXPECT_EQ(sys.ModelFile(romCfg), models + romCfg);
        EXPECT_EQ(sys.ModelFile("MN21SEU2.cfg"), Slash(inst.share) + "MN21SEU2.cfg");
        EXPECT_EQ(sys.GetSerFile(0x2113, 0, 0)->FileName, models + ser);
    }

    // A folder named in the settings replaces models/ (relative to the
    // config folder, or absolute).
    fs::create_directories(inst.d.path / "mine");
    fs::copy_file(inst.share / "MN21SEU2.cfg", inst.d.path / "mine/MN21SEU2.cfg");
    for (const std::string& named : {(inst.d.path / "mine").string(), std::string("../../../mine")}) {
        SCOPED_TRACE(named);
        WriteAll((inst.config / "Vantel.INI").string(), "[Models]\r\nFolder=" + named + "\r\n");
        TSysData1 sys(inst.folders, false);
        EXPECT_EQ(fs::weakly_canonical(sys.ModelFile("MN21SEU2.cfg")),
                  fs::weakly_canonical(inst.d.path / "mine/MN21SEU2.cfg"));
        EXPECT_EQ(sys.ModelFile(cfg), Slash(inst.share) + cfg);  // models/ is no longer searched
        std::string error;
        ASSERT_TRUE(sys.IniFile1Destroy(&error)) << error;
        // Kept in the file as the user wrote it.
        EXPECT_NE(ReadAll((inst.config / "Vantel.INI").string()).find("Folder=" + named), std::string::npos);
    }
}
