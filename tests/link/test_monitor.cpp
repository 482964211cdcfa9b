/*
 * Checks TCommMonitorText, which renders a frame as a monitor line: a leading blank before each
 * byte's token, then a closing "_". Through AddLine it stores the lines it shows and returns the
 * text, or nothing when the line is filtered out. Direction 0 is a request. Direction 1 is a
 * reply, indented by the width of the last request line; that width is kept across Clear and even
 * when the request was filtered. The filter, a letter and a blank-spaced digit key, applies only
 * in text mode, and the store empties itself when a 902nd line is added.
 */
#include "link/CommMonitorText.h"
#include "link/Frames.h"

#include <gtest/gtest.h>

using namespace vantel;

namespace {
std::string F03Request() {
    RequestRecord r;
    r.Station = 1;
    r.CmdKind = "R";
    r.FuncKind = "F";
    r.FuncNo = 3;
    return BuildRequestFrame(r);
}
}  // namespace

TEST(CommMonitor, AsciiAndHexLines) {
    TCommMonitorText m;
    // Control bytes show as two-letter names and a blank byte as an empty token, which is why
    // three blanks separate the 3 from the data.
    EXPECT_EQ(m.BuildLine(F03Request()), " SH 0 1 EQ R F 0 3   0 0 0 0 EX 4 4_");
    // The explicit length keeps the NUL byte, shown as 00; 7F likewise shows as hex digits.
    EXPECT_EQ(m.BuildLine(std::string("\x06\x15\x7f\x00", 4)), " AK NK 7F 00_");
    m.HexMode = true;
    EXPECT_EQ(m.BuildLine(std::string("\x01" "0\xA5", 3)), " 01 30 A5_");
}

TEST(CommMonitor, ReplyIndentedUnderLastRequestEvenAfterClear) {
    TCommMonitorText m;
    const std::string request = F03Request();
    const auto sent = m.AddLine(0, request);
    ASSERT_TRUE(sent);
    m.Clear();
    const std::string reply = BuildAckFrame(1, 'R', 'F', 3, 600);
    const auto got = m.AddLine(1, reply);
    ASSERT_TRUE(got);
    // The request line's width in blanks, then the reply's own text. Clear emptied Lines but kept
    // that width.
    EXPECT_EQ(*got, std::string(sent->size(), ' ') + m.BuildLine(reply));
    EXPECT_EQ(m.Lines().size(), 1u);
}

TEST(CommMonitor, Filter) {
    RequestRecord m09;
    m09.Station = 1;
    m09.CmdKind = "R";
    m09.FuncKind = "M";
    m09.FuncNo = 9;
    TCommMonitorText m;
    m.FilterChecked = true;
    m.FilterLetter = 'M';
    m.FilterText = "0 9";
    EXPECT_TRUE(m.AddLine(0, BuildRequestFrame(m09)));
    EXPECT_FALSE(m.AddLine(0, F03Request()));
    EXPECT_EQ(m.Lines().size(), 1u);
    m.HexMode = true;  // no filtering in hexadecimal mode
    EXPECT_TRUE(m.AddLine(0, F03Request()));
}

TEST(CommMonitor, EmptiesOnThe902ndLine) {
    TCommMonitorText m;
    // 901 lines fit. The next one empties the store rather than dropping the oldest, and is not
    // kept itself.
    for (int i = 0; i < 901; ++i) m.AddLine(0, "x");
    EXPECT_EQ(m.Lines().size(), 901u);
    m.AddLine(0, "x");
    EXPECT_TRUE(m.Lines().empty());
}

TEST(CommMonitor, FilterTable) {
    const auto frame = [](char group, int number) {
        RequestRecord r;
        r.Station = 1;
        r.CmdKind = "R";
        r.FuncKind = std::string(1, group);
        r.FuncNo = number;
        return BuildRequestFrame(r);
    };
    struct Case {
        const char* name;
        bool hex, checked;
        char letter;
        const char* text;
        std::string frame;
        bool shown;
    };
    const Case cases[] = {
        {"filter off shows all", false, false, 'M', "1", frame('F', 3), true},
        {"M 0 9 keeps M09", false, true, 'M', "0 9", frame('M', 9), true},
        {"M 0 9 drops M19", false, true, 'M', "0 9", frame('M', 19), false},
        {"M 0 9 drops F09", false, true, 'M', "0 9", frame('F', 9), false},
        {"digits without blanks never match", false, true, 'M', "09", frame('M', 9), false},
        {"default key M 1 keeps M1x", false, true, 'M', "1", frame('M', 12), true},
        {"letter F", false, true, 'F', "0 3", frame('F', 3), true},
        {"hexadecimal mode ignores a checked filter", true, true, 'M', "0 9", frame('F', 3), true},
    };
    for (const Case& c : cases) {
        TCommMonitorText m;
        m.HexMode = c.hex;
        m.FilterChecked = c.checked;
        m.FilterLetter = c.letter;
        m.FilterText = c.text;
        // A filtered frame returns no text and leaves nothing in Lines.
        EXPECT_EQ(m.AddLine(0, c.frame).has_value(), c.shown) << c.name;
        EXPECT_EQ(m.Lines().size(), c.shown ? 1u : 0u) << c.name;
    }
}

TEST(CommMonitor, ReplyFilteredOnItsOwnTextButIndentedByTheHiddenRequest) {
    // The filter looks at each line alone: a reply to a hidden request is
    // shown when it carries the key itself, indented by that request.
    TCommMonitorText m;
    m.FilterChecked = true;
    m.FilterLetter = 'F';
    m.FilterText = "0 3";
    RequestRecord r;
    r.Station = 1;
    r.CmdKind = "R";
    r.FuncKind = "M";
    r.FuncNo = 9;
    const std::string hidden = BuildRequestFrame(r);
    EXPECT_FALSE(m.AddLine(0, hidden));
    const auto reply = m.AddLine(1, BuildAckFrame(1, 'R', 'F', 3, 1));
    ASSERT_TRUE(reply);
    // The reply text starts with a blank, so its first non-blank lies one past the hidden request
    // line's width.
    EXPECT_EQ(reply->find_first_not_of(' '), m.BuildLine(hidden).size() + 1);
}
