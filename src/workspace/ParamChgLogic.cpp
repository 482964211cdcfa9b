/*
 * Keeps the change dialog's rules apart from any widgets. It converts a code's raw value to the
 * edit value and back for each data type, picks the entry's display mode and scale factor, checks
 * range and step, and sends reads and writes through Link. Validate either produces a raw value or
 * raises an OK/Cancel question through Ask and continues in the answer's callback. Replies reach
 * OnResponse, which updates the value, raises error questions and resends the last request while
 * Repeat stays on. busy_ keeps at most one request outstanding.
 */
#include "workspace/ParamChgLogic.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "link/LineResults.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"

namespace {

// Callers pass exponents of 0 to 3; a zero or negative exponent gives 1.
long long Pow10(int e) {
    long long p = 1;
    while (e-- > 0) p *= 10;
    return p;
}

const char* const kRangeBox = "Setting data is out of range.\n\rDo you want to continue?";
}  // namespace

// Missing columns read as empty strings, so a short row still builds a definition. Column 3 is
// never read, and a unit of "-" means no unit.
TChgDefinition TChgDefinition::FromRow(const std::vector<std::string>& items) {
    auto at = [&](size_t i) { return i < items.size() ? items[i] : std::string(); };
    TChgDefinition d;
    d.Code = at(0);
    d.CommCode = at(1);
    d.Name = at(2);
    d.Unit = at(4) == "-" ? std::string() : at(4);
    d.Minimum = vantel::ItemInt(at(5));
    d.Maximum = vantel::ItemInt(at(6));
    d.Default = vantel::ItemInt(at(7));
    d.Step = vantel::ItemInt(at(8));
    d.DataType = vantel::ItemInt(at(9));
    d.DispFormat = vantel::ItemInt(at(10));
    d.Scale = vantel::ItemInt(at(11));
    std::tie(d.SpecialA, d.SpecialB) = vantel::SplitSpecialValues(at(12));
    d.Attribute = vantel::ItemInt(at(13));
    d.WriteTimeOut = vantel::ItemInt(at(14));
    d.CompareFlag = vantel::ItemInt(at(15));
    return d;
}

// Type 1 is a signed 16-bit word, so 65535 gives -1. In types 3 and 4, bits 0-9 hold a mantissa
// capped at 999 and bits 10-11 a power of ten, so 2*1024+150 gives 15000. Type 3 keeps bits 12-15
// as a pattern code, where 0-3 map to 0-3, 8-11 map to 4-7 and anything else gives -1. Type 4 uses
// bit 15 as the sign. Type 5 has a 14-bit mantissa capped at 9999 and its power in bits 14-15.
long long TParamChgLogic::ToEditValue(int raw, int dataType, int* patternIndex) {
    if (patternIndex) *patternIndex = -1;
    const unsigned w = static_cast<unsigned>(raw) & 0xFFFFu;
    switch (dataType) {
        case 0:
        case 2:
            return raw;
        case 1:
            return w >= 32768 ? static_cast<long long>(w) - 65536 : w;
        case 3:
        case 4: {
            const long long m = std::min<unsigned>(w & 0x3FFu, 999u);
            const long long v = m * Pow10(static_cast<int>((w >> 10) & 3u));
            if (dataType == 3) {
                const unsigned p = (w >> 12) & 0xFu;
                if (patternIndex) *patternIndex = p <= 3 ? static_cast<int>(p)
                                                  : (p >= 8 && p <= 11) ? static_cast<int>(p) - 4
                                                                        : -1;
                return v;
            }
            return (w & 0x8000u) ? -v : v;
        }
        case 5: {
            const long long m = std::min<unsigned>(w & 0x3FFFu, 9999u);
            return m * Pow10(static_cast<int>((w >> 14) & 3u));
        }
        default:
            return raw;
    }
}

