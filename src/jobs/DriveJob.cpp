/*
 * Keeps the drive window's state for one station (value fields, meters, lamps, captions, alarm
 * text, frequency entry and command buttons) and sends frequency and operation commands through
 * the drive link. Showing or choosing a station runs a set-up batch (monitors 23 to 25, S05, S06,
 * F03, then the link and terminal codes) that ends in FinishSetup and LoadModel. After that, Tick
 * drives poll batches that read the status and the page's monitors and end in Redraw. pending_
 * counts the replies outstanding in the current batch, NewBatch keeps a voided batch's late
 * replies from completing the next, and time-outs and refusals open questions through Ask.
 */
#include "jobs/DriveJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "jobs/FrequencyMeter.h"
#include "link/LineResults.h"
#include "model/CommaText.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

namespace {

// snprintf cuts text longer than the 64-byte buffer to fit.
std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A frequency text as the entry holds it: digits with at most one decimal
// point and at least one digit ("50", "12.3", "5.", ".5"), blanks around it
// allowed. The value in 0.01 Hz, rounded half up at the third decimal
// (in decimal, so "0.285" is 29, not the 28 of a binary product); more than
// two decimals are reported in `tooFine`. Empty text, a lone point, a second
// point or any other character are not a frequency.
bool ParseFrequency(const std::string& text, long long* centiHz, bool* tooFine) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    // One past the last non-blank; it exists whenever b does.
    const std::size_t e = text.find_last_not_of(' ') + 1;
    long long whole = 0;
    int fraction[3] = {0, 0, 0};
    int decimals = 0, digits = 0;
    bool dot = false;
    for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (dot) return false;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            // Saturating the whole part keeps a long run of digits within range; the caller clamps
            // to kMaxFreq afterwards.
            if (!dot) whole = std::min(whole * 10 + (c - '0'), 10000000LL);  // far above the clamp
            else if (decimals < 3) fraction[decimals++] = c - '0';
            else ++decimals;
        } else {
            return false;
        }
    }
    // E.g. "12.345": whole 12, fraction 3, 4, 5, giving 1200 + 30 + 4 + 1 = 1235 and tooFine, as
    // three decimals were given (so "1.230" is tooFine too); "5." gives 500.
    if (digits == 0) return false;
    *centiHz = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
    *tooFine = decimals >= 3;
    return true;
}

}  // namespace

// Indexed by linkIndex_ (0 to 3): bit 0 of the index is frequency by communication, bit 1
// operation by communication, as LinkChange writes them.
const std::array<const char*, 4> TDriveJob::kLinkItems = {
    "Not through communication", "Frequency command", "Operation command ", "Frequency and Operation command"};

// Each monitor-bar kind: its caption, the monitor item read for it and the field whose label
// switch enables it; kinds_ holds indices into this table.
const std::array<TDriveJob::TMonitorKind, TDriveJob::kMonitorKinds> TDriveJob::kMonitorKindTable = {{
    {"Output frequency", 9, DrvSpeed},
    {"Torque", 7, DrvTrq},
    {"Torque current", 8, DrvTrqCurrent},
    {"Motor output", 10, DrvMotorOut},
    {"Output current", 11, DrvOutCurrent},
    {"Output voltage", 12, DrvOutVolt},
    {"Frequency command", 5, DrvCmdSpeed},
    {"Torque command", 2, DrvCmdTrq},
    {"Torque current command", 3, DrvCmdTrqCurrent},
    {"Magnetic flux command", 4, DrvCmdMagnetic},
}};

// Monitor item per TDriveField, in the field order; f must be below kDriveFields, and the
// condition field maps to the status word, 14.
int TDriveJob::FieldItem(TDriveField f) {
    static const int items[kDriveFields] = {9, 7, 8, 10, 11, 12, 14, 5, 2, 3, 4};
    return items[f];
}

// Pages without their own context, the operation page among them, share the default one.
int TDriveJob::HelpContext(TDrivePage page) {
    switch (page) {
        case PageMaintenance: return 10003;
        case PageTrending: return 10026;
        case PageAutotuning: return 10033;
        default: return 10002;
    }
}

TDriveJob::TDriveJob(TSysData1& sys, TDriveLink& link)
    : TStationMonitorJob(sys, link, kPollMs, sys.KorvanIniFile1.DriveMode.InvInfo), sys_(sys), link_(link) {
    const TKorvanIniFile& ini = sys_.KorvanIniFile1;
    allOk_ = ini.DriveMode.AllOn;
    broadcast_ = ini.DriveMode.BroadcastOn;
    overwrite_ = ini.OverWriteInfo.DigiSpeed;
    const int m = ini.DriveMode.DriveMonita;
    // An out-of-range saved kind becomes 99, which matches no kind, so the first kind in the list
    // is chosen.
    monitorKindSaved_ = m >= 0 && m < kMonitorKinds ? m : 99;
    labelOn_.fill(true);
    DefaultCaptions();
    // Before a model is known X1 to X9 show: command buttons 0 to 8 and input lamps 2 to 10; lamps
    // 0, 1 and 15 have fixed captions.
    for (int n = 1; n <= 13; ++n) {
        cmdXVisible_[n - 1] = n <= 9;
        inLampVisible_[n + 1] = n <= 9;
    }
    inCaption_[0] = "FWD";
    inCaption_[1] = "REV";
    inCaption_[15] = "RESET";
    inLampVisible_[0] = inLampVisible_[1] = true;
    // Output lamps Y1 to Y9 show until a model says otherwise.
    for (int i = 0; i < 16; ++i) outLampVisible_[i] = i < 9;
    tabVisible_[PageOperation] = true;
    // The station list's kinds before a model is known: all of them.
    for (int k = 0; k < kMonitorKinds; ++k) kinds_.push_back(k);
    kindIndex_ = monitorKindSaved_ < kMonitorKinds ? monitorKindSaved_ : 0;
}

int TDriveJob::AnsInterval() const { return sys_.KorvanIniFile1.TransmitInfo.AnsInterval; }
bool TDriveJob::RealData() const { return sys_.KorvanIniFile1.RealData; }
bool TDriveJob::Demo() const { return sys_.KorvanIniFile1.DemoMode; }

