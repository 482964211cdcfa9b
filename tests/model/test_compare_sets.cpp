// The comparison of two parameter sets and the compare grid's rows: the
// text rule, codes one side lacks, the stop at the manufacturer groups
// without the system mode, and the special values in the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CompareSets.h"
#include "model/KorvanCfgFile.h"

using vantel::CompareSets;

namespace {

// F03 has special value 0; u01 stands in the middle of the table.
TKorvanCfgFile Cfg() {
    TKorvanCfgFile cfg;
    cfg.ParamDef = {
        "F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,0;,0,500,1",
        "F07,F07,\"Stop frequency\",0,Hz,1,600,2,1,0,1,1,,1,500,1",
        "u01,#01,\"Model code\",0,-,0,65535,8467,1,2,5,1,,0,500,1",
        "E20,E20,\"Terminal Y1 function\",0,-,0,99,0,1,0,0,1,,1,500,1",
    };
    return cfg;
}

const std::vector<std::string> kSet = {"F03,600", "F07,2", "u01,8467", "E20,5"};

}  // namespace

TEST(CompareSets, TableOfCases) {
    struct Case {
        const char* name;
        std::vector<std::string> destination;
        bool sysMode;
        std::vector<std::string> lines;
        std::vector<std::string> notCompared;
        int rowsCompared;
    };
    const std::string f03 = "F03,\"Maximum output frequency\",600,0600,0,1,1,Hz,0;";
    const std::string e20 = "E20,\"Terminal Y1 function\",5,7,0,0,1,-,";
    const std::string u01 = "u01,\"Model code\",8467,8468,2,5,1,-,";
    const Case cases[] = {
        {"identical", kSet, false, {}, {}, 2},
        {"identical in another order", {"E20,5", "u01,8467", "F07,2", "F03,600"}, true, {}, {}, 4},
        {"leading zero differs as text", {"F03,0600", "F07,2", "u01,8467", "E20,5"}, false, {f03}, {}, 2},
        {"a code the destination lacks", {"F03,600", "u01,8467", "E20,5"}, true, {}, {"F07"}, 4},
        {"a line without a value is a value of its own", {"F03,600", "F07", "u01,8467", "E20,5"}, true,
         {"F07,\"Stop frequency\",2,,0,1,1,Hz,"}, {}, 4},
        // Without the system mode the rows from the first u row on are not compared.
        {"u row in the middle, system mode off", {"F03,600", "F07,2", "u01,8468", "E20,7"}, false, {}, {}, 2},
        {"u row in the middle, system mode on", {"F03,600", "F07,2", "u01,8468", "E20,7"}, true, {u01, e20}, {}, 4},
        // The first line of a code counts.
        {"a code twice", {"F03,600", "F03,601", "F07,2", "u01,8467", "E20,5"}, true, {}, {}, 4},
    };
    for (const Case& c : cases) {
        const vantel::TCompareResult r = CompareSets(Cfg(), kSet, c.destination, c.sysMode);
        EXPECT_EQ(r.Lines, c.lines) << c.name;
        EXPECT_EQ(r.NotCompared, c.notCompared) << c.name;
        EXPECT_EQ(r.RowsCompared, c.rowsCompared) << c.name;
    }
    // A code the source lacks is not compared either.
    const auto r = CompareSets(Cfg(), {"F03,600", "F07,2"}, kSet, true);
    EXPECT_TRUE(r.Identical());
    EXPECT_EQ(r.NotCompared, (std::vector<std::string>{"u01", "E20"}));
}

TEST(CompareSets, ReportsProgressPerRow) {
    std::vector<std::pair<int, int>> calls;
    CompareSets(Cfg(), kSet, kSet, true, [&](int done, int total) { calls.emplace_back(done, total); });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST(CompareSets, GridRowsShowSpecialValuesRawAndOthersFormatted) {
    struct Case {
        std::string source, destination;
        std::string sourceText, destinationText;
    };
    const Case cases[] = {
        {"0", "600", "0Hz", "60.0Hz"},     // special value on one side
        {"00", "600", "0.0Hz", "60.0Hz"},  // the special value matches as text only
        {"250", "5000", "25.0Hz", "500.0Hz"},
    };
    for (const Case& c : cases) {
        const auto r = CompareSets(Cfg(), {"F03," + c.source}, {"F03," + c.destination}, false);
        ASSERT_EQ(r.Lines.size(), 1u);
        const vantel::TCompareRow row = vantel::CompareRowOf(r.Lines[0], {});
        EXPECT_EQ(row.Code, "F03");
        EXPECT_EQ(row.Name, "Maximum output frequency");
        EXPECT_EQ(row.Source, c.sourceText) << c.source;
        EXPECT_EQ(row.Destination, c.destinationText) << c.destination;
    }
    // "-" is no unit; the text list of a display format comes from lists.
    const std::vector<std::string> list = {"Off", "On", "Blink"};
    const auto rows = vantel::CompareRows(
        {"E20,\"Terminal Y1 function\",1,2,0,11,1,-,"},
        [&](int format) { return format == 11 ? &list : nullptr; });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Source, "On");
    EXPECT_EQ(rows[0].Destination, "Blink");
    EXPECT_EQ(vantel::kCompareHeader[2], std::string("Verify source"));
}