// This is the inverse of ToEditValue. It picks the smallest power that fits the mantissa and drops
// the lower digits. For example, 12345 as type 4 becomes e=2, m=123 and raw 2171, which reads back
// as 12300; 123456 as type 5 becomes 2*16384+1234, which reads back as 123400.
int TParamChgLogic::ToRawValue(long long edit, int dataType, int patternIndex) {
    long long raw = 0;
    const long long v = edit < 0 ? -edit : edit;
    switch (dataType) {
        case 0:
        case 2:
            raw = edit;
            break;
        case 1:
            raw = edit < 0 ? edit + 65536 : edit;
            break;
        case 3:
        case 4: {
            long long e = 3, m = v / 1000;
            if (v < 1000) e = 0, m = v;
            else if (v < 10000) e = 1, m = v / 10;
            else if (v < 100000) e = 2, m = v / 100;
            m = std::min<long long>(m, 999);
            raw = e * 1024 + m;
            if (dataType == 3) {
                // Pattern indices 4-7 go back to codes 8-11; an index outside 0-7 gives code 0.
                // Type 3 carries no sign, because v is the magnitude.
                const int code = patternIndex >= 4 && patternIndex <= 7 ? patternIndex + 4
                                 : patternIndex >= 0 && patternIndex <= 3 ? patternIndex
                                                                         : 0;
                raw += 4096LL * code;
            } else if (edit < 0) {
                raw += 32768;
            }
            break;
        }
        case 5: {
            long long e = 3, m = v / 1000;
            if (v < 10000) e = 0, m = v;
            else if (v < 100000) e = 1, m = v / 10;
            else if (v < 1000000) e = 2, m = v / 100;
            m = std::min<long long>(m, 9999);
            raw = e * 16384 + m;
            break;
        }
        default:
            raw = 0;
    }
    // Raw values are capped at 65535; negative type 0 and 2 values pass through unchanged.
    if (raw >= 65536) raw = 65535;
    return static_cast<int>(raw);
}

// These limits are the largest values each encoding holds: 999*1000 for types 3 and 4, 9999*1000
// for type 5, and the 16-bit range for type 1.
long long TParamChgLogic::ClampEdit(long long v, int dataType) {
    switch (dataType) {
        case 1: return std::clamp<long long>(v, -32768, 32767);
        case 3: return std::clamp<long long>(v, 0, 999000);
        case 4: return std::clamp<long long>(v, -999000, 999000);
        case 5: return std::clamp<long long>(v, -9999000, 9999000);
        default: return v;
    }
}

TParamChgLogic::TParamChgLogic(const TChgDefinition& def, int raw, TTypedStart typed,
                               int storedRaw)
    : def_(def), raw_(raw), typed_(typed) {
    editMin_ = ToEditValue(def_.Minimum, def_.DataType);
    editMax_ = ToEditValue(def_.Maximum, def_.DataType);
    int storedPattern = -1;
    // The refusal box's OK keeps the stored value, also after a typed start
    // (the typed key is not a value the code ever had).
    openEdit_ = ToEditValue(storedRaw, def_.DataType, &storedPattern);
    openPattern_ = storedPattern;
    // With no typed start, both the value and the pattern come from the current raw value.
    if (typed_ == TTypedStart::None) {
        SetEditDisplay(ToEditValue(raw_, def_.DataType, &pattern_));
    } else {
        // A typed start begins a new number in the code's own display mode,
        // so that further digits are read with the code's decimals.
        pattern_ = storedPattern;
        SetEditDisplay(openEdit_);
        // For a hex key, raw_ holds the key's digit value, which is entered as a plain integer in
        // F4 mode with factor 1.
        if (typed_ == TTypedStart::Hex) {
            mode_ = TDisplayMode::F4;
            factor_ = 1;
            entryInt_ = raw_;
        } else if (typed_ == TTypedStart::Digit) {
            long long v = 0;
            TDecimalEdit::ParseIn(QString::number(raw_), mode_, &v);
            entryInt_ = v;
        } else {
            entryInt_ = raw_;
        }
    }
    // A visible pattern combo always has a selection, even when the stored code held none.
    if (PatternVisible() && pattern_ < 0) pattern_ = 0;
}

void TParamChgLogic::SetList(std::vector<std::string> entries) {
    list_ = std::move(entries);
    // The raw value is used as the list index when it fits; otherwise the first entry is chosen,
    // and an empty list gives -1 with empty text.
    listIndex_ = list_.empty() ? -1 : (raw_ >= 0 && raw_ < static_cast<int>(list_.size()) ? raw_ : 0);
    listText_ = listIndex_ >= 0 ? list_[static_cast<size_t>(listIndex_)] : std::string();
}

std::string TParamChgLogic::AttributeText() const {
    return def_.Attribute == 0 ? "Imposoble editing duruing runing" : "";
}

// The value is compared as decimal text with the definition's special strings. Empty specials
// never match.
bool TParamChgLogic::IsSpecial(long long shown) const {
    const std::string t = std::to_string(shown);
    return (!def_.SpecialA.empty() && t == def_.SpecialA) ||
           (!def_.SpecialB.empty() && t == def_.SpecialB);
}

long long TParamChgLogic::ShownUnits(long long v) const {
    // The number the entry holds in its mode (hundredths of mantissa types
    // scaled down by the mode); other types compare the value itself.
    return factor_ > 1 ? v / factor_ : v;
}

