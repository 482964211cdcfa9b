#pragma once
// A window's logic without the window. Every window that talks to stations
// is a small state machine: it is started, takes timer ticks and the
// WM_INV_RESPONSE results of its requests, may be cancelled, and reports its
// phase, progress and the texts to show. Where the window has to ask the user
// something in the middle of a run, the job stops in NeedsDecision with the
// question; the view asks and hands the answer back, and the job goes on.
//
// The views, vantel-cli and the tests drive the same jobs; nothing here
// shows a message box or needs a window system.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/MessageService.h"

// What a question is about, so a caller that answers without a window
// (vantel-cli, the tests) never has to read the text to know.
enum class TDecisionKind {
    Notice,         // information only ("... is already opened")
    TimedOut,       // a station did not answer; the run ends
    Refused,        // a station refused a code; the run ends
    LocalError,     // a file or configuration on this machine; the run ends
    ModelDiffers,   // OK writes a station of another type or capacity
    RefusedWrite,   // Abort, Retry or Ignore a code the station refused
};

// A question for the user: a message box of the program's fixed kinds.
struct TDecision {
    std::string Caption;
    std::string Text;
    TMsgButtons Buttons = TMsgButtons::OK;
    // The link is held (SetSuspend) while the question is open, so no request
    // goes out behind the box.
    bool HoldLink = false;
    TDecisionKind Kind = TDecisionKind::Notice;
    // The station the question is about (station index; -1 none).
    int InvNo = -1;
    // A refusal: the function code refused ("F20") and the station's code (71..81).
    std::string Code;
    int RefusalCode = 0;
};

// How a job's run ended, as a kind with its particulars: what vantel-cli
// turns into exit statuses and its own messages, and what the tests check.
// The windows keep showing their fixed texts (Message).
struct TJobResult {
    enum class TKind {
        None,        // still running, or never started
        Done,        // everything asked for was done
        Refused,     // a station refused: RefusalCodes, and Codes when known
        TimedOut,    // station InvNo did not answer
        PortFailed,  // the port could not be used: PortReason
        Cancelled,   // the user stopped it
        LocalError,  // a file or configuration on this machine
    };
    TKind Kind = TKind::None;
    int InvNo = -1;                     // the station concerned (-1: none)
    std::vector<int> RefusalCodes;      // 71..81 as the station sent them
    std::vector<std::string> Codes;     // function codes concerned ("F20")
    std::string PortReason;             // why the port failed ("device missing: ...")
    std::string Message;                // the window's text for it (may be empty)

    bool Is(TKind k) const { return Kind == k; }
};

class TJob {
public:
    enum class TPhase { Idle, Running, NeedsDecision, Done, Failed, Cancelled };

    virtual ~TJob() = default;

    virtual void Start() {}
    virtual void Tick(std::int64_t nowMs) {}
    // A WM_INV_RESPONSE for the job's handle.
    virtual void OnResponse(std::uint32_t wParam, std::int32_t lParam) {}
    virtual void Cancel();

    TPhase Phase() const { return phase_; }
    bool NeedsDecision() const { return phase_ == TPhase::NeedsDecision; }
    bool Finished() const {
        return phase_ == TPhase::Done || phase_ == TPhase::Failed || phase_ == TPhase::Cancelled;
    }
    // The open question (valid while NeedsDecision).
    const TDecision& Question() const { return question_; }
    // Questions waiting behind the open one.
    int HeldQuestions() const { return static_cast<int>(held_.size()); }
    // The user's answer (mrOK, mrCancel, ...). Runs what the job does while
    // the link is still held; the question is then closed.
    void Answer(int result);
    // The view has released the link after the answer: what the job does
    // once requests may flow again (cancelling other windows' operations,
    // for example).
    void Released();

    int Position() const { return position_; }
    int Total() const { return total_; }
    const std::string& StatusText() const { return statusText_; }

    // How the last run ended (Kind None while it runs).
    const TJobResult& Outcome() const { return outcome_; }

    // Raised whenever phase, progress, texts or what the view mirrors change.
    std::function<void()> OnChanged;

protected:
    void SetPhase(TPhase phase);
    // Stops in NeedsDecision. whileHeld runs from Answer (and may ask again or
    // set the phase; without that the job is Running again), afterRelease from
    // Released. Only one question is ever open: one asked while another is
    // still open waits, whole, until the open one has been answered and the
    // link released, and is then asked in turn.
    void Ask(TDecision question, std::function<void(int answer)> whileHeld = {},
             std::function<void()> afterRelease = {});
    void SetProgress(int position, int total);
    void SetStatusText(std::string text);
    void Changed();
    // Records how the run ended (set before the final phase).
    void SetOutcome(TJobResult result) { outcome_ = std::move(result); }
    void ClearOutcome() { outcome_ = TJobResult(); }

    // Forgets the questions waiting behind the open one (the job has ended
    // or started over, so they no longer apply).
    void DropHeldQuestions() { held_.clear(); }

private:
    struct THeld {
        TDecision question;
        std::function<void(int)> whileHeld;
        std::function<void()> afterRelease;
    };
    TPhase phase_ = TPhase::Idle;
    TDecision question_;
    std::deque<THeld> held_;
    std::function<void(int)> whileHeld_;
    std::function<void()> afterRelease_;
    std::function<void()> released_;  // of the question answered last
    int position_ = 0;
    int total_ = 0;
    std::string statusText_;
    TJobResult outcome_;
};

// How a view or vantel-cli settles the job's open questions, one after
// another: hold the link when the question says so, ask, answer, release.
// Returns the last answer (mrNone when nothing was open).
int SettleDecisions(TJob& job, const std::function<void(bool hold)>& setSuspend,
                    const std::function<int(const TDecision&)>& ask);
