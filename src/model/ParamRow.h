#pragma once
// One ParamDef row of a configuration file, split once into its typed
// fields. The row text stays the truth (it is what files and windows
// rewrite); a typed row remembers the text it was parsed from so that a
// holder can tell when it is stale.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TParamRow {
    std::string Source;  // the row text this was parsed from
    bool Parsed = false;

    // Items 0..16 (empty or bad numbers count 0, missing items are empty).
    std::string Code, LinkCode, Name, Unit;  // Unit as stored ("-" = none)
    std::string DefaultText;                 // item 7 as stored
    std::string SpecialA, SpecialB;          // the two halves of item 12
    std::string Changed;                     // item 16 ("0", "1" or empty)
    int Aux = 0;  // carried with the row; nothing interprets it
    int Min = 0, Max = 0, Default = 0, Step = 0;
    int DataType = 0, DispFormat = 0, Scale = 0;
    int RunAttr = 0, WriteTimeOut = 0, DefaultKind = 0;

    static TParamRow Parse(std::string_view text);
    // Parses text into this row (reusing its storage).
    void Assign(std::string_view text);
    // Rewrites item `index` (the row grows to hold it): Source is rebuilt as
    // comma text and the fields follow.
    void SetItem(std::size_t index, const std::string& value);

    // The comma-text items of Source (split on demand).
    std::vector<std::string> Items() const;
    std::size_t ItemCount() const { return itemCount_; }
    // The unit as shown: empty for "-".
    const std::string& ShownUnit() const;

private:
    void Derive(std::vector<std::string>& items);
    std::size_t itemCount_ = 0;
};

namespace vantel {
// Decimal integer of a definition item or a data value; empty or anything
// that is not a decimal number gives 0.
int ItemInt(std::string_view text);
}  // namespace vantel