// --- window ---------------------------------------------------------------

void TDriveJob::Show() {
    // Showing starts the job and, through RebuildStationList, the set-up of the chosen station if
    // there is one.
    visible_ = true;
    SetPhase(TPhase::Running);
    ClearDisplays();
    tuning_.Clear();
    tuning_.SetTimerOn(page_ == PageAutotuning);
    RebuildStationList();
}

void TDriveJob::Hide() {
    tuning_.SetTimerOn(false);
    TStationMonitorJob::Hide();
}

void TDriveJob::StopOperation() {
    // What was asked before no longer counts: its replies must not complete
    // the next batch.
    NewBatch();
}


void TDriveJob::NewBatch() {
    BeginBatch();
    // Besides BeginBatch, pollInBatch_ is cleared, so the next batch ends with a Redraw only if it
    // is itself a poll.
    pollInBatch_ = false;
}

void TDriveJob::StartOperation() {
    // Only a shown window with a chosen station starts a set-up.
    if (visible_ && currentInvNo_ >= 0) StartSetup();
}

void TDriveJob::Close() {
    TKorvanIniFile& ini = sys_.KorvanIniFile1;
    // The monitor kind is saved as its table index, not as its list position, and as -1 when none
    // is chosen.
    ini.DriveMode.DriveMonita = kindIndex_ >= 0 && kindIndex_ < static_cast<int>(kinds_.size())
                                    ? kinds_[static_cast<std::size_t>(kindIndex_)]
                                    : -1;
    ini.DriveMode.AllOn = allOk_;
    ini.DriveMode.BroadcastOn = broadcast_;
    // The station number as the entry begins ("07: ..." is 7).
    if (visible_ && stationIndex_ >= 0) ini.DriveMode.InvInfo = currentInvNo_ + 1;
    ini.OverWriteInfo.DigiSpeed = overwrite_;
}

// --- station ----------------------------------------------------------------

void TDriveJob::RebuildStationList() {
    // After the list is filled, a chosen station drops the previous model and takes its tabs from
    // the identification stored in ConnectInfo, before any reply.
    FillStationList();
    if (currentInvNo_ >= 0) {
        ResetModel();
        const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
        const auto k = static_cast<std::size_t>(currentInvNo_);
        SetTabs(sys_.GetSerFile(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]).get());
    }
    if (visible_ && currentInvNo_ >= 0) StartSetup();
    Changed();
}

void TDriveJob::SelectStation(int index) {
    // Out-of-range indices are ignored.
    if (index < 0 || index >= static_cast<int>(stations_.size())) return;
    ChooseEntry(index);
    ResetModel();
    const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
    const auto k = static_cast<std::size_t>(currentInvNo_);
    SetTabs(sys_.GetSerFile(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]).get());
    ClearDisplays();
    // A tuning result shown belongs to the station before.
    tuning_.Clear();
    // Unlike RebuildStationList, selecting starts the set-up whether or not the window is shown.
    StartSetup();
    Changed();
}

// Without a model file every tab but automatic drive shows; with one, SwTab(1), (2) and (4) decide
// maintenance, trending and autotuning. A page that becomes hidden falls back to the operation
// page.
void TDriveJob::SetTabs(const TKorvanSerFile* ser) {
    tabVisible_[PageOperation] = true;
    tabVisible_[PageMaintenance] = ser ? ser->SwTab(1) : true;
    tabVisible_[PageTrending] = ser ? ser->SwTab(2) : true;
    tabVisible_[PageAutoDrive] = false;
    tabVisible_[PageAutotuning] = ser ? ser->SwTab(4) : true;
    if (!tabVisible_[page_]) page_ = PageOperation;
}

// Clears only what is shown; the model and the command state stay.
void TDriveJob::ClearDisplays() {
    for (auto& t : fieldText_) t.clear();
    meterSpeed_ = meterTorque_ = meterCurrent_ = 0;
    for (auto& t : meterText_) t.clear();
    inLamp_.fill(false);
    outLamp_.fill(false);
    monitorText_.clear();
    remoteText_.clear();
    maintenance_.Clear();
}

// Another station: nothing of the previous station's model may show or be
// polled until this station's identification has arrived.
void TDriveJob::ResetModel() {
    // With modelLoaded_ false, PollTimer reads only the status items and LoadModel may run again.
    modelLoaded_ = false;
    ser_.reset();
    cfg_ = TKorvanCfgFile();
    cfgLoaded_ = false;
    // One decimal for F03 until the model's configuration gives its display format.
    f03Decimals_ = 1;
    ratedCurrent_ = ratedTrqCurrent_ = ratedTorque_ = ratedPower_ = 0;
    for (auto& a : alarmNames_) a.clear();
    DefaultCaptions();
    maintenance_.ApplyModel(nullptr);
}

// The terminals' captions before their function codes are read.
void TDriveJob::DefaultCaptions() {
    // cmdXCaption_ and input lamps 2 to 14 share X1 to X13; outputs are Y1 to Y16.
    for (int n = 1; n <= 13; ++n) {
        cmdXCaption_[n - 1] = "X" + std::to_string(n);
        inCaption_[n + 1] = cmdXCaption_[n - 1];
    }
    for (int i = 0; i < 16; ++i) outCaption_[i] = "Y" + std::to_string(i + 1);
}

void TDriveJob::StartSetup() {
    if (currentInvNo_ < 0) return;
    NewBatch();
    setupMode_ = true;
    // One bit per identification item answered; the set-up finishes only when identified_ equals
    // kIdentified.
    identified_ = 0;
    // State 1 makes OnResponse start ReadLinkCodes after the second reply to item 23 or 25, when
    // the model can be looked up.
    linkReadState_ = 1;
    const int t = AnsInterval();
    // The six reads below are counted before they go out.
    pending_ += 6;
    link_.ReadMonitor(currentInvNo_, 23, t);
    link_.ReadMonitor(currentInvNo_, 24, t);
    link_.ReadMonitor(currentInvNo_, 25, t);
    // S05 and S06 are read as command data through the function-code read.
    link_.ReadFunctionCode(currentInvNo_, "S05", t);
    link_.ReadFunctionCode(currentInvNo_, "S06", t);
    link_.ReadFunctionCode(currentInvNo_, "F03", t);
}

