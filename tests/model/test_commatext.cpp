// Comma text: splitting and building configuration rows and list lines.
#include <gtest/gtest.h>

#include "model/CommaText.h"

using vantel::BuildCommaText;
using vantel::SplitCommaText;
using Items = std::vector<std::string>;

TEST(CommaText, Split) {
    struct Case {
        std::string text;
        Items items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"F03,F03,Fmax,0,Hz", {"F03", "F03", "Fmax", "0", "Hz"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},                       // a comma at the very end gives no item
        {"a,,", {"a", ""}},
        {"a , b", {"a", "b"}},              // blanks around items are skipped
        {"a b,c", {"a", "b", "c"}},         // and end an unquoted item
        {"a\tb\x01" "c", {"a", "b", "c"}},  // so do control characters
        {"\"Max freq, high\",x", {"Max freq, high", "x"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\",x", {"", "x"}},
        {"\"unterminated, text", {"unterminated, text"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"  \"q\"  ,  r  ", {"q", "r"}},
        {"caf\xC3\xA9,\xFF", {"caf\xC3\xA9", "\xFF"}},  // bytes above 0x7F are ordinary
        {"Max freq,1", {"Max", "freq", "1"}},  // an unquoted name with a blank splits
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << "[" << c.text << "]";
}

TEST(CommaText, Build) {
    struct Case {
        Items items;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{"a", "b"}, "a,b"},
        {{"a", "", "b"}, "a,,b"},
        {{"", "a"}, ",a"},
        {{"a", ""}, "a,\"\""},  // an empty last item must survive reading back
        {{""}, "\"\""},
        {{"Max freq"}, "\"Max freq\""},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"x\x7F"}, "x\x7F"},
        {{"\xE6\x97\xA5"}, "\xE6\x97\xA5"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildCommaText(c.items), c.text) << c.text;
}

TEST(CommaText, BuildThenSplitGivesTheItemsBack) {
    const Items lists[] = {
        {"F03", "F03", "Max, freq", "0", "Hz", "250", "4000", "600", "1", "0", "1", "1", "", "0", "500", "1"},
        {"", "", ""},
        {"\"", "\"\"", " lead", "trail ", "mid dle", "\x01"},
        {"", "x", ""},
    };
    for (const Items& items : lists) EXPECT_EQ(SplitCommaText(BuildCommaText(items)), items);
}
