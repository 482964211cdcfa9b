#pragma once
// The one place where a function code's 16-bit word becomes text and an
// entered number becomes a word again: decoding by data type, the display
// formats with scale, text lists and special values, the grid cells with
// their unit and change mark, the change dialog's edit values, clamps and
// entry display modes. The editor grid, the change dialog, the numeric entry
// control and vantel-cli all go through here, so every view agrees.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TKorvanSerFile;
struct TParamRow;

namespace vantel {

// raw as a signed 16-bit number.
inline int SignExtend16(int raw) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw)); }

// --- monitor items ------------------------------------------------------------

// The monitor items whose word is a two's-complement number: the meter
// frequency (6), torque (7), torque current (8) and motor output (10), and
// the torque, torque current and motor output recorded at the latest alarm
// (33, 34, 36). Every other item is an unsigned word; the output frequency
// (9, 35) carries its sign apart. The one list every window, the trend and
// vantel-cli decode monitor values by.
bool IsSignedMonitorItem(int item);
// The number monitor item `item` stands for, from its value as a station
// stores it (sign-extended or not): -32768..32767 for a signed item,
// 0..65535 for any other.
int MonitorItemValue(int item, int stored);

// The number a raw 16-bit word stands for under a data type (0..5), before
// the scale factor. Unknown types read the word as unsigned.
double DecodeRaw(std::int64_t raw, int dataType);

// A number with a fixed count of decimals and no padding ("%1.2f"), halves
// rounded away from zero, never "-0".
std::string FormatFixed(double x, int decimals);

// The entries of value-text list n (display formats 11..1010); nullptr or an
// empty list when there is none.
using TTextListFn = std::function<const std::vector<std::string>*(int dispFormat)>;

// Value-text list n of a series file split as comma text (empty without one).
std::vector<std::string> SplitTextList(const TKorvanSerFile* ser, int dispFormat);

// The value text of a raw word under a data type, scale and display format;
// rangeMode for the ends of a setting range. lists gives the value-text lists
// of display formats 11..1010.
std::string FormatValueWith(std::int64_t raw, int dataType, bool rangeMode, int scale, int dispFormat,
                            const TTextListFn& lists);
// The same with the lists of a series file (nullptr: no lists, so every list
// value shows "Err").
std::string FormatValue(std::int64_t raw, int dataType, bool rangeMode, int scale,
                        int dispFormat, const TKorvanSerFile* ser);
inline std::string FormatValue(std::int64_t raw, int dataType, bool rangeMode, int scale, int dispFormat,
                               const std::shared_ptr<const TKorvanSerFile>& ser) {
    return FormatValue(raw, dataType, rangeMode, scale, dispFormat, ser.get());
}

// The special values of a row's item 12: the text before the first ";" and
// the text after it (a text without ";" is the first alone).
std::pair<std::string, std::string> SplitSpecialValues(std::string_view text);

// The setting-range text of a code from its formatted limits: the special
// values A and B (either may be empty) stand before and after the range.
std::string RangeText(const std::string& minText, const std::string& maxText, const std::string& unit,
                      const std::string& a, const std::string& b);

// Whether the decimal text of v is one of the special values (an empty one
// matches nothing).
bool IsSpecialValue(long long v, const std::string& a, const std::string& b);

// --- cells of a definition row (grid, change dialog panels, printing) -------

// A value cell: the decimal of v when it is a special value of the row, else
// the formatted value; followed by the row's unit.
std::string ValueCellText(int v, const TParamRow& row, const TTextListFn& lists);
// The formatted value and unit without the special-value rule (a single-row
// refresh after a paste).
std::string PlainValueCellText(int v, const TParamRow& row, const TTextListFn& lists);
// The setting-range cell of a row.
std::string RangeCellText(const TParamRow& row, const TTextListFn& lists);
// The edit mark: data differs from the numeric default (type 1 compared
// after sign extension).
bool DiffersFromDefault(int data, const TParamRow& row);

// --- edit values (the change dialog's entry) ----------------------------------

// The entry's integer for a raw word. Mantissa types give hundredths of the
// shown number; patternIndex receives the pattern choice (0..7, -1 none) of
// type 3.
long long ToEditValue(int raw, int dataType, int* patternIndex = nullptr);
// The raw word of an edit value (mantissa types lose the digits their
// exponent cannot hold); anything from 65536 on gives 65535.
int ToRawValue(long long edit, int dataType, int patternIndex = 0);
// Clamp of an edit value by data type (types without a clamp pass).
long long ClampEdit(long long v, int dataType);

// Display modes of the numeric entry: 4..1 decimals, integer, integer x 10,
// hexadecimal of 2..4 digits.
enum class TDisplayMode { P10000, P1000, P100, P10, PP1, PP10, F2, F3, F4 };

// Text of the entry's integer in a mode, and the integer a text stands for
// (false when the text is not a number of that mode).
std::string FormatInMode(long long value, TDisplayMode mode);
bool ParseInMode(std::string_view text, TDisplayMode mode, long long* value);


// --- values typed as the editor shows them ---------------------------------------

// A value text read back into a raw word under a row: what went wrong, or
// the word. Unit holds the unit that was given (for WrongUnit).
enum class TValueTextError {
    None,
    Empty,        // nothing but blanks
    NotANumber,   // neither a number (with a unit) nor a named choice
    WrongUnit,    // a number followed by another unit than the row's
    NotAChoice,   // a text list code given a text that is none of its entries
    NoUnits,      // the row shows nothing a text can name (empty formats, scale 0)
    OutOfWord,    // the number is beyond what the word's data type can hold
    Inexact,      // the word closest to it shows another number (too many digits)
};
struct TValueFromText {
    TValueTextError Error = TValueTextError::None;
    int Raw = 0;       // 0..65535; for Inexact the closest word
    std::string Unit;  // the unit given
};

// The raw word of a value text as the editor shows it under a row: the
// inverse of FormatValueWith in value mode. A number takes the row's
// decimals and may be followed by its unit ("60.0Hz", "60 Hz", "47.6s");
// a pattern step may start with its "F1:".."R4:" prefix; a hexadecimal
// code takes its hexadecimal digits; a text list code takes one of its
// entries (exactly, else the one entry equal to it without regard to case).
// The word is accepted only when it formats back to the number given, so a
// text never stands for a value other than the one the editor would show.
TValueFromText ValueFromText(std::string_view text, const TParamRow& row, const TTextListFn& lists);

// Position of text among the entries of a text list, -1 when it is none of
// them (exact comparison, as the change dialog's list offers them).
int ChoiceIndex(const std::vector<std::string>& entries, std::string_view text);

// --- the setting range ---------------------------------------------------------

// Whether an edit value lies in minEdit..maxEdit and, for a step of 2 or
// more, on the step counted from minEdit.
bool InSettingRange(long long edit, long long minEdit, long long maxEdit, int step);

enum class TRangeCheck { Inside, Special, Below, Above, OffStep };
// A raw word against the setting range of its row: a special value of the
// row passes as it is, any other word is compared as the change dialog
// compares its entry (edit values, so signed and mantissa codes compare by
// the number they stand for).
TRangeCheck CheckSettingRange(int raw, const TParamRow& row);

}  // namespace vantel