// --- timers and replies -----------------------------------------------------

// The flashing, like the poll, runs from its start time.
void TDriveJob::Tick(std::int64_t nowMs) {
    TickPoll(nowMs);
    // The first tick sets the flash start. Ticks late by a period or more set the next flash one
    // period from now instead of catching up: with period 500, next 1000 and a tick at 2300, 1500
    // <= 2300, so next becomes 2800.
    if (nextFlash_ < 0) nextFlash_ = nowMs;
    if (nowMs >= nextFlash_) {
        nextFlash_ += kFlashMs;
        if (nextFlash_ <= nowMs) nextFlash_ = nowMs + kFlashMs;
        FlashTimer();
    }
    // Motor data are read only while shown, outside set-up and with no question open.
    if (visible_ && !setupMode_ && !NeedsDecision() && tuning_.TimerDue(nowMs)) MotorDataTimer();
}

void TDriveJob::SetActivePage(TDrivePage page) {
    page_ = page;
    // The tuning timer runs only on the autotuning page of a shown window.
    tuning_.SetTimerOn(visible_ && page == PageAutotuning);
    Changed();
}

void TDriveJob::SelectMotor(bool motor1) {
    tuning_.SelectMotor(motor1);
    tuning_.SetTimerOn(visible_ && page_ == PageAutotuning);
    Changed();
}

void TDriveJob::MotorDataTimer() {
    if (currentInvNo_ < 0) return;
    // MotorDataTick reads current values through the callback and returns codes to read; each is
    // queued and counted in pending_.
    const auto codes = tuning_.MotorDataTick(
        [this](const std::string& code) { return link_.ParamValue(currentInvNo_, code); },
        cfgLoaded_ ? &cfg_ : nullptr, ser_.get());
    for (const std::string& code : codes) QueueCode(code);
}

void TDriveJob::StartTuning(std::function<bool(const TTuningRequest&)> runDialog) {
    // The request carries the station's status word, the link mode and, with a model, its tuning
    // mode and time.
    TTuningPage::TStart start;
    start.InvNo = currentInvNo_;
    start.Status = statusWord_;
    start.LinkIndex = linkIndex_;
    start.Request.AnsInterval = AnsInterval();
    start.Request.Demo = Demo();
    if (ser_) {
        start.Request.TuneMode = ser_->SwTun;
        start.Request.TuningTime = ser_->TuningTime;
    }
    auto run = [this, runDialog](const TTuningRequest& r) {
        // The dialog's requests go on their own; this window's batch is dropped.
        pending_ = 0;
        waiting_ = false;
        pollInBatch_ = false;
        return runDialog && runDialog(r);
    };
    tuning_.StartClick(start, run,
                       [this](const std::string& code) { return link_.ParamValue(currentInvNo_, code); },
                       cfgLoaded_ ? &cfg_ : nullptr, ser_.get(), &sys_.TuningBusy);
}

void TDriveJob::QueueMonitor(int item) {
    // Each read queued here or in QueueCode adds one to pending_, which OnResponse counts down.
    ++pending_;
    link_.ReadMonitor(currentInvNo_, item, AnsInterval());
}

void TDriveJob::QueueCode(const std::string& code) {
    ++pending_;
    link_.ReadFunctionCode(currentInvNo_, code, AnsInterval());
}

int TDriveJob::MonitorBarItem() const {
    // 0 means no monitor-bar read: no kind chosen, or the kind's field switched off by the model.
    if (kindIndex_ < 0 || kindIndex_ >= static_cast<int>(kinds_.size())) return 0;
    const TMonitorKind& k = kMonitorKindTable[static_cast<std::size_t>(kinds_[static_cast<std::size_t>(kindIndex_)])];
    return labelOn_[k.Field] ? k.Item : 0;
}

bool TDriveJob::PollTimer() {
    // Returns whether a batch went out; nothing goes out while a batch waits, a question is open,
    // no station is chosen or the window is hidden.
    if (!timerOn_ || currentInvNo_ < 0 || !visible_ || waiting_ || NeedsDecision()) return false;
    // In set-up, a tick only restarts the set-up, and only once its replies are all in.
    if (setupMode_ && identified_ != kIdentified) {
        // The set-up ended without this station's identification (a refusal
        // cleared it): ask for it again rather than show another model.
        if (pending_ > 0) return false;
        StartSetup();
        return true;
    }
    waiting_ = true;
    // Every poll reads the status word (14), the alarm item (16) and F03; Redraw uses 16 for the
    // alarm name and F03 for the meter's scale.
    QueueMonitor(14);
    QueueMonitor(16);
    QueueCode("F03");
    // Before the model loads, the batch holds only these three and pollInBatch_ stays false, so
    // its end does not redraw.
    if (!modelLoaded_) return true;
    pollInBatch_ = true;
    switch (page_) {
        case PageOperation:
            // Every value field of the page, so the command monitor's torque,
            // torque current and flux (and the monitor bar set to them) show
            // what the station commands rather than a value never read.
            for (TDriveField f : {DrvSpeed, DrvTrq, DrvTrqCurrent, DrvMotorOut, DrvOutCurrent, DrvOutVolt, DrvCmdSpeed,
                                  DrvCmdTrq, DrvCmdTrqCurrent, DrvCmdMagnetic})
                if (labelOn_[f]) QueueMonitor(FieldItem(f));
            if (useFreqMonitor6_) QueueMonitor(6);
            else if (!labelOn_[DrvSpeed]) QueueMonitor(9);  // the meter still needs it
            if (inputOn_) QueueMonitor(13);
            if (outputOn_) QueueMonitor(15);
            break;
        case PageMaintenance:
        case PageTrending:
        case PageAutotuning:
            // The other pages read only the monitor bar's item and, on maintenance, the
            // maintenance page's items.
            if (const int item = MonitorBarItem()) QueueMonitor(item);
            if (page_ == PageMaintenance)
                for (int item : maintenance_.Items()) QueueMonitor(item);
            break;
        default: break;
    }
    return true;
}