// For formats 8 and 9 the mode depends on the magnitude. Below 1000 it is P100 with factor 1,
// below 10000 P10 with 10, below 100000 PP1 with 100, and PP10 with 1000 above that; format 10
// moves each limit up tenfold. Example: 15000 in format 8 gives PP1 with an entry of 150. Integer
// division drops digits, so 12345 gives 123. Other formats use factor 1 and a fixed mode.
void TParamChgLogic::SetEditDisplay(long long edit) {
    factor_ = 1;
    if (IsSpecial(edit)) {
        mode_ = TDisplayMode::PP1;
        entryInt_ = edit;
        return;
    }
    const long long a = edit < 0 ? -edit : edit;
    const int f = def_.DispFormat;
    auto scaled = [&](long long lim0, long long lim1, long long lim2) {
        if (a < lim0) mode_ = TDisplayMode::P100, factor_ = 1;
        else if (a < lim1) mode_ = TDisplayMode::P10, factor_ = 10;
        else if (a < lim2) mode_ = TDisplayMode::PP1, factor_ = 100;
        else mode_ = TDisplayMode::PP10, factor_ = 1000;
    };
    if (f == 8 || f == 9) scaled(1000, 10000, 100000);
    else if (f == 10) scaled(10000, 100000, 1000000);
    else if (f == 1) mode_ = TDisplayMode::P10;
    else if (f == 2) mode_ = TDisplayMode::P100;
    else if (f == 3) mode_ = TDisplayMode::P1000;
    else if (f == 4) mode_ = TDisplayMode::P10000;
    else if (f == 5 || f == 6) mode_ = TDisplayMode::F4;
    else mode_ = TDisplayMode::PP1;
    entryInt_ = edit / factor_;
}

std::string TParamChgLogic::EntryText() const {
    switch (typed_) {
        case TTypedStart::Minus: return "-";
        case TTypedStart::Hex: {
            static const char* digits = "0123456789ABCDEF";
            return std::string(1, digits[raw_ & 15]);
        }
        case TTypedStart::Digit: return std::to_string(raw_);
        default: return TDecimalEdit::FormatIn(entryInt_, mode_).toStdString();
    }
}

// The tick is about a tenth of the range, and at least the step. For min 0, max 100 and step 1,
// span is (100+5)/10 = 10, so tick and page are both 10.
TParamChgLogic::TSlider TParamChgLogic::Slider() const {
    TSlider s{};
    s.Min = editMin_;
    s.Max = editMax_;
    s.Position = EditValue();
    s.Line = def_.Step;
    const long long span = (editMax_ - editMin_ + 5) / 10;
    s.Tick = std::max<long long>({1, def_.Step, span});
    s.Page = std::max<long long>(2, s.Tick);
    return s;
}

// The value is first clamped to its encoding's limits, and entryInt_ is rewritten so the entry
// shows the clamped value. A special value bypasses range and step and switches the entry to plain
// PP1. The step is counted from the minimum: with min 0 and step 5, 12 fails.
TParamChgLogic::TCheck TParamChgLogic::CheckRange() {
    long long v = EditValue();
    const long long c = ClampEdit(v, def_.DataType);
    if (c != v) {
        v = c;
        entryInt_ = v / factor_;
        v = EditValue();
    }
    const long long shown = ShownUnits(v);
    if (IsSpecial(shown)) {
        mode_ = TDisplayMode::PP1;
        factor_ = 1;
        entryInt_ = shown;
        return {true, true, shown};
    }
    bool ok = v >= editMin_ && v <= editMax_;
    if (ok && def_.Step >= 2) ok = (v - editMin_) % def_.Step == 0;
    return {ok, false, 0};
}

// In list mode the text must match an entry exactly, and then its index is the value; an OK answer
// to the question passes 99 instead. In numeric mode an accepted special value passes unchanged
// and any other value is encoded. A refused value answered with OK falls back to the opened value.
// In both cases then runs only after an OK answer.
void TParamChgLogic::Validate(std::function<void(int)> then, std::function<void()> afterQuestion) {
    if (ListMode()) {
        const auto it = std::find(list_.begin(), list_.end(), listText_);
        if (it != list_.end()) {
            then(static_cast<int>(it - list_.begin()));
            return;
        }
        Ask({"Warning", kRangeBox, TMsgButtons::OKCancel, false},
            [then](int answer) {
                if (answer == mrOK) then(99);
            },
            std::move(afterQuestion));
        return;
    }
    const TCheck check = CheckRange();
    if (check.Accepted) {
        then(check.Special ? static_cast<int>(check.SpecialValue)
                           : ToRawValue(EditValue(), def_.DataType, pattern_));
        return;
    }
    Ask({"Warning", kRangeBox, TMsgButtons::OKCancel, false},
        [this, then](int answer) {
            if (answer == mrOK) then(OpenedValue());
        },
        std::move(afterQuestion));
}

