/*
 * Runs a function code's change dialog without its window. A definition taken from a parameter row
 * gives the limits and display format. The constructor derives the entry's display mode, decimal
 * factor and pattern from the current raw value, or from the stored one after a typed start.
 * Validate checks the list choice or the edited number and asks the range question when needed; Ok
 * and WriteClick both use it. ReadClick and Write send one request at a time, and OnResponse
 * journals writes, shows errors, takes read values into the display and resends while Repeat is
 * set.
 */
#include "jobs/ParamChgLogic.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "link/LineResults.h"
#include "model/MessageService.h"
#include "model/CommaText.h"

namespace {

const char* const kRangeBox = "Setting data is out of range.\n\rDo you want to continue?";
}  // namespace

// Joins the items into one comma text and parses that as a row, so both overloads build the
// definition the same way.
TChgDefinition TChgDefinition::FromRow(const std::vector<std::string>& items) {
    return FromRow(TParamRow::Parse(vantel::BuildCommaText(items)));
}

TChgDefinition TChgDefinition::FromRow(const TParamRow& row) {
    TChgDefinition d;
    d.Code = row.Code;
    d.CommCode = row.LinkCode;
    d.Name = row.Name;
    d.Unit = row.ShownUnit();
    d.Minimum = row.Min;
    d.Maximum = row.Max;
    d.Default = row.Default;
    d.Step = row.Step;
    d.DataType = row.DataType;
    d.DispFormat = row.DispFormat;
    d.Scale = row.Scale;
    d.SpecialA = row.SpecialA;
    d.SpecialB = row.SpecialB;
    d.Attribute = row.RunAttr;
    d.WriteTimeOut = row.WriteTimeOut;
    d.CompareFlag = row.DefaultKind;
    d.Row = row;
    return d;
}

TParamChgLogic::TParamChgLogic(const TChgDefinition& def, int raw, TTypedStart typed,
                               int storedRaw)
    : def_(def), raw_(raw), typed_(typed), storedRaw_(storedRaw) {
    editMin_ = ToEditValue(def_.Minimum, def_.DataType);
    editMax_ = ToEditValue(def_.Maximum, def_.DataType);
    int storedPattern = -1;
    // The refusal box's OK keeps the stored value, also after a typed start
    // (the typed key is not a value the code ever had).
    openEdit_ = ToEditValue(storedRaw, def_.DataType, &storedPattern);
    openPattern_ = storedPattern;
    if (typed_ == TTypedStart::None) {
        SetEditDisplay(ToEditValue(raw_, def_.DataType, &pattern_));
    } else {
        // A typed start begins a new number in the code's own display mode,
        // so that further digits are read with the code's decimals.
        pattern_ = storedPattern;
        SetEditDisplay(openEdit_);
        if (typed_ == TTypedStart::Hex) {
            mode_ = TDisplayMode::F4;
            factor_ = 1;
            entryInt_ = raw_;
        } else if (typed_ == TTypedStart::Digit) {
            // A digit key is read in the mode SetEditDisplay chose for the stored value, so it
            // takes that mode's decimals.
            long long v = 0;
            vantel::ParseInMode(std::to_string(raw_), mode_, &v);
            entryInt_ = v;
        } else {
            entryInt_ = raw_;
        }
    }
    if (PatternVisible() && pattern_ < 0) pattern_ = 0;
}

void TParamChgLogic::SetList(std::vector<std::string> entries) {
    list_ = std::move(entries);
    // A raw value inside the list selects that entry and any other selects the first: raw 5 in a
    // 3-entry list selects entry 0. An empty list selects none.
    listIndex_ = list_.empty() ? -1 : (raw_ >= 0 && raw_ < static_cast<int>(list_.size()) ? raw_ : 0);
    listText_ = listIndex_ >= 0 ? list_[static_cast<size_t>(listIndex_)] : std::string();
}

std::string TParamChgLogic::AttributeText() const {
    return def_.Attribute == 0 ? "Imposoble editing duruing runing" : "";
}