void TDriveJob::FlashTimer() {
    if (!flashing_) return;
    // Toggles red and black at each flash while an alarm shows.
    conditionColour_ = conditionColour_ == TDriveColour::Red ? TDriveColour::Black : TDriveColour::Red;
    Changed();
}

void TDriveJob::TimeOut() {
    // The rest of the batch is void: its replies must not arrive behind the
    // box, nor count towards the set-up that follows it.
    NewBatch();
    auto afterBox = [this] {
        link_.CancelRunningOperations();
        link_.RequestPortClose();
    };
    // In demo mode the link is closed while suspended and the set-up restarts at once, with no
    // question.
    if (Demo()) {
        link_.SetSuspend(true);
        afterBox();
        link_.SetSuspend(false);
        StartSetup();
        Changed();
        return;
    }
    // Either answer closes the port, Cancel also hiding the window; the last callback starts the
    // set-up again.
    Ask({"Error", vantel::TimeOutRetryText(), TMsgButtons::OKCancel, true},
        [this, afterBox](int answer) {
            if (answer == mrCancel) {
                Hide();
                if (OnHideWindow) OnHideWindow();
            }
            afterBox();
        },
        [this] { StartSetup(); });
}

void TDriveJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    // Bits 16 to 23 of wParam carry the reply's group letter, the low 16 bits its number: group
    // 'M' with 23 is monitor item 23.
    const char group = static_cast<char>((wParam >> 16) & 0xFF);
    const int number = static_cast<int>(wParam & 0xFFFF);
    // A broadcast's acknowledgement carries its data, not a code, and was
    // never counted.
    if (group == 0 && lParam == 2) return;
    // Every other reply counts down, time-outs and refusals included; a time-out while hidden
    // falls through and counts like any reply.
    --pending_;
    if (lParam == 0 && visible_) {
        TimeOut();
        return;
    }
    // Only result 1 marks an identification item: bit 0 for 23, bit 1 for 24, bit 2 for 25.
    if (group == 'M' && number >= 23 && number <= 25 && lParam == 1) identified_ |= 1u << (number - 23);
    if (group == 'M' && (number == 23 || number == 25)) {
        if (linkReadState_ == 1) {
            linkReadState_ = 2;
        } else if (linkReadState_ == 2) {
            linkReadState_ = 0;
            ReadLinkCodes();
        }
    }
    // A result-2 reply matching either link code by letter and number (code "E05" is group 'E',
    // number 5) resends both commands.
    if (lParam == 2 && ser_) {
        for (const std::string& code : {ser_->LinkParaFrq, ser_->LinkParaTml}) {
            if (code.size() == 3 && code[0] == group && std::atoi(code.c_str() + 1) == number) {
                // The link mode has just changed: send both commands again.
                SendFrequencyCommand();
                SendOperationCommand();
                break;
            }
        }
    }
    // Results above 70 void the batch and report the refusal; the running operations are cancelled
    // through the last callback.
    if (lParam > 70) {
        NewBatch();
        Ask({"Error", vantel::LineResultText(lParam, vantel::TTextFamily::DriveWindow), TMsgButtons::OK, true}, {},
            [this] { link_.CancelRunningOperations(); });
        return;
    }
    // Outside set-up the batch ends on its last reply: a poll batch whose last result is not 2
    // redraws, any other batch only notifies.
    if (!setupMode_) {
        if (pending_ > 0) return;
        pending_ = 0;
        waiting_ = false;
        const bool polled = pollInBatch_;
        pollInBatch_ = false;
        if (polled && lParam != 2) Redraw();
        else Changed();
        BatchDone();
        return;
    }
    if (pending_ < 1) {
        pending_ = 0;
        waiting_ = false;
        // Only this station's own identification finishes its set-up; without
        // it the next poll tick asks again.
        if (identified_ == kIdentified) FinishSetup();
    }
}

// Looks up the model from the identification received and queues, each counted in pending_, its
// link code or codes and the terminal codes E01 to E09 and E20 to E24 it has, so FinishSetup finds
// them in the same batch; without a model file nothing more is read.
void TDriveJob::ReadLinkCodes() {
    const int m23 = link_.MonitorValue(currentInvNo_, 23);
    const int m24 = link_.MonitorValue(currentInvNo_, 24);
    const int m25 = link_.MonitorValue(currentInvNo_, 25);
    ser_ = sys_.GetSerFile(static_cast<std::uint16_t>(m23), static_cast<std::uint16_t>(m24),
                           static_cast<std::uint16_t>(m25));
    if (!ser_) return;
    // With a separate operation link code both are read; otherwise only the frequency code.
    if (ser_->LinkType && !ser_->LinkParaFrq.empty() && !ser_->LinkParaTml.empty()) {
        QueueCode(ser_->LinkParaFrq);
        QueueCode(ser_->LinkParaTml);
    } else if (!ser_->LinkParaFrq.empty()) {
        QueueCode(ser_->LinkParaFrq);
    }
    char code[8];
    for (int n = 1; n <= 9; ++n) {
        if (!TKorvanSerFile::TerminalExists(n, ser_->XNum)) continue;
        // %.2d pads to two digits: n = 3 gives "E03".
        std::snprintf(code, sizeof code, "E%.2d", n);
        QueueCode(code);
    }
    for (int n = 1; n <= 5; ++n) {
        if (!TKorvanSerFile::TerminalExists(n, ser_->YNum)) continue;
        std::snprintf(code, sizeof code, "E%.2d", 19 + n);
        QueueCode(code);
    }
}

