#pragma once
// Window-free logic of the drive window ("Operation mode"): the station
// choice, the set-up batch with its follow-up reads, the 200 ms poll batch of
// the active page, every value text, meter, lamp and status text of the
// "Operation mode" page, the command path (run/stop, X terminals, reset
// pulse, frequency entry, link function) and the questions after a time-out
// or a refusal. The Qt window (TDrvForm1) and `vantel-cli monitor` mirror
// this state; the tests drive it with scripted replies and a fake clock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "jobs/MonitorJob.h"
#include "jobs/MaintenanceJob.h"
#include "jobs/MonitorLink.h"
#include "jobs/TuningPage.h"
#include "model/KorvanCfgFile.h"

class TKorvanSerFile;
class TSysData1;

// What the drive window needs of the link beyond every monitor window's; the
// GUI and vantel-cli adapt the station set to it (TStationDriveLink), tests
// script it.
class TDriveLink : public TMonitorLink {
public:
    // Asynchronous; each reply arrives as OnResponse.
    virtual void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) = 0;
    virtual void WriteFunctionCode(int invNo, const std::string& code, int value, int timeoutMs) = 0;
    // A broadcast goes to every station; its acknowledgement is posted at once.
    virtual void WriteCommandData(int invNo, int item, int value, int timeoutMs, bool broadcast) = 0;
    // The station's stored values.
    virtual int CommandValue(int invNo, int item) const = 0;
    virtual int ParamValue(int invNo, const std::string& code) const = 0;
    virtual std::string MonitorSign9(int invNo) const = 0;
};

enum class TDriveColour { Black, Red, Aqua, Lime, Grey, Silver };

// The value fields of the "Operation mode" page; each has a label of the
// same index that its series switch enables.
enum TDriveField : int {
    DrvSpeed, DrvTrq, DrvTrqCurrent, DrvMotorOut, DrvOutCurrent, DrvOutVolt, DrvDrvCondition,
    DrvCmdSpeed, DrvCmdTrq, DrvCmdTrqCurrent, DrvCmdMagnetic,
    kDriveFields
};

// The pages in the window's order; "Auto drive" is never shown.
enum TDrivePage : int { PageOperation, PageMaintenance, PageTrending, PageAutoDrive, PageAutotuning, kDrivePages };

// The run buttons: exactly one is down.
enum class TRunButton { Stop, Fwd, Rev };

class TDriveJob : public TStationMonitorJob {
public:
    static constexpr int kPollMs = 200;
    static constexpr int kFlashMs = 100;
    // How often the window hands the job the time: fine enough that the
    // periods above are kept within a few percent.
    static constexpr int kTickMs = 5;
    static constexpr int kMaxFreq = 40000;  // 400.00 Hz
    static constexpr int kMonitorKinds = 10;
    // CmbLink's items; the third ends with a blank.
    static const std::array<const char*, 4> kLinkItems;
    // The monitor-bar kinds in stored order: name and monitor item.
    struct TMonitorKind {
        const char* Name;
        int Item;
        TDriveField Field;  // whose format it shows
    };
    static const std::array<TMonitorKind, kMonitorKinds> kMonitorKindTable;
    // The monitor item behind a value field.
    static int FieldItem(TDriveField f);

    // Takes its defaults from the settings of sys (the drive window group).
    TDriveJob(TSysData1& sys, TDriveLink& link);

    // --- the window --------------------------------------------------------
    // Showing: station list, cleared displays, set-up of the selected station.
    void Show();
    // Hiding (also Escape and Cancel after a time-out).
    void Hide() override;
    // The main window's CancelRunningOperations: drop the bookkeeping.
    void StopOperation();
    // After a resume: set the station up again when shown.
    void StartOperation();
    // Stores the window's selections in the settings.
    void Close();

    // --- station ----------------------------------------------------------
    void RebuildStationList();
    // The user chose entry index of CmbInvNo.
    void SelectStation(int index) override;

    // --- timers and replies -----------------------------------------------
    // Runs the poll timer every 200 ms and the flashing every 100 ms.
    void Tick(std::int64_t nowMs) override;
    // Timer1: starts a poll batch; false when nothing was started (no
    // station, hidden, a batch still outstanding, a question open).
    bool PollTimer();
    void FlashTimer();  // Timer2
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    bool SetupMode() const { return setupMode_; }
    bool ModelLoaded() const { return modelLoaded_; }
    // Poll batches redrawn so far: each one whose every read has been
    // answered. A batch of other reads only (the motor data after the
    // set-up) redraws nothing, so no field ever shows an item not yet read.
    int Redraws() const { return redraws_; }

    // --- pages --------------------------------------------------------------
    bool TabVisible(TDrivePage page) const { return tabVisible_[page]; }
    TDrivePage ActivePage() const { return page_; }
    void SetActivePage(TDrivePage page);
    static int HelpContext(TDrivePage page);

