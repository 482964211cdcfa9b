/*
 * Keeps at most one question open per job. Ask either opens a question or queues it whole behind
 * the open one. Answer runs the continuation meant for while the link is held and keeps the one
 * for after the release. Released runs that continuation and only then opens the next queued
 * question. SettleDecisions drives these calls in that order, and each change is reported through
 * Changed.
 */
#include "jobs/Job.h"

#include <utility>

// Held questions are dropped even for a finished job. A kind already recorded, such as TimedOut,
// is kept rather than being overwritten by Cancelled.
void TJob::Cancel() {
    held_.clear();
    if (Finished()) return;
    if (outcome_.Kind == TJobResult::TKind::None) outcome_.Kind = TJobResult::TKind::Cancelled;
    SetPhase(TPhase::Cancelled);
}

void TJob::SetPhase(TPhase phase) {
    phase_ = phase;
    Changed();
}

void TJob::Ask(TDecision question, std::function<void(int)> whileHeld,
               std::function<void()> afterRelease) {
    if (phase_ == TPhase::NeedsDecision) {
        // Replacing the open question would lose its follow-up and show the
        // user a box that no longer matches what the job does next.
        held_.push_back({std::move(question), std::move(whileHeld), std::move(afterRelease)});
        return;
    }
    question_ = std::move(question);
    whileHeld_ = std::move(whileHeld);
    afterRelease_ = std::move(afterRelease);
    SetPhase(TPhase::NeedsDecision);
}

void TJob::Answer(int result) {
    if (phase_ != TPhase::NeedsDecision) return;
    auto then = std::move(whileHeld_);
    whileHeld_ = nullptr;
    // Taken now: the continuation may ask the next question, which brings
    // its own.
    released_ = std::move(afterRelease_);
    afterRelease_ = nullptr;
    // Running is set before the continuation runs, so an Ask from inside it opens at once instead
    // of being queued behind the question being answered.
    phase_ = TPhase::Running;
    if (then) then(result);
    Changed();
}

void TJob::Released() {
    auto then = std::move(released_);
    released_ = nullptr;
    if (then) then();
    // Stops if the release continuation asked again or ended the job; the queued question then
    // waits or is dropped with the job.
    if (phase_ == TPhase::NeedsDecision || held_.empty() || Finished()) return;
    THeld next = std::move(held_.front());
    held_.pop_front();
    Ask(std::move(next.question), std::move(next.whileHeld), std::move(next.afterRelease));
}

void TJob::SetProgress(int position, int total) {
    position_ = position;
    total_ = total;
    Changed();
}

void TJob::SetStatusText(std::string text) {
    statusText_ = std::move(text);
    Changed();
}

void TJob::Changed() {
    if (OnChanged) OnChanged();
}

int SettleDecisions(TJob& job, const std::function<void(bool)>& setSuspend,
                    const std::function<int(const TDecision&)>& ask) {
    int answer = mrNone;
    while (job.NeedsDecision()) {
        const TDecision question = job.Question();
        // The answer's continuation runs while the link is held; the release continuation runs
        // only after setSuspend(false).
        if (question.HoldLink && setSuspend) setSuspend(true);
        answer = ask(question);
        job.Answer(answer);
        if (question.HoldLink && setSuspend) setSuspend(false);
        job.Released();
    }
    return answer;
}
