// Value texts of the parameter editor: every data type and display format,
// the text lists of the series file and the special-value split.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/KorvanSerFile.h"
#include "model/ParamEditorCore.h"

namespace {

// Each case gives the raw word, the data type, whether it is a range end, the scale item, the
// display format and the expected text.
struct FormatCase {
    std::int64_t raw;
    int type;
    bool range;
    int scale;
    int format;
    const char* expected;
};

// Lets gtest print a failing case by its fields instead of as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "raw " << c.raw << " type " << c.type << (c.range ? " range" : " value") << " scale "
        << c.scale << " format " << c.format;
}

class FormatValueTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTable, GivesTheText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(vantel::FormatValue(c.raw, c.type, c.range, c.scale, c.format, nullptr), c.expected);
}

// Worked examples: type 1 reads 16 bits as signed, so 65535 gives -1 and 32768 gives -32768.
// Format 1 shows one decimal, so 1234 gives 123.4. Scale 10 turns 123 into 1230 before two
// decimals give 12.30.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndDecimals, FormatValueTable,
    testing::Values(
        // unsigned and signed words
        FormatCase{1234, 0, false, 1, 1, "123.4"},
        FormatCase{65535, 0, false, 1, 0, "65535"},
        FormatCase{65535, 2, false, 1, 0, "65535"},
        FormatCase{65535, 1, false, 1, 0, "-1"},
        FormatCase{65436, 1, false, 1, 1, "-10.0"},
        FormatCase{-100, 1, true, 1, 0, "-100"},   // a range end stored negative
        FormatCase{32767, 1, false, 1, 0, "32767"},
        FormatCase{32768, 1, false, 1, 0, "-32768"},
        // the scale factor applies before the decimals
        FormatCase{123, 0, false, 10, 2, "12.30"},
        FormatCase{1234, 0, false, 1, 3, "1.234"},
        FormatCase{12345, 0, false, 1, 4, "1.2345"},
        FormatCase{5, 0, false, 1, 2, "0.05"},
        FormatCase{600, 0, false, 0, 1, "0.0"},    // an empty scale item counts 0
        // mantissa and exponent words; values below the exponent's smallest
        // value are raised to it
        FormatCase{0x0465, 3, false, 1, 9, "10.1"},
        FormatCase{0x0400 | 50, 3, false, 1, 9, "10.0"},
        FormatCase{0x0800 | 5, 3, false, 1, 9, "100"},
        FormatCase{0x0C00 | 5, 3, false, 1, 9, "1000"},
        FormatCase{0x007B, 3, false, 1, 9, "1.23"},
        FormatCase{0x03FF, 3, false, 1, 9, "9.99"},   // mantissa capped at 999
        FormatCase{0x8465, 4, false, 1, 9, "-10.1"},
        FormatCase{0x8000, 4, false, 1, 9, "0.00"},   // no "-0.00"
        FormatCase{0x8465, 3, false, 1, 9, "10.1"},   // bit 15 only signs type 4
        FormatCase{1234, 5, false, 1, 10, "12.34"},
        FormatCase{0x4000 | 50, 5, false, 1, 10, "100.0"},
        FormatCase{0xC000 | 9999, 5, false, 1, 10, "99990"},
        FormatCase{0x3FFF, 5, false, 1, 10, "99.99"},  // mantissa capped at 9999
        // pattern steps
        FormatCase{0x0465, 3, false, 1, 8, "F1:10.1"},
        FormatCase{0x3465, 3, false, 1, 8, "F4:10.1"},
        FormatCase{0x9465, 3, false, 1, 8, "R2:10.1"},
        FormatCase{0x4465, 3, false, 1, 8, "10.1"},
        FormatCase{0xB800 | 5, 3, false, 1, 8, "R4:100"},
        // hexadecimal, empty and undefined formats
        FormatCase{255, 0, false, 1, 5, "FF"},
        FormatCase{0, 0, false, 1, 6, "0"},
        FormatCase{0xABCD, 0, false, 1, 6, "ABCD"},
        FormatCase{65535, 1, false, 1, 5, "FFFFFFFF"},
        FormatCase{1234, 0, false, 1, 7, ""},
        FormatCase{1234, 0, false, 1, 1011, ""},
        FormatCase{1234, 0, false, 1, -1, ""},
        // halves round away from zero
        FormatCase{50, 5, false, 1, 0, "1"},
        FormatCase{0x8000 | 50, 4, false, 1, 0, "-1"}));

class FormatValueLists : public testing::Test {
protected:
    // Writes a series file into a folder unique to this process. The ShowChg keys supply the text
    // lists, and a key's number is the display format that uses it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vantel_fmt_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "lists.ser").string();
        std::ofstream(path) << "[Management]\r\nInvType=$2131\r\n"
                            << "[ShowChgData]\r\n"
                            << "ShowChg11=Disable,Enable\r\n"
                            << "ShowChg12=Off,On,Auto\r\n"
                            << "ShowChg20=\"Low speed\",\"High, fast\"\r\n";
        ser_.FileName = path;
        ser_.LoadSer();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Fixes data type 0 and scale 1, so only the raw value, the mode and the format vary.
    std::string Format(std::int64_t raw, bool range, int format) {
        return vantel::FormatValue(raw, 0, range, 1, format, &ser_);
    }

    std::filesystem::path dir_;
    TKorvanSerFile ser_;
};

// A value outside the list, a negative value or a format with no list gives "Err".
TEST_F(FormatValueLists, ValueModeTakesTheEntryOrErr) {
    EXPECT_EQ(Format(0, false, 11), "Disable");
    EXPECT_EQ(Format(1, false, 11), "Enable");
    EXPECT_EQ(Format(2, false, 11), "Err");   // beyond the list
    EXPECT_EQ(Format(-1, false, 11), "Err");
    EXPECT_EQ(Format(2, false, 12), "Auto");
    EXPECT_EQ(Format(0, false, 13), "Err");   // no such list
    // Quoted items with blanks and commas survive the file's quote removal.
    EXPECT_EQ(Format(0, false, 20), "Low speed");
    EXPECT_EQ(Format(1, false, 20), "High, fast");
}

// In range mode only formats 11 and 12 look up a list; every other format shows the plain number.
TEST_F(FormatValueLists, RangeModeUsesListsOnlyForFormats11And12) {
    EXPECT_EQ(Format(1, true, 11), "Enable");
    EXPECT_EQ(Format(0, true, 12), "Off");
    EXPECT_EQ(Format(1, true, 20), "1");
    EXPECT_EQ(Format(5, true, 13), "5");
}

// The split happens only at the first semicolon, so "1;2;3" keeps "2;3" as the second part.
TEST(SpecialValues, SplitAtTheFirstSemicolon) {
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(vantel::SplitSpecialValues("0;"), P("0", ""));
    EXPECT_EQ(vantel::SplitSpecialValues(";999"), P("", "999"));
    EXPECT_EQ(vantel::SplitSpecialValues("7"), P("7", ""));
    EXPECT_EQ(vantel::SplitSpecialValues("1;2;3"), P("1", "2;3"));
    EXPECT_EQ(vantel::SplitSpecialValues(""), P("", ""));
}

}  // namespace
