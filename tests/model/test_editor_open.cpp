// The editor's file work on a private program folder: opening a data file
// with its configuration, the failures, the definition switch with its data
// rebuild, text lists from the series file, saving and the text export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EditorCaller.h"
#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Binary mode, so the CRLF line ends come back unchanged for the byte comparison.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorFiles : public testing::Test, protected edtest::TEditorCaller {
protected:
    void SetUp() override {
        // The process id plus the test name keeps concurrent runs and tests from sharing a folder.
        // remove_all clears anything left by an earlier run.
        dir_ = fs::temp_directory_path() /
               ("vantel_editor_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        folder_ = dir_.string() + "/";
        // SaveOnDestroy is cleared before the core is built on this object.
        sys_ = std::make_unique<TSysData1>(folder_, false);
        sys_->SaveOnDestroy = false;
        core_ = std::make_unique<TParamEditorCore>(sys_.get());
    }
    void TearDown() override {
        // core_ holds the raw pointer from sys_.get(), so it is destroyed first.
        core_.reset();
        sys_.reset();
        fs::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A configuration with the given rows (16 items each) and groups F, E.
    void WriteCfg(const std::string& name, const Lines& rows) {
        // Definition rows are numbered from 0 in ParamDefine, and AllParam offers only the F and E
        // groups.
        std::string text = "[Management]\r\nTitle=Test\r\nInvType=$2113\r\n[ParamDefine]\r\n";
        for (std::size_t i = 0; i < rows.size(); ++i)
            text += std::to_string(i) + "=" + rows[i] + "\r\n";
        text += "[AllParam]\r\n0=F\r\n1=E\r\n";
        Write(name, text);
    }
    void WritePrm(const std::string& name, const std::string& cfg, const Lines& lines) {
        // Data lines go under keys Param0, Param1 and so on. The CfgFile value is the bare
        // configuration name that opening resolves within the folder.
        std::string text = "[Management]\r\nTitle=Set\r\nCfgFile=" + cfg +
                           "\r\nInvType=$2113\r\nCapacity=370\r\nRomVer=0\r\n[Parameter]\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += "Param" + std::to_string(i) + "=" + lines[i] + "\r\n";
        Write(name, text);
    }
    static std::string Row(const std::string& code, const std::string& def = "0",
                           const std::string& format = "0") {
        // 16 items. The name is quoted because it holds a blank. The range is 0 to 1000, and
        // format is item 10 counting from 0.
        return code + "," + code + ",\"Name " + code + "\",0,-,0,1000," + def + ",1,0," + format +
               ",1,,1,500,1";
    }
    Lines ShownCodes() const { return edtest::ShownCodes(*core_); }

    fs::path dir_;
    std::string folder_;
    std::unique_ptr<TSysData1> sys_;
    std::unique_ptr<TParamEditorCore> core_;
};

TEST_F(EditorFiles, OpenPrunesTheDefinitionAndKeepsUnlistedValues) {
    WriteCfg("T1.cfg", {Row("F00"), Row("F01"), Row("E01"), Row("E02")});
    WritePrm("set.prm", "T1.cfg", {"F00,1", "E01,7", "X01,5"});
    // Opening reads set.prm, then the T1.cfg it names, and prunes F01 and E02, which have no data.
    ASSERT_EQ(Shown(core_->OpenParameterFile(folder_ + "set.prm", &message_)), TParamEditorCore::TOpenResult::Ok);
    EXPECT_TRUE(boxes_.Shown.empty());
    EXPECT_TRUE(core_->Saved);
    // -1 here: the set came from a file, not a station.
    EXPECT_EQ(core_->StationNo, -1);
    EXPECT_EQ(ShownCodes(), Lines({"F00", "E01"}));
    EXPECT_EQ(core_->Cfg.ManageInfo.ParamNo, 2);
    EXPECT_EQ(core_->Dat.Management.ParamNo, 3);
    EXPECT_EQ(core_->Dat.Parameter, Lines({"F00,1", "E01,7", "X01,5"}));
    for (const std::string& row : core_->Cfg.ParamDef)
        EXPECT_EQ(vantel::SplitCommaText(row).size(), 17u) << row;
    // The stored name is the full path, though the data file names only T1.cfg.
    EXPECT_EQ(core_->StandardCfgName, folder_ + "T1.cfg");
    EXPECT_TRUE(core_->IsStandardDefinition);

    // The value that the definition does not list is saved again.
    ASSERT_TRUE(core_->SaveDataFile(folder_ + "copy.prm"));
    TKorvanDatFile back;
    back.FileName = folder_ + "copy.prm";
    ASSERT_TRUE(back.LoadDat());
    EXPECT_EQ(back.Parameter, Lines({"F00,1", "E01,7", "X01,5"}));
}

TEST_F(EditorFiles, OpenFailuresAreReportedAndChangeNothing) {
    struct Case {
        const char* cfgName;
        TParamEditorCore::TOpenResult result;
        const char* message;
    };
    WriteCfg("T1.cfg", {Row("F00")});
    // Names with ".." or a folder part are refused as invalid before any file is looked for. They
    // report the same message as a missing file.
    const Case cases[] = {
        {"Missing1.cfg", TParamEditorCore::TOpenResult::CfgMissing,
         "Parameter configuration file does not exist"},
        // would reach the real file T1.cfg if it were joined to the folder
        {"../x/../T1.cfg", TParamEditorCore::TOpenResult::CfgNameInvalid,
         "Parameter configuration file does not exist"},
        {"sub/T1.cfg", TParamEditorCore::TOpenResult::CfgNameInvalid,
         "Parameter configuration file does not exist"},
    };
    // set.prm is rewritten for each case; each failure must leave the data and the definition
    // empty.
    for (const Case& c : cases) {
        WritePrm("set.prm", c.cfgName, {"F00,1"});
        boxes_.Shown.clear();
        EXPECT_EQ(Shown(core_->OpenParameterFile(folder_ + "set.prm", &message_)), c.result) << c.cfgName;
        ASSERT_EQ(boxes_.Shown.size(), 1u) << c.cfgName;
        EXPECT_EQ(boxes_.Shown[0].Text, c.message);
        EXPECT_EQ(boxes_.Shown[0].Caption, "Warning");
        EXPECT_TRUE(core_->Dat.Parameter.empty()) << c.cfgName;
        EXPECT_TRUE(core_->Cfg.ParamDef.empty()) << c.cfgName;
    }
    boxes_.Shown.clear();
    const std::string missing = folder_ + "none.prm";
    EXPECT_EQ(Shown(core_->OpenParameterFile(missing, &message_)), TParamEditorCore::TOpenResult::DataMissing);
    ASSERT_EQ(boxes_.Shown.size(), 1u);
    // The message carries the full path that was asked for.
    EXPECT_EQ(boxes_.Shown[0].Text, missing + " does not exist");
    EXPECT_EQ(boxes_.Shown[0].Caption, "Warning");
}

TEST_F(EditorFiles, ExactRomDefinitionIsNotTheStandardOne) {
    WriteCfg("T21S4a.cfg", {Row("F00")});
    // Only the plain T21S4a.cfg exists, so the name with a suffix is served by it.
    WritePrm("set.prm", "T21S4a_09100.cfg", {"F00,1"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    EXPECT_TRUE(core_->IsStandardDefinition);  // loaded through the fallback
    EXPECT_EQ(vantel::ExtractFileName(core_->Cfg.FileName), "T21S4a.cfg");

    // Once the exact file exists, opening again loads it instead.
    WriteCfg("T21S4a_09100.cfg", {Row("F00")});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    EXPECT_FALSE(core_->IsStandardDefinition);  // the ROM-specific file itself
}

TEST_F(EditorFiles, TextListsComeFromTheModelsSeriesFile) {
    // $2113 with ROM 0 is the model file name VX21S4.
    Write("VX21S4.ser", "[Management]\r\nInvType=$2113\r\n[ShowChgData]\r\n"
                        "ShowChg11=Off,On\r\nShowChg14=\"Slow, soft\",\"Fast\"\r\n");
    WriteCfg("T1.cfg", {Row("F00", "0", "11"), Row("F01", "1", "14")});
    WritePrm("set.prm", "T1.cfg", {"F00,1", "F01,0"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    ASSERT_EQ(core_->Grid().size(), 3u);
    const auto& f00 = core_->Grid()[1];
    // Format 11 takes the ShowChg11 list. A value past the list's end prints "Err", so the range 0
    // to 1000 reads "Off - Err" and the data 1 reads "On".
    EXPECT_EQ(f00[3], "Off - Err");     // range: the list for format 11 (max 1000 is beyond it)
    EXPECT_EQ(f00[4], "Off");
    EXPECT_EQ(f00[5], "On");
    const auto& f01 = core_->Grid()[2];
    EXPECT_EQ(f01[3], "0 - 1000");      // from format 13 on the range is the raw decimal
    // The default 1 picks the second ShowChg14 item. The quoted "Slow, soft" is one item despite
    // its comma.
    EXPECT_EQ(f01[4], "Fast");
    EXPECT_EQ(f01[5], "Slow, soft");
    EXPECT_EQ(core_->FormatValue(1, 0, false, 1, 11), "On");
    // Value 2 is past the two-item list, so it prints "Err".
    EXPECT_EQ(core_->FormatValue(2, 0, false, 1, 11), "Err");
}

TEST_F(EditorFiles, ChangeDefinitionRebuildsTheData) {
    WriteCfg("T1.cfg", {Row("F00"), Row("F01"), Row("E01")});
    WriteCfg("T2.cfg", {Row("E01"), Row("F01"), Row("E05", "3")});
    WritePrm("set.prm", "T1.cfg", {"F00,1", "F01,2", "E01,3", "X01,9"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    // Set false first so the check below shows that the switch leaves the set unsaved.
    core_->Saved = false;

    // The second argument marks whether the new definition is the standard one. T2.cfg is not.
    ASSERT_TRUE(core_->ChangeParameterDefinition("T2.cfg", false));
    // Shared codes keep their values, new ones get 0; order of the new rows;
    // values of codes the new definition lacks are gone.
    EXPECT_EQ(core_->Dat.Parameter, Lines({"E01,3", "F01,2", "E05,0"}));
    // The data now names the bare new file, and both counts follow the three new rows.
    EXPECT_EQ(core_->Dat.Management.CfgFile, "T2.cfg");
    EXPECT_EQ(core_->Dat.Management.ParamNo, 3);
    EXPECT_EQ(core_->Cfg.ManageInfo.ParamNo, 3);
    EXPECT_FALSE(core_->IsStandardDefinition);
    EXPECT_FALSE(core_->Saved);
    EXPECT_EQ(ShownCodes(), Lines({"E01", "F01", "E05"}));
    // Row 3 is E05, whose filled value 0 differs from its default 3.
    EXPECT_EQ(core_->Grid()[3][0], "*");  // 0 differs from the default 3
    EXPECT_EQ(vantel::SplitCommaText(core_->Cfg.ParamDef[0]).size(), 17u);

    // Back to the standard definition named by the file.
    ASSERT_TRUE(core_->ChangeParameterDefinition("T1.cfg", true));
    // F00 had lost its 1 in the switch to T2, so it comes back as 0. X01 is gone for good.
    EXPECT_EQ(core_->Dat.Parameter, Lines({"F00,0", "F01,2", "E01,3"}));
    EXPECT_TRUE(core_->IsStandardDefinition);
}

TEST_F(EditorFiles, ChangeToAMissingDefinitionKeepsEverything) {
    WriteCfg("T1.cfg", {Row("F00"), Row("F01")});
    WritePrm("set.prm", "T1.cfg", {"F00,1", "F01,2"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    const Lines defBefore = core_->Cfg.ParamDef;
    boxes_.Shown.clear();
    EXPECT_FALSE(Shown(core_->ChangeParameterDefinition("Nope.cfg", false, &message_)));
    // A name with ".." is refused like a missing one, giving one box for each call.
    EXPECT_FALSE(Shown(core_->ChangeParameterDefinition("../T1.cfg", false, &message_)));
    ASSERT_EQ(boxes_.Shown.size(), 2u);
    EXPECT_EQ(boxes_.Shown[0].Text, "Parameter configuration file does not exist");
    // Data, its configuration name and the definition rows all stay as they were.
    EXPECT_EQ(core_->Dat.Parameter, Lines({"F00,1", "F01,2"}));
    EXPECT_EQ(core_->Dat.Management.CfgFile, "T1.cfg");
    EXPECT_EQ(core_->Cfg.ParamDef, defBefore);
}

TEST_F(EditorFiles, SaveResetsChangeMarksAndExportLeavesTheSetAlone) {
    WriteCfg("T1.cfg", {Row("F00"), Row("F01", "5")});
    WritePrm("set.prm", "T1.cfg", {"F00,1", "F01,5"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    // Set so the save can be seen to clear it.
    core_->StationNo = 3;
    ASSERT_TRUE(core_->SetData("F01", 9));
    // Sets item 16 of the definition row to "1"; UpdateRow then redraws the grid row.
    core_->MarkDefinitionChanged(core_->FindDefinitionRow("F01"));
    core_->UpdateRow("F01", core_->FindGridRow("F01"));
    EXPECT_FALSE(core_->Saved);
    EXPECT_EQ(vantel::SplitCommaText(core_->Cfg.ParamDef[1])[16], "1");

    // Exporting writes the text file only: the set stays unsaved and keeps its file name.
    ASSERT_TRUE(core_->ExportTextFile(folder_ + "list.CSV"));
    EXPECT_FALSE(core_->Saved);
    EXPECT_EQ(core_->Dat.FileName, folder_ + "set.prm");
    EXPECT_EQ(ReadAll(dir_ / "list.CSV"), core_->ExportText());
    // F01's default 5 and data 9 differ, so its row carries "*".
    EXPECT_NE(core_->ExportText().find("\r\n*,F01,\"Name F01\",\"0 - 1000\",5,9\r\n"), std::string::npos);

    // Saving marks the set saved, forgets the station and clears the change marks in both the
    // definition and the grid.
    ASSERT_TRUE(core_->SaveDataFile(folder_ + "saved.prm"));
    EXPECT_TRUE(core_->Saved);
    EXPECT_EQ(core_->StationNo, -1);
    EXPECT_EQ(vantel::SplitCommaText(core_->Cfg.ParamDef[1])[16], "0");
    EXPECT_EQ(core_->Grid()[2][6], "0");
    // A fresh core reads the saved file back, through the T1.cfg it names.
    TParamEditorCore again(sys_.get());
    ASSERT_EQ(again.OpenParameterFile(folder_ + "saved.prm"), TParamEditorCore::TOpenResult::Ok);
    EXPECT_EQ(again.LookupData("F01"), 9);
}

TEST_F(EditorFiles, SaveIntoAMissingFolderFailsAndKeepsTheFileName) {
    WriteCfg("T1.cfg", {Row("F00")});
    WritePrm("set.prm", "T1.cfg", {"F00,1"});
    ASSERT_EQ(core_->OpenParameterFile(folder_ + "set.prm"), TParamEditorCore::TOpenResult::Ok);
    std::string error;
    // The failure is returned with an error text, and the data keeps the name it was opened from.
    EXPECT_FALSE(core_->SaveDataFile(folder_ + "no/such/set.prm", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(core_->Dat.FileName, folder_ + "set.prm");
    // The export fails the same way for a missing folder.
    EXPECT_FALSE(core_->ExportTextFile(folder_ + "no/such/list.txt"));
}

}  // namespace