void TDriveJob::FinishSetup() {
    // Runs once every set-up reply is in and builds the window's state from the values the link
    // now holds.
    const int inv = currentInvNo_;
    if (inv < 0) return;
    // Looked up here when ReadLinkCodes found no model file.
    if (!ser_) {
        ser_ = sys_.GetSerFile(static_cast<std::uint16_t>(link_.MonitorValue(inv, 23)),
                               static_cast<std::uint16_t>(link_.MonitorValue(inv, 24)),
                               static_cast<std::uint16_t>(link_.MonitorValue(inv, 25)));
    }
    const TKorvanSerFile* ser = ser_.get();
    // 1. The link function from the station's link code(s).
    int index = 0;
    if (ser && !ser->LinkParaFrq.empty()) {
        const int f = link_.ParamValue(inv, ser->LinkParaFrq);
        // With two link codes and a frequency value of 0 or 1, the index is the frequency bit plus
        // twice the operation bit: frequency 1, operation 1 gives 3; otherwise the frequency value
        // is the index, and values outside 0 to 3 become 0.
        if (ser->LinkType && (f == 0 || f == 1)) {
            const int t = ser->LinkParaTml.empty() ? 0 : link_.ParamValue(inv, ser->LinkParaTml);
            index = f + 2 * (t == 1 ? 1 : 0);
        } else {
            index = f;
        }
    }
    linkIndex_ = index >= 0 && index < 4 ? index : 0;
    // 2. The frequency command the station holds.
    freq_ = link_.CommandValue(inv, 5) & 0xFFFF;
    RestoreFreq();
    // 3. The buttons from the operation command it holds.
    const int s06 = link_.CommandValue(inv, 6);
    // Bit 0 of S06 is forward, bit 1 reverse, forward winning when both are set; terminal Xn is
    // bit n+1, the layout CommandWord builds.
    run_ = (s06 & 1) ? TRunButton::Fwd : (s06 & 2) ? TRunButton::Rev : TRunButton::Stop;
    for (int n = 1; n <= 13; ++n) {
        const bool exists = ser ? TKorvanSerFile::TerminalExists(n, ser->XNum) : n <= 9;
        // Terminals the model lacks keep their button state.
        if (exists) cmdX_[n - 1] = (s06 >> (n + 1)) & 1;
    }
    // 4. Captions from the terminal function codes.
    if (ser) {
        char code[8];
        for (int n = 1; n <= 9; ++n) {
            if (!TKorvanSerFile::TerminalExists(n, ser->XNum)) continue;
            std::snprintf(code, sizeof code, "E%.2d", n);
            const std::string caption =
                " X" + std::to_string(n) + ":" + ser->InputFuncName(link_.ParamValue(inv, code));
            cmdXCaption_[n - 1] = caption;
            inCaption_[n + 1] = caption;
        }
        for (int n = 1; n <= 5; ++n) {
            if (!TKorvanSerFile::TerminalExists(n, ser->YNum)) continue;
            std::snprintf(code, sizeof code, "E%.2d", 19 + n);
            outCaption_[n - 1] = " Y" + std::to_string(n) + ":" + ser->OutputFuncName(link_.ParamValue(inv, code));
        }
    }
    // 6. The model.
    LoadModel();
    // Cleared only after the model has loaded, so commands and polls wait for it.
    setupMode_ = false;
    // The tuning page's motor data are read once now, so the page shows
    // them at its first tick instead of two ticks later.
    if (tabVisible_[PageAutotuning]) MotorDataTimer();
    Changed();
}

// Runs once per station choice: the cfg file named from the identification gives F03's decimals
// and the tuning page's data; the ser file gives rated values, alarm names, terminals present,
// monitor switches and tabs.
void TDriveJob::LoadModel() {
    if (modelLoaded_) return;
    modelLoaded_ = true;
    // The model's parameter configuration, for the motor data of the tuning
    // page and the scale of the maximum frequency.
    cfg_ = TKorvanCfgFile();
    cfgLoaded_ = false;
    if (currentInvNo_ >= 0) {
        const auto type = static_cast<std::uint16_t>(link_.MonitorValue(currentInvNo_, 23));
        const auto cap = static_cast<std::uint16_t>(link_.MonitorValue(currentInvNo_, 24));
        const auto rom = static_cast<std::uint16_t>(link_.MonitorValue(currentInvNo_, 25));
        cfg_.FileName = sys_.ModelFile(sys_.BuildModelName(type, cap, rom) + ".cfg");
        cfgLoaded_ = cfg_.LoadCfg(cap, sys_.SerFileLookup());
    }
    tuning_.ApplyModel(cfgLoaded_ ? &cfg_ : nullptr);
    f03Decimals_ = 1;
    if (const int row = cfgLoaded_ ? cfg_.IndexOfCode("F03") : -1; row >= 0) {
        const int format = cfg_.Row(static_cast<std::size_t>(row)).DispFormat;
        // Formats outside 0 to 4 keep one decimal.
        if (format >= 0 && format <= 4) f03Decimals_ = format;
    }
    const TKorvanSerFile* ser = ser_.get();
    // Without a ser file the rated values stay 0 and the rest is left as it stands.
    if (!ser || currentInvNo_ < 0) return;
    const int idx = ser->IndexOfCapacityCode(static_cast<std::uint32_t>(link_.MonitorValue(currentInvNo_, 24)));
    ratedCurrent_ = ser->CurrentBase(idx);
    ratedTrqCurrent_ = ser->TrqCurrentBase(idx);
    ratedTorque_ = ser->TrqBase(idx);
    ratedPower_ = ser->MotorBase(idx);
    for (auto& a : alarmNames_) a.clear();
    // Each line's first item must be a whole decimal from 0 to 99 and names that alarm with the
    // second: "12,text" sets alarmNames_[12], while "12x,text" and "120,text" are skipped.
    for (const std::string& line : ser->AlmCode) {
        const auto items = vantel::SplitCommaText(line);
        if (items.size() < 2) continue;
        char* end = nullptr;
        const long code = std::strtol(items[0].c_str(), &end, 10);
        if (items[0].empty() || *end != '\0' || code < 0 || code > 99) continue;
        alarmNames_[static_cast<std::size_t>(code)] = items[1];
    }
    for (int n = 1; n <= 13; ++n) {
        const bool x = TKorvanSerFile::TerminalExists(n, ser->XNum);
        inLampVisible_[n + 1] = x;
        cmdXVisible_[n - 1] = x;
    }
    for (int n = 1; n <= 16; ++n) outLampVisible_[n - 1] = TKorvanSerFile::TerminalExists(n, ser->YNum);
    // The monitor bar and the labels by the monitor switches.
    kinds_.clear();
    // kinds_ keeps the table kinds whose item the model switches on; the saved kind is chosen
    // again if present, else the first, or -1 when none.
    for (int k = 0; k < kMonitorKinds; ++k)
        if (ser->SwM(kMonitorKindTable[static_cast<std::size_t>(k)].Item)) kinds_.push_back(k);
    for (int f = 0; f < kDriveFields; ++f) labelOn_[f] = ser->SwM(FieldItem(static_cast<TDriveField>(f)));
    kindIndex_ = kinds_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == monitorKindSaved_) kindIndex_ = static_cast<int>(i);
    // Item 6 replaces 9 for the speed meter; 13 and 15 enable the lamp reads; 1 the monitor-bar
    // text.
    useFreqMonitor6_ = ser->SwM(6);
    inputOn_ = ser->SwM(13);
    outputOn_ = ser->SwM(15);
    swM01_ = ser->SwM(1);
    maintenance_.ApplyModel(ser);
    SetTabs(ser);
}

