// The editor's grid logic on sets built in memory: row composition, value
// lookup and change, pruning, the row filter, the group lists and the text
// export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorCaller.h"
#include "model/CommaText.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"

namespace {

using Grid = std::vector<TParamEditorCore::TGridRow>;

// One definition row as the file holds it (16 items).
struct RowSpec {
    // The defaults describe a plain row: range 0 to 100, default "0", type 0, format 0, scale 1
    // and no special values. Cases override only the fields they exercise.
    std::string code, name = "Name", unit = "-";
    int min = 0, max = 100;
    std::string def = "0";
    int type = 0, format = 0, scale = 1;
    std::string special;
    int defaultKind = 1;
};

// Leaves every field but the code at its default, for tests where only the code and the data
// matter.
RowSpec R(const std::string& code) {
    RowSpec r;
    r.code = code;
    return r;
}

// Writes the code twice, then fixed "0", "1", "1" and "500" into the items RowSpec does not model,
// giving 16 items. Binding appends a seventeenth, the change mark, which the pruning test counts.
std::string Row(const RowSpec& r) {
    return vantel::BuildCommaText({r.code, r.code, r.name, "0", r.unit, std::to_string(r.min),
                                   std::to_string(r.max), r.def, "1", std::to_string(r.type),
                                   std::to_string(r.format), std::to_string(r.scale), r.special,
                                   "1", "500", std::to_string(r.defaultKind)});
}

// Binds a core straight to in-memory configuration and data structures, so no file is read.
// message_, boxes_ and Shown, used to catch message boxes, come from the TEditorCaller base.
class EditorGrid : public testing::Test, protected edtest::TEditorCaller {
protected:
    // Binds definition rows and data lines as a set read from a station.
    void Bind(const std::vector<RowSpec>& rows, const std::vector<std::string>& lines,
              const std::vector<std::string>& allParam = {"F", "E", "C", "P", "H", "A", "o", "u", "n"},
              const std::string& cfgName = "std.cfg") {
        TKorvanCfgFile cfg;
        // The folder does not exist, so only the file name can count. The GroupLists cases show
        // that this name alone changes the group list.
        cfg.FileName = "/nowhere/" + cfgName;
        for (const RowSpec& r : rows) cfg.ParamDef.push_back(Row(r));
        cfg.AllParam = allParam;
        // EditorFilter fills word_ before binding. Each non-empty entry lists codes or group
        // letters for one category of the by-index view.
        cfg.Word = word_;
        TKorvanDatFile dat;
        dat.Parameter = lines;
        // Binding drops definition rows without data and appends the change mark item, as the
        // pruning tests check.
        core_.BindToReadData(cfg, dat);
    }
    // A missing code gives a row number of 0 or below, since row 0 is the header. The failure is
    // recorded and a shared empty row is returned instead of indexing the grid.
    const TParamEditorCore::TGridRow& RowOf(const std::string& code) {
        const int r = core_.FindGridRow(code);
        EXPECT_GT(r, 0) << code;
        static const TParamEditorCore::TGridRow kNone{};
        return r > 0 ? core_.Grid()[r] : kNone;
    }
    // The codes of the rows the grid shows below the header, in order.
    std::vector<std::string> ShownCodes() { return edtest::ShownCodes(core_); }

