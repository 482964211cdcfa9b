// Checks the model files and sample data sets shipped in data/: that every
// file loads with the model classes, that the configuration rows are valid
// for the editor, the change dialog and the transfer dialogs, that the series
// files carry what the drive, alarm and tuning windows read, and that the
// demo model's identification resolves to the shipped files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/CodeTables.h"
#include "model/CommaText.h"
#include "model/DemoSet.h"
#include "model/ParamRow.h"
#include "model/ValueCodec.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"
#include "model/KorvanSerFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace fs = std::filesystem;
using vantel::SplitCommaText;

namespace {

const fs::path kSourceData = fs::path(VANTEL_SOURCE_DIR) / "data";
const std::string kProgramDir = std::string(VANTEL_PROGRAM_DIR) + "/";

// The model identification the demo mode answers with (items 23, 24, 25).
constexpr std::uint16_t kDemoInvType = 8467;
constexpr std::uint16_t kDemoCapacity = 3000;
constexpr std::uint16_t kDemoRomVer = 50000;

std::vector<std::string> ShippedFiles(const fs::path& dir, const std::string& ext) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool IsDecimal(const std::string& s, bool allowSign = false) {
    if (s.empty()) return false;
    std::size_t i = (allowSign && s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    return std::all_of(s.begin() + static_cast<long>(i), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The display formats a data type can be shown with: decimals for the plain
// words, hexadecimal for bit words, the exponent-driven formats for the
// mantissa types, value-text lists for unsigned selections.
bool FormatFitsType(int format, int type) {
    switch (type) {
    case 0: return (format >= 0 && format <= 4) || format == 7 || (format >= 11 && format <= 1010);
    case 1: return format >= 0 && format <= 4;
    case 2: return format == 0 || format == 5 || format == 6;
    case 3: return format == 8 || format == 9;
    case 4: return format == 9;
    case 5: return format == 10;
    }
    return false;
}

const std::vector<std::string> kStandardGroups = {"F", "E", "C", "P", "H", "A", "o", "u", "n"};
const std::vector<std::string> kVariantGroups = {"F", "E", "C", "P", "H", "A", "o", "U", "u", "n"};

class ShippedData : public ::testing::Test {
protected:
    void SetUp() override {
        sys_ = std::make_unique<TSysData1>(kProgramDir, false);
        sys_->SaveOnDestroy = false;
        SysData1 = sys_.get();
    }
    void TearDown() override { sys_.reset(); }

    // The configuration of a shipped file, as an editor window loads it.
    bool LoadCfg(const std::string& name, TKorvanCfgFile& cfg, std::uint16_t capacity = 0) {
        cfg.FileName = kProgramDir + name;
        return cfg.LoadCfg(capacity, sys_->SerFileLookup());
    }
    // The text list that display format n shows with this model's series file.
    static std::vector<std::string> List(const TKorvanSerFile& ser, int n) {
        return SplitCommaText(ser.ShowChgText(n));
    }

    std::unique_ptr<TSysData1> sys_;
};

TEST_F(ShippedData, FilesArePresentInPairsWithCrLfLineEnds) {
    const auto sers = ShippedFiles(kSourceData, ".ser");
    const auto cfgs = ShippedFiles(kSourceData, ".cfg");
    const auto prms = ShippedFiles(kSourceData / "Data", ".prm");
    ASSERT_GE(sers.size(), 3u);
    ASSERT_EQ(sers.size(), cfgs.size());
    for (std::size_t i = 0; i < sers.size(); ++i)
        EXPECT_EQ(fs::path(sers[i]).stem(), fs::path(cfgs[i]).stem());
    EXPECT_NE(std::find(prms.begin(), prms.end(), "Sample.prm"), prms.end());

    std::vector<fs::path> all;
    for (const auto& n : sers) all.push_back(kSourceData / n);
    for (const auto& n : cfgs) all.push_back(kSourceData / n);
    for (const auto& n : prms) all.push_back(kSourceData / "Data" / n);
    for (const auto& p : all) {
        SCOPED_TRACE(p.string());
        const std::string bytes = ReadBytes(p);
        ASSERT_FALSE(bytes.empty());
        std::size_t bare = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++bare;
        EXPECT_EQ(bare, 0u) << "line ends without CR";
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        // the build copies data/ beside the executables
        EXPECT_EQ(ReadBytes(kProgramDir + (p.parent_path().filename() == "Data" ? "Data/" : "") +
                            p.filename().string()),
                  bytes);
    }
}

TEST_F(ShippedData, SeriesFilesCarryWhatTheWindowsRead) {
    for (const auto& name : ShippedFiles(kSourceData, ".ser")) {
        SCOPED_TRACE(name);
        TKorvanSerFile ser;
        ser.FileName = kProgramDir + name;
        ASSERT_TRUE(ser.LoadSer());
        ASSERT_NE(ser.InvType, 0);
        EXPECT_FALSE(ser.FileTitle.empty());

        // Alarm list: code, short text, name; codes 0..99 once each; every
        // code the demo answers report (items 16..19) and the tuning error.
        std::set<int> codes;
        for (const auto& line : ser.AlmCode) {
            const auto items = SplitCommaText(line);
            ASSERT_EQ(items.size(), 3u) << line;
            ASSERT_TRUE(IsDecimal(items[0])) << line;
            const int code = std::stoi(items[0]);
            EXPECT_LE(code, 99) << line;
            EXPECT_TRUE(codes.insert(code).second) << "duplicate " << line;
            EXPECT_FALSE(items[1].empty()) << line;
            EXPECT_FALSE(items[2].empty()) << line;
        }
        for (int code : {0, 1, 5, 17, 24, 37}) EXPECT_TRUE(codes.count(code)) << "alarm " << code;

        // Terminals: the sets are ranges the drive window understands, and
        // every function number the demo can report (0..29) has a name.
        EXPECT_TRUE(TKorvanSerFile::TerminalExists(1, ser.XNum));
        EXPECT_TRUE(TKorvanSerFile::TerminalExists(1, ser.YNum));
        EXPECT_FALSE(TKorvanSerFile::TerminalExists(14, ser.XNum));
        EXPECT_FALSE(TKorvanSerFile::TerminalExists(17, ser.YNum));
        for (int i = 0; i < 30; ++i) {
            EXPECT_NE(ser.InputFuncName(i), "?") << "X" << i;
            EXPECT_NE(ser.OutputFuncName(i), "?") << "Y" << i;
        }

        // Capacity table: used entries have a text and rated values; the
        // unknown entry 40 stays empty.
        int used = 0;
        for (int i = 0; i < TKorvanSerFile::kCapacityCount; ++i) {
            const int code = ser.CapacityCode(i);
            if (code == 0 || code == 65535) continue;
            ++used;
            SCOPED_TRACE("capacity " + std::to_string(code));
            EXPECT_EQ(ser.IndexOfCapacityCode(code), i);
            EXPECT_FALSE(ser.CapacityText(i).empty());
            EXPECT_GT(ser.CurrentBase(i), 0);
            EXPECT_GT(ser.TrqCurrentBase(i), 0);
            EXPECT_GT(ser.TrqBase(i), 0);
            EXPECT_GT(ser.MotorBase(i), 0);
            EXPECT_GE(ser.CurrentBase(i), ser.TrqCurrentBase(i));
        }
        EXPECT_GE(used, 5);
        EXPECT_EQ(ser.CapacityText(40), "");
        EXPECT_LE(ser.CapMin, ser.CapMax);
        EXPECT_LE(ser.CapMax, 65535);

        EXPECT_GT(ser.LifeMain, 0);
        EXPECT_GT(ser.LifePrint, 0);
        EXPECT_GT(ser.LifeCool, 0);
        EXPECT_GT(ser.TuningTime, 0);
        EXPECT_GE(ser.TuningTimeOut, ser.TuningTime);
        EXPECT_FALSE(ser.LinkParaFrq.empty());

        // Value-text lists split into non-empty items without stray quotes.
        for (int n = TKorvanSerFile::kShowChgFirst; n <= TKorvanSerFile::kShowChgLast; ++n) {
            if (ser.ShowChg(n).empty() || ser.ShowChg(n) == "Err") continue;
            for (const auto& item : List(ser, n)) {
                EXPECT_FALSE(item.empty()) << "ShowChg" << n;
                EXPECT_EQ(item.find('"'), std::string::npos) << "ShowChg" << n << ": " << item;
            }
        }
    }
}

TEST_F(ShippedData, ConfigurationRowsAreValid) {
    for (const auto& name : ShippedFiles(kSourceData, ".cfg")) {
        SCOPED_TRACE(name);
        TKorvanCfgFile cfg;
        ASSERT_TRUE(LoadCfg(name, cfg));
        EXPECT_EQ(vantel::ExtractFileName(cfg.FileName), name);
        EXPECT_NE(cfg.ManageInfo.Title, "Err");
        EXPECT_GT(cfg.ManageInfo.FileVer, 0);
        ASSERT_GE(cfg.ParamDef.size(), 200u);
        EXPECT_EQ(cfg.ManageInfo.ParamNo, static_cast<int>(cfg.ParamDef.size()));

        // The configuration's series file is the one of the same name.
        const auto ser = sys_->GetSerFile(cfg.ManageInfo.InvType, cfg.ManageInfo.Capacity,
                                               cfg.ManageInfo.RomVer);
        ASSERT_NE(ser, nullptr);
        ASSERT_EQ(vantel::ExtractFileName(ser->FileName), fs::path(name).stem().string() + ".ser");
        EXPECT_EQ(ser->InvType, cfg.ManageInfo.InvType);

        const bool variant = name.find("a.") != std::string::npos;
        const auto& groups = variant ? kVariantGroups : kStandardGroups;
        std::set<std::string> codes;
        std::set<int> types, formats, runAttrs;
        for (std::size_t r = 0; r < cfg.ParamDef.size(); ++r) {
            const std::string& row = cfg.ParamDef[r];
            SCOPED_TRACE(row);
            const auto it = SplitCommaText(row);
            ASSERT_EQ(it.size(), 16u);
            // Rows are exactly what comma text writes: names with blanks or
            // commas quoted, so no item can shift.
            EXPECT_EQ(vantel::BuildCommaText(it), row);
            const std::string& code = it[0];
            ASSERT_EQ(code.size(), 3u);
            EXPECT_EQ(row.substr(0, 3), code);
            EXPECT_TRUE(IsDecimal(code.substr(1)));
            EXPECT_TRUE(codes.insert(code).second) << "duplicate code";
            EXPECT_NE(std::find(groups.begin(), groups.end(), code.substr(0, 1)), groups.end());
            const std::string link = code[0] == 'u' ? "#" + code.substr(1)
                                     : code[0] == 'n' ? "$" + code.substr(1) : code;
            EXPECT_EQ(it[1], link);
            EXPECT_FALSE(it[2].empty());
            EXPECT_FALSE(it[4].empty());
            for (int k : {3, 5, 6, 8, 9, 10, 11, 13, 14, 15})
                ASSERT_TRUE(IsDecimal(it[k], true)) << "item " << k;

            const int minRaw = std::stoi(it[5]), maxRaw = std::stoi(it[6]);
            const int step = std::stoi(it[8]), type = std::stoi(it[9]);
            const int format = std::stoi(it[10]), scale = std::stoi(it[11]);
            const int run = std::stoi(it[13]), timeout = std::stoi(it[14]);
            types.insert(type);
            formats.insert(format);
            runAttrs.insert(run);
            EXPECT_GT(step, 0);
            EXPECT_GT(scale, 0);
            EXPECT_GT(timeout, 0);
            EXPECT_TRUE(run >= 0 && run <= 2);
            EXPECT_TRUE(FormatFitsType(format, type)) << "format " << format << " type " << type;
            EXPECT_GE(minRaw, type == 1 ? -32768 : 0);
            EXPECT_LE(maxRaw, type == 1 ? 32767 : 65535);
            const double lo = vantel::DecodeRaw(minRaw, type), hi = vantel::DecodeRaw(maxRaw, type);
            EXPECT_LE(lo, hi);

            const auto [a, b] = vantel::SplitSpecialValues(it[12]);
            EXPECT_TRUE(a.empty() || IsDecimal(a)) << a;
            EXPECT_TRUE(b.empty() || IsDecimal(b)) << b;
            if (it[15] == "1") {
                ASSERT_TRUE(IsDecimal(it[7], true)) << "numeric default";
                const double d = vantel::DecodeRaw(std::stoi(it[7]), type);
                EXPECT_TRUE((lo <= d && d <= hi) || it[7] == a || it[7] == b) << "default out of range";
                if (step >= 2) {
                    EXPECT_EQ(static_cast<long>(d - lo) % step, 0);
                }
            } else {
                EXPECT_FALSE(it[7].empty()) << "text default";
            }
            if (format >= 11 && format <= 1010) {
                const auto list = List(*ser, format);
                EXPECT_GE(minRaw, 0);
                EXPECT_LT(maxRaw, static_cast<int>(list.size())) << "list " << format << " too short";
            }
        }
        for (int t = 0; t <= 5; ++t) EXPECT_TRUE(types.count(t)) << "data type " << t;
        for (int f = 0; f <= 12; ++f) EXPECT_TRUE(formats.count(f)) << "display format " << f;
        EXPECT_TRUE(runAttrs.count(0));
        EXPECT_TRUE(runAttrs.count(1) || runAttrs.count(2));
        for (const char* c : {"P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "A10", "A11",
                              "A12", "A13", "A14", "A15", "A16", "A17", "F03", "E01", "E20"})
            EXPECT_TRUE(codes.count(c)) << c;
        // The drive window reads the function code of every terminal the
        // series has and labels it with the function name of its value.
        for (int n = 1; n <= 9; ++n) {
            const std::string code = "E0" + std::to_string(n);
            if (!TKorvanSerFile::TerminalExists(n, ser->XNum)) continue;
            ASSERT_TRUE(codes.count(code)) << code;
            const int max = std::stoi(SplitCommaText(cfg.ParamDef[cfg.IndexOfCode(code)])[6]);
            for (int v = 0; v <= max; ++v) EXPECT_NE(ser->InputFuncName(v), "?") << code << "=" << v;
        }
        for (int n = 1; n <= 5; ++n) {
            const std::string code = "E" + std::to_string(19 + n);
            if (!TKorvanSerFile::TerminalExists(n, ser->YNum)) continue;
            ASSERT_TRUE(codes.count(code)) << code;
            const int max = std::stoi(SplitCommaText(cfg.ParamDef[cfg.IndexOfCode(code)])[6]);
            for (int v = 0; v <= max; ++v) EXPECT_NE(ser->OutputFuncName(v), "?") << code << "=" << v;
        }
        EXPECT_TRUE(codes.count(ser->LinkParaFrq)) << ser->LinkParaFrq;
        if (!ser->LinkParaTml.empty()) {
            EXPECT_TRUE(codes.count(ser->LinkParaTml)) << ser->LinkParaTml;
        }
        // The tuning dialog takes its write time-out from the request rows.
        for (const char* c : {"P04", "A13"})
            EXPECT_GE(std::stoi(SplitCommaText(cfg.ParamDef[cfg.IndexOfCode(c)])[14]), 1000) << c;

        // Lists read by line number: nine categories, one line per group of
        // the editor's group list, six and eight exclusion lines. Entries are
        // a group character or a code of this table; group line i holds only
        // codes of group i.
        ASSERT_EQ(cfg.Word.size(), 9u);
        ASSERT_EQ(cfg.AllParam.size(), groups.size());
        ASSERT_EQ(cfg.UnWrite.size(), 6u);
        ASSERT_EQ(cfg.UnAllWrite.size(), 8u);
        auto known = [&](const std::string& e) {
            if (e.size() == 1) return std::find(groups.begin(), groups.end(), e) != groups.end();
            return codes.count(e) > 0;
        };
        for (const auto* list : {&cfg.Word, &cfg.AllParam, &cfg.UnWrite, &cfg.UnAllWrite})
            for (const auto& line : *list)
                for (const auto& e : SplitCommaText(line)) EXPECT_TRUE(known(e)) << "list entry " << e;
        for (const auto* list : {&cfg.Application, &cfg.Word, &cfg.AllParam, &cfg.UnWrite, &cfg.UnAllWrite})
            for (const auto& line : *list) EXPECT_EQ(vantel::BuildCommaText(SplitCommaText(line)), line);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_FALSE(cfg.AllParam[g].empty()) << "group " << groups[g];
            for (const auto& e : SplitCommaText(cfg.AllParam[g])) EXPECT_EQ(e.substr(0, 1), groups[g]);
        }
        std::size_t categorised = 0;
        for (const auto& line : cfg.Word) categorised += !line.empty();
        EXPECT_GE(categorised, 8u);
    }
}

// The code tables decide every model file name; their entries have a fixed
// shape so that names cannot run into each other.
TEST(CodeTables, EntriesHaveTheirShape) {
    auto all = [](const char* s, auto pred) { return *s && std::all_of(s, s + std::strlen(s), pred); };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const bool family = (i >= 1 && i <= 8) || i == 11;
        if (family) {
            EXPECT_TRUE(all(kFamilyCodes[i], upper) && std::strlen(kFamilyCodes[i]) <= 3) << kFamilyCodes[i];
        } else {
            EXPECT_STREQ(kFamilyCodes[i], "");
        }
        if (i == 1) {
            const std::string g = kGenerationCodes[i];
            EXPECT_TRUE(g.size() == 3 && digit(g[0]) && digit(g[1]) && upper(g[2])) << g;
        } else {
            EXPECT_STREQ(kGenerationCodes[i], "");
        }
        if (i >= 2 && i <= 5) {
            EXPECT_TRUE(all(kDestinationCodes[i], upper) && std::strlen(kDestinationCodes[i]) == 2);
        } else {
            EXPECT_STREQ(kDestinationCodes[i], i == 15 ? "Non-standard" : "");
        }
        if (i == 0) {
            EXPECT_STREQ(kVoltageCodes[i], "Undef");
        } else if (i <= 5) {
            EXPECT_TRUE(all(kVoltageCodes[i], digit) && std::strlen(kVoltageCodes[i]) <= 2) << kVoltageCodes[i];
        } else {
            EXPECT_STREQ(kVoltageCodes[i], "");
        }
    }
}

TEST_F(ShippedData, DemoModelResolvesToTheShippedVariantFiles) {
    EXPECT_EQ(sys_->BuildModelName(kDemoInvType, kDemoCapacity, kDemoRomVer), "VX21S4a_50000");
    EXPECT_FALSE(fs::exists(kProgramDir + "VX21S4a_50000.ser"));

    const auto ser = sys_->GetSerFile(kDemoInvType, kDemoCapacity, kDemoRomVer);
    ASSERT_NE(ser, nullptr);
    EXPECT_EQ(vantel::ExtractFileName(ser->FileName), "VX21S4a.ser");
    EXPECT_EQ(ser->InvType, kDemoInvType);
    EXPECT_EQ(sys_->FormatInvTypeName(kDemoInvType, kDemoCapacity, kDemoRomVer), "VX21S-30-4");

    TKorvanCfgFile cfg;
    ASSERT_TRUE(LoadCfg(sys_->BuildModelName(kDemoInvType, kDemoCapacity, kDemoRomVer) + ".cfg", cfg,
                        kDemoCapacity));
    EXPECT_EQ(vantel::ExtractFileName(cfg.FileName), "VX21S4a.cfg");

    // The rated values of the demo capacity feed the actual-data display.
    const int cap = ser->IndexOfCapacityCode(kDemoCapacity);
    ASSERT_LT(cap, 40);
    EXPECT_GT(ser->CurrentBase(cap), 0);

    // Every function code the demo answers with a fixed value holds that
    // value within its range and, for a text list, within the list.
    const std::map<std::string, int> demo = {
        {"P01", 4},    {"P02", 3000}, {"P03", 1842}, {"P06", 1196}, {"P07", 190},
        {"P08", 3255}, {"A10", 4},    {"A11", 3000}, {"A12", 1842}, {"A15", 1196},
        {"A16", 190},  {"A17", 3255}, {"H30", 3},    {"o10", 1},    {"o11", 11}};
    for (const auto& [code, value] : demo) {
        SCOPED_TRACE(code);
        const int r = cfg.IndexOfCode(code);
        ASSERT_GE(r, 0);
        const auto it = SplitCommaText(cfg.ParamDef[r]);
        ASSERT_EQ(it.size(), 16u);
        EXPECT_GE(value, std::stoi(it[5]));
        EXPECT_LE(value, std::stoi(it[6]));
        const int format = std::stoi(it[10]);
        if (format >= 11) {
            const std::string text = vantel::FormatValue(value, std::stoi(it[9]), false, 1, format, ser);
            EXPECT_NE(text, "Err");
        }
    }
    // Terminal functions the demo reports as Random(30).
    for (const char* code : {"E01", "E09", "E20", "E24"}) {
        const auto it = SplitCommaText(cfg.ParamDef[cfg.IndexOfCode(code)]);
        EXPECT_GE(std::stoi(it[6]), 29) << code;
    }
}

// The demo station answers as a drive of its model as delivered; the rule
// is the same for every model, so every shipped model's set is checked:
// each value inside its code's range (or one of its special values) and the
// frequency limits in their order.
TEST_F(ShippedData, EveryDemoValueOfEveryModelLiesInItsRange) {
    // Independent of the rule under test: the range as the definition
    // states it, a negative minimum making the word signed, the mantissa
    // types compared by what the words mean.
    const auto inside = [](const TParamRow& row, int raw) {
        const std::string dec = std::to_string(raw);
        if ((!row.SpecialA.empty() && dec == row.SpecialA) || (!row.SpecialB.empty() && dec == row.SpecialB))
            return true;
        if (row.DataType >= 3 && row.DataType <= 5) {
            const double x = vantel::DecodeRaw(raw, row.DataType);
            const double a = vantel::DecodeRaw(row.Min, row.DataType), b = vantel::DecodeRaw(row.Max, row.DataType);
            return x >= std::min(a, b) && x <= std::max(a, b);
        }
        const int v = row.Min < 0 ? static_cast<std::int16_t>(raw) : raw;
        return v >= row.Min && v <= row.Max;
    };
    const std::vector<std::string> models = ShippedFiles(kSourceData, ".cfg");
    ASSERT_GE(models.size(), 3u);
    for (const std::string& name : models) {
        SCOPED_TRACE(name);
        TKorvanCfgFile cfg;
        ASSERT_TRUE(LoadCfg(name, cfg));
        const vantel::TDemoSet set(cfg);
        std::map<std::string, int> value;
        for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
            const TParamRow& row = cfg.Row(i);
            const std::string code = row.LinkCode.size() == 3 ? row.LinkCode : row.Code.substr(0, 3);
            const auto v = set.Value(code[0], std::stoi(code.substr(1)));
            ASSERT_TRUE(v.has_value()) << row.Code;
            EXPECT_TRUE(inside(row, *v)) << row.Code << " = " << *v << " (" << row.Min << ".." << row.Max << ")";
            value[row.Code] = *v;
        }
        // Maximum, upper and lower limit and the motor's rated frequency are
        // stored alike (0.1 Hz) in every shipped model.
        EXPECT_LE(value.at("F05"), value.at("F04"));
        EXPECT_LE(value.at("F15"), value.at("F03"));
        EXPECT_LE(value.at("F06"), value.at("F03"));
    }
    // The demo model's own set: the motor data the demo has always shown.
    TKorvanCfgFile demo;
    ASSERT_TRUE(LoadCfg(sys_->BuildModelName(kDemoInvType, kDemoCapacity, kDemoRomVer) + ".cfg", demo, kDemoCapacity));
    const vantel::TDemoSet set(demo);
    EXPECT_EQ(set.Value('P', 3), 1842);
    EXPECT_EQ(set.Value('H', 30), 3);
    EXPECT_EQ(set.Value('F', 3), 600);
    EXPECT_FALSE(set.Value('F', 98).has_value());
}

TEST_F(ShippedData, ModelNamesResolveThroughTheFallbacks) {
    struct Case {
        std::uint16_t invType, romVer;
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {0x2113, 50000, "VX21S4a_50000", "VX21S4a"},  // new ROM: the "a" variant
        {0x2113, 9000, "VX21S4a_09000", "VX21S4a"},
        {0x2113, 8999, "VX21S4_08999", "VX21S4"},     // old ROM: the base variant
        {0x2113, 0, "VX21S4", "VX21S4"},
        {0x4122, 1200, "MN21SEU2_01200", "MN21SEU2"},
        {0x4122, 9500, "MN21SEU2_09500", "MN21SEU2"},  // no "a" variant for this family
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys_->BuildModelName(c.invType, 0, c.romVer), c.name);
        const auto ser = sys_->GetSerFile(c.invType, 0, c.romVer);
        ASSERT_NE(ser, nullptr);
        EXPECT_EQ(vantel::ExtractFileName(ser->FileName), std::string(c.file) + ".ser");
        TKorvanCfgFile cfg;
        ASSERT_TRUE(LoadCfg(std::string(c.name) + ".cfg", cfg));
        EXPECT_EQ(vantel::ExtractFileName(cfg.FileName), std::string(c.file) + ".cfg");
        EXPECT_EQ(cfg.ManageInfo.InvType, c.invType);
        EXPECT_FALSE(sys_->FormatInvTypeName(c.invType, ser->CapacityCode(0), c.romVer).empty());
    }
}

