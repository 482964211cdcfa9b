#pragma once
// Window-free logic of the alarm window ("Alarm monitor"): the station
// choice, the identification batch, the 300 ms status poll that fetches the
// data recorded at the latest alarm on the first poll and again on every new
// alarm, the texts of the latest alarm and the three before it, the value
// fields, status and terminal lamps recorded at the alarm, the flashing code
// field, the print table, and the questions after a time-out or a refusal.
// The Qt window (TAlmForm1) and `vantel-cli alarm` mirror this state; the
// tests drive it with scripted replies and a fake clock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/AlarmPrintData.h"
#include "jobs/Job.h"
#include "jobs/MonitorJob.h"
#include "jobs/MonitorLink.h"

class TKorvanSerFile;
class TSysData1;

// What the alarm window needs of the link; the GUI and vantel-cli adapt the
// station set to it (TStationAlarmLink), tests script it.
class TAlarmLink : public TMonitorLink {
public:
    // " " or "-": the sign of the last item 35 read.
    virtual std::string MonitorSign35(int invNo) const = 0;
};

// The value fields of the window; each has a label of the same index that
// its series switch enables.
enum TAlarmField : int {
    AlmCmdTrq, AlmCmdTrqCurrent, AlmCmdMagnetic, AlmCmdFrq,
    AlmRealTrq, AlmRealTrqCurrent, AlmRealFrq, AlmRealMotor, AlmRealCurrent, AlmRealVolt,
    AlmDrvCondition, AlmTime, AlmMidCurrent, AlmInvTemp, AlmFinTemp,
    Alarm1Text, Alarm2Text, Alarm3Text,
    kAlarmFields
};

enum class TAlarmColour { Black, Red };

// What one status poll (item 14) means for the data recorded at the alarm.
enum class TAlarmChange {
    None,     // nothing new: the data shown stays
    First,    // the first poll of a set-up: fetch the data once
    Tripped,  // the alarm bit rose since the last poll: a new alarm
};
// The new-alarm rule, kept once for the alarm window and the flight
// recorder: shown says the data has been fetched since the set-up, before
// and now are the alarm bit (bit 11 of item 14) at the last poll and this one.
TAlarmChange AlarmChangeOf(bool shown, bool before, bool now);
// The alarm bit of the status word.
inline bool AlarmBitOf(int statusWord) { return (statusWord & (1 << 11)) != 0; }


class TAlarmJob : public TStationMonitorJob {
public:
    static constexpr int kPollMs = 300;
    static constexpr int kFlashMs = 100;
    // How often the window hands the job the time.
    static constexpr int kTickMs = 5;
    static constexpr int kLastShownCode = 43;  // codes above show code 0

    // The monitor item behind a field, and the captions of their labels.
    static int FieldItem(TAlarmField f);
    static const char* FieldCaption(TAlarmField f);
    static const char* FieldName(TAlarmField f);  // the control's name

    TAlarmJob(TSysData1& sys, TAlarmLink& link);

    // --- the window ----------------------------------------------------------
    void Show();
    // Hiding empties the print table.
    void Hide() override;
    // The main window's CancelRunningOperations: drop the bookkeeping.
    void StopOperation();
    // After a resume: identify the station again when shown.
    void StartOperation();
    // Stores the selected station in the settings (only while shown).
    void Close();

    // --- station ---------------------------------------------------------------
    void RebuildStationList();
    void SelectStation(int index) override;
    const std::string& ModelText() const { return modelText_; }

    // --- timers and replies ----------------------------------------------------
    // The poll timer every 300 ms and the flashing every 100 ms.
    void Tick(std::int64_t nowMs) override;
    // Timer1: false when no batch was started.
    bool PollTimer();
    void FlashTimer();  // Timer2
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    bool InitialRead() const { return initialRead_; }
    bool ModelLoaded() const { return modelLoaded_; }
    bool AlarmShown() const { return alarmShown_; }
    // Recorded-data fetches displayed so far (vantel-cli waits for one).
    int Displays() const { return displays_; }
    // Raised from OnResponse when a status poll sees a new alarm (not the
    // first poll of a set-up); the recorded data is fetched next.
    std::function<void()> OnTripped;

