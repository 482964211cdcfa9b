#pragma once
// In-memory form of a parameter configuration file (".cfg"): the function
// code table of one model (one comma-text row per code) and the category,
// group and write-exclusion lists. The row strings are the truth: windows
// append item 16 ("Changed") and rewrite rows in place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ParamRow.h"

class TKorvanSerFile;

// The series file of a model (invType, capacity, romVer), as the system data
// module hands it out; empty when there is none.
using TSerFileLookup =
    std::function<std::shared_ptr<const TKorvanSerFile>(std::uint16_t, std::uint16_t, std::uint16_t)>;

struct TManageInfo {
    std::string Title;
    std::int32_t FileVer = 0;
    std::int32_t ParamNo = 0;
    std::uint16_t InvType = 0;
    std::uint16_t Capacity = 0;
    std::uint16_t RomVer = 0;
};

class TKorvanCfgFile {
public:
    // Item positions of a ParamDef row.
    enum RowItem {
        riCode = 0, riLinkCode, riName, riAux, riUnit, riMin, riMax, riDefault,
        riStep, riDataType, riDispFormat, riScale, riSpecialValues, riRunAttr,
        riWriteTimeOut, riDefaultKind, riChanged, riFileItems = 16
    };

    std::string FileName;
    TManageInfo ManageInfo;
    std::vector<std::string> ParamDef;
    std::vector<std::string> Application;
    std::vector<std::string> Word;
    std::vector<std::string> UnWrite;
    std::vector<std::string> UnAllWrite;
    std::vector<std::string> AllParam;

    // Reads FileName after the name fallbacks (without ROM version, then the
    // base variant; FileName is replaced by the one found). False, and nothing
    // changed, when no file is found. capacity decides the motor-capacity
    // range rewrite of rows linked as "P02" or "A11"; series gives the series
    // file of the model the file names (without one the rows are kept as
    // stored).
    bool LoadCfg(std::uint16_t capacity, const TSerFileLookup& series);
    // Copies FileName, Title, FileVer, InvType, Capacity, RomVer, ParamNo and
    // the six lists.
    void Assign(const TKorvanCfgFile& source);

    // Parsed access to the rows (the row strings stay the truth).
    std::vector<std::string> RowItems(std::size_t row) const;  // comma-text items
    std::string RowCode(std::size_t row) const;                  // first three characters
    int IndexOfCode(const std::string& code) const;              // -1 when absent

    // The typed form of row i (i < ParamDef.size()). Parsed once and again
    // only when the row text has changed since, however it was changed.
    const TParamRow& Row(std::size_t i) const;
    // Rewrites item `index` of row i (the row grows to hold it) and keeps the
    // typed row in step.
    void SetRowItem(std::size_t i, std::size_t index, const std::string& value);
    // Appends one item to every row (the windows' change mark).
    void AppendRowItem(const std::string& value);

private:
    mutable std::vector<TParamRow> rows_;
};

#include "model/ModelFiles.h"  // FindModelFile, for the callers that used it from here