    // Built without a system-data object; the file tests in the other suite pass one.
    TParamEditorCore core_{nullptr};
    std::vector<std::string> word_;
};

using Codes = std::vector<std::string>;

// ------------------------------------------------------------ row composition

struct ComposeCase {
    const char* what;
    RowSpec row;
    // The raw number written after the code in the single data line.
    int data;
    // The view passed to SetRange: 0 lists all parameters, 1 filters by the chosen category line,
    // 2 shows rows changed from default.
    int range;
    // expected cells: edit, range, default, data
    const char *edit, *rangeText, *defText, *dataText;
};

class RowComposition : public EditorGrid, public testing::WithParamInterface<ComposeCase> {};

TEST_P(RowComposition, Cells) {
    const ComposeCase& c = GetParam();
    // One definition row and one data line, so the grid holds the header plus this row.
    Bind({c.row}, {c.row.code + "," + std::to_string(c.data)});
    core_.SetRange(c.range);
    ASSERT_EQ(core_.Grid().size(), 2u) << c.what;
    const auto& g = core_.Grid()[1];
    EXPECT_EQ(g[0], c.edit) << c.what;
    EXPECT_EQ(g[1], c.row.code) << c.what;
    EXPECT_EQ(g[2], c.row.name) << c.what;
    EXPECT_EQ(g[3], c.rangeText) << c.what;
    EXPECT_EQ(g[4], c.defText) << c.what;
    EXPECT_EQ(g[5], c.dataText) << c.what;
    // Column 6 is the change mark. SetData sets it to "1"; nothing is set here.
    EXPECT_EQ(g[6], "0") << c.what;
}

// Format 1 prints one decimal, so the raw 250, 4000 and 600 show as 25.0, 400.0 and 60.0Hz.
const RowSpec kFmax{"F03", "Max frequency", "Hz", 250, 4000, "600", 0, 1, 1, "", 1};
// Copies the row with a special-value string. The part before ';' is listed in front of the range
// and the part after it behind the range.
RowSpec With(RowSpec r, const std::string& special) {
    r.special = special;
    return r;
}

// The edit mark is "*" when data differs from the default. A special value is printed raw, as in
// 0Hz and 9999Hz, while 1234 follows format 1 as 123.4Hz. Type 1 reads values as signed 16-bit, so
// min 65436 is -100 and data 65535 is -1, equal to the default "-1", which leaves no mark. A text
// default ("-", kind 0) gives an empty mark in the all-parameters view and a blank " " in the
// changed view.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowComposition,
    testing::Values(
        ComposeCase{"equal to default", kFmax, 600, 0, "", "25.0 - 400.0Hz", "60.0Hz", "60.0Hz"},
        ComposeCase{"changed", kFmax, 500, 0, "*", "25.0 - 400.0Hz", "60.0Hz", "50.0Hz"},
        ComposeCase{"special before", With(kFmax, "0;"), 0, 0, "*", "0,25.0 - 400.0Hz", "60.0Hz", "0Hz"},
        ComposeCase{"special after", With(kFmax, ";9999"), 9999, 0, "*", "25.0 - 400.0Hz,9999",
                    "60.0Hz", "9999Hz"},
        ComposeCase{"both specials, value not special", With(kFmax, "0;9999"), 1234, 0, "*",
                    "0,25.0 - 400.0Hz,9999", "60.0Hz", "123.4Hz"},
        ComposeCase{"special default",
                    RowSpec{"F04", "Base", "Hz", 0, 4000, "0", 0, 1, 1, "0;", 1}, 0, 0, "",
                    "0,0.0 - 400.0Hz", "0Hz", "0Hz"},
        ComposeCase{"signed default equals sign-extended data",
                    RowSpec{"F05", "Bias", "%", 65436, 100, "-1", 1, 0, 1, "", 1}, 65535, 0, "",
                    "-100 - 100%", "-1%", "-1%"},
        ComposeCase{"text default, all parameters",
                    RowSpec{"F06", "Kind", "-", 0, 5, "-", 0, 0, 1, "", 0}, 3, 0, "", "0 - 5", "-", "3"},
        ComposeCase{"text default, changed view",
                    RowSpec{"F06", "Kind", "-", 0, 5, "-", 0, 0, 1, "", 0}, 3, 2, " ", "0 - 5", "-", "3"}));

TEST_F(EditorGrid, ShortRowStopsTheFillAndKeepsTheRowsBefore) {
    Bind({R("F00"), R("F01"), R("F02")}, {"F00,1", "F01,2", "F02,3"});
    ASSERT_EQ(ShownCodes(), Codes({"F00", "F01", "F02"}));
    // Drop item 15 of the middle row: with the change mark appended it has
    // 16 items, one short of what the fill reads.
    std::vector<std::string> items = vantel::SplitCommaText(core_.Cfg.ParamDef[1]);
    // Item 15 is the last written item, the default kind.
    items.erase(items.begin() + 15);
    core_.Cfg.ParamDef[1] = vantel::BuildCommaText(items);
    // Cleared so that only the box raised by this refill is counted.
    boxes_.Shown.clear();
    EXPECT_FALSE(Shown(core_.FillParameterGrid(&message_)));
    ASSERT_EQ(boxes_.Shown.size(), 1u);
    EXPECT_EQ(boxes_.Shown[0].Text, "Parameter configuration file error");
    EXPECT_EQ(boxes_.Shown[0].Caption, "Error");
    // Rows filled before the short one stay; the short row and every row after it are gone.
    EXPECT_EQ(ShownCodes(), Codes({"F00"}));
}

