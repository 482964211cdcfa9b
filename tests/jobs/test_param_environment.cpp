// The environment dialog's parameter page without its window: the choices
// it offers for an editor's set (the configuration files of the program
// folder, the capacities of the model), and what OK does to the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "jobs/ParamEnvironment.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace fs = std::filesystem;

TEST(ParamEnvironment, ConfigurationFilesOfAFolder) {
    const fs::path dir = fs::temp_directory_path() / ("vantel_paramenv_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub.cfg");  // a folder, not a file
    for (const char* name : {"b.cfg", "A.CFG", "c.cfg.bak", ".hidden.cfg", "notes.txt", "a2.Cfg"})
        std::ofstream(dir / name) << "x";
    EXPECT_EQ(TParamEnvironment::ConfigurationFiles(dir.string()), (std::vector<std::string>{"A.CFG", "a2.Cfg", "b.cfg"}));
    EXPECT_TRUE(TParamEnvironment::ConfigurationFiles((dir / "missing").string()).empty());
    fs::remove_all(dir);
}

TEST(ParamEnvironment, OffersTheSetsOwnChoicesAndOkAppliesTheUsers) {
    TSysData1 sys(VANTEL_PROGRAM_DIR "/", false);
    sys.SaveOnDestroy = false;
    TParamEditorCore core(&sys);
    ASSERT_EQ(core.OpenParameterFile(std::string(VANTEL_PROGRAM_DIR) + "/Data/Sample.prm"),
              TParamEditorCore::TOpenResult::Ok);
    core.Saved = true;
    const std::uint16_t own = core.Dat.Management.Capacity;

    TParamEnvironment env = TParamEnvironment::Of(sys, core, "the model");
    EXPECT_EQ(env.ModelName, "the model");
    EXPECT_TRUE(env.Standard);
    ASSERT_GE(env.CfgIndex, 0);
    EXPECT_EQ(env.CfgFiles[static_cast<std::size_t>(env.CfgIndex)], "VX21S4a.cfg");
    ASSERT_GT(env.CapacityCodes.size(), 1u);
    ASSERT_EQ(env.CapacityTexts.size(), env.CapacityCodes.size());
    ASSERT_GE(env.CapacityIndex, 0);
    EXPECT_EQ(env.CapacityCodes[static_cast<std::size_t>(env.CapacityIndex)], own);

    // Standard: the set's own definition; the capacity chosen is taken.
    const int other = env.CapacityIndex == 0 ? 1 : 0;
    env.CapacityIndex = other;
    EXPECT_EQ(env.ApplyTo(core), "VX21S4a.cfg");
    EXPECT_EQ(core.Dat.Management.Capacity, env.CapacityCodes[static_cast<std::size_t>(other)]);
    EXPECT_FALSE(core.Saved);

    // Special: the file chosen; no capacity chosen leaves the set's.
    const std::uint16_t kept = core.Dat.Management.Capacity;
    env.Standard = false;
    env.CapacityIndex = -1;
    const auto plain = std::find(env.CfgFiles.begin(), env.CfgFiles.end(), "VX21S4.cfg");
    ASSERT_NE(plain, env.CfgFiles.end());
    env.CfgIndex = static_cast<int>(plain - env.CfgFiles.begin());
    EXPECT_EQ(env.ApplyTo(core), "VX21S4.cfg");
    EXPECT_EQ(core.Dat.Management.Capacity, kept);
    env.CfgIndex = -1;
    EXPECT_EQ(env.ApplyTo(core), "");
}
