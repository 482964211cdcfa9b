/*
 * Drives the alarm window for one selected station. It reads monitor items over the alarm link,
 * loads the model file that items 23 to 25 identify, and turns the readings into field texts,
 * terminal lamps, a flashing alarm code and a print table. Each selection or restart begins an
 * identification batch, and every reply passes through OnResponse, which counts pending_ down and
 * hands over to Continue. Later, PollTimer reads only item 14; when its alarm bit rises, or no
 * alarm has been shown yet, the recorded items and item 16 are read and displayed.
 */
#include "jobs/AlarmJob.h"

#include <cstdio>
#include <cstdlib>

#include "jobs/DriveJob.h"
#include "link/LineResults.h"
#include "model/CommaText.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

namespace {

// Formats one number with a printf pattern; output longer than 63 characters is cut at the buffer.
std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

constexpr const char* kNm = "N\xEF\xBD\xA5m";  // "N･m"

// The items of the data recorded at the alarm, in the order the status poll
// fetches them (the identification batch reads the command monitor last).
constexpr int kRecordedItems[] = {17, 18, 19, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
constexpr int kIdentificationItems[] = {17, 18, 19, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 28, 29, 30};

}  // namespace

// First whenever nothing has been shown yet; after that, only a rising alarm bit counts. For
// example, shown, before false, now true gives Tripped, and before true, now true gives None.
TAlarmChange AlarmChangeOf(bool shown, bool before, bool now) {
    if (!shown) return TAlarmChange::First;
    return now && !before ? TAlarmChange::Tripped : TAlarmChange::None;
}

int TAlarmJob::FieldItem(TAlarmField f) {
    // Indexed by TAlarmField order; ItemEnabled searches this table backwards, from item to field.
    static const int items[kAlarmFields] = {28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 40, 42, 43, 44, 45, 17, 18, 19};
    return items[f];
}

const char* TAlarmJob::FieldCaption(TAlarmField f) {
    static const char* const captions[kAlarmFields] = {
        "Torque", "Torque current", "Magnetic flux", "Frequency",
        "Torque", "Torque current", "Frequency", "Motor output", "Output current", "Output voltage",
        "Operation status", "Powered on time", "DC link voltage", "Internal temperature", "Heatsink temperature",
        "Previous alarm", "Second previous alarm", "Third previous alarm"};
    return captions[f];
}

const char* TAlarmJob::FieldName(TAlarmField f) {
    static const char* const names[kAlarmFields] = {
        "AlmCmdTrq", "AlmCmdTrqCurrent", "AlmCmdMagnetic", "AlmCmdFrq",
        "AlmRealTrq", "AlmRealTrqCurrent", "AlmRealFrq", "AlmRealMotor", "AlmRealCurrent", "AlmRealVolt",
        "AlmDrvCondition", "AlmTime", "AlmMidCurrent", "AlmInvTemp", "AlmFinTemp",
        "Alarm1Text", "Alarm2Text", "Alarm3Text"};
    return names[f];
}

const char* TAlarmJob::InputLampCaption(int bit) {
    static const char* const captions[16] = {"FWD", "REV", "X1",  "X2",  "X3",  "X4",  "X5",  "X6",
                                             "X7",  "X8",  "X9",  "X10", "X11", "X12", "X13", "RESET"};
    // Bits outside 0..15 get an empty caption.
    return bit >= 0 && bit < 16 ? captions[bit] : "";
}

const char* TAlarmJob::OutputLampCaption(int i) {
    static const char* const captions[16] = {"Y1", "Y2",  "Y3",  "Y4",  "Y5",  "Y6",  "Y7",  "Y8",
                                             "Y9", "Y10", "Y11", "Y12", "Y13", "Y14", "Y15", "Y16"};
    return i >= 0 && i < 16 ? captions[i] : "";
}

TAlarmJob::TAlarmJob(TSysData1& sys, TAlarmLink& link)
    : TStationMonitorJob(sys, link, kPollMs, sys.KorvanIniFile1.AlarmInvInfo), sys_(sys), link_(link) {
    // Every field is shown until ApplyModel reads the switches from a model file.
    labelOn_.fill(true);
    // Before a model is known: X1..X9, FWD, REV and Y1..Y9, as the window is
    // laid out.
    for (int b = 0; b < 16; ++b) {
        inLampVisible_[b] = b <= 10;
        outLampVisible_[b] = b < 9;
    }
}

int TAlarmJob::AnsInterval() const { return sys_.KorvanIniFile1.TransmitInfo.AnsInterval; }
bool TAlarmJob::RealData() const { return sys_.KorvanIniFile1.RealData; }

// --- window -----------------------------------------------------------------

void TAlarmJob::Show() {
    // Each showing starts afresh: the alarm history flag is reset and an initial read is due, so
    // the first poll is held back until identification finishes.
    visible_ = true;
    SetPhase(TPhase::Running);
    lastAlarmFlag_ = false;
    initialRead_ = true;
    ClearDisplays();
    RebuildStationList();
}

void TAlarmJob::Hide() {
    // Dropping the print rows makes Data() report nothing recorded until a new display is built.
    printRows_.clear();
    TStationMonitorJob::Hide();
}

// Starting an empty batch voids the replies still due, so nothing from the stopped reads is
// applied.
void TAlarmJob::StopOperation() { BeginBatch(); }



void TAlarmJob::StartOperation() {
    if (visible_ && currentInvNo_ >= 0) StartIdentification();
}

void TAlarmJob::Close() {
    // Saves the station only when one is selected, as a 1-based number.
    if (visible_ && stationIndex_ >= 0) sys_.KorvanIniFile1.AlarmInvInfo = currentInvNo_ + 1;
}

// --- station ------------------------------------------------------------------

void TAlarmJob::RebuildStationList() {
    // FillStationList may pick another station, so the old one is kept for comparison.
    const int before = currentInvNo_;
    FillStationList();
    modelText_.clear();
    if (currentInvNo_ >= 0) {
        const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
        const auto k = static_cast<std::size_t>(currentInvNo_);
        modelText_ = sys_.FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]);
    }
    // Another station than before needs its own model.
    if (currentInvNo_ != before) modelLoaded_ = false;
    if (visible_ && currentInvNo_ >= 0) StartIdentification();
    Changed();
}

