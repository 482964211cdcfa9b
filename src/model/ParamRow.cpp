/*
 * Parses one comma-separated definition row into typed fields and keeps those fields in step with
 * the row text. Assign and SetItem both rebuild or store Source first and then call Derive. Derive
 * reads the numeric items with ItemInt and moves the string items out of the split vector.
 */
#include "model/ParamRow.h"

#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/ValueCodec.h"

#include <tuple>

namespace vantel {

int ItemInt(std::string_view text) {
    std::int32_t v = 0;
    // A failed parse always gives 0, so "" and "abc" both count as 0.
    return ParseInt32(text, false, v) ? v : 0;
}

}  // namespace vantel

TParamRow TParamRow::Parse(std::string_view text) {
    TParamRow row;
    row.Assign(text);
    return row;
}

void TParamRow::Assign(std::string_view text) {
    Source.assign(text);
    std::vector<std::string> items = vantel::SplitCommaText(Source);
    Derive(items);
}

std::vector<std::string> TParamRow::Items() const { return vantel::SplitCommaText(Source); }

const std::string& TParamRow::ShownUnit() const {
    static const std::string kNone;
    return Unit == "-" ? kNone : Unit;
}

void TParamRow::SetItem(std::size_t index, const std::string& value) {
    std::vector<std::string> items = Items();
    // Writing past the end pads the row with empty items. For example, index 16 on a 10-item row
    // gives 17 items, with items 10..15 empty.
    if (items.size() <= index) items.resize(index + 1);
    items[index] = value;
    Source = vantel::BuildCommaText(items);
    Derive(items);
}

void TParamRow::Derive(std::vector<std::string>& items) {
    using vantel::ItemInt;
    static const std::string kEmpty;
    // Missing items read as a shared empty string, so their ItemInt is 0.
    auto at = [&](std::size_t i) -> const std::string& { return i < items.size() ? items[i] : kEmpty; };
    auto take = [&](std::size_t i, std::string& to) {
        if (i < items.size()) to = std::move(items[i]);
        else to.clear();
    };
    Parsed = true;
    itemCount_ = items.size();
    Aux = ItemInt(at(3));
    Min = ItemInt(at(5));
    Max = ItemInt(at(6));
    Default = ItemInt(at(7));
    Step = ItemInt(at(8));
    DataType = ItemInt(at(9));
    DispFormat = ItemInt(at(10));
    Scale = ItemInt(at(11));
    std::tie(SpecialA, SpecialB) = vantel::SplitSpecialValues(at(12));
    RunAttr = ItemInt(at(13));
    WriteTimeOut = ItemInt(at(14));
    DefaultKind = ItemInt(at(15));
    // The string items are moved out last, after every numeric read. Item 7 must be read as
    // Default before take(7) empties it into DefaultText.
    take(0, Code);
    take(1, LinkCode);
    take(2, Name);
    take(4, Unit);
    take(7, DefaultText);
    take(16, Changed);
}
