#pragma once
// One ParamDef row of a configuration file, split once into its items and
// typed fields. The row text stays the truth (it is what files and windows
// rewrite); a typed row remembers the text it was parsed from so that a
// holder can tell when it is stale.
#include <string>
#include <string_view>
#include <vector>

struct TParamRow {
    std::string Source;               // the row text this was parsed from
    std::vector<std::string> Items;   // comma-text items

    // Items 0..16 (empty or bad numbers count 0, missing items are empty).
    std::string Code, LinkCode, Name, Unit;  // Unit as stored ("-" = none)
    int Aux = 0;
    int Min = 0, Max = 0, Default = 0, Step = 0;
    std::string DefaultText;                 // item 7 as stored
    int DataType = 0, DispFormat = 0, Scale = 0;
    std::string SpecialText, SpecialA, SpecialB;  // item 12 and its two halves
    int RunAttr = 0, WriteTimeOut = 0, DefaultKind = 0;
    std::string Changed;                     // item 16 ("0", "1" or empty)

    static TParamRow Parse(std::string_view text);
    // Re-derives the typed fields from Items and Source from the items.
    void SetItem(std::size_t index, const std::string& value);

    std::size_t ItemCount() const { return Items.size(); }
    // The unit as shown: empty for "-".
    std::string ShownUnit() const { return Unit == "-" ? std::string() : Unit; }

private:
    void Derive();
};

namespace vantel {
// Decimal integer of a definition item or a data value; empty or anything
// that is not a decimal number gives 0.
int ItemInt(std::string_view text);
}  // namespace vantel
