#include "model/ParamRow.h"

#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/ValueCodec.h"

#include <tuple>

namespace vantel {

int ItemInt(std::string_view text) {
    std::int32_t v = 0;
    return ParseInt32(text, false, v) ? v : 0;
}

}  // namespace vantel

TParamRow TParamRow::Parse(std::string_view text) {
    TParamRow row;
    row.Source = std::string(text);
    row.Items = vantel::SplitCommaText(row.Source);
    row.Derive();
    return row;
}

void TParamRow::SetItem(std::size_t index, const std::string& value) {
    if (Items.size() <= index) Items.resize(index + 1);
    Items[index] = value;
    Source = vantel::BuildCommaText(Items);
    Derive();
}

void TParamRow::Derive() {
    using vantel::ItemInt;
    static const std::string kEmpty;
    auto at = [&](std::size_t i) -> const std::string& { return i < Items.size() ? Items[i] : kEmpty; };
    Code = at(0);
    LinkCode = at(1);
    Name = at(2);
    Aux = ItemInt(at(3));
    Unit = at(4);
    Min = ItemInt(at(5));
    Max = ItemInt(at(6));
    DefaultText = at(7);
    Default = ItemInt(DefaultText);
    Step = ItemInt(at(8));
    DataType = ItemInt(at(9));
    DispFormat = ItemInt(at(10));
    Scale = ItemInt(at(11));
    SpecialText = at(12);
    std::tie(SpecialA, SpecialB) = vantel::SplitSpecialValues(SpecialText);
    RunAttr = ItemInt(at(13));
    WriteTimeOut = ItemInt(at(14));
    DefaultKind = ItemInt(at(15));
    Changed = at(16);
}