TEST_F(EditorGrid, UpdateRowAfterAnEditIgnoresSpecialValues) {
    Bind({With(kFmax, "0;")}, {"F03,600"});
    // An edit sets the row's change mark, which only changes column 6 until the row is redrawn.
    ASSERT_TRUE(core_.SetData("F03", 0));
    EXPECT_EQ(RowOf("F03")[6], "1");
    // The second argument is the grid row to redraw, here row 1 under the header.
    ASSERT_TRUE(core_.UpdateRow("F03", 1));
    EXPECT_EQ(RowOf("F03")[5], "0.0Hz");  // no special-value rule here
    EXPECT_EQ(RowOf("F03")[0], "*");
    EXPECT_FALSE(core_.Saved);
}

// ------------------------------------------------------------ lookup and change

TEST_F(EditorGrid, LookupTakesTheFirstLineOfACode) {
    // The lines hold a duplicate code, a non-number, a longer code sharing the first three
    // characters, and a bare code followed by a bare number.
    Bind({R("F03")}, {"F00,1", "F03,600", "F03,700", "E01,abc", "F031,5", "C05", "42"});
    EXPECT_EQ(core_.LookupData("F03"), 600);  // duplicate: the first wins
    EXPECT_EQ(core_.LookupData("F00"), 1);
    EXPECT_EQ(core_.LookupData("E01"), 0);    // not a number
    EXPECT_EQ(core_.LookupData("X99"), 0);    // missing
    // No line holds F31; "F031" does not contain it.
    EXPECT_EQ(core_.LookupData("F31"), 0);
    // A line of the bare code: the value runs on into the next line.
    EXPECT_EQ(core_.LookupData("C05"), 42);
}

// The replaced line is the first whose field before the comma equals the code exactly. "F031,5" is
// therefore skipped, unlike in pruning and lookup.
TEST_F(EditorGrid, SetDataReplacesTheFirstLineWithThatCodeField) {
    Bind({R("F03"), R("F00")}, {"F031,5", "F03,600", "F03,700", "F00,1"});
    ASSERT_TRUE(core_.SetData("F03", 42));
    EXPECT_EQ(core_.Dat.Parameter,
              (std::vector<std::string>{"F031,5", "F03,42", "F03,700", "F00,1"}));
    // The line "F031,5" still comes first for the lookup ("F03" then "1",
    // then ",5", which is not a number).
    EXPECT_EQ(core_.LookupData("F03"), 0);
    // SetData also sets the change mark of the edited row and of no other.
    EXPECT_EQ(RowOf("F03")[6], "1");
    EXPECT_EQ(RowOf("F00")[6], "0");

    // An unknown code returns false and leaves every line as it was.
    const auto before = core_.Dat.Parameter;
    EXPECT_FALSE(core_.SetData("X99", 7));
    EXPECT_EQ(core_.Dat.Parameter, before);
}

TEST_F(EditorGrid, SetDataIsSeenByTheNextLookup) {
    Bind({R("F00"), R("F03")}, {"F00,1", "F03,600"});
    EXPECT_EQ(core_.LookupData("F03"), 600);
    // The value is stored as written; lookup gives back 65535 and does not sign-extend it.
    core_.SetData("F03", 65535);
    EXPECT_EQ(core_.LookupData("F03"), 65535);
    EXPECT_EQ(core_.Dat.Parameter[1], "F03,65535");
}

// What the other windows read of an editor: the codes it lists, the code of
// a row, and the comparison rows with the edits made since the comparison.
TEST_F(EditorGrid, ListedCodesAndComparisonRowsAsShown) {
    Bind({R("F00"), R("F03"), R("E01")}, {"F00,1", "F03,600", "E01,5"});
    // Listed in definition order.
    EXPECT_EQ(core_.ListedCodes(), Codes({"F00", "F03", "E01"}));
    // Takes a grid row number: 0 is the header, and 4 lies past the three data rows, so both give
    // "".
    EXPECT_EQ(core_.CodeAt(2), "F03");
    EXPECT_EQ(core_.CodeAt(0), "");  // the header
    EXPECT_EQ(core_.CodeAt(4), "");

    // Each comparison row is code, name, source and destination. Rows 0 and 2 share F03.
    core_.SetComparisonRows({{"F03", "Max", "60.0Hz", "50.0Hz"}, {"E01", "Acc", "5", "6"}, {"F03", "Max", "x", "y"}});
    // Every row with the code has its source replaced and is marked edited. The indexes of those
    // rows are returned, and an unknown code returns none.
    EXPECT_EQ(core_.NoteEditInComparison("F03", "55.0Hz"), (std::vector<int>{0, 2}));
    EXPECT_TRUE(core_.NoteEditInComparison("C99", "1").empty());
    const auto& rows = core_.ComparisonRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Row.Source, "55.0Hz");
    EXPECT_EQ(rows[0].Row.Destination, "50.0Hz");
    EXPECT_TRUE(rows[0].Edited && rows[2].Edited);
    EXPECT_FALSE(rows[1].Edited);
    EXPECT_EQ(rows[1].Row.Source, "5");
    // Clears only the edited flags; the sources keep the edited text.
    core_.ClearComparisonMarks();
    EXPECT_FALSE(rows[0].Edited || rows[2].Edited);
    EXPECT_EQ(rows[0].Row.Source, "55.0Hz");  // the value stays as edited
    core_.SetComparisonRows({});
    EXPECT_TRUE(core_.ComparisonRows().empty());
}