bool TDriveJob::MeterEnabled(int meter) const {
    static const TDriveField f[3] = {DrvSpeed, DrvTrq, DrvOutCurrent};
    // Meters 0, 1 and 2 are speed, torque and output current.
    return meter >= 0 && meter < 3 && labelOn_[f[meter]];
}

void TDriveJob::SelectMonitorKind(int index) {
    if (index < 0 || index >= static_cast<int>(kinds_.size())) return;
    kindIndex_ = index;
    // Remembered by table index, so the choice survives a model whose list differs.
    monitorKindSaved_ = kinds_[static_cast<std::size_t>(index)];
    Changed();
}

// --- redraw ----------------------------------------------------------------

int TDriveJob::Value(int item) const { return vantel::MonitorItemValue(item, link_.MonitorValue(currentInvNo_, item)); }
// The raw value cut to 16 bits, for bit words such as the status (14) and terminal words (13, 15).
int TDriveJob::Unsigned(int item) const { return link_.MonitorValue(currentInvNo_, item) & 0xFFFF; }

const std::string& TDriveJob::AlarmName(int code) const {
    static const std::string none;
    // Codes outside 0 to 99 and codes the model does not name give an empty name.
    return code >= 0 && code < 100 ? alarmNames_[static_cast<std::size_t>(code)] : none;
}

std::string TDriveJob::ConditionTextOf(std::uint16_t status) {
    static const char* const texts[4] = {"STOP", "FWD", "REV", "   "};
    // The low two status bits select stop, forward, reverse or blank.
    return texts[status & 3];
}

TDriveColour TDriveJob::ConditionColourOf(std::uint16_t status) {
    return (status & 3) == 0 ? TDriveColour::Red : TDriveColour::Aqua;
}

// Bit 11 shows ALM in place of the run state; then bit 8 IL, bit 7 VL or, with bit 5 clear, LU;
// bit 6 TL; s = 1 gives " FWD ", blanks, " LU" and blanks.
std::string TDriveJob::OperationStatusText(std::uint16_t s) {
    static const char* const run[4] = {" STOP", " FWD ", " REV ", "     "};
    std::string t = (s & (1u << 11)) ? " ALM " : run[s & 3];
    t += (s & (1u << 8)) ? " IL" : "   ";
    t += (s & (1u << 7)) ? " VL" : (s & (1u << 5)) ? "   " : " LU";
    t += (s & (1u << 6)) ? " TL" : "   ";
    return t;
}

std::string TDriveJob::FormatField(TDriveField f) const {
    if (currentInvNo_ < 0) return {};
    const bool real = RealData();
    // With RealData a value in 0.01 % is scaled to the rated base: 5000 with base 20 gives 5000 /
    // 10000 * 20 = 10.00 A; without, 50.00%.
    auto percentOr = [&](int value, int base, const char* unit) {
        if (real) return Format("%3.2f", value / 10000.0 * base) + unit;
        return Format("%3.2f", value / 100.0) + "%";
    };
    switch (f) {
        // MonitorSign9 supplies the sign text put before the frequency.
        case DrvSpeed: return link_.MonitorSign9(currentInvNo_) + Format("%3.2f", Value(9) / 100.0) + "Hz";
        case DrvTrq: return percentOr(Value(7), ratedTorque_, "N\xEF\xBD\xA5m");
        case DrvTrqCurrent: return percentOr(Value(8), ratedTrqCurrent_, "A");
        case DrvMotorOut: return percentOr(Value(10), ratedPower_, "kW");
        case DrvOutCurrent: return percentOr(Value(11), ratedCurrent_, "A");
        case DrvOutVolt: return Format("%3.1f", Value(12) / 10.0) + "V";
        case DrvDrvCondition: return OperationStatusText(static_cast<std::uint16_t>(Unsigned(14)));
        case DrvCmdSpeed: return Format("%3.2f", Value(5) / 100.0) + "Hz";
        case DrvCmdTrq: return percentOr(Value(2), ratedTorque_, "N\xEF\xBD\xA5m");
        case DrvCmdTrqCurrent: return percentOr(Value(3), ratedTrqCurrent_, "A");
        case DrvCmdMagnetic: return Format("%3.2f", Value(4) / 100.0) + "%";
        default: return {};
    }
}