TEST_F(ShippedData, SampleDataSetsMatchTheirConfiguration) {
    const fs::path dataDir = fs::path(kProgramDir) / "Data";
    for (const auto& name : ShippedFiles(kSourceData / "Data", ".prm")) {
        SCOPED_TRACE(name);
        TKorvanDatFile dat;
        dat.FileName = (dataDir / name).string();
        ASSERT_TRUE(dat.LoadDat());
        const TManagement& m = dat.Management;
        ASSERT_TRUE(IsBareFileName(m.CfgFile));
        ASSERT_TRUE(fs::exists(kSourceData / m.CfgFile)) << m.CfgFile;
        EXPECT_EQ(m.ParamNo, static_cast<int>(dat.Parameter.size()));

        TKorvanCfgFile cfg;
        ASSERT_TRUE(LoadCfg(m.CfgFile, cfg, m.Capacity));
        EXPECT_EQ(m.InvType, cfg.ManageInfo.InvType);
        EXPECT_EQ(m.CfgVer, cfg.ManageInfo.FileVer);
        const auto ser = sys_->GetSerFile(m.InvType, m.Capacity, m.RomVer);
        ASSERT_NE(ser, nullptr);
        EXPECT_LT(ser->IndexOfCapacityCode(m.Capacity), 40) << "capacity " << m.Capacity;
        EXPECT_FALSE(sys_->FormatInvTypeName(m.InvType, m.Capacity, m.RomVer).empty());

        int lastRow = -1, changed = 0;
        std::set<std::string> seen;
        for (const auto& line : dat.Parameter) {
            SCOPED_TRACE(line);
            const auto comma = line.find(',');
            ASSERT_EQ(comma, 3u);
            const std::string code = line.substr(0, 3), value = line.substr(4);
            ASSERT_TRUE(IsDecimal(value));
            const long raw = std::stol(value);
            ASSERT_LE(raw, 65535);
            EXPECT_TRUE(seen.insert(code).second) << "duplicate code";
            const int r = cfg.IndexOfCode(code);
            ASSERT_GE(r, 0) << "code not in " << m.CfgFile;
            EXPECT_GT(r, lastRow) << "not in configuration order";
            lastRow = r;

            const auto it = SplitCommaText(cfg.ParamDef[r]);
            ASSERT_EQ(it.size(), 16u);
            const int type = std::stoi(it[9]), format = std::stoi(it[10]);
            const auto [a, b] = vantel::SplitSpecialValues(it[12]);
            const double lo = vantel::DecodeRaw(std::stoi(it[5]), type);
            const double hi = vantel::DecodeRaw(std::stoi(it[6]), type);
            const double x = vantel::DecodeRaw(raw, type);
            EXPECT_TRUE((lo <= x && x <= hi) || value == a || value == b) << "out of range";
            if (format >= 11 && format <= 1010) {
                EXPECT_NE(vantel::FormatValue(raw, type, false, 1, format, ser), "Err");
            }
            if (it[15] == "1" && vantel::DecodeRaw(std::stoi(it[7]), type) != x) ++changed;
        }
        EXPECT_GE(changed, 5) << "a sample should differ from the defaults";
    }
}