bool TParamChgLogic::IsSpecial(long long shown) const {
    return vantel::IsSpecialValue(shown, def_.SpecialA, def_.SpecialB);
}

long long TParamChgLogic::ShownUnits(long long v) const {
    // The number the entry holds in its mode (hundredths of mantissa types
    // scaled down by the mode); other types compare the value itself.
    return factor_ > 1 ? v / factor_ : v;
}

void TParamChgLogic::SetEditDisplay(long long edit) {
    factor_ = 1;
    // A special value is shown in PP1 with factor 1, so it is held unchanged.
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
    // Formats 8 and 9 pick the mode by size: edit 12345 is at least 10000 and below 100000, so it
    // gets PP1 with factor 100 and entry 123. Format 10 uses limits ten times larger, and other
    // formats keep factor 1.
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
    // A typed start shows the key itself: "-", one hex digit from raw_'s low four bits, or raw_ in
    // decimal. Otherwise the entry is shown in its mode.
    switch (typed_) {
        case TTypedStart::Minus: return "-";
        case TTypedStart::Hex: {
            static const char* digits = "0123456789ABCDEF";
            return std::string(1, digits[raw_ & 15]);
        }
        case TTypedStart::Digit: return std::to_string(raw_);
        default: return vantel::FormatInMode(entryInt_, mode_);
    }
}

TParamChgLogic::TSlider TParamChgLogic::Slider() const {
    TSlider s{};
    s.Min = editMin_;
    s.Max = editMax_;
    s.Position = EditValue();
    s.Line = def_.Step;
    // Tick is a tenth of the span, rounded: min 0 and max 1000 give (1000 + 5) / 10 = 100, unless
    // the step is larger. Page is never below 2.
    const long long span = (editMax_ - editMin_ + 5) / 10;
    s.Tick = std::max<long long>({1, def_.Step, span});
    s.Page = std::max<long long>(2, s.Tick);
    return s;
}

TParamChgLogic::TCheck TParamChgLogic::CheckRange() {
    long long v = EditValue();
    const long long c = ClampEdit(v, def_.DataType);
    // A value that ClampEdit changes is taken clamped, and the entry is rewritten in its units
    // before the other checks.
    if (c != v) {
        v = c;
        entryInt_ = v / factor_;
        v = EditValue();
    }
    const long long shown = ShownUnits(v);
    // A special value is accepted as it stands and shown in PP1; any other value must meet the
    // setting range and step.
    if (IsSpecial(shown)) {
        mode_ = TDisplayMode::PP1;
        factor_ = 1;
        entryInt_ = shown;
        return {true, true, shown};
    }
    return {vantel::InSettingRange(v, editMin_, editMax_, def_.Step), false, 0};
}