void TAlarmJob::SelectStation(int index) {
    // Out-of-range indexes are ignored, so currentInvNo_ stays as it was.
    if (index < 0 || index >= static_cast<int>(stations_.size())) return;
    ChooseEntry(index);
    const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
    const auto k = static_cast<std::size_t>(currentInvNo_);
    modelText_ = sys_.FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]);
    modelLoaded_ = false;
    ClearDisplays();
    // Unlike RebuildStationList, this always forces a new model load and clears the old readings
    // first.
    StartIdentification();
    Changed();
}

void TAlarmJob::QueueMonitor(int item) {
    // Each queued read adds one expected reply; OnResponse takes one off per reply.
    ++pending_;
    link_.ReadMonitor(currentInvNo_, item, AnsInterval());
}

static bool ItemEnabled(const std::array<bool, kAlarmFields>& labels, bool in, bool out, int item) {
    // The terminal words follow their own switches, not a field label.
    if (item == 39) return in;
    if (item == 41) return out;
    for (int f = 0; f < kAlarmFields; ++f)
        if (TAlarmJob::FieldItem(static_cast<TAlarmField>(f)) == item) return labels[f];
    // An item that belongs to no field is never read.
    return false;
}

void TAlarmJob::QueueRecordedData(bool identification) {
    if (identification) {
        for (int item : kIdentificationItems)
            if (ItemEnabled(labelOn_, inputOn_, outputOn_, item)) QueueMonitor(item);
    } else {
        for (int item : kRecordedItems)
            if (ItemEnabled(labelOn_, inputOn_, outputOn_, item)) QueueMonitor(item);
    }
}

