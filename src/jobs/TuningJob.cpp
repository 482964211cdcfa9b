#include "jobs/TuningJob.h"

#include <algorithm>

#include "link/LineResults.h"
#include "link/WindowRegistry.h"

namespace {
constexpr const char* kFailed = "Failed autotuning";
constexpr const char* kBreak = "\n\r";
}  // namespace

// --- the dialog ---------------------------------------------------------------

TTuningJob::TTuningJob(TTuningLink& link, TTuningRequest request, bool* busy)
    : link_(link), r_(request), busy_(busy) {}

const char* TTuningJob::RequestCode(bool motor1) { return motor1 ? "P04" : "A13"; }

std::vector<std::string> TTuningJob::TunedCodes(bool motor1, int tuneItem) {
    std::vector<std::string> codes;
    if (tuneItem == 1) codes.push_back(motor1 ? "P06" : "A15");
    codes.push_back(motor1 ? "P07" : "A16");
    codes.push_back(motor1 ? "P08" : "A17");
    return codes;
}

std::uint16_t TTuningJob::Status() const {
    return static_cast<std::uint16_t>(link_.MonitorValue(r_.InvNo, 14));
}

void TTuningJob::Start() {
    const bool remoteRun = r_.Rotation != 0;
    cancelVisible_ = !remoteRun;
    step_ = 0;
    pending_ = 0;
    tuningSeen_ = false;
    SetPhase(TPhase::Running);
    SetProgress(0, r_.TuningTime * 100);
    SetStatusText(remoteRun ? "During autotuning" : "Start tuning by turning ON RUN command");
    const std::string code = RequestCode(r_.IsMotor1);
    ++pending_;
    if (r_.TuneMode == 1 && remoteRun) {
        // One request carries the direction too; the inverter runs by itself.
        link_.WriteFunctionCode(r_.InvNo, code, r_.Rotation * 256 + r_.TuneItem + 1, r_.WriteTimeOut);
        timer2_ = true;
        last2_ = now_;
    } else {
        link_.WriteFunctionCodeA(r_.InvNo, code, r_.TuneItem + 1, r_.WriteTimeOut);
    }
}

void TTuningJob::Tick(std::int64_t nowMs) {
    now_ = nowMs;
    if (Finished()) return;
    if (takingBack_) {
        // No answer to the stop: the station dropped it with the rest of its
        // queue (another window's request timed out). Send it once more.
        if (nowMs - takeBackAt_ < TakeBackWaitMs()) return;
        if (takeBackSent_ < kTakeBackTries) SendTakeBack();
        else Close(TPhase::Failed);
        return;
    }
    if (runAt_ && nowMs >= *runAt_) {
        runAt_.reset();
        WriteRun(r_.Rotation == 1 ? 1 : 2);
        if (OnClearDriveCounters) OnClearDriveCounters();
        timer2_ = true;
        last2_ = nowMs;
        step_ = 1;
    }
    if (timer2_ && nowMs - last2_ >= kProgressMs) {
        last2_ = nowMs;
        const int bar = std::min(Position() + 10, Total());
        SetProgress(bar, Total());
        if (bar >= Total()) timer2_ = false;
    }
    if (timer1_ && nowMs - last1_ >= kStatusMs && !NeedsDecision()) {
        last1_ = nowMs;
        if (pending_ == 0) ReadStatus();
    }
}

void TTuningJob::ReadStatus() {
    pending_ += 2;
    link_.ReadMonitor(r_.InvNo, 14, r_.AnsInterval);
    link_.ReadMonitor(r_.InvNo, 16, r_.AnsInterval);
}

void TTuningJob::WriteRun(int value) {
    ++pending_;
    link_.WriteCommandData(r_.InvNo, 6, value, r_.WriteTimeOut, false);
}

void TTuningJob::Close(TPhase phase) {
    timer1_ = timer2_ = false;
    runAt_.reset();
    SetPhase(phase);
    if (OnClose) OnClose();
}

void TTuningJob::Fail(const std::string& text) {
    timer1_ = timer2_ = false;
    runAt_.reset();
    Ask({"Error", text, TMsgButtons::OK, true}, {}, [this] { EndFailed(); });
}

int TTuningJob::TakeBackWaitMs() const { return 2 * std::max(r_.WriteTimeOut, r_.AnsInterval) + 1000; }