void TDriveJob::Redraw() {
    const int inv = currentInvNo_;
    if (inv < 0) return;
    // Counts every Redraw that has a station.
    ++redraws_;
    statusWord_ = static_cast<std::uint16_t>(Unsigned(14));
    // Alarm bit 11 shows the name from item 16, flashing red; otherwise the run state's text and
    // colour.
    if (statusWord_ & (1u << 11)) {
        conditionText_ = AlarmName(link_.MonitorValue(inv, 16));
        conditionColour_ = TDriveColour::Red;
        flashing_ = true;
    } else {
        flashing_ = false;
        conditionText_ = ConditionTextOf(statusWord_);
        conditionColour_ = ConditionColourOf(statusWord_);
    }
    // A trip drops the run command the window holds: what the operator sends
    // next, a reset included, carries no run bit, so clearing the alarm never
    // restarts the motor by itself.
    if (statusWord_ & (1u << 11)) run_ = TRunButton::Stop;
    // Status bit 12 selects Remote.
    remoteText_ = (statusWord_ & (1u << 12)) ? "Remote" : "Local";
    // The monitor-bar text is built only when the model switches item 1 on.
    if (swM01_) {
        monitorText_.clear();
        if (kindIndex_ >= 0 && kindIndex_ < static_cast<int>(kinds_.size())) {
            const TDriveField f = kMonitorKindTable[static_cast<std::size_t>(kinds_[static_cast<std::size_t>(kindIndex_)])].Field;
            if (labelOn_[f]) monitorText_ = FormatField(f);
        }
    }
    if (page_ == PageOperation) {
        for (int i = 0; i < kDriveFields; ++i) {
            const auto f = static_cast<TDriveField>(i);
            fieldText_[f] = labelOn_[f] ? FormatField(f) : std::string();
        }
        // Full scale of the frequency meter is the maximum frequency (F03).
        int speed = 0;
        if (labelOn_[DrvSpeed]) {
            if (useFreqMonitor6_) {
                speed = std::abs(Value(6));
            } else {
                // FrequencyMeterValue scales item 9 against F03 with its decimals; the result is
                // clamped to 0 to 20000.
                const long long v = vantel::FrequencyMeterValue(Value(9), link_.ParamValue(inv, "F03"), f03Decimals_);
                speed = static_cast<int>(std::clamp(v, 0LL, 20000LL));
            }
        }
        meterSpeed_ = std::clamp(speed, 0, 20000);
        // Torque is taken by magnitude in whole percent, 0 to 200: -15000 gives 150.
        meterTorque_ = labelOn_[DrvTrq] ? std::clamp(std::abs(Value(7)) / 100, 0, 200) : 0;
        meterCurrent_ = labelOn_[DrvOutCurrent] ? std::clamp(Value(11) / 100, 0, 200) : 0;
        // The bars have their own scales (maximum frequency, 200 %); the
        // text over them is the value itself, as its field shows it.
        const TDriveField meterFields[3] = {DrvSpeed, DrvTrq, DrvOutCurrent};
        // Meter captions are their fields' texts without leading blanks.
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& t = fieldText_[meterFields[i]];
            const auto b = t.find_first_not_of(' ');
            meterText_[i] = b == std::string::npos ? std::string() : t.substr(b);
        }
        if (inputOn_) {
            const int w = Unsigned(13);
            for (int b = 0; b < 16; ++b)
                inLamp_[b] = (b < 2 || b == 15 || inLampVisible_[b]) && ((w >> b) & 1);
        }
        if (outputOn_) {
            const int w = Unsigned(15);
            for (int i = 0; i < 16; ++i) outLamp_[i] = outLampVisible_[i] && ((w >> i) & 1);
        }
    }
    if (page_ == PageMaintenance) {
        // Maintenance gets raw monitor values and a formatter for the model's name.
        maintenance_.Redraw([&](int item) { return link_.MonitorValue(inv, item); },
                            [this](int type, int cap, int rom) {
                                return sys_.FormatInvTypeName(static_cast<std::uint16_t>(type),
                                                              static_cast<std::uint16_t>(cap),
                                                              static_cast<std::uint16_t>(rom));
                            });
    }
    Changed();
}

// --- commands ------------------------------------------------------------------

void TDriveJob::Beep() {
    // Counts beeps and calls OnBeep when set.
    ++beeps_;
    if (OnBeep) OnBeep();
}

void TDriveJob::ShowFreq() { freqText_ = Format("%1.2f", freq_ / 100.0); }

std::uint16_t TDriveJob::CommandWord() const {
    // Bit 15 is the reset pulse, bits 2 to 14 X1 to X13, bit 1 reverse and bit 0 forward: Fwd with
    // X1 on gives 0x0005.
    unsigned w = resetPulse_ ? 0x8000u : 0u;
    for (int n = 1; n <= 13; ++n)
        if (cmdX_[n - 1]) w |= 1u << (n + 1);
    if (run_ == TRunButton::Rev) w |= 2;
    if (run_ == TRunButton::Fwd) w |= 1;
    return static_cast<std::uint16_t>(w);
}

void TDriveJob::SendFrequencyCommand() {
    // Sends the value the entry last showed clean; an edit still in progress
    // (red text) is neither sent nor overwritten.
    if (!setupMode_ && currentInvNo_ >= 0 && (linkIndex_ == 1 || linkIndex_ == 3)) {
        freq_ = std::clamp(freq_, 0, kMaxFreq);
        if (!broadcast_) ++pending_;
        link_.WriteCommandData(currentInvNo_, 5, freq_, AnsInterval(), broadcast_);
    }
    // The entry shows freq_ again only when no edit is in progress.
    if (!freqDirty_) {
        freqColour_ = TDriveColour::Black;
        ShowFreq();
    }
    Changed();
}

void TDriveJob::SendOperationCommand() {
    // Unlike the frequency, the operation command is sent in every link mode.
    if (setupMode_ || currentInvNo_ < 0) return;
    if (!broadcast_) ++pending_;
    link_.WriteCommandData(currentInvNo_, 6, CommandWord(), AnsInterval(), broadcast_);
}

void TDriveJob::Click() {
    // A red entry holds an unsent edit, so the old value is not sent; in all-OK mode the operation
    // command waits for that button.
    if (freqColour_ != TDriveColour::Red) SendFrequencyCommand();
    if (!allOk_) SendOperationCommand();
    Changed();
}

void TDriveJob::CmdXClick(int n) {
    if (n < 1 || n > 13) return;
    cmdX_[n - 1] = !cmdX_[n - 1];
    Click();
}

void TDriveJob::RunClick(TRunButton b) {
    run_ = b;
    Click();
}

void TDriveJob::AllOkClick() {
    // Only in all-OK mode, where the other buttons do not send the operation command.
    if (!allOk_) return;
    SendOperationCommand();
}

void TDriveJob::SetAllOk(bool on) {
    allOk_ = on;
    Changed();
}

void TDriveJob::ResetDown() {
    // The reset pulse never carries a run command: STOP goes down first, and
    // the motor starts again only when the operator asks for it.
    run_ = TRunButton::Stop;
    resetPulse_ = true;
    Click();
}

void TDriveJob::ResetUp() {
    resetPulse_ = false;
    Click();
}

