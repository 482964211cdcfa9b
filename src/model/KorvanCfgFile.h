#pragma once
// In-memory form of a parameter configuration file (".cfg"): the function
// code table of one model (one comma-text row per code) and the category,
// group and write-exclusion lists. The row strings are the truth: windows
// append item 16 ("Changed") and rewrite rows in place.
#include <cstdint>
#include <string>
#include <vector>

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
    // range rewrite of rows linked as "P02" or "A11" (the series file comes
    // from the SysData1 module; without one the rows are kept as stored).
    bool LoadCfg(std::uint16_t capacity);
    // Copies FileName, Title, FileVer, InvType, Capacity, RomVer, ParamNo and
    // the six lists.
    void Assign(const TKorvanCfgFile& source);

    // Parsed access to the rows (the row strings stay the truth).
    std::vector<std::string> RowItems(std::size_t row) const;  // comma-text items
    std::string RowCode(std::size_t row) const;                  // first three characters
    int IndexOfCode(const std::string& code) const;              // -1 when absent
};

namespace vantel {
// The fallback chain used for model files: the name itself, the name cut at
// its first "_" plus ext, then the name cut at its first "a." plus ext. Only
// the file-name part is searched, so folders with "_" or "a." do not matter.
// Gives the first candidate that exists (case-blind, see ResolveFileNameCase)
// or "" when none does; fallback is the last candidate name either way.
std::string FindModelFile(const std::string& fileName, const std::string& ext,
                          std::string* fallback = nullptr);
}  // namespace vantel