// ------------------------------------------------------------ pruning

TEST_F(EditorGrid, PruneDropsRowsWithoutDataAndLeavesTheLines) {
    // Four definition rows, but data only for F00 and E01, plus a line X05 that no row lists.
    Bind({R("F00"), R("F03"), R("E01"), R("E02")},
         {"E01,5", "F00,1", "X05,9"});
    // F03 and E02 go; the kept rows stay in definition order, not data order.
    ASSERT_EQ(core_.Cfg.ParamDef.size(), 2u);
    EXPECT_EQ(core_.Cfg.ParamDef[0].substr(0, 4), "F00,");
    EXPECT_EQ(core_.Cfg.ParamDef[1].substr(0, 4), "E01,");
    // The data lines are untouched, the unlisted X05 included.
    EXPECT_EQ(core_.Dat.Parameter, (std::vector<std::string>{"E01,5", "F00,1", "X05,9"}));
    // The definition counts its kept rows, while the data counts all three lines.
    EXPECT_EQ(core_.Cfg.ManageInfo.ParamNo, 2);
    EXPECT_EQ(core_.Dat.Management.ParamNo, 3);
    EXPECT_EQ(ShownCodes(), Codes({"F00", "E01"}));
    // every kept row carries the change mark item
    EXPECT_EQ(vantel::SplitCommaText(core_.Cfg.ParamDef[0]).size(), 17u);
}

TEST_F(EditorGrid, PruneMatchesTheFirstThreeCharactersOfALine) {
    // Pruning keeps F03 because "F031" starts with it, although SetData would not match that line.
    Bind({R("F03")}, {"F031,5"});
    EXPECT_EQ(core_.Cfg.ParamDef.size(), 1u);
}

// ------------------------------------------------------------ filter

class EditorFilter : public EditorGrid {
protected:
    void SetUp() override {
        // Set before Bind, which copies word_ into the configuration. Only entries 0, 2 and 8 are
        // non-empty, giving the three categories.
        word_ = {"F03,E", "", "F00", "", "", "", "", "", "u01"};
        // Every default is "0" except H01's text default. AllParam puts a whole code C01 in slot 2
        // and two entries, U01 and u, in slot 7. H01 appears in no AllParam entry.
        Bind({R("F00"), R("F03"), R("E01"), R("C01"), R("o01"),
              R("u01"), R("U01"), R("n01"), RowSpec{"H01", "X", "-", 0, 9, "-", 0, 0, 1, "", 0}},
             {"F00,0", "F03,5", "E01,0", "C01,7", "o01,0", "u01,1", "U01,1", "n01,0", "H01,3"},
             {"F", "E", "C01", "", "", "", "o", "U01,u", "n"});
    }
    // Group 0 is never passed on, so the selection made by SetRange stays.
    Codes ShownWith(bool sys, int range, int group = 0) {
        core_.SysMode = sys;
        core_.SetRange(range);
        if (group) core_.SetGroupIndex(group);
        return ShownCodes();
    }
};

TEST_F(EditorFilter, AllParametersListsTheGroupEntries) {
    // "C01" is a whole code, "F" a group; "U" is not "u".
    EXPECT_EQ(ShownWith(false, 0), Codes({"F00", "F03", "E01", "C01", "o01", "U01"}));
    // The system mode adds the u and n entries, so u01 and n01 appear too.
    EXPECT_EQ(ShownWith(true, 0), Codes({"F00", "F03", "E01", "C01", "o01", "u01", "U01", "n01"}));
}

