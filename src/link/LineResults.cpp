/*
 * Turns a WM_INV_RESPONSE LParam into a TLineResult and looks up the wording each window family
 * shows for a refusal code. Every wording comes from kTexts, which has a row per refusal code
 * 71..81 and a last row for any other code, with one column per TTextFamily. LineResultText uses
 * the code's own cell. When that cell is nullptr or the code lies outside 71..81, it uses the last
 * row instead. TimeOutRetryText joins the shared time-out text and the retry question.
 */
#include "link/LineResults.h"

#include <array>

namespace vantel {

namespace {

// Columns in the order of TTextFamily: Frame, ChangeDialog, ReadDialog,
// Comparison, AlarmWindow, Tuning, WriteDialog. nullptr: the column's text
// for any other code (row kOtherRow) stands.
using Row = std::array<const char*, kTextFamilies>;

// With codes 71..81 this is 81 - 71 + 1 = 11, the row just past the last refusal code. kTexts
// therefore holds 12 rows, and rows must stay in code order because a code's row is code - 71.
constexpr int kOtherRow = kLastRefusalCode - kFirstRefusalCode + 1;

// clang-format off
constexpr std::array<Row, kOtherRow + 1> kTexts = {{
    /* 71 */ {"71:Checksum error", "Checksum error of communication", "Checksum error of communication",
              "Checksum error of communication", "Checksum error of communication",
              "Checksum error of communication", "Checksum error"},
    /* 72 */ {"72:Parity error", "Parity error of communication", "Parity error of communication",
              "Parity error of communication", "Parity error of communication",
              "Parity error of communication", "Parity error"},
    /* 73 */ {"73:Other error(exept check sum and parity)", nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr},
    /* 74 */ {"74:Format error", "Format error of communication", "Format error of communication",
              "Format error of communication", "Format error of communication",
              "Format error of communication", "Format error"},
    /* 75 */ {"75:Command line error", "Command line error of communication",
              "Command line error of communication", "Command line error of communication",
              "Command line error of communication", "Command line error of communication",
              "Command line error"},
    /* 76 */ {"76:Link priority error", "Link priority error of communication",
              "Link priority error of communication", "Link priority error of communication",
              "Link priority error of communication", "Link priority error of communication",
              "Link priority error"},
    /* 77 */ {"77:Right error to write function", "Right error to write function",
              "Function code write privilege error of communication",
              "Function code write privlege error of communication",
              "Right error to write function of communication",
              "Function code write privlege error of communicaiton", "Function code write privlege error"},
    /* 78 */ {"78:Function code error", "Function code error of communication",
              "Function code error of communication", "Function code error of communication",
              "Function code error of communication", "Function code error of communication",
              "Function code error"},
    /* 79 */ {"79:Writing prohibited error", "Writing prohibited error of communication",
              "Writing prohibited error of communication", "Writing prohibited error of communication",
              "Writing prohibited error of communication", "Writing prohibited error of communication",
              "Writing prohibited error"},
    /* 80 */ {"80:Data error", "Data error of communication", "Data error of communication",
              "Data error of communication", "Data error of communication", "Data error of communication",
              "Data error"},
    /* 81 */ {"81:Writing error", "Writing error of communication", "Writing error of communication",
              "Writing error of communication", "Writing error of communication",
              "Writing error of communication", "Writing error"},
    /* any other */
             {"", "Receiving error of communication", "Receiving error of communication",
              "Receiving error of communication", "Communication error\n\rReceiving error of communication",
              "Receiving error of communication", "Receiving error"},
}};
// clang-format on

}  // namespace

// Values 0, 1, 2 and -2 give TimeOut, ReadDone, WriteDone and PortFailed, and 71..81 give the
// refusal of the same number. Any other value gives Other, for example 3, 70, 82 or -1.
TLineResult ClassifyLineResult(std::int32_t lParam) {
    if (lParam == 0 || lParam == 1 || lParam == 2 || lParam == -2) return static_cast<TLineResult>(lParam);
    if (lParam >= kFirstRefusalCode && lParam <= kLastRefusalCode) return static_cast<TLineResult>(lParam);
    return TLineResult::Other;
}

// Example: code 73 with ChangeDialog (column 1) finds nullptr in row 2, so it falls to row 11 and
// returns "Receiving error of communication". With Frame (column 0) it returns row 2's own text. A
// family value outside 0..6 gives an empty string.
std::string LineResultText(int code, TTextFamily family) {
    const int column = static_cast<int>(family);
    if (column < 0 || column >= kTextFamilies) return std::string();
    if (code >= kFirstRefusalCode && code <= kLastRefusalCode) {
        if (const char* text = kTexts[code - kFirstRefusalCode][column]) return text;
    }
    // Every cell of the last row is non-null, so this never builds a string from nullptr. Its
    // Frame cell is the empty string, which is why the maintenance page shows an empty field for
    // unknown codes.
    return kTexts[kOtherRow][column];
}

// The line breaks are "\n\r", the same order the alarm window's table text uses.
std::string TimeOutRetryText() {
    return std::string(kTimeOutText) + "\n\r\n\r" + kRetryQuestion;
}

}  // namespace vantel