void TParamChgLogic::Validate(std::function<void(int)> then, std::function<void()> afterQuestion) {
    if (ListMode()) {
        const int index = vantel::ChoiceIndex(list_, listText_);
        if (index >= 0) {
            then(index);
            return;
        }
        // A list text that matches no entry writes 99 if the question is answered OK; nothing is
        // written on Cancel.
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
    // For a number out of range, OK writes the value the dialog opened with, not the one typed.
    Ask({"Warning", kRangeBox, TMsgButtons::OKCancel, false},
        [this, then](int answer) {
            if (answer == mrOK) then(OpenedValue());
        },
        std::move(afterQuestion));
}

int TParamChgLogic::OpenedValue() {
    // Resets the entry to the stored value so the dialog shows what is written, and returns its
    // raw form with the stored pattern.
    SetEditDisplay(openEdit_);
    Changed();
    return IsSpecial(openEdit_) ? static_cast<int>(openEdit_)
                                : ToRawValue(openEdit_, def_.DataType, openPattern_);
}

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

void TParamChgLogic::ReadClick(int invNo, const std::string& stationText) {
    SetButtons(false);
    stationText_ = stationText;
    invNo_ = invNo;
    lastOp_ = TOp::Read;
    // A request goes out only when none is in flight, a link is set and a station is chosen;
    // otherwise the click only switches the buttons.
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

void TParamChgLogic::Write(int value) {
    // A write while a request is in flight is dropped, not queued; lastWriteValue_ is kept for the
    // journal, OnWritten and repeats.
    if (busy_ || !Link || invNo_ < 0) return;
    busy_ = true;
    lastOp_ = TOp::Write;
    lastWriteValue_ = value;
    Link->WriteFunctionCode(invNo_, def_.CommCode, value, def_.WriteTimeOut);
}

std::string TParamChgLogic::ErrorText(int code) {
    return vantel::LineResultText(code, vantel::TTextFamily::ChangeDialog);
}

void TParamChgLogic::JournalWrite(std::int32_t result) {
    if (!Journal || invNo_ < 0) return;
    using R = TJournalEntry::TResult;
    // Result 0 is a time-out, so the station may or may not hold the value; 71 and above is a
    // refusal with that code; anything else counts as accepted.
    const R kept = result == 0 ? R::NoAnswer : result >= 71 ? R::Refused : R::Accepted;
    const auto known = stationValue_.find(invNo_);
    // The old value is the last one known for this station in this dialog, else the stored value
    // the dialog opened with.
    const int old = known != stationValue_.end() ? known->second : storedRaw_;
    TJournalTarget target = JournalTarget ? JournalTarget(invNo_) : TJournalTarget{"change dialog", invNo_ + 1};
    const TJournalFormat format(JournalLists ? JournalLists : vantel::TTextListFn([](int) {
        return static_cast<const std::vector<std::string>*>(nullptr);
    }));
    const TParamRow* row = def_.Row.Parsed ? &def_.Row : nullptr;
    Journal->Keep({JournalEntryOf(target, def_.Code, row, format, old, lastWriteValue_, kept,
                                  kept == R::Refused ? result : 0)});
    // An accepted write becomes the station's known value, so the next write journals it as the
    // old value.
    if (kept == R::Accepted) stationValue_[invNo_] = lastWriteValue_;
}

std::string TParamChgLogic::ValueText(int raw) const {
    if (!def_.Row.Parsed) return std::to_string(raw);
    const TJournalFormat format(JournalLists ? JournalLists : vantel::TTextListFn([](int) {
        return static_cast<const std::vector<std::string>*>(nullptr);
    }));
    return format.Text(raw, def_.Row);
}

void TParamChgLogic::OnResponse(std::uint32_t, std::int32_t result) {
    busy_ = false;
    // The write is journaled before the result is judged, so time-outs and refusals are kept as
    // well as acceptances.
    if (lastOp_ == TOp::Write) JournalWrite(result);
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
    // A refusal shows the line result's text, and after the box the main window's running
    // operations are cancelled.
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
    // Result 2 after a write tells OnWritten the value as the editor shows it.
    if (result == 2 && lastOp_ == TOp::Write && OnWritten) OnWritten(invNo_, def_.Code, ValueText(lastWriteValue_));
    if (result == 1) {
        int value = 0;
        if (Link && Link->ParamValue(invNo_, def_.Code, &value)) {
            if (lastOp_ == TOp::Read) stationValue_[invNo_] = value;
            if (ListMode()) {
                raw_ = value;
                // Unlike SetList, a value outside the list selects no entry.
                listIndex_ = value >= 0 && value < static_cast<int>(list_.size()) ? value : -1;
                listText_ = listIndex_ >= 0 ? list_[static_cast<size_t>(listIndex_)] : std::string();
            } else {
                int pattern = -1;
                const long long edit = ToEditValue(value, def_.DataType, &pattern);
                if (PatternVisible() && pattern >= 0) pattern_ = pattern;
                typed_ = TTypedStart::None;
                SetEditDisplay(edit);
            }
            Changed();
        }
    }
    // With Repeat on, the last request is sent again once its reply is handled; an error above has
    // already switched Repeat off.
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