void TAlarmJob::StartIdentification() {
    if (currentInvNo_ < 0) return;
    BeginBatch();
    initialRead_ = true;
    alarmShown_ = false;
    // Items 23 to 25 feed the model lookup in ApplyModel, and item 16 the current alarm code.
    for (int item : {23, 24, 25, 16}) QueueMonitor(item);
    // The recorded items can only be filtered once a model has set their switches, so on a new
    // station they wait until the next batch.
    if (modelLoaded_) QueueRecordedData(true);
}

// --- timers and replies ----------------------------------------------------------

// The flashing, like the poll, runs from its start time.
void TAlarmJob::Tick(std::int64_t nowMs) {
    TickPoll(nowMs);
    // The flash clock starts at the first tick.
    if (nextFlash_ < 0) nextFlash_ = nowMs;
    if (nowMs >= nextFlash_) {
        nextFlash_ += kFlashMs;
        // After a long gap the clock restarts one period ahead instead of catching up: with
        // nextFlash_ at 1000 and a tick at 5000, it becomes 5000 + kFlashMs and flashes once.
        if (nextFlash_ <= nowMs) nextFlash_ = nowMs + kFlashMs;
        FlashTimer();
    }
}

bool TAlarmJob::PollTimer() {
    // Polls only after the initial read is done and while no earlier poll or pending decision is
    // waiting; waiting_ stays true until Continue finishes that poll.
    if (!timerOn_ || currentInvNo_ < 0 || !visible_ || initialRead_ || waiting_ || NeedsDecision()) return false;
    waiting_ = true;
    // A poll is a batch of its own, so the count restarts at zero.
    pending_ = 0;
    QueueMonitor(14);
    return true;
}

void TAlarmJob::FlashTimer() {
    if (!flashing_) return;
    // Alternates red and black each flash period while the alarm bit is set.
    codeColour_ = codeColour_ == TAlarmColour::Red ? TAlarmColour::Black : TAlarmColour::Red;
    Changed();
}

void TAlarmJob::TimeOut() {
    // The rest of the batch is void: nothing of it may arrive behind the box.
    BeginBatch();
    Ask({"Error", vantel::TimeOutRetryText(), TMsgButtons::OKCancel, true},
        [this](int answer) {
            // Cancel also escapes; either answer cancels the running reads and asks for the port
            // to close.
            if (answer == mrCancel) Escape();
            link_.CancelRunningOperations();
            link_.RequestPortClose();
        },
        [this] { StartIdentification(); });
}

void TAlarmJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    // The reply names its item: bits 16 to 23 hold the group letter and the low 16 bits the
    // number, so group 'M' with number 14 is the poll reply.
    const char group = static_cast<char>((wParam >> 16) & 0xFF);
    const int number = static_cast<int>(wParam & 0xFFFF);
    // Counted before any check, so an error reply still uses up its slot in the batch.
    --pending_;
    // A zero result while the window is shown is treated as a timeout.
    if (lParam == 0 && visible_) {
        TimeOut();
        return;
    }
    // Results above 70 are reported with the alarm window's line-result text before the batch goes
    // on.
    if (lParam > 70) {
        // The rest of the batch is dropped; what was read goes on once the
        // other windows have dropped theirs.
        BeginBatch();
        Ask({"Error", vantel::LineResultText(lParam, vantel::TTextFamily::AlarmWindow), TMsgButtons::OK, true}, {},
            [this, number, group] {
                link_.CancelRunningOperations();
                Continue(number, group);
            });
        return;
    }
    Continue(number, group);
}