    // --- what the page shows -------------------------------------------------
    const std::string& FieldText(TDriveField f) const { return fieldText_[f]; }
    bool LabelEnabled(TDriveField f) const { return labelOn_[f]; }
    bool InputStatusEnabled() const { return inputOn_; }
    bool OutputStatusEnabled() const { return outputOn_; }
    // Meter labels "Frequency", "Torque", "Current".
    bool MeterEnabled(int meter) const;
    int MeterSpeed() const { return meterSpeed_; }      // 0..20000
    int MeterTorque() const { return meterTorque_; }    // 0..200
    int MeterCurrent() const { return meterCurrent_; }  // 0..200
    // What a meter says over its bar: the value of its field in the field's
    // unit (the output frequency in Hz, torque and current in % or their
    // real units), empty while its label is disabled.
    const std::string& MeterText(int meter) const { return meterText_[static_cast<std::size_t>(meter)]; }
    // Input lamps by bit of the terminal word: 0 FWD, 1 REV, 2..14 X1..X13,
    // 15 RESET. Output lamps 0..15 for Y1..Y16.
    bool InputLamp(int bit) const { return inLamp_[bit]; }
    bool InputLampVisible(int bit) const { return inLampVisible_[bit]; }
    const std::string& InputLampCaption(int bit) const { return inCaption_[bit]; }
    bool OutputLamp(int i) const { return outLamp_[i]; }
    bool OutputLampVisible(int i) const { return outLampVisible_[i]; }
    const std::string& OutputLampCaption(int i) const { return outCaption_[i]; }
    // A lamp that is on is aqua with black text; off grey with silver text.
    static TDriveColour LampColour(bool on) { return on ? TDriveColour::Aqua : TDriveColour::Grey; }
    static TDriveColour LampTextColour(bool on) { return on ? TDriveColour::Black : TDriveColour::Silver; }

    const std::string& ConditionText() const { return conditionText_; }
    TDriveColour ConditionColour() const { return conditionColour_; }
    bool Flashing() const { return flashing_; }
    // Status bar panel 0.
    const std::string& RemoteText() const { return remoteText_; }
    std::uint16_t StatusWord() const { return statusWord_; }

    // The monitor bar.
    const std::vector<int>& MonitorKinds() const { return kinds_; }  // kinds shown, in order
    int MonitorKindIndex() const { return kindIndex_; }
    void SelectMonitorKind(int index);
    const std::string& MonitorText() const { return monitorText_; }

    // --- commands -------------------------------------------------------------
    int LinkIndex() const { return linkIndex_; }
    void LinkChange(int index);
    bool CmdXDown(int n) const { return cmdX_[n - 1]; }      // n 1..13
    bool CmdXVisible(int n) const { return cmdXVisible_[n - 1]; }
    const std::string& CmdXCaption(int n) const { return cmdXCaption_[n - 1]; }
    // STOP is down again once a poll sees the station tripped (status bit 11).
    TRunButton Run() const { return run_; }
    bool AllOk() const { return allOk_; }
    bool AllOkButtonEnabled() const { return allOk_; }
    void SetAllOk(bool on);
    bool Broadcast() const { return broadcast_; }
    void SetBroadcast(bool on) { broadcast_ = on; }

    // The button clicks. CmdX toggles terminal n and clicks it.
    void CmdXClick(int n);
    void RunClick(TRunButton b);
    void AllOkClick();
    // RESET pressed and released: the pulse (bit 15, then without it) keeps
    // the X terminals but puts STOP down first, so it never carries a run bit.
    void ResetDown();
    void ResetUp();
    // Form-level keys: Alt+1..9, Alt+0, Alt+F/R/S/T (true when handled) and
    // the release of Alt+T; Escape is every monitor window's.
    bool AltKey(char key);
    void AltKeyUp(char key);
    // The operation command word from the buttons.
    std::uint16_t CommandWord() const;
    void SendFrequencyCommand();
    void SendOperationCommand();

    // --- the frequency entry ------------------------------------------------
    // FreqCommand is the value last sent (or read from the station): what
    // the entry shows whenever its text is not red. A typed text becomes a
    // command only on Enter, and only when it is a frequency; the spin
    // button sends each value it shows when it is released.
    int FreqCommand() const { return freq_; }
    const std::string& FreqText() const { return freqText_; }
    TDriveColour FreqColour() const { return freqColour_; }
    bool FreqDirty() const { return freqDirty_; }
    bool Overwrite() const { return overwrite_; }
    // What a key typed into the entry does: dropped (false) or taken.
    static bool EntryKeyAccepted(char c);
    void EntryFocus();
    // A digit, ".", backspace or delete was typed: the text turns red.
    void EntryTyped();
    // The entry's text changed (typing or pasting).
    void EntryTextChanged(const std::string& text);
    // Up/Down arrows, with Shift to the next whole hertz.
    void EntryStep(int direction, bool shift);
    // Insert: returns the mode text for the status bar ("Insert"/"Overwrite").
    std::string EntryInsertKey();
    // Enter: a frequency is sent; any other text beeps and shows the last
    // value again, sending nothing.
    void EntryReturn();
    // Focus leaves with an unsent edit: the last value is shown again.
    void EntryLeave();
    // The spin button: one step and its release.
    void SpinStep(int direction);
    void SpinRelease();
    // A beep was asked for (a clamped or too fine frequency).
    int Beeps() const { return beeps_; }
    std::function<void()> OnBeep;