void TTuningJob::EndFailed() {
    // A tuning that gave the run command over the link takes it back on
    // every failure, as Cancel and the normal end do: the drive is not left
    // running (or ready to run) after the dialog has gone. The stop is sent
    // once the link is released, and the dialog closes when it is answered.
    if (r_.Rotation == 0) {
        Close(TPhase::Failed);
        return;
    }
    timer1_ = timer2_ = false;
    runAt_.reset();
    takingBack_ = true;
    takeBackSent_ = 0;
    SendTakeBack();
    Changed();
}

void TTuningJob::SendTakeBack() {
    ++takeBackSent_;
    takeBackAt_ = now_;
    WriteRun(0);
}

void TTuningJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    if (Finished() || NeedsDecision()) return;
    if (pending_ > 0) --pending_;
    if (takingBack_) {
        // Whatever the stop's outcome, it has been tried on the line.
        if (wParam == InvResponseWParam('S', 6)) Close(TPhase::Failed);
        return;
    }
    if (lParam == 0) {
        timer1_ = timer2_ = false;
        runAt_.reset();
        auto after = [this] {
            if (busy_) *busy_ = false;
            link_.CancelRunningOperations();
            link_.RequestPortClose();
        };
        if (r_.Demo) {
            link_.SetSuspend(true);
            after();
            link_.SetSuspend(false);
            EndFailed();
            return;
        }
        // The port is closed once the engine is idle and opened again for
        // the next request, so the stop sent after the release still goes out.
        Ask({"Error", vantel::kTimeOutText, TMsgButtons::OK, true}, [after](int) { after(); },
            [this] { EndFailed(); });
        return;
    }
    if (lParam >= 71) {
        timer2_ = false;
        Fail(std::string(kFailed) + kBreak + vantel::LineResultText(lParam, vantel::TTextFamily::Tuning));
        return;
    }
    const std::uint16_t status = Status();
    if ((status & (1u << 11)) && (link_.MonitorValue(r_.InvNo, 16) & 0xFF) == kTuningAlarm && timer1_) {
        Fail(kFailed);
        return;
    }
    if (pending_ < 1) Advance(wParam, lParam);
}

void TTuningJob::Advance(std::uint32_t wParam, std::int32_t lParam) {
    const std::uint16_t status = Status();
    const bool running = status & (1u << 15);
    // From step 1 on only a fresh status word moves the tuning on; the
    // acknowledgement of the run command says nothing about it yet.
    const bool statusRead = lParam == 1 && wParam == InvResponseWParam('M', 16);
    if (running) tuningSeen_ = true;
    switch (step_) {
        case 0:
            if (!timer1_) {
                timer1_ = true;
                last1_ = now_;
            }
            if (r_.Rotation == 0) {
                if (!(status & (1u << 3))) {
                    timer2_ = true;
                    last2_ = now_;
                    SetStatusText("During autotuning");
                    step_ = 1;
                }
            } else if (r_.TuneMode != 1) {
                if (!runAt_) runAt_ = now_ + kRunDelayMs;
            } else {
                if (OnClearDriveCounters) OnClearDriveCounters();
                step_ = 1;
            }
            break;
        case 1:
            // A local run command may come late: wait until the inverter has
            // been seen tuning before taking a clear bit as the end.
            if (!statusRead || running || (r_.Rotation == 0 && !tuningSeen_)) break;
            if (r_.Rotation != 0) WriteRun(0);
            else SetStatusText("Completed autotuning (Turn off RUN command)");
            step_ = 2;
            break;
        case 2:
            if (!statusRead || running) break;
            for (const std::string& code : TunedCodes(r_.IsMotor1, r_.TuneItem)) {
                ++pending_;
                link_.ReadFunctionCode(r_.InvNo, code, r_.AnsInterval);
            }
            step_ = 3;
            break;
        case 3:
            if (!timer1_) break;
            timer1_ = false;
            if (status & (1u << 11)) {
                Fail(kFailed);
                return;
            }
            result_.clear();
            for (const std::string& code : TunedCodes(r_.IsMotor1, 1)) result_[code] = link_.ParamValue(r_.InvNo, code);
            Close(TPhase::Done);
            return;
        default: break;
    }
    Changed();
}

void TTuningJob::Cancel() {
    if (Finished()) return;
    WriteRun(0);
    Close(TPhase::Failed);
}