void TAlarmJob::Continue(int number, char group) {
    // The identification batch is complete once no replies are left; the model is applied before
    // anything is displayed.
    if (initialRead_ && pending_ < 1) {
        pending_ = 0;
        waiting_ = false;
        initialRead_ = false;
        ApplyModel();
    }
    // Waits for the rest of the batch; only the last reply of a batch goes past this point.
    if (pending_ >= 1) return;
    pending_ = 0;
    if (group == 'M' && number == 14) {
        const bool alarm = AlarmBitOf(Unsigned(14));
        if (alarm) {
            flashing_ = true;
        } else {
            flashing_ = false;
            // Leaves the code red when the alarm clears, so it does not stay black after a flash.
            codeColour_ = TAlarmColour::Red;
        }
        const TAlarmChange change = AlarmChangeOf(alarmShown_, lastAlarmFlag_, alarm);
        if (change == TAlarmChange::None) {
            waiting_ = false;  // nothing new
        } else {
            // A new alarm, or the first poll since identification, reads the recorded data and the
            // alarm code; waiting_ stays true so no poll starts until that batch is displayed.
            alarmShown_ = true;
            QueueRecordedData(false);
            QueueMonitor(16);
        }
        lastAlarmFlag_ = alarm;
        // OnTripped runs only on a rising alarm bit, not on the first display.
        if (change == TAlarmChange::Tripped && OnTripped) OnTripped();
        Changed();
        if (!waiting_) BatchDone();
        return;
    }
    // Any other completed batch holds fresh recorded data, so the fields, lamps and print table
    // are rebuilt from it.
    Display();
    BuildPrintTable();
    waiting_ = false;
    Changed();
    BatchDone();
}

void TAlarmJob::ApplyModel() {
    // Runs once per station: modelLoaded_ is set even when no model file is found, so a failed
    // lookup is not retried.
    if (modelLoaded_ || currentInvNo_ < 0) return;
    ser_ = sys_.GetSerFile(static_cast<std::uint16_t>(Unsigned(23)), static_cast<std::uint16_t>(Unsigned(24)),
                           static_cast<std::uint16_t>(Unsigned(25)));
    modelLoaded_ = true;
    const TKorvanSerFile* ser = ser_.get();
    if (!ser) return;
    // The ratings come from the capacity entry that matches item 24.
    const int idx = ser->IndexOfCapacityCode(static_cast<std::uint32_t>(Unsigned(24)));
    ratedCurrent_ = ser->CurrentBase(idx);
    ratedTrqCurrent_ = ser->TrqCurrentBase(idx);
    ratedTorque_ = ser->TrqBase(idx);
    ratedPower_ = ser->MotorBase(idx);
    for (auto& a : alarmCodes_) a.clear();
    for (auto& a : alarmTexts_) a.clear();
    for (const std::string& line : ser->AlmCode) {
        const auto items = vantel::SplitCommaText(line);
        if (items.empty()) continue;
        char* end = nullptr;
        const long code = std::strtol(items[0].c_str(), &end, 10);
        // Only lines whose first item is a whole decimal from 0 to 99 are kept; a line "5,A,B"
        // sets code 5 to "A" and "B", and a later line with the same code replaces it.
        if (items[0].empty() || *end != '\0' || code < 0 || code > 99) continue;
        const auto c = static_cast<std::size_t>(code);
        alarmCodes_[c] = items.size() > 1 ? items[1] : std::string();
        alarmTexts_[c] = items.size() > 2 ? items[2] : std::string();
    }
    // Terminals X1 to X13 occupy input bits 2 to 14, after FWD and REV in bits 0 and 1.
    for (int n = 1; n <= 13; ++n) inLampVisible_[n + 1] = TKorvanSerFile::TerminalExists(n, ser->XNum);
    inLampVisible_[0] = inLampVisible_[1] = true;
    inLampVisible_[15] = false;  // RESET stays hidden
    // Y1 to Y16 occupy output bits 0 to 15.
    for (int n = 1; n <= 16; ++n) outLampVisible_[n - 1] = TKorvanSerFile::TerminalExists(n, ser->YNum);
    for (int f = 0; f < kAlarmFields; ++f) labelOn_[f] = ser->SwM(FieldItem(static_cast<TAlarmField>(f)));
    inputOn_ = ser->SwM(39);
    outputOn_ = ser->SwM(41);
}