// The entry is redrawn with the stored value, so the dialog shows what is kept. The raw form
// returned uses the stored pattern.
int TParamChgLogic::OpenedValue() {
    SetEditDisplay(openEdit_);
    Changed();
    return IsSpecial(openEdit_) ? static_cast<int>(openEdit_)
                                : ToRawValue(openEdit_, def_.DataType, openPattern_);
}

// This returns true only when the value passed at once. After a question, closing_ is set later
// from the answer's callback, which is why the dialog reads Closing() after asking.
bool TParamChgLogic::Ok() {
    closing_ = false;
    Validate([this](int value) {
        result_ = value;
        closing_ = true;
    });
    return closing_;
}

void TParamChgLogic::SetButtons(bool on) {
    buttons_ = on;
    Changed();
}

// The buttons go off and back on around the request, so OnChanged runs twice. The request is sent
// only when none is outstanding, a link exists and a station is chosen. lastOp_ is set either way,
// so a repeat resends a read.
void TParamChgLogic::ReadClick(int invNo, const std::string& stationText) {
    SetButtons(false);
    stationText_ = stationText;
    invNo_ = invNo;
    lastOp_ = TOp::Read;
    if (!busy_ && Link && invNo >= 0) {
        busy_ = true;
        Link->ReadFunctionCode(invNo, def_.CommCode, AnsInterval);
    }
    SetButtons(true);
}

void TParamChgLogic::WriteClick(int invNo, const std::string& stationText) {
    SetButtons(false);
    stationText_ = stationText;
    invNo_ = invNo;
    // The buttons come back once the write is sent or the question is closed.
    Validate([this](int value) { Write(value); }, [this] { SetButtons(true); });
    if (!NeedsDecision()) SetButtons(true);
}

// A write is dropped when a request is outstanding, there is no link or no station is chosen. The
// value is kept so that Repeat can resend it.
void TParamChgLogic::Write(int value) {
    if (busy_ || !Link || invNo_ < 0) return;
    busy_ = true;
    lastOp_ = TOp::Write;
    lastWriteValue_ = value;
    Link->WriteFunctionCode(invNo_, def_.CommCode, value, def_.WriteTimeOut);
}

std::string TParamChgLogic::ErrorText(int code) {
    return vantel::LineResultText(code, vantel::TTextFamily::ChangeDialog);
}

void TParamChgLogic::OnResponse(std::uint32_t, std::int32_t result) {
    busy_ = false;
    // A result of 0 shows a timeout box, and its answer asks the link to close the port.
    if (result == 0) {
        SetButtons(false);
        Repeat = false;  // an error ends a repeat loop
        Ask({"Error", "Communication timeout error", TMsgButtons::OK, true},
            [this](int) {
                if (Link) Link->RequestPortClose();
            },
            [this] { SetButtons(true); });
        return;
    }
    // Results of 71 and above get an error text and cancel running operations once the box closes.
    // Both error paths clear Repeat and keep the buttons off until the box closes.
    if (result >= 71) {
        SetButtons(false);
        Repeat = false;
        Ask({"Error", "Communication error\n\r" + ErrorText(result), TMsgButtons::OK, true}, {},
            [this] {
                if (Link) Link->CancelRunningOperations();
                SetButtons(true);
            });
        return;
    }
    // Result 1 reads the code's value back from the link after a read or a write. Other results go
    // straight to the repeat step.
    if (result == 1) {
        int value = 0;
        if (Link && Link->ParamValue(invNo_, def_.Code, &value)) {
            if (ListMode()) {
                raw_ = value;
                // A read value outside the list leaves no selection and empty text, unlike
                // SetList, which falls back to the first entry.
                listIndex_ = value >= 0 && value < static_cast<int>(list_.size()) ? value : -1;
                listText_ = listIndex_ >= 0 ? list_[static_cast<size_t>(listIndex_)] : std::string();
            } else {
                int pattern = -1;
                const long long edit = ToEditValue(value, def_.DataType, &pattern);
                if (PatternVisible() && pattern >= 0) pattern_ = pattern;
                // Clearing the typed start makes EntryText format the read value instead of
                // showing the typed key.
                typed_ = TTypedStart::None;
                SetEditDisplay(edit);
            }
            Changed();
        }
    }
    // A repeat resends the last operation only while Repeat is on and nothing is outstanding.
    if (!Repeat || !Link || busy_) return;
    busy_ = true;
    if (lastOp_ == TOp::Read) {
        Link->ReadFunctionCode(invNo_, def_.CommCode, AnsInterval);
    } else if (lastOp_ == TOp::Write) {
        Link->WriteFunctionCode(invNo_, def_.CommCode, lastWriteValue_, def_.WriteTimeOut);
    } else {
        busy_ = false;
    }
}
