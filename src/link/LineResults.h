#pragma once
// One vocabulary for how a line exchange ended, as a window learns it from
// the LParam of WM_INV_RESPONSE, and the texts the windows show for it.
//
// The windows grew their own wordings of the same refusal codes (the write
// right error alone is spelt five ways); users and service notes quote
// those texts, so each window keeps its wording exactly. All of them come
// from one table here, a row per code and a column per wording, so a code
// cannot be added or reworded in one window and forgotten in another.
#include <cstdint>
#include <string>

namespace vantel {

// What a WM_INV_RESPONSE LParam says.
enum class TLineResult : int {
    TimeOut = 0,    // no valid reply within the time-out and its repetitions
    ReadDone = 1,   // a read ended (also when the station refused it)
    WriteDone = 2,  // a write was accepted
    // The station refused the request (NAK code).
    ChecksumError = 71,
    ParityError = 72,
    OtherError = 73,
    FormatError = 74,
    CommandLineError = 75,
    LinkPriorityError = 76,
    WriteRightError = 77,
    FunctionCodeError = 78,
    WritingProhibited = 79,
    DataError = 80,
    WritingError = 81,
    Other = -1,  // any other value
    // Not from the line: the port could not be used, so the request never
    // went out (the station set tells the windows that asked to hear of it).
    PortFailed = -2,
};

constexpr int kFirstRefusalCode = 71;
constexpr int kLastRefusalCode = 81;

// The LParam of WM_INV_RESPONSE (or a NAK code) as a line result.
TLineResult ClassifyLineResult(std::int32_t lParam);
constexpr bool IsRefusal(TLineResult r) {
    return static_cast<int>(r) >= kFirstRefusalCode && static_cast<int>(r) <= kLastRefusalCode;
}

// The wordings of the refusal codes, named after the windows that show
// them. Windows that word every code alike share one column.
enum class TTextFamily : int {
    // "74:Format error": the frame layer's error table (also the
    // communication monitor and vantel-cli).
    Frame,
    // The maintenance page's last communication error (monitor item 26):
    // the frame layer's texts, other values an empty field.
    MaintenancePage = Frame,
    // "Format error of communication", 77 "Right error to write function".
    ChangeDialog,
    InverterList = ChangeDialog,
    // 77 "Function code write privilege error of communication".
    ReadDialog,
    // 77 "Function code write privlege error of communication".
    Comparison,
    DriveWindow = Comparison,
    // 77 "Right error to write function of communication"; any other code
    // "Communication error", a line break and "Receiving error of
    // communication".
    AlarmWindow,
    // 77 "Function code write privlege error of communicaiton".
    Tuning,
    // The short texts of the write dialog: "Format error", ...,
    // "Receiving error".
    WriteDialog,
};
constexpr int kTextFamilies = 7;

// The text `family` shows for the refusal code `code`. A code outside
// 71..81 (and 73 where the window has no text of its own for it) gets the
// family's text for any other code. Time-outs are worded apart: see
// kTimeOutText.
std::string LineResultText(int code, TTextFamily family);

// What every window says when a request timed out, and the question the
// monitoring windows add to it.
inline constexpr const char* kTimeOutText = "Communication timeout error";
inline constexpr const char* kRetryQuestion = "Do you retry the communication?";
// "Communication timeout error", two line breaks and the retry question.
std::string TimeOutRetryText();

}  // namespace vantel