void TDriveJob::LinkChange(int index) {
    if (index < 0 || index > 3) return;
    linkIndex_ = index;
    // During set-up or without a station only the choice changes; nothing is written.
    if (setupMode_ || currentInvNo_ < 0) {
        Changed();
        return;
    }
    const int t = AnsInterval();
    // Two link codes take one index bit each (index 2 writes 0 to the frequency code and 1 to the
    // operation code); a single code takes the index itself.
    if (ser_ && ser_->LinkType && !ser_->LinkParaFrq.empty() && !ser_->LinkParaTml.empty()) {
        pending_ += 2;
        link_.WriteFunctionCode(currentInvNo_, ser_->LinkParaFrq, index == 1 || index == 3 ? 1 : 0, t);
        link_.WriteFunctionCode(currentInvNo_, ser_->LinkParaTml, index == 2 || index == 3 ? 1 : 0, t);
    } else if (ser_ && !ser_->LinkParaFrq.empty()) {
        pending_ += 1;
        link_.WriteFunctionCode(currentInvNo_, ser_->LinkParaFrq, index, t);
    }
    SendFrequencyCommand();
    SendOperationCommand();
    Changed();
}

bool TDriveJob::AltKey(char key) {
    if (key >= '1' && key <= '9') {
        // The toggle comes first, so the command carries the new state.
        if (!cmdXVisible_[key - '1']) return false;
        CmdXClick(key - '0');
        return true;
    }
    switch (key) {
        case '0':
            if (!allOk_) return false;
            AllOkClick();
            return true;
        case 'F': case 'f': RunClick(TRunButton::Fwd); return true;
        case 'R': case 'r': RunClick(TRunButton::Rev); return true;
        case 'S': case 's': RunClick(TRunButton::Stop); return true;
        case 'T': case 't': ResetDown(); return true;
        default: return false;
    }
}

void TDriveJob::AltKeyUp(char key) {
    // Releasing Alt+T ends the reset pulse with another command.
    if (key == 'T' || key == 't') ResetUp();
}

// --- the frequency entry ----------------------------------------------------------

bool TDriveJob::EntryKeyAccepted(char c) {
    // Digits, the point, control characters and DEL pass, so editing keys still work; anything
    // else is refused.
    if (c == 27) return false;  // Escape is swallowed
    return (c >= '0' && c <= '9') || c == '.' || static_cast<unsigned char>(c) < 0x20 || c == 127;
}

void TDriveJob::RestoreFreq() {
    freqDirty_ = false;
    freqColour_ = TDriveColour::Black;
    ShowFreq();
}

// Leaves *centiHz untouched when the text is no frequency, so callers keep the value they preset.
bool TDriveJob::EntryValue(int* centiHz) const {
    long long v = 0;
    bool tooFine = false;
    if (!ParseFrequency(freqText_, &v, &tooFine)) return false;
    *centiHz = static_cast<int>(std::min<long long>(v, kMaxFreq));
    return true;
}

void TDriveJob::EntryFocus() {
    // Focus drops an unsent edit and shows the last sent value again.
    if (freqDirty_) RestoreFreq();
    freqColour_ = TDriveColour::Black;
    Changed();
}

void TDriveJob::EntryTyped() {
    freqColour_ = TDriveColour::Red;
    Changed();
}

void TDriveJob::EntryTextChanged(const std::string& text) {
    // Only the text changes: what it says is taken on Enter, whole, and
    // every text on the way there ("", "1.", "1.2.") is no command.
    freqText_ = text;
    freqDirty_ = true;
    freqColour_ = TDriveColour::Red;
    Changed();
}

void TDriveJob::EntryStep(int direction, bool shift) {
    int v = freq_;
    if (freqDirty_) EntryValue(&v);  // from what is typed, when it is a frequency
    // Shift steps whole hertz: up from 1234 gives (1234 + 100) / 100 * 100 = 1300, down gives
    // (1234 + 99) / 100 * 100 - 100 = 1200, and from 1200 down gives 1100; otherwise 0.01 Hz,
    // never below 0.
    if (direction > 0) v = shift ? (v + 100) / 100 * 100 : v + 1;
    else if (v > 0) v = shift ? (v + 99) / 100 * 100 - 100 : v - 1;
    // The stepped value is only shown, red, until Enter sends it.
    freqText_ = Format("%1.2f", std::clamp(v, 0, kMaxFreq) / 100.0);
    freqColour_ = TDriveColour::Red;
    freqDirty_ = true;
    Changed();
}

std::string TDriveJob::EntryInsertKey() {
    // Close saves this mode in the settings.
    overwrite_ = !overwrite_;
    Changed();
    return overwrite_ ? "Overwrite" : "Insert";
}

void TDriveJob::EntryReturn() {
    // Enter without an edit sends nothing.
    if (!freqDirty_) return;
    long long v = 0;
    bool tooFine = false;
    if (!ParseFrequency(freqText_, &v, &tooFine)) {
        // Not a frequency: nothing goes out, the last value comes back.
        Beep();
        RestoreFreq();
        Changed();
        return;
    }
    // A value above kMaxFreq is clamped and a third decimal rounded, each with a beep, and the
    // value is still sent.
    if (v > kMaxFreq || tooFine) Beep();
    freq_ = static_cast<int>(std::min<long long>(v, kMaxFreq));
    freqDirty_ = false;
    SendFrequencyCommand();
    if (!allOk_) SendOperationCommand();
    Changed();
}

void TDriveJob::EntryLeave() {
    // Leaving the entry discards an unsent edit.
    if (!freqDirty_) return;
    RestoreFreq();
    Changed();
}

void TDriveJob::SpinStep(int direction) {
    // From the value shown: a typed frequency not yet sent counts.
    int v = freq_;
    if (freqDirty_) EntryValue(&v);
    // Unlike EntryStep, the spin changes freq_ itself and shows it black; it is sent on release.
    freq_ = std::clamp(v + (direction > 0 ? 1 : -1), 0, kMaxFreq);
    ShowFreq();
    freqColour_ = TDriveColour::Black;
    freqDirty_ = true;  // until the button is released
    Changed();
}

void TDriveJob::SpinRelease() {
    // Release sends both commands, even in all-OK mode.
    if (!freqDirty_) return;
    freqDirty_ = false;
    SendFrequencyCommand();
    SendOperationCommand();
    Changed();
}
