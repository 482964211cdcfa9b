#pragma once
// The value-by-value comparison of two parameter sets over one definition,
// and the compare grid's rows built from its result. The editor window, the
// printed comparison list and vantel-cli compare all use these two functions.
//
// Values are compared as the texts stored after "code," in the data lines,
// so "0600" differs from "600". Without the system mode the comparison ends
// at the first definition row of the manufacturer groups "u" or "n": the
// rows after it are not compared at all. A code that one side lacks is not a
// difference; it is counted apart as not compared.
//
// Each side's lines are indexed by code once, so a comparison takes time
// linear in the number of codes.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/ValueCodec.h"

class TKorvanCfgFile;

namespace vantel {

struct TCompareResult {
    // One comma text per differing code, in definition order: code, the
    // name in double quotes, source raw text, destination raw text, data
    // type, display format, scale factor, unit, special values (definition
    // items 0, 2, -, -, 9, 10, 11, 4, 12).
    std::vector<std::string> Lines;
    // Codes of the compared rows that one side (or both) lacks, in
    // definition order.
    std::vector<std::string> NotCompared;
    // For each of them a line as in Lines, the lacking side's raw text empty
    // (its grid text then stays empty too): for a listing that shows them
    // beside the differences.
    std::vector<std::string> MissingLines;
    // Definition rows looked at (all of them, or up to the first "u"/"n"
    // row without the system mode).
    int RowsCompared = 0;

    int NotComparedCount() const { return static_cast<int>(NotCompared.size()); }
    bool Identical() const { return Lines.empty(); }
};

// Compares the data lines ("F03,600") of source and destination over the
// rows of cfg.ParamDef. A code with several lines on one side counts by its
// first. progress, when given, is called with (rows done, rows in all) after
// every row.
TCompareResult CompareSets(const TKorvanCfgFile& cfg, const std::vector<std::string>& source,
                           const std::vector<std::string>& destination, bool sysMode,
                           const std::function<void(int done, int total)>& progress = {});

// One row of the compare grid (after its header row).
struct TCompareRow {
    std::string Code, Name, Source, Destination;
};
inline constexpr std::array<const char*, 4> kCompareHeader = {"Code", "Name", "Verify source",
                                                              "Verify destination"};

// The grid row of one result line: a raw text equal to one of the special
// values (definition item 12, split at its first ";") stays as it is, any
// other is formatted by data type, scale and display format (lists: the
// value-text lists of the set's series file); the unit follows both unless
// it is "-".
TCompareRow CompareRowOf(const std::string& resultLine, const TTextListFn& lists);
std::vector<TCompareRow> CompareRows(const std::vector<std::string>& resultLines,
                                     const TTextListFn& lists);

// The side of a listed row whose set lacks the code: the one wording of the
// compare grid, the printed list and vantel-cli compare.
inline constexpr const char* kMissingSide = "(missing)";
// Every row a comparison lists: the differences, then the codes one side
// lacks, each with the value of the side that has it and kMissingSide on
// the other.
std::vector<TCompareRow> ListedRows(const TCompareResult& result, const TTextListFn& lists);

}  // namespace vantel