// --- display ---------------------------------------------------------------------

int TAlarmJob::Value(int item) const { return vantel::MonitorItemValue(item, link_.MonitorValue(currentInvNo_, item)); }
// Only the low 16 bits of the stored value are kept.
int TAlarmJob::Unsigned(int item) const { return link_.MonitorValue(currentInvNo_, item) & 0xFFFF; }

const std::string& TAlarmJob::AlarmCode(int code) const {
    // Codes outside 0..kLastShownCode fall back to the entry for code 0.
    const int c = code >= 0 && code <= kLastShownCode ? code : 0;
    return alarmCodes_[static_cast<std::size_t>(c)];
}

const std::string& TAlarmJob::AlarmText(int code) const {
    const int c = code >= 0 && code <= kLastShownCode ? code : 0;
    return alarmTexts_[static_cast<std::size_t>(c)];
}

std::string TAlarmJob::HistoryText(int item) const {
    // Only the low byte of the history item is the code; the result reads "code:text".
    const int code = Unsigned(item) & 0xFF;
    return AlarmCode(code) + ":" + AlarmText(code);
}

std::string TAlarmJob::FormatField(TAlarmField f) const {
    if (currentInvNo_ < 0) return {};
    const bool real = RealData();
    // In real-data mode the value is read in hundredths of a percent of the rated base, so 5000
    // with a base of 20 gives "10.00" plus the unit; otherwise the same value shows as "50.00%".
    auto percentOr = [&](int value, int base, const char* unit) {
        if (real) return Format("%3.2f", value / 10000.0 * base) + unit;
        return Format("%3.2f", value / 100.0) + "%";
    };
    switch (f) {
        case AlmCmdTrq: return percentOr(Value(28), ratedTorque_, kNm);
        case AlmCmdTrqCurrent: return percentOr(Value(29), ratedTrqCurrent_, "A");
        case AlmCmdMagnetic: return Format("%3.2f", Value(30) / 100.0) + "%";
        case AlmCmdFrq: return Format("%3.2f", Value(31) / 100.0) + "Hz";
        case AlmRealTrq: return percentOr(Value(33), ratedTorque_, kNm);
        case AlmRealTrqCurrent: return percentOr(Value(34), ratedTrqCurrent_, "A");
        case AlmRealFrq: return link_.MonitorSign35(currentInvNo_) + Format("%3.2f", Value(35) / 100.0) + "Hz";
        case AlmRealMotor: return percentOr(Value(36), ratedPower_, "kW");
        case AlmRealCurrent: return percentOr(Value(37), ratedCurrent_, "A");
        case AlmRealVolt: return Format("%3.1f", Value(38) / 10.0) + "V";
        case AlmDrvCondition: return TDriveJob::OperationStatusText(static_cast<std::uint16_t>(Unsigned(40)));
        case AlmTime: return Format("%5.0f", Value(42)) + "h";
        case AlmMidCurrent: return Format("%5.0f", Value(43)) + "V";
        case AlmInvTemp: return Format("%5.0f", Value(44)) + "deg.C";
        case AlmFinTemp: return Format("%5.0f", Value(45)) + "deg.C";
        case Alarm1Text: return HistoryText(17);
        case Alarm2Text: return HistoryText(18);
        case Alarm3Text: return HistoryText(19);
        default: return {};
    }
}

void TAlarmJob::ClearDisplays() {
    for (auto& t : fieldText_) t.clear();
    inLamp_.fill(false);
    outLamp_.fill(false);
    nowCode_.clear();
    nowText_.clear();
}

