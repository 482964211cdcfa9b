#pragma once
// The drive window's "Autotuning" page without the window: the motor data
// before and after a tuning with their change marks, the motor choice, and
// the checks and questions before the tuning dialog (TTuningJob) may run.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/Job.h"

class TKorvanCfgFile;
class TKorvanSerFile;

// What the page hands the dialog.
struct TTuningRequest {
    int InvNo = 0;
    int Rotation = 0;  // 0 by local command, 1 FWD, 2 REV
    int TuneItem = 0;  // 0 (%R1, %X), 1 (%R1, %X, no-load current)
    bool IsMotor1 = true;
    int TuneMode = 0;     // the series' SwTun
    int TuningTime = 5;   // seconds the progress bar takes to fill
    int WriteTimeOut = 10000;
    int AnsInterval = 1000;  // time-out of the status reads
    bool Demo = false;
};

// The "Autotuning" page of the drive window.
class TTuningPage : public TJob {
public:
    static constexpr int kMotorDataMs = 2000;  // Timer4
    enum TField { Pole, Capacity, RatedCurrent, NoLoadCurrent, R1, X1, kFields };
    static const std::array<const char*, 5> kProcedure;
    static const std::array<const char*, 3> kRotationItems;
    static const std::array<const char*, 2> kTuningItems;
    // The six motor data codes of a motor, in field order.
    static const std::array<const char*, kFields>& Codes(bool motor1);

    // Motor 2 can be chosen when the model's motor 2 group (line 5 of
    // AllParam) is not empty; otherwise motor 1 is checked.
    void ApplyModel(const TKorvanCfgFile* cfg);
    bool Motor2Visible() const { return motor2Visible_; }
    bool Motor1() const { return motor1_; }
    // Choosing a motor clears all nine fields and restarts the timer.
    void SelectMotor(bool motor1);
    void Clear();
    // Timer4: the codes to read now. From the second tick on the values read
    // by the previous tick are shown first (through value and the rows of cfg).
    std::vector<std::string> MotorDataTick(const std::function<int(const std::string&)>& value,
                                           const TKorvanCfgFile* cfg, const TKorvanSerFile* ser);
    // Whether Timer4 runs (only while the page is active and no dialog is open).
    bool TimerOn() const { return timerOn_; }
    void SetTimerOn(bool on);
    // Ticks of Timer4 (2000 ms each) from nowMs.
    bool TimerDue(std::int64_t nowMs);

    int Rotation() const { return rotation_; }
    void SetRotation(int r) { rotation_ = r; }
    int TuneItem() const { return tuneItem_; }
    void SetTuneItem(int i) { tuneItem_ = i; }

    const std::string& Before(int field) const { return before_[static_cast<std::size_t>(field)]; }
    // After1..After3: no-load current, %R1, %X.
    const std::string& After(int i) const { return after_[static_cast<std::size_t>(i)]; }
    // A tuned value whose text differs from its "before" text shows red.
    bool AfterChanged(int i) const { return changed_[static_cast<std::size_t>(i)]; }
    // A tuning result is shown: the "before" column holds the values from
    // before that tuning until the motor is chosen again, the page is
    // cleared or the next tuning starts.
    bool ResultShown() const { return resultShown_; }

    // The formatted text of a code's value by its configuration row.
    static std::string FormatCode(const std::string& code, int value, const TKorvanCfgFile* cfg,
                                  const TKorvanSerFile* ser);

    // TuningStart: the checks and questions; when all pass, runDialog runs
    // the modal dialog (after the link is released) and the results are
    // shown on success. status is the last status word, linkIndex CmbLink's.
    struct TStart {
        int InvNo = -1;
        std::uint16_t Status = 0;
        int LinkIndex = 0;
        TTuningRequest Request;  // InvNo, Rotation, TuneItem, IsMotor1 are filled in here
    };
    void StartClick(TStart start, std::function<bool(const TTuningRequest&)> runDialog,
                    const std::function<int(const std::string&)>& value, const TKorvanCfgFile* cfg,
                    const TKorvanSerFile* ser, bool* busy = nullptr);
    // Beeps asked for.
    int Beeps() const { return beeps_; }
    std::function<void()> OnBeep;

    // The confirmation text for a rotation.
    static std::string ConfirmText(int rotation);

private:
    void ShowAfter(const std::function<int(const std::string&)>& value, const TKorvanCfgFile* cfg,
                   const TKorvanSerFile* ser);

    bool motor1_ = true;
    bool motor2Visible_ = true;
    bool timerOn_ = false;
    bool firstTick_ = true;
    bool resultShown_ = false;
    std::int64_t last4_ = -1;
    int rotation_ = 0;
    int tuneItem_ = 0;
    std::vector<std::string> readCodes_;
    std::array<std::string, kFields> before_;
    std::array<std::string, 3> after_;
    std::array<bool, 3> changed_{};
    int beeps_ = 0;
};