    // --- what the window shows -----------------------------------------------------
    const std::string& AlarmNowCode() const { return nowCode_; }
    const std::string& AlarmNowText() const { return nowText_; }
    TAlarmColour CodeColour() const { return codeColour_; }
    bool Flashing() const { return flashing_; }
    const std::string& FieldText(TAlarmField f) const { return fieldText_[f]; }
    bool LabelEnabled(TAlarmField f) const { return labelOn_[f]; }
    bool InputStatusEnabled() const { return inputOn_; }
    bool OutputStatusEnabled() const { return outputOn_; }
    // Input lamps by bit of the terminal word: 0 FWD, 1 REV, 2..14 X1..X13,
    // 15 RESET. Output lamps 0..15 for Y1..Y16.
    bool InputLamp(int bit) const { return inLamp_[bit]; }
    bool InputLampVisible(int bit) const { return inLampVisible_[bit]; }
    bool OutputLamp(int i) const { return outLamp_[i]; }
    bool OutputLampVisible(int i) const { return outLampVisible_[i]; }
    static const char* InputLampCaption(int bit);
    static const char* OutputLampCaption(int i);
    std::uint16_t InputBitsAtAlarm() const { return inputBits_; }
    std::uint16_t OutputBitsAtAlarm() const { return outputBits_; }
    // The print values of the terminal words: "FWD:", "REV:", "X1:".. for
    // each set bit whose terminal the series has; "Y1:".. likewise.
    std::string InputStatusText() const;
    std::string OutputStatusText() const;

    // The print table (empty while hidden and before the first display).
    const std::vector<std::array<std::string, 2>>& PrintRows() const { return printRows_; }
    // Everything shown, as the plain data that printing lays out; its rows
    // are the print table above.
    TAlarmPrintData Data() const;

    // Short code text and name of an alarm code (codes above 43 as 0).
    const std::string& AlarmCode(int code) const;
    const std::string& AlarmText(int code) const;

    TSysData1& Sys() { return sys_; }

private:
    void StartIdentification();
    bool PollBatch() override { return PollTimer(); }
    void QueueMonitor(int item);
    void QueueRecordedData(bool identification);
    void Continue(int number, char group);
    void ApplyModel();
    void Display();
    void BuildPrintTable();
    void ClearDisplays();
    std::string FormatField(TAlarmField f) const;
    std::string HistoryText(int item) const;
    // A monitor item's number, signed or not as the item is.
    int Value(int item) const;
    // A monitor item's word (status and terminal bits, codes).
    int Unsigned(int item) const;
    int AnsInterval() const;
    bool RealData() const;
    void TimeOut();

    TSysData1& sys_;
    TAlarmLink& link_;
    std::shared_ptr<const TKorvanSerFile> ser_;

    std::string modelText_;
    bool initialRead_ = true;
    bool modelLoaded_ = false;
    bool alarmShown_ = false;
    bool lastAlarmFlag_ = false;
    int displays_ = 0;
    std::int64_t nextFlash_ = -1;

    std::array<std::string, 100> alarmCodes_, alarmTexts_;
    int ratedCurrent_ = 0, ratedTrqCurrent_ = 0, ratedTorque_ = 0, ratedPower_ = 0;

    std::string nowCode_, nowText_;
    TAlarmColour codeColour_ = TAlarmColour::Red;
    bool flashing_ = false;
    std::array<std::string, kAlarmFields> fieldText_;
    std::array<bool, kAlarmFields> labelOn_{};
    bool inputOn_ = true, outputOn_ = true;
    std::array<bool, 16> inLamp_{}, inLampVisible_{}, outLamp_{}, outLampVisible_{};
    std::uint16_t inputBits_ = 0, outputBits_ = 0;
    std::vector<std::array<std::string, 2>> printRows_;
    TAlarmPrintData printData_;  // of the last display; printRows_ are its rows
};