    // --- formatting, shared with vantel-cli --------------------------------
    // "%3.2f" etc. of the field's item from the station's stored values.
    std::string FormatField(TDriveField f) const;
    // The operation status texts of a status word.
    static std::string ConditionTextOf(std::uint16_t status);
    static TDriveColour ConditionColourOf(std::uint16_t status);
    static std::string OperationStatusText(std::uint16_t status);
    const std::string& AlarmName(int code) const;
    // The "Maintenance" page, polled and redrawn while it is the active page.
    const TMaintenanceJob& Maintenance() const { return maintenance_; }
    // The "Autotuning" page; its motor data are read every 2000 ms while it
    // is the active page.
    TTuningPage& Tuning() { return tuning_; }
    const TTuningPage& Tuning() const { return tuning_; }
    void SelectMotor(bool motor1);
    // The motor data reads of the tuning page (Timer4).
    void MotorDataTimer();
    // TuningStart with the window's state; runDialog runs the modal dialog.
    void StartTuning(std::function<bool(const TTuningRequest&)> runDialog);

    TSysData1& Sys() { return sys_; }
    // The parameter configuration of the station's model, loaded with the
    // model (empty rows when its file was not found).
    const TKorvanCfgFile& Cfg() const { return cfg_; }
    bool CfgLoaded() const { return cfgLoaded_; }
    // Decimals F03 is stored with: its configuration row's, else one.
    int F03Decimals() const { return f03Decimals_; }
    const std::shared_ptr<const TKorvanSerFile>& Ser() const { return ser_; }

private:
    void StartSetup();
    bool PollBatch() override { return PollTimer(); }
    // BeginBatch, and the batch no longer holds a poll.
    void NewBatch();
    void ResetModel();
    void DefaultCaptions();
    void ClearDisplays();
    void SetTabs(const TKorvanSerFile* ser);
    void ReadLinkCodes();
    void FinishSetup();
    void LoadModel();
    void Redraw();
    void QueueMonitor(int item);
    void QueueCode(const std::string& code);
    int MonitorBarItem() const;
    // A monitor item's number, signed or not as the item is.
    int Value(int item) const;
    // A monitor item's word (status and terminal bits, codes).
    int Unsigned(int item) const;
    int AnsInterval() const;
    bool RealData() const;
    bool Demo() const;
    void Beep();
    void ShowFreq();
    // The entry clean again: the last value, black.
    void RestoreFreq();
    // The value of the entry's text when it is a frequency (clamped).
    bool EntryValue(int* centiHz) const;
    void Click();
    void TimeOut();

    TSysData1& sys_;
    TDriveLink& link_;
    std::shared_ptr<const TKorvanSerFile> ser_;
    TKorvanCfgFile cfg_;
    bool cfgLoaded_ = false;
    int f03Decimals_ = 1;

    bool setupMode_ = true;
    bool modelLoaded_ = false;
    int linkReadState_ = 0;
    std::uint16_t statusWord_ = 0;
    std::array<std::string, 100> alarmNames_;
    int ratedCurrent_ = 0, ratedTrqCurrent_ = 0, ratedTorque_ = 0, ratedPower_ = 0;
    bool useFreqMonitor6_ = false;
    int redraws_ = 0;
    bool pollInBatch_ = false;  // the batch in flight holds the page's reads
    static constexpr unsigned kIdentified = 7;  // items 23, 24 and 25
    unsigned identified_ = 0;                   // of them, arrived in this set-up
    std::int64_t nextFlash_ = -1;

    std::array<bool, kDrivePages> tabVisible_{};
    TDrivePage page_ = PageOperation;

    std::array<std::string, kDriveFields> fieldText_;
    std::array<bool, kDriveFields> labelOn_{};
    bool inputOn_ = true, outputOn_ = true;
    bool swM01_ = true;
    int meterSpeed_ = 0, meterTorque_ = 0, meterCurrent_ = 0;
    std::array<std::string, 3> meterText_;
    std::array<bool, 16> inLamp_{}, inLampVisible_{}, outLamp_{}, outLampVisible_{};
    std::array<std::string, 16> inCaption_, outCaption_;
    std::string conditionText_ = "STOP";
    TDriveColour conditionColour_ = TDriveColour::Red;
    bool flashing_ = false;
    std::string remoteText_;
    std::vector<int> kinds_;
    int kindIndex_ = -1;
    int monitorKindSaved_ = 99;
    std::string monitorText_;

    int linkIndex_ = 0;
    std::array<bool, 13> cmdX_{}, cmdXVisible_{};
    std::array<std::string, 13> cmdXCaption_;
    TRunButton run_ = TRunButton::Stop;
    bool allOk_ = false;
    bool broadcast_ = false;
    bool resetPulse_ = false;

    int freq_ = 0;
    bool freqDirty_ = false;
    std::string freqText_ = "0";
    TDriveColour freqColour_ = TDriveColour::Black;
    bool overwrite_ = true;
    int beeps_ = 0;
    TMaintenanceJob maintenance_;
    TTuningPage tuning_;
};
