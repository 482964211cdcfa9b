// The value codec: grid cells of definition rows (special values, units,
// scale, lists, the edit mark), edit values to raw words and back, the
// entry's display modes, and the round trip of every shipped definition
// row's minimum, maximum and default.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/KorvanCfgFile.h"
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"
#include "model/ValueCodec.h"

using namespace vantel;

namespace {

// An empty list lookup: with it a list format shows "Err" and a typed text finds nothing to read
// by (NoUnits), as the cases below show.
const TTextListFn kNoLists;

// A definition row with the items that matter here.
TParamRow Row(const std::string& unit, int min, int max, int type, int format, int scale,
              const std::string& specials, int defaultKind = 1) {
    // Builds a comma-separated definition line whose items 7 and 8 are fixed at 0 and 1; the tests
    // overwrite them with SetItem to set the default and the step. The specials item separates the
    // value before ';' (special A) from the one after it (special B).
    return TParamRow::Parse("F01,F01,Name,0," + unit + "," + std::to_string(min) + "," +
                            std::to_string(max) + ",0,1," + std::to_string(type) + "," +
                            std::to_string(format) + "," + std::to_string(scale) + "," + specials +
                            ",1,500," + std::to_string(defaultKind) + ",0");
}

struct CellCase {
    const char* what;
    TParamRow row;
    int value;
    const char* cell;   // ValueCellText
    const char* range;  // RangeCellText
};

// Worked example from the Hz row: 600 with one decimal shows as "60.0Hz". In the scaled row, 123
// times scale 10 is 1230, and with two decimals that shows "12.30".
TEST(ValueCodecCells, ValueAndRangeCellsOfARow) {
    // For the mantissa row, 0x0465 has exponent bits 1 and mantissa 0x65 = 101, so it reads 1010
    // hundredths and shows "10.1". 0x0C00|999 is 999 with exponent 3, which is 999000 hundredths
    // and shows "9990".
    const CellCase cases[] = {
        {"unit after the decimals", Row("Hz", 250, 4000, 0, 1, 1, ""), 600, "60.0Hz", "25.0 - 400.0Hz"},
        {"\"-\" is no unit", Row("-", 0, 5, 0, 0, 1, ""), 3, "3", "0 - 5"},
        {"scale before the decimals", Row("%", 0, 100, 0, 2, 10, ""), 123, "12.30%", "0.00 - 10.00%"},
        {"signed words and a negative range end", Row("%", -100, 100, 1, 0, 1, ""), 65535, "-1%",
         "-100 - 100%"},
        {"special A shown plain, unscaled", Row("s", 1, 3600, 0, 1, 1, "0;"), 0, "0s", "0,0.1 - 360.0s"},
        {"special B shown plain", Row("s", 1, 3600, 0, 1, 1, ";999"), 999, "999s",
         "0.1 - 360.0s,999"},
        {"a value next to a special is formatted", Row("s", 1, 3600, 0, 1, 1, "0;999"), 998, "99.8s",
         "0,0.1 - 360.0s,999"},
        {"mantissa type with its own decimals", Row("kW", 0x007B, 0x0C00 | 999, 3, 9, 1, ""), 0x0465,
         "10.1kW", "1.23 - 9990kW"},
        {"hexadecimal", Row("-", 0, 0xFFFF, 0, 5, 1, ""), 0xABCD, "ABCD", "0 - FFFF"},
        {"a list without a series file", Row("-", 0, 1, 0, 11, 1, ""), 1, "Err", "Err - Err"},
        {"list range ends from format 13 on", Row("-", 0, 4, 0, 13, 1, ""), 0, "Err", "0 - 4"},
    };
    for (const CellCase& c : cases) {
        EXPECT_EQ(ValueCellText(c.value, c.row, kNoLists), c.cell) << c.what;
        EXPECT_EQ(RangeCellText(c.row, kNoLists), c.range) << c.what;
    }
    // A refresh after a paste formats even a special value.
    EXPECT_EQ(PlainValueCellText(0, Row("s", 1, 3600, 0, 1, 1, "0;"), kNoLists), "0.0s");
}

TEST(ValueCodecCells, ListsComeFromTheCaller) {
    const std::vector<std::string> list = {"Off", "On"};
    // The lookup hands out the two-entry list only when asked for 11, the format of the row below.
    // Raw 2 lies past the list's end, so it shows "Err".
    const TTextListFn lists = [&](int n) { return n == 11 ? &list : nullptr; };
    const TParamRow row = Row("-", 0, 1, 0, 11, 1, "");
    EXPECT_EQ(ValueCellText(1, row, lists), "On");
    EXPECT_EQ(ValueCellText(2, row, lists), "Err");
    EXPECT_EQ(RangeCellText(row, lists), "Off - On");
}

// Items 7 and 8 stay text until decoded. The default "-1" only equals the word 65535 after a
// signed row sign-extends that word.
TEST(ValueCodecCells, EditMarkComparesTheDecodedDefault) {
    TParamRow signedRow = Row("-", -100, 100, 1, 0, 1, "");
    signedRow.SetItem(7, "-1");
    EXPECT_FALSE(DiffersFromDefault(65535, signedRow));  // -1 after sign extension
    EXPECT_TRUE(DiffersFromDefault(65534, signedRow));
    TParamRow plain = Row("-", 0, 65535, 0, 0, 1, "");
    plain.SetItem(7, "-1");
    EXPECT_TRUE(DiffersFromDefault(65535, plain));  // type 0 is not sign-extended
}

struct EditCase {
    long long edit;
    int type;
    int pattern;
    int raw;
};

// Type 3 keeps three mantissa digits. Edit 1234 becomes mantissa 123 with exponent 1 (0x0400 |
// 0x7B), and the dropped digit is lost. The pattern goes into the top nibble: pattern 5 becomes
// nibble 9 and pattern 3 becomes nibble 3. Type 5 keeps four digits with the exponent in bits
// 14–15, so 12345 becomes 1234 with exponent 1. Type 4 sets bit 15 for the sign, so -50 becomes
// 0x8032.
TEST(ValueCodecEdit, EditValuesToRawWords) {
    const EditCase cases[] = {
        {1234, 3, -1, 0x047B},           // 12.34 keeps 12.3: exponent 1, mantissa 123
        {1234, 3, 5, 0x047B + 9 * 4096},  // with pattern R2
        {1234, 3, 3, 0x047B + 3 * 4096},  // F4
        {-50, 4, 0, 0x8032},
        {-1, 1, 0, 65535},
        {-32768, 1, 0, 32768},
        {999, 3, 0, 999},
        {1000, 3, 0, 0x0400 | 100},
        {999000, 3, 0, 0x0C00 | 999},
        {12345, 5, 0, 0x4000 | 1234},
        {9999000, 5, 0, 0xC000 | 9999},
        {70000, 0, 0, 65535},  // anything above a word is cut to 65535
        {5, 9, 0, 0},          // unknown type
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(ToRawValue(c.edit, c.type, c.pattern), c.raw) << c.edit << " type " << c.type;

    // The -2 start shows that ToEditValue writes the pattern out on every call, including -1 when
    // the nibble holds none.
    int pattern = -2;
    EXPECT_EQ(ToEditValue(0x047B + 9 * 4096, 3, &pattern), 1230);
    EXPECT_EQ(pattern, 5);
    // Nibbles 4 to 7 are not read back as a pattern. Only 0–3 and 8–11 carry one, which is the
    // rule the shipped-data test below checks.
    EXPECT_EQ(ToEditValue(0x047B + 4 * 4096, 3, &pattern), 1230);
    EXPECT_EQ(pattern, -1);  // 4..7 are no pattern
    EXPECT_EQ(ToEditValue(0x8032, 4), -50);
    // 0x03FF holds mantissa 1023 at exponent 0. It decodes capped at 999, not as 1023.
    EXPECT_EQ(ToEditValue(0x03FF, 3), 999);  // mantissa capped
    EXPECT_EQ(ToEditValue(0xC000 | 9999, 5), 9999000);

    // Each type clamps to its own span: type 1 to 32767 above, type 3 to 0 below, type 4 to
    // -999000, and type 5 to 9999000 above. Type 0 passes -7 through unchanged.
    EXPECT_EQ(ClampEdit(40000, 1), 32767);
    EXPECT_EQ(ClampEdit(-5, 3), 0);
    EXPECT_EQ(ClampEdit(-1000000, 4), -999000);
    EXPECT_EQ(ClampEdit(10000000, 5), 9999000);
    EXPECT_EQ(ClampEdit(-7, 0), -7);
}

struct ModeCase {
    long long value;
    TDisplayMode mode;
    const char* text;
};

// P modes divide by 10^n when showing and multiply back when parsing. PP modes multiply, so 123 in
// PP10 shows "1230". F modes are zero-padded hexadecimal widths.
TEST(ValueCodecEdit, DisplayModesFormatAndParseBack) {
    const ModeCase cases[] = {
        {1234, TDisplayMode::P10000, "0.1234"}, {1234, TDisplayMode::P1000, "1.234"},
        {1234, TDisplayMode::P100, "12.34"},    {-5, TDisplayMode::P100, "-0.05"},
        {600, TDisplayMode::P10, "60.0"},       {-600, TDisplayMode::PP1, "-600"},
        {123, TDisplayMode::PP10, "1230"},      {0xAB, TDisplayMode::F2, "AB"},
        {0xA, TDisplayMode::F3, "00A"},         {0xABCD, TDisplayMode::F4, "ABCD"},
        {0x12345, TDisplayMode::F4, "12345"},   // wider than the mode: not cut
    };
    // Every case must survive format then parse with the same number. That is why the negative
    // hexadecimal case sits outside this loop.
    for (const ModeCase& c : cases) {
        EXPECT_EQ(FormatInMode(c.value, c.mode), c.text) << c.value;
        long long back = -1;
        ASSERT_TRUE(ParseInMode(c.text, c.mode, &back)) << c.text;
        EXPECT_EQ(back, c.value) << c.text;
    }
    // "0000" does not parse back to -3, so this case cannot take part in the round trip.
    EXPECT_EQ(FormatInMode(-3, TDisplayMode::F4), "0000");  // no negative hexadecimal

    long long v = 0;
    // Surrounding blanks and a leading '+' are accepted. Missing decimals are filled in, so "12.3"
    // in P100 gives 1230.
    EXPECT_TRUE(ParseInMode(" 12.3 ", TDisplayMode::P100, &v));
    EXPECT_EQ(v, 1230);
    EXPECT_TRUE(ParseInMode("+.5", TDisplayMode::P10, &v));
    EXPECT_EQ(v, 5);
    // 1.25 in P10 is 12.5 tenths, which gives 13.
    EXPECT_TRUE(ParseInMode("1.25", TDisplayMode::P10, &v));
    EXPECT_EQ(v, 13);  // rounded to the mode's decimals
    EXPECT_TRUE(ParseInMode("80", TDisplayMode::PP10, &v));
    EXPECT_EQ(v, 8);
    // Rejected here: exponent notation, a comma as the decimal point, and a sign anywhere but in
    // front.
    for (const char* bad : {"", " ", "-", ".", "1.2.3", "1-2", "1e3", "12a", "1,5"})
        EXPECT_FALSE(ParseInMode(bad, TDisplayMode::P100, &v)) << '"' << bad << '"';
    EXPECT_FALSE(ParseInMode("G", TDisplayMode::F4, &v));
    // Eight hexadecimal digits would fit, but "100000000" is 2^32.
    EXPECT_FALSE(ParseInMode("100000000", TDisplayMode::F4, &v));  // beyond 32 bits
}

// A value typed as the editor shows it, read back into the word.
TEST(ValueCodecText, ValuesTypedAsShownBecomeTheirWords) {
    using E = TValueTextError;
    const std::vector<std::string> onOff = {"Off", "On"};
    const TTextListFn lists = [&](int n) { return n == 11 ? &onOff : nullptr; };
    const TParamRow hz = Row("Hz", 250, 5000, 0, 1, 1, "");
    // Format 9 on type 3 reads the text as hundredths packed into a three-digit mantissa. 47.6 is
    // 4760, which becomes mantissa 476 with exponent 1: 1024 + 476 = 1500.
    const TParamRow ramp = Row("s", 0, 3432, 3, 9, 1, "");  // three-digit mantissa
    const TParamRow pct = Row("%", -100, 100, 1, 0, 1, "");
    const TParamRow scaled = Row("%", 0, 100, 0, 2, 10, "");
    // Format 8 allows a pattern prefix such as "R2:". Without one the nibble stays 0, which the
    // case below names F1. An unknown prefix is not a number.
    const TParamRow pattern = Row("s", 0, 0xBFFF, 3, 8, 1, "");
    const TParamRow hex = Row("-", 0, 0xFFFF, 2, 5, 1, "");
    const TParamRow list = Row("-", 0, 1, 0, 11, 1, "");
    const TParamRow ratio = Row("-", 0, 500, 0, 2, 1, "");
    struct Case {
        const char* what;
        // Each reference binds to one of the rows declared above, and those rows outlive the case
        // array.
        const TParamRow& row;
        const char* text;
        E error;
        int raw;
        // Unit holds the unit that was typed but not accepted; it is expected empty unless the
        // error is WrongUnit.
        const char* unit = "";
    } cases[] = {
        {"decimals and unit", hz, "60.0Hz", E::None, 600},
        {"fewer decimals, a blank, any case", hz, " 60 hz ", E::None, 600},
        {"more digits than shown", hz, "60.05Hz", E::Inexact, 601},
        {"trailing zeros are no digits", hz, "60.000000Hz", E::None, 600},
        {"another unit", hz, "60s", E::WrongUnit, 0, "s"},
        {"a unit where none is shown", ratio, "1.50Hz", E::WrongUnit, 0, "Hz"},
        {"no number", hz, "sixty", E::NotANumber, 0},
        {"unit alone", hz, "Hz", E::NotANumber, 0},
        {"two points", hz, "6.0.0Hz", E::NotANumber, 0},
        {"blanks only", hz, "  ", E::Empty, 0},
        {"beyond a word", hz, "7000.0Hz", E::OutOfWord, 0},
        {"no unit, shown decimals", ratio, "1.50", E::None, 150},
        {"mantissa word", ramp, "47.6s", E::None, 1500},
        {"mantissa below its exponent", ramp, "0.5s", E::None, 50},
        {"mantissa holds three digits", ramp, "12.34s", E::Inexact, 1147},
        {"mantissa word is never negative", ramp, "-1s", E::OutOfWord, 0},
        {"signed word", pct, "-50%", E::None, 65486},
        {"signed word beyond 16 bits", pct, "-40000%", E::OutOfWord, 0},
        {"scale undone", scaled, "12.30%", E::None, 123},
        {"scale leaves no word for it", scaled, "12.35%", E::Inexact, 124},
        {"pattern step with its prefix", pattern, "R2:12.3s", E::None, 9 * 4096 + 1024 + 123},
        {"pattern step without one is F1", pattern, "12.3", E::None, 1024 + 123},
        {"no such pattern", pattern, "X9:12.3", E::NotANumber, 0},
        {"hexadecimal digits", hex, "ABCD", E::None, 0xABCD},
        {"hexadecimal with 0x", hex, "0x1f", E::None, 0x1F},
        {"no hexadecimal", hex, "G1", E::NotANumber, 0},
        {"named choice", list, "On", E::None, 1},
        {"named choice typed in another case", list, "off", E::None, 0},
        {"no such choice", list, "Maybe", E::NotAChoice, 0},
    };
    // Raw is only compared when the text gave a word (None or Inexact). Unit is compared for every
    // case.
    for (const Case& c : cases) {
        const TValueFromText r = ValueFromText(c.text, c.row, lists);
        EXPECT_EQ(r.Error, c.error) << c.what;
        if (c.error == E::None || c.error == E::Inexact) {
            EXPECT_EQ(r.Raw, c.raw) << c.what;
        }
        EXPECT_EQ(r.Unit, c.unit) << c.what;
    }
    // Nothing to read a text by: a list without its series file, a format
    // that shows nothing, a scale of 0.
    EXPECT_EQ(ValueFromText("On", list, kNoLists).Error, E::NoUnits);
    EXPECT_EQ(ValueFromText("1", Row("-", 0, 9, 0, 7, 1, ""), kNoLists).Error, E::NoUnits);
    EXPECT_EQ(ValueFromText("0%", Row("%", 0, 9, 1, 0, 0, ""), kNoLists).Error, E::NoUnits);
}

// 65435 is -101 after sign extension, so the signed row calls it Below even though the word is
// large. Mantissa words are compared by the number they decode to, not by the word itself.
TEST(ValueCodecText, SettingRangeOfAWord) {
    using R = TRangeCheck;
    struct Case {
        const char* what;
        TParamRow row;
        int raw;
        R expect;
    } cases[] = {
        {"inside", Row("Hz", 250, 5000, 0, 1, 1, ""), 600, R::Inside},
        {"both ends belong to it", Row("Hz", 250, 5000, 0, 1, 1, ""), 5000, R::Inside},
        {"below", Row("Hz", 250, 5000, 0, 1, 1, ""), 60, R::Below},
        {"above", Row("Hz", 250, 5000, 0, 1, 1, ""), 5001, R::Above},
        {"a special value outside", Row("s", 1, 3600, 0, 1, 1, "0;999"), 0, R::Special},
        {"signed inside", Row("%", -100, 100, 1, 0, 1, ""), 65486, R::Inside},
        {"signed below, though a large word", Row("%", -100, 100, 1, 0, 1, ""), 65435, R::Below},
        {"mantissa compared by its number", Row("kW", 0x007B, 0x0C00 | 999, 3, 9, 1, ""), 0x0465, R::Inside},
        {"mantissa below", Row("kW", 0x0465, 0x0C00 | 999, 3, 9, 1, ""), 0x007B, R::Below},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckSettingRange(c.raw, c.row), c.expect) << c.what;
    // Item 8 is the step. A value that lies inside the range but off that step is reported as
    // OffStep: 7 is not a multiple of 5, while 10 is.
    TParamRow stepped = Row("-", 0, 100, 0, 0, 1, "");
    stepped.SetItem(8, "5");
    EXPECT_EQ(CheckSettingRange(7, stepped), R::OffStep);
    EXPECT_EQ(CheckSettingRange(10, stepped), R::Inside);
}

// Every shipped row's range ends and default, typed as the editor shows
// them, come back as words that show the same.
TEST(ValueCodecShippedData, ShownValuesReadBackToTheSameText) {
    namespace fs = std::filesystem;
    // This count guards against a pass with no .cfg files or no rows; the check at the end needs
    // more than 100 values.
    int checked = 0;
    for (const auto& e : fs::directory_iterator(VANTEL_PROGRAM_DIR)) {
        if (e.path().extension() != ".cfg") continue;
        TKorvanCfgFile cfg;
        cfg.FileName = e.path().string();
        // The definitions load with no series lookup, so list formats cannot be read. Those rows
        // are skipped below, and kNoLists is passed.
        ASSERT_TRUE(cfg.LoadCfg(0, TSerFileLookup())) << e.path();
        for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
            const TParamRow& row = cfg.Row(i);
            // Format 7, formats 11 and up, and scale 0 give NoUnits from ValueFromText.
            if (row.DispFormat == 7 || row.DispFormat >= 11 || row.Scale == 0) continue;  // no number shown
            std::vector<int> raws = {row.Min, row.Max};
            if (row.DefaultKind == 1) raws.push_back(row.Default);
            for (const int raw : raws) {
                const std::string shown =
                    FormatValueWith(raw & 0xFFFF, row.DataType, false, row.Scale, row.DispFormat, kNoLists);
                // The unit is appended as the editor shows it, so unit parsing is exercised as
                // well.
                const TValueFromText back = ValueFromText(shown + row.ShownUnit(), row, kNoLists);
                const std::string where = e.path().filename().string() + " " + row.Code + " " + shown;
                ASSERT_EQ(back.Error, TValueTextError::None) << where;
                // The test compares the formatted text, not the word. A mantissa word that is not
                // normalised may read back as a different word that shows the same.
                EXPECT_EQ(FormatValueWith(back.Raw, row.DataType, false, row.Scale, row.DispFormat, kNoLists), shown)
                    << where;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// Every numeric minimum, maximum and default of the shipped definitions goes
// from its raw word to the entry's edit value and back. Plain and signed
// words come back as the stored word; mantissa words come back normalised
// (the smallest exponent that holds the mantissa), so the edit value and the
// shown text survive, and a word that is normalised already comes back as it
// is.
TEST(ValueCodecShippedData, MinMaxAndDefaultsSurviveTheEditRoundTrip) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VANTEL_PROGRAM_DIR))
        if (e.path().extension() == ".cfg") files.push_back(e.path());
    ASSERT_FALSE(files.empty()) << "no shipped definitions in " << VANTEL_PROGRAM_DIR;

    int checked = 0;
    for (const fs::path& file : files) {
        TKorvanCfgFile cfg;
        cfg.FileName = file.string();
        ASSERT_TRUE(cfg.LoadCfg(0, TSerFileLookup())) << file;
        for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
            const TParamRow& row = cfg.Row(i);
            std::vector<int> raws = {row.Min, row.Max};
            if (row.DefaultKind == 1) raws.push_back(row.Default);
            for (const int stored : raws) {
                // A signed code may store a range end negative, so the word is masked first. The
                // text check formats the stored form as well, to confirm that both forms show the
                // same.
                const int raw = stored & 0xFFFF;  // range ends of signed codes may be stored negative
                int pattern = -1;
                const long long edit = ToEditValue(raw, row.DataType, &pattern);
                // ToEditValue gives -1 when there is no pattern. ToRawValue is passed 0 in that
                // case.
                const int back = ToRawValue(edit, row.DataType, pattern < 0 ? 0 : pattern);
                const std::string where = file.filename().string() + " " + row.Code + " raw " +
                                          std::to_string(stored);
                ++checked;
                const unsigned w = static_cast<unsigned>(raw);
                // Types 0–2 are plain words and must come back bit for bit.
                switch (row.DataType) {
                case 0:
                case 1:
                case 2:
                    EXPECT_EQ(back, raw) << where;
                    EXPECT_EQ(FormatValue(back, row.DataType, false, row.Scale, row.DispFormat, nullptr),
                              FormatValue(stored, row.DataType, false, row.Scale, row.DispFormat, nullptr))
                        << where;
                    break;
                case 3:
                case 4:
                case 5: {
                    // The edit value must always survive. The word itself only has to survive when
                    // it is normalised and its high bits are carried.
                    EXPECT_EQ(ToEditValue(back, row.DataType), edit) << where;
                    const bool five = row.DataType == 5;
                    const unsigned m = five ? (w & 0x3FFFu) : (w & 0x3FFu);
                    const unsigned e = five ? (w >> 14) : ((w >> 10) & 3u);
                    const unsigned smallest = five ? 1000u : 100u;
                    // A 10-bit mantissa can hold up to 1023 and a 14-bit one up to 16383, but only
                    // three or four digits count. Anything above is capped on reading.
                    const bool capped = m > (five ? 9999u : 999u);
                    // A word such as type 3 mantissa 5 at exponent 1 (value 50) comes back as
                    // mantissa 50 at exponent 0. That is the same number in a different word.
                    const bool normalised = !capped && (e == 0 || m >= smallest);
                    // Bits above the mantissa and exponent: the pattern of type
                    // 3 and the sign of type 4 are carried, nothing else.
                    const unsigned extra = five ? 0u : (w & 0xF000u);
                    const bool carried = row.DataType == 3
                                             ? ((extra >> 12) <= 3 || ((extra >> 12) >= 8 && (extra >> 12) <= 11))
                                             : row.DataType == 4 ? (extra == 0 || extra == 0x8000u) : true;
                    // A type 4 word with the sign bit on a zero mantissa is minus zero. It reads
                    // as 0 and comes back without the sign.
                    if (normalised && carried && !(row.DataType == 4 && m == 0 && extra == 0x8000u)) {
                        EXPECT_EQ(back, raw) << where;
                    }
                    if (normalised) {
                        EXPECT_EQ(FormatValue(back, row.DataType, false, row.Scale, row.DispFormat, nullptr),
                                  FormatValue(raw, row.DataType, false, row.Scale, row.DispFormat, nullptr))
                            << where;
                    }
                    break;
                }
                default:
                    // ToRawValue gives 0 for any type it does not know.
                    EXPECT_EQ(back, 0) << where;  // unknown types have no raw form
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace

namespace {

TEST(MonitorItems, SignedItemsAreTheLiveAndAlarmTorqueCurrentOutputAndMeterFrequency) {
    std::vector<int> signedItems;
    for (int item = 1; item <= 48; ++item)
        if (IsSignedMonitorItem(item)) signedItems.push_back(item);
    // Of items 1 to 48, only these seven decode as signed.
    EXPECT_EQ(signedItems, (std::vector<int>{6, 7, 8, 10, 33, 34, 36}));
    // A station stores a reply's word sign-extended; either form decodes
    // to the same number.
    const struct {
        int item, stored, value;
    } cases[] = {
        {7, 65536 - 500, -500}, {7, -500, -500},      {7, 32767, 32767},   {36, 32768, -32768},
        {11, 65536 - 500, 65036}, {11, -500, 65036},  {9, 0x10000 + 600, 600}, {21, 282, 282},
    };
    // A signed item reads the low 16 bits as signed, so 65036 and -500 both give -500. An unsigned
    // item reads them unsigned, so -500 gives 65036. Bits above 16 are dropped for both, so item 9
    // gives 600.
    for (const auto& c : cases) EXPECT_EQ(MonitorItemValue(c.item, c.stored), c.value) << c.item << " " << c.stored;
}

}  // namespace
