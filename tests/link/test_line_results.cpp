// The line results and every window's wording of them, written out here per
// window as the windows show them (typos included), against the one table.
#include "link/Frames.h"
#include "link/LineResults.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vantel;

namespace {

using Texts = std::map<int, std::string>;  // code -> text; -1: any other code

// The "... of communication" wording with the given texts for 77 and for any
// other code; 73 has no text of its own there.
Texts OfCommunication(const std::string& t77, const std::string& other) {
    // Every family built here maps 71 through 81 plus the -1 fallback, so the test's map::at
    // lookups never throw. Code 73 and the fallback both take other, so a window built this way
    // words 73 like any unknown code.
    return {{71, "Checksum error of communication"},
            {72, "Parity error of communication"},
            {73, other},
            {74, "Format error of communication"},
            {75, "Command line error of communication"},
            {76, "Link priority error of communication"},
            {77, t77},
            {78, "Function code error of communication"},
            {79, "Writing prohibited error of communication"},
            {80, "Data error of communication"},
            {81, "Writing error of communication"},
            {-1, other}};
}

// Frame wording puts the code and a colon before each text, and its fallback is empty, so codes
// outside 71..81 get no wording in this family. Frame and MaintenancePage share this table.
const Texts kFrameTexts = {{71, "71:Checksum error"},
                           {72, "72:Parity error"},
                           {73, "73:Other error(exept check sum and parity)"},
                           {74, "74:Format error"},
                           {75, "75:Command line error"},
                           {76, "76:Link priority error"},
                           {77, "77:Right error to write function"},
                           {78, "78:Function code error"},
                           {79, "79:Writing prohibited error"},
                           {80, "80:Data error"},
                           {81, "81:Writing error"},
                           {-1, ""}};

// One row of the table: name labels test failures, family selects the wording passed to
// LineResultText, and texts holds the expected string per code.
struct Family {
    const char* name;
    TTextFamily family;
    Texts texts;
};

// Several windows differ only in their 77 text and their fallback, so they are built with
// OfCommunication. WriteDialog has short texts without "of communication" and is written out in
// full.
std::vector<Family> Families() {
    // Fallback for most windows. AlarmWindow puts a "Communication error" line and "\n\r" in front
    // of it.
    const std::string receiving = "Receiving error of communication";
    return {
        {"Frame", TTextFamily::Frame, kFrameTexts},
        {"MaintenancePage", TTextFamily::MaintenancePage, kFrameTexts},
        {"ChangeDialog", TTextFamily::ChangeDialog, OfCommunication("Right error to write function", receiving)},
        {"InverterList", TTextFamily::InverterList, OfCommunication("Right error to write function", receiving)},
        {"ReadDialog", TTextFamily::ReadDialog,
         OfCommunication("Function code write privilege error of communication", receiving)},
        {"Comparison", TTextFamily::Comparison,
         OfCommunication("Function code write privlege error of communication", receiving)},
        {"DriveWindow", TTextFamily::DriveWindow,
         OfCommunication("Function code write privlege error of communication", receiving)},
        {"AlarmWindow", TTextFamily::AlarmWindow,
         OfCommunication("Right error to write function of communication",
                         "Communication error\n\rReceiving error of communication")},
        {"Tuning", TTextFamily::Tuning,
         OfCommunication("Function code write privlege error of communicaiton", receiving)},
        {"WriteDialog", TTextFamily::WriteDialog,
         {{71, "Checksum error"},
          {72, "Parity error"},
          {73, "Receiving error"},
          {74, "Format error"},
          {75, "Command line error"},
          {76, "Link priority error"},
          {77, "Function code write privlege error"},
          {78, "Function code error"},
          {79, "Writing prohibited error"},
          {80, "Data error"},
          {81, "Writing error"},
          {-1, "Receiving error"}}},
    };
}

}  // namespace

TEST(LineResults, EveryWindowWordsEveryCodeAsItShowsIt) {
    // Codes around and outside the refusal range fall to the "other" text.
    const int others[] = {-1, 0, 1, 2, 70, 82, 99, 255, 0x7FFFFFFF};
    for (const Family& f : Families()) {
        for (int code = 71; code <= 81; ++code)
            EXPECT_EQ(LineResultText(code, f.family), f.texts.at(code)) << f.name << " " << code;
        for (int code : others)
            EXPECT_EQ(LineResultText(code, f.family), f.texts.at(-1)) << f.name << " " << code;
    }
}

TEST(LineResults, FrameLayerAndTimeOutTextsComeFromTheSameVocabulary) {
    // The range 60..90 reaches past the refusal codes on both sides, so RefusalText must also give
    // the Frame fallback for the unlisted codes.
    for (int code = 60; code <= 90; ++code)
        EXPECT_EQ(RefusalText(code), LineResultText(code, TTextFamily::Frame)) << code;
    EXPECT_EQ(RefusalText(0), "");
    EXPECT_EQ(std::string(kTimeOutText), "Communication timeout error");
    // The retry prompt is the time-out text, two "\n\r" breaks, then the question.
    EXPECT_EQ(TimeOutRetryText(), "Communication timeout error\n\r\n\rDo you retry the communication?");
}

TEST(LineResults, ClassifiesResponseResults) {
    // ClassifyLineResult maps 0 to a time-out, 1 and 2 to read and write done, -2 to a port
    // failure, 71..81 to refusals and anything else to Other.
    EXPECT_EQ(ClassifyLineResult(0), TLineResult::TimeOut);
    EXPECT_EQ(ClassifyLineResult(1), TLineResult::ReadDone);
    EXPECT_EQ(ClassifyLineResult(2), TLineResult::WriteDone);
    EXPECT_EQ(ClassifyLineResult(71), TLineResult::ChecksumError);
    EXPECT_EQ(ClassifyLineResult(74), TLineResult::FormatError);
    EXPECT_EQ(ClassifyLineResult(77), TLineResult::WriteRightError);
    EXPECT_EQ(ClassifyLineResult(81), TLineResult::WritingError);
    EXPECT_EQ(ClassifyLineResult(-2), TLineResult::PortFailed);
    // A port failure, like a time-out, is a failed exchange but not a refusal.
    EXPECT_FALSE(IsRefusal(TLineResult::PortFailed));
    for (int lParam : {-1, 3, 70, 82, 1000}) {
        EXPECT_EQ(ClassifyLineResult(lParam), TLineResult::Other) << lParam;
        EXPECT_FALSE(IsRefusal(ClassifyLineResult(lParam))) << lParam;
    }
    for (int code = 71; code <= 81; ++code) {
        // Each refusal enumerator's underlying value equals its code; for example, FormatError
        // casts back to 74.
        EXPECT_EQ(static_cast<int>(ClassifyLineResult(code)), code);
        EXPECT_TRUE(IsRefusal(ClassifyLineResult(code))) << code;
    }
    EXPECT_FALSE(IsRefusal(TLineResult::TimeOut));
    EXPECT_FALSE(IsRefusal(TLineResult::WriteDone));
}