void TAlarmJob::Display() {
    if (currentInvNo_ < 0) return;
    ++displays_;
    const int code = Unsigned(16) & 0xFF;
    nowCode_ = AlarmCode(code);
    nowText_ = AlarmText(code);
    for (int i = 0; i < kAlarmFields; ++i) {
        const auto f = static_cast<TAlarmField>(i);
        // Fields switched off by the model show empty text.
        fieldText_[f] = labelOn_[f] ? FormatField(f) : std::string();
    }
    inputBits_ = static_cast<std::uint16_t>(Unsigned(39));
    outputBits_ = static_cast<std::uint16_t>(Unsigned(41));
    for (int b = 0; b < 16; ++b) {
        // A lamp lights only when its bit is set and the model shows that terminal word.
        inLamp_[b] = inputOn_ && ((inputBits_ >> b) & 1);
        outLamp_[b] = outputOn_ && ((outputBits_ >> b) & 1);
    }
}

std::string TAlarmJob::InputStatusText() const {
    std::string t;
    // Stops at bit 14, so RESET is never listed; with bits 0 and 2 set and visible the text is
    // "FWD:X1:".
    for (int b = 0; b < 15; ++b)
        if (((inputBits_ >> b) & 1) && inLampVisible_[b]) t += std::string(InputLampCaption(b)) + ":";
    return t;
}

std::string TAlarmJob::OutputStatusText() const {
    std::string t;
    for (int i = 0; i < 16; ++i)
        if (((outputBits_ >> i) & 1) && outLampVisible_[i]) t += std::string(OutputLampCaption(i)) + ":";
    return t;
}

void TAlarmJob::BuildPrintTable() {
    TAlarmPrintData d;
    d.Recorded = true;
    d.Latest = {nowCode_, nowText_, true};
    // The alarm number is 0 when the current code has no text.
    d.LatestNo = nowCode_.empty() ? 0 : static_cast<int>(Unsigned(16) & 0xFF);
    const struct {
        const char* name;
        TAlarmField field;
    } rows[] = {{"Frequency", AlmRealFrq},
                {"Torque value", AlmRealTrq},
                {"Torque current", AlmRealTrqCurrent},
                {"Motor output", AlmRealMotor},
                {"Output current", AlmRealCurrent},
                {"Output voltage", AlmRealVolt},
                {"Frequency command", AlmCmdFrq},
                {"Operating status at alarm", AlmDrvCondition},
                {"Powered on time", AlmTime},
                {"DC link voltage", AlmMidCurrent},
                {"Internal temperature", AlmInvTemp},
                {"Heatsink temperature", AlmFinTemp}};
    for (const auto& r : rows)
        if (labelOn_[r.field]) d.Items.push_back({r.name, fieldText_[r.field]});
    d.InputShown = inputOn_;
    d.OutputShown = outputOn_;
    d.InputBits = inputBits_;
    d.OutputBits = outputBits_;
    d.InputTerminals = d.OutputTerminals = 0;
    for (int b = 0; b < 16; ++b) {
        // The terminal masks mark the lamps the model has, so the printout lists only existing
        // terminals.
        if (inLampVisible_[static_cast<std::size_t>(b)]) d.InputTerminals |= static_cast<std::uint16_t>(1u << b);
        if (outLampVisible_[static_cast<std::size_t>(b)]) d.OutputTerminals |= static_cast<std::uint16_t>(1u << b);
    }
    const TAlarmField history[3] = {Alarm1Text, Alarm2Text, Alarm3Text};
    for (int k = 0; k < 3; ++k) {
        const int code = Unsigned(17 + k) & 0xFF;
        // Each history entry is printed only if its field is switched on.
        d.History[static_cast<std::size_t>(k)] = {AlarmCode(code), AlarmText(code), labelOn_[history[k]]};
    }
    printData_ = std::move(d);
    printRows_ = printData_.Rows();
}

TAlarmPrintData TAlarmJob::Data() const {
    TAlarmPrintData d = printData_;
    if (stationIndex_ >= 0) d.StationText = stations_[static_cast<std::size_t>(stationIndex_)].Text;
    d.ModelText = modelText_;
    // Counts as recorded only after a display has built print rows since the last Hide.
    d.Recorded = !printRows_.empty();
    return d;
}