TEST_F(ShippedData, SampleDataSetsSurviveASaveLoadRoundTrip) {
    const fs::path tmp = fs::temp_directory_path() / ("vantel_shipped_" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    for (const auto& name : ShippedFiles(kSourceData / "Data", ".prm")) {
        SCOPED_TRACE(name);
        TKorvanDatFile original;
        original.FileName = (kSourceData / "Data" / name).string();
        ASSERT_TRUE(original.LoadDat());

        TKorvanDatFile copy;
        copy.Assign(original);
        copy.FileName = (tmp / name).string();
        ASSERT_TRUE(copy.SaveDat()) << copy.LastError();

        TKorvanDatFile back;
        back.FileName = copy.FileName;
        ASSERT_TRUE(back.LoadDat());
        const TManagement &x = original.Management, &y = back.Management;
        EXPECT_EQ(y.Title, x.Title);
        EXPECT_EQ(y.CfgFile, x.CfgFile);
        EXPECT_EQ(y.CfgVer, x.CfgVer);
        EXPECT_EQ(y.InvType, x.InvType);
        EXPECT_EQ(y.Capacity, x.Capacity);
        EXPECT_EQ(y.RomVer, x.RomVer);
        EXPECT_EQ(y.ParamNo, x.ParamNo);
        EXPECT_EQ(back.Parameter, original.Parameter);
        // The program writes these files the way they are shipped.
        const std::string written = ReadBytes(copy.FileName), shipped = ReadBytes(original.FileName);
        const auto diff = std::mismatch(written.begin(), written.end(), shipped.begin(), shipped.end());
        EXPECT_TRUE(written == shipped) << "first difference at byte " << (diff.first - written.begin());
    }
    fs::remove_all(tmp);
}

}  // namespace
