#pragma once
// Window-free logic of the change parameter dialog, as a job: the conversions
// between raw words and edit values, the entry's display modes, the range and
// step check, OK and its refusal question, and the individual read and write
// through a station with their replies. The Qt dialog (TParamChg1) mirrors
// this state and asks the questions the job stops at.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "jobs/JournalWrites.h"
#include "model/ParamRow.h"
#include "model/ValueCodec.h"

using vantel::TDisplayMode;

// What the dialog needs of the link; the GUI adapts the stations to it, tests
// script it.
class TChgLink {
public:
    virtual ~TChgLink() = default;
    // Start an asynchronous read or write; the reply arrives as OnResponse.
    virtual void ReadFunctionCode(int invNo, const std::string& commCode, int timeoutMs) = 0;
    virtual void WriteFunctionCode(int invNo, const std::string& commCode, int value,
                                   int timeoutMs) = 0;
    // Second field of the station's Param line that begins with code; false
    // when there is none.
    virtual bool ParamValue(int invNo, const std::string& code, int* value) = 0;
    virtual void SetSuspend(bool on) = 0;
    virtual void RequestPortClose() = 0;
    virtual void CancelRunningOperations() = 0;
};

// The definition row of one code, parsed (items 0..16 of a ParamDef row).
struct TChgDefinition {
    std::string Code, CommCode, Name, Unit;  // Unit "" when the row holds "-"
    int Minimum = 0, Maximum = 0, Default = 0, Step = 0;
    int DataType = 0, DispFormat = 0, Scale = 0;
    std::string SpecialA, SpecialB;
    int Attribute = 0, WriteTimeOut = 0, CompareFlag = 0;
    TParamRow Row;  // the row itself, for its value texts

    static TChgDefinition FromRow(const std::vector<std::string>& items);
    static TChgDefinition FromRow(const TParamRow& row);
};

enum class TTypedStart { None, Minus, Digit, Hex };

class TParamChgLogic : public TJob {
public:
    // --- conversions -----------------------------------------------------
    // The value codec's conversions. patternIndex receives the CmbPattern
    // index (0..7, -1 none) for type 3.
    static long long ToEditValue(int raw, int dataType, int* patternIndex = nullptr) {
        return vantel::ToEditValue(raw, dataType, patternIndex);
    }
    static int ToRawValue(long long edit, int dataType, int patternIndex = 0) {
        return vantel::ToRawValue(edit, dataType, patternIndex);
    }
    // Clamp of the entry by data type (types without a clamp pass).
    static long long ClampEdit(long long v, int dataType) { return vantel::ClampEdit(v, dataType); }

    // --- set-up ----------------------------------------------------------
    TParamChgLogic(const TChgDefinition& def, int raw, TTypedStart typed, int storedRaw);

    const TChgDefinition& Def() const { return def_; }
    // Text list of the code (display formats from 11 on): the series file's
    // list split as comma text.
    void SetList(std::vector<std::string> entries);
    bool ListMode() const { return def_.DispFormat >= 11; }
    const std::vector<std::string>& ListEntries() const { return list_; }
    int ListIndex() const { return listIndex_; }
    bool PatternVisible() const { return def_.DispFormat == 8; }
    std::string AttributeText() const;

    // Entry state: display mode, the entry's integer in that mode and the
    // factor from the entry's integer to the edit value.
    TDisplayMode Mode() const { return mode_; }
    long long EntryInt() const { return entryInt_; }
    long long EntryFactor() const { return factor_; }
    long long EditValue() const { return entryInt_ * factor_; }
    // Initial text of the entry (typed starts show "-", one hex digit, the digit).
    std::string EntryText() const;
    bool SelectAllOnShow() const { return typed_ == TTypedStart::None; }
    long long EditMin() const { return editMin_; }
    long long EditMax() const { return editMax_; }
    int Pattern() const { return pattern_; }
    void SetPattern(int index) { pattern_ = index; }

    // The slider: range, line and page size, tick frequency.
    struct TSlider { long long Min, Max, Position, Line, Page, Tick; };
    TSlider Slider() const;

    // Puts an edit value into the entry in its display mode (special values
    // as plain integers).
    void SetEditDisplay(long long edit);

    // The view reports what the user typed: the entry's integer in the
    // current mode, or the list text.
    void SetEntryInt(long long v) { entryInt_ = v; }
    void SetListText(const std::string& text) { listText_ = text; }
    const std::string& ListText() const { return listText_; }

    // --- checks and OK ---------------------------------------------------
    struct TCheck { bool Accepted; bool Special; long long SpecialValue; };
    TCheck CheckRange();  // clamps the entry first
    // OK: true when the dialog closes at once; Result() holds the raw value
    // then. A value out of range stops the job at the question "Setting data
    // is out of range." (OK closes with the value from when the dialog
    // opened, Cancel stays); Closing() tells the outcome after the answer.
    bool Ok();
    bool Closing() const { return closing_; }
    int Result() const { return result_; }

    // --- station operations (system mode) -------------------------------
    TChgLink* Link = nullptr;
    int AnsInterval = 200;
    bool Repeat = false;
    bool Busy() const { return busy_; }
    bool ButtonsEnabled() const { return buttons_; }

    void ReadClick(int invNo, const std::string& stationText);
    // Validates as OK does (the refusal question's OK writes the value from
    // when the dialog opened, its Cancel writes nothing), then writes.
    void WriteClick(int invNo, const std::string& stationText);
    // A reply for the dialog: lParam is the result code. A time-out or a
    // refusal stops the job at its message (the link held while it is open).
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    const std::string& StationText() const { return stationText_; }

    // The change journal: when set, every write's reply is kept, with the
    // value the dialog read from that station before (or wrote to it last),
    // else the editor's value as the old value. JournalTarget gives the
    // station's model and the source; JournalLists the value lists.
    TJournalKeeper* Journal = nullptr;
    std::function<TJournalTarget(int invNo)> JournalTarget;
    vantel::TTextListFn JournalLists;
    // A write the station acknowledged: its station, code and the value as
    // the editor shows it (with JournalLists' value lists), for the view to
    // say what happened.
    std::function<void(int invNo, const std::string& code, const std::string& valueText)> OnWritten;

    static std::string ErrorText(int code);

private:
    bool IsSpecial(long long shown) const;
    long long ShownUnits(long long v) const;
    // OK's rules: then(value) at once when the entry is accepted, else after
    // the refusal question's OK; afterQuestion once that question is closed.
    void Validate(std::function<void(int value)> then, std::function<void()> afterQuestion = {});
    int OpenedValue();  // the value from when the dialog opened, shown again
    void Write(int value);
    void SetButtons(bool on);

    TChgDefinition def_;
    int raw_;
    TTypedStart typed_;
    long long openEdit_;     // edit value the refusal box puts back
    int openPattern_ = -1;
    TDisplayMode mode_ = TDisplayMode::PP1;
    long long entryInt_ = 0;
    long long factor_ = 1;
    long long editMin_ = 0, editMax_ = 0;
    int pattern_ = -1;
    std::vector<std::string> list_;
    int listIndex_ = -1;
    std::string listText_;
    int result_ = 0;
    bool closing_ = false;
    bool busy_ = false;
    bool buttons_ = true;
    enum class TOp { None, Read, Write } lastOp_ = TOp::None;
    int invNo_ = -1;
    int lastWriteValue_ = 0;
    int storedRaw_ = 0;
    std::map<int, int> stationValue_;  // per station: the value last read or written here
    void JournalWrite(std::int32_t result);
    std::string ValueText(int raw) const;
    std::string stationText_;
};