TEST_F(EditorFilter, AllParametersGroupSelectorJumpsInsteadOfFiltering) {
    core_.SetRange(0);
    // Only the non-empty AllParam slots 0, 1, 2 and 6 give items here. Without the system mode,
    // slots 7 and 8 are not offered. C01 in slot 2 is listed as the C group.
    ASSERT_EQ(core_.GroupItems(),
              Codes({"F:Fundamental functions", "E:Extension terminal functions",
                     "C:Frequency control functions", "o:Option functions"}));
    // In this view the index gives the grid row of the group's first code to jump to. The list
    // itself is not filtered, as the unchanged count of six shows.
    EXPECT_EQ(core_.SetGroupIndex(3), core_.FindGridRow("o01"));
    EXPECT_EQ(core_.SetGroupIndex(1), core_.FindGridRow("E01"));
    EXPECT_EQ(ShownCodes().size(), 6u);
    // Slot 5 becomes non-empty, so the list gains an entry at index 3 and the o group moves to
    // index 4.
    core_.Cfg.AllParam[5] = "A99";  // a group offered without a row
    core_.SetRange(0);
    EXPECT_EQ(core_.SetGroupIndex(3), 1);  // "A:Motor 2" has no row: row 1
}

TEST_F(EditorFilter, ByIndexUsesTheChosenCategoryLine) {
    core_.SysMode = false;
    core_.SetRange(1);
    // One item for each non-empty category line of word_.
    ASSERT_EQ(core_.GroupItems(), Codes({"Frequency", "Time", "Option"}));
    // Index 0 is "F03,E": the whole code F03 plus the E group, here E01.
    EXPECT_EQ(ShownCodes(), Codes({"F03", "E01"}));
    core_.SetGroupIndex(1);
    EXPECT_EQ(ShownCodes(), Codes({"F00"}));
    core_.SetGroupIndex(2);
    EXPECT_EQ(ShownCodes(), Codes({}));   // u01 needs the system mode
    core_.SysMode = true;
    core_.SetGroupIndex(2);
    EXPECT_EQ(ShownCodes(), Codes({"u01"}));
}

TEST_F(EditorFilter, ChangedFromDefaultComparesData) {
    // H01 has a text default ("-" counts 0), its data 3 differs.
    EXPECT_EQ(ShownWith(false, 2), Codes({"F03", "C01", "U01", "H01"}));
    EXPECT_TRUE(core_.GroupItems().empty());
    EXPECT_EQ(ShownWith(true, 2), Codes({"F03", "C01", "u01", "U01", "H01"}));
    // A row shown in this view by a text-default difference gets the blank mark instead of "*".
    EXPECT_EQ(RowOf("H01")[0], " ");
}

TEST_F(EditorFilter, PrintRowsDropTheLastTwoGroupEntriesWithoutSystemMode) {
    auto printed = [&](bool sys) {
        core_.SysMode = sys;
        core_.SetRange(2);  // the view's range does not matter for printing
        bool ok = false;
        const auto rows = core_.ComposePrintRows(&ok);
        EXPECT_TRUE(ok);
        // Row 0 is a header whose column 3 is the range title; column 1 of each later row is the
        // code.
        EXPECT_EQ(rows[0][3], "Setting range");
        Codes codes;
        for (std::size_t r = 1; r < rows.size(); ++r) codes.push_back(rows[r][1]);
        return codes;
    };
    // Joined entries F,E,C01,o,U01,u,n: without the system mode "u" and "n" go.
    EXPECT_EQ(printed(false), Codes({"F00", "F03", "E01", "C01", "o01", "U01"}));
    EXPECT_EQ(printed(true), Codes({"F00", "F03", "E01", "C01", "o01", "u01", "U01", "n01"}));
}

TEST_F(EditorFilter, ShowRowSignExtendsType1) {
    core_.SetRange(2);
    // The arguments run code, default, data, type. Type 1 sign-extends 65535 to -1, which equals
    // the default, so the row is hidden. Type 0 keeps 65535, which differs, so the row is shown.
    EXPECT_FALSE(core_.ShowRow("F10", -1, 65535, 1));
    EXPECT_TRUE(core_.ShowRow("F10", -1, 65535, 0));
    EXPECT_TRUE(core_.ShowRow("F10", 0, 1, 1));
    // A u code stays hidden in the changed view until the system mode is on.
    EXPECT_FALSE(core_.ShowRow("u10", 0, 1, 1));
    core_.SysMode = true;
    EXPECT_TRUE(core_.ShowRow("u10", 0, 1, 1));
}

