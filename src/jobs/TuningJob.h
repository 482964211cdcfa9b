#pragma once
// Motor auto-tuning without windows. TTuningPage is the drive window's
// "Autotuning" page: the motor data before and after, the motor choice, the
// checks and questions before a tuning may start. TTuningJob is the modal
// progress dialog (TTuningDlg1): it writes the tuning request, gives and takes
// back the run command over the link when asked to, follows the status word
// until the inverter is done, reads the tuned codes back and ends in Done or
// Failed. The Qt views mirror both; the tests drive them with a fake clock
// and scripted replies.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/DriveJob.h"
#include "jobs/Job.h"
#include "jobs/TuningPage.h"

// The drive window's link plus the tuning request's own write (command "A").
class TTuningLink : public TDriveLink {
public:
    virtual void WriteFunctionCodeA(int invNo, const std::string& code, int value, int timeoutMs) = 0;
};

class TTuningJob : public TJob {
public:
    static constexpr int kStatusMs = 1000;   // Timer1
    static constexpr int kProgressMs = 100;  // Timer2
    static constexpr int kRunDelayMs = 500;  // before the run command
    static constexpr int kTuningAlarm = 37;
    // How often the stop after a failure is sent when no answer comes.
    static constexpr int kTakeBackTries = 2;

    // busy is the settings module's TuningBusy, cleared after a time-out.
    TTuningJob(TTuningLink& link, TTuningRequest request, bool* busy = nullptr);

    // The dialog is shown: first message, bar 0, the tuning request.
    void Start() override;
    // Runs Timer1, Timer2 and the wait before the run command; nowMs counts
    // from the dialog's showing.
    void Tick(std::int64_t nowMs) override;
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // BtnCancel: the run command is taken back and the dialog fails.
    void Cancel() override;
    // After a failure of a tuning with FWD or REV (time-out, refusal, alarm):
    // the stop (S06 := 0) is out and the dialog closes on its answer.
    bool TakingBack() const { return takingBack_; }
    // Time to wait for the stop's answer before sending it again.
    int TakeBackWaitMs() const;

    const std::string& Message() const { return StatusText(); }
    bool CancelVisible() const { return cancelVisible_; }
    int Bar() const { return Position(); }
    int BarMax() const { return Total(); }
    int Step() const { return step_; }
    int PendingCount() const { return pending_; }
    bool StatusTimerOn() const { return timer1_; }
    bool ProgressTimerOn() const { return timer2_; }
    // Raised once the modal dialog shall close (Done or Failed).
    std::function<void()> OnClose;
    // The drive window's request counters are to be cleared.
    std::function<void()> OnClearDriveCounters;
    // The tuned codes as the station holds them after success.
    const std::map<std::string, int>& Result() const { return result_; }

    // The request code and the tuned codes of a motor (no-load current,
    // %R1, %X), and which of them a tuning item reads.
    static const char* RequestCode(bool motor1);
    static std::vector<std::string> TunedCodes(bool motor1, int tuneItem);

private:
    void Fail(const std::string& text);
    void EndFailed();
    void SendTakeBack();
    void Close(TPhase phase);
    void Advance(std::uint32_t wParam, std::int32_t lParam);
    void ReadStatus();
    void WriteRun(int value);
    std::uint16_t Status() const;

    TTuningLink& link_;
    TTuningRequest r_;
    bool* busy_;
    int step_ = 0;
    int pending_ = 0;
    bool cancelVisible_ = false;
    bool timer1_ = false, timer2_ = false;
    std::int64_t now_ = 0, last1_ = 0, last2_ = 0;
    std::optional<std::int64_t> runAt_;
    bool tuningSeen_ = false;
    bool takingBack_ = false;
    int takeBackSent_ = 0;
    std::int64_t takeBackAt_ = 0;
    std::map<std::string, int> result_;
};