// ------------------------------------------------------------ group lists

struct GroupCase {
    const char* cfgName;
    bool sys;
    // The number of group items expected, followed by the text of the last one.
    std::size_t count;
    const char* last;
};

class GroupLists : public EditorGrid, public testing::WithParamInterface<GroupCase> {};

TEST_P(GroupLists, NamesForEveryNonEmptyLine) {
    const GroupCase& c = GetParam();
    // Ten AllParam entries, so the configuration name decides which of them are offered.
    Bind({R("F00")}, {"F00,0"}, {"F", "E", "C", "P", "H", "A", "o", "U", "u", "n"}, c.cfgName);
    core_.SysMode = c.sys;
    core_.SetRange(0);
    ASSERT_EQ(core_.GroupItems().size(), c.count);
    EXPECT_EQ(core_.GroupItems().front(), "F:Fundamental functions");
    EXPECT_EQ(core_.GroupItems().back(), c.last);
}

// Without the system mode, the standard name gives seven items ending at o. The model names with
// "a" or "A" after S2 add the U entry, and a suffix or an upper-case extension does not change
// that. The system mode lengthens both lists to end at n.
INSTANTIATE_TEST_SUITE_P(
    StandardAndAModels, GroupLists,
    testing::Values(GroupCase{"KV21S2.cfg", false, 7, "o:Option functions"},
                    GroupCase{"KV21S2.cfg", true, 9, "n:N/A"},
                    GroupCase{"VX21S2a_09100.cfg", false, 8, "U:Manufacture use"},
                    GroupCase{"VX21S2a.cfg", true, 10, "n:N/A"},
                    GroupCase{"VX21S2A.CFG", false, 8, "U:Manufacture use"}));

// ------------------------------------------------------------ export

TEST_F(EditorGrid, ExportWritesTheShownRowsAsCommaText) {
    // The names hold a comma and double quotes to exercise the quoting.
    Bind({RowSpec{"F00", "Data protection", "-", 0, 1, "0", 0, 0, 1, "", 1},
          RowSpec{"F03", "Max, frequency", "Hz", 250, 4000, "600", 0, 1, 1, "", 1},
          RowSpec{"F06", "Say \"hi\"", "-", 0, 5, "-", 0, 0, 1, "", 0}},
         {"F00,0", "F03,500", "F06,2"});
    // CSV lines end in CRLF. A field holding a blank, comma or quote is quoted, with inner quotes
    // doubled, as in "Setting range" and "0 - 1". An empty edit mark stays bare.
    EXPECT_EQ(core_.ExportText(),
              "Edit,Code,Name,\"Setting range\",Default,Data\r\n"
              ",F00,\"Data protection\",\"0 - 1\",0,0\r\n"
              "*,F03,\"Max, frequency\",\"25.0 - 400.0Hz\",60.0Hz,50.0Hz\r\n"
              ",F06,\"Say \"\"hi\"\"\",\"0 - 5\",-,2\r\n");
    core_.SetRange(2);  // changed rows only; a blank edit mark is quoted
    EXPECT_EQ(core_.ExportText(),
              "Edit,Code,Name,\"Setting range\",Default,Data\r\n"
              "*,F03,\"Max, frequency\",\"25.0 - 400.0Hz\",60.0Hz,50.0Hz\r\n"
              "\" \",F06,\"Say \"\"hi\"\"\",\"0 - 5\",-,2\r\n");
    // The tab text follows the current view but ends lines in LF and never quotes.
    EXPECT_EQ(core_.GridAsTabText(),
              "Edit\tCode\tName\tSetting range\tDefault\tData\n"
              "*\tF03\tMax, frequency\t25.0 - 400.0Hz\t60.0Hz\t50.0Hz\n"
              " \tF06\tSay \"hi\"\t0 - 5\t-\t2\n");
}

TEST(EditorExport, TextExportNamesAreCaseBlind) {
    // Only the extension of the last path part counts, in any case, so a folder called x.csv does
    // not.
    EXPECT_TRUE(TParamEditorCore::IsTextExportName("/tmp/list.CSV"));
    EXPECT_TRUE(TParamEditorCore::IsTextExportName("list.txt"));
    EXPECT_FALSE(TParamEditorCore::IsTextExportName("list.prm"));
    EXPECT_FALSE(TParamEditorCore::IsTextExportName("/tmp/x.csv/list"));
}

}  // namespace
