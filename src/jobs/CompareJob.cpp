/*
 * Compares a source parameter set against a destination that is either read from a station through
 * the transfer link or loaded from a data file, then hands both to vantel::CompareSets. A station
 * start queues one function-code read per definition row and counts them in pending_. OnResponse
 * places each reply's value in the row found through rowOfReply_, and the last reply builds dest_
 * and calls Compare. A file start runs synchronously to its end or to a question. Failures go
 * through Fail, whose question answer sets the Failed phase; Cancel sets Cancelled; both leave
 * result_ empty.
 */
#include "jobs/CompareJob.h"

#include <algorithm>

#include "jobs/TransferLink.h"
#include "link/LineResults.h"

namespace {
// Marks a row with no value yet; values_ starts filled with it, so a row still holding it after
// the last reply counts as not returned.
constexpr long kNoValue = -1;
}

TCompareJob::TCompareJob(TTransferLink* link, int ansIntervalMs, bool sysMode)
    : link_(link), ansInterval_(ansIntervalMs), sysMode_(sysMode) {}

// Refuses (false) without a link, while a run is going or while a question waits; otherwise every
// piece of a previous run's state is reset before the first read is queued.
bool TCompareJob::StartWithStation(int invNo, const TKorvanDatFile& source, const TKorvanCfgFile& cfg) {
    if (!link_ || Phase() == TPhase::Running || NeedsDecision()) return false;
    withStation_ = true;
    invNo_ = invNo;
    ClearOutcome();
    link_->RetryPort();
    source_ = source;
    cfg_ = cfg;
    dest_ = TKorvanDatFile();
    result_ = {};
    notReturned_.clear();
    const std::size_t rows = cfg_.ParamDef.size();
    // One slot per definition row, and a map from each row's reply key to its row, so replies can
    // be placed by code in any order; with a duplicate key emplace keeps the first row.
    values_.assign(rows, kNoValue);
    rowOfReply_.clear();
    for (std::size_t i = 0; i < rows; ++i) rowOfReply_.emplace(ReplyKeyOf(cfg_.Row(i).LinkCode), i);
    message_ = "Reading destination inverter parameter";
    SetProgress(0, static_cast<int>(rows));
    SetPhase(TPhase::Running);
    // Equals the number of reads queued below; each reply counts it down, and the comparison runs
    // when it reaches zero.
    pending_ = static_cast<int>(rows);
    // An empty definition queues nothing and so would get no reply; it compares at once against
    // the empty destination.
    if (rows == 0) {
        Compare();
        return true;
    }
    for (std::size_t i = 0; i < rows; ++i) link_->ReadFunctionCode(invNo, cfg_.Row(i).LinkCode, ansInterval_);
    return true;
}

bool TCompareJob::StartWithFile(const std::string& fileName, const TKorvanDatFile& source,
                                const TKorvanCfgFile& cfg) {
    // Needs no link; like the station start it refuses while running or while a question waits.
    if (Phase() == TPhase::Running || NeedsDecision()) return false;
    // With withStation_ false, OnResponse ignores any reply that arrives during a file comparison.
    withStation_ = false;
    invNo_ = -1;
    pending_ = 0;
    ClearOutcome();
    source_ = source;
    cfg_ = cfg;
    result_ = {};
    notReturned_.clear();
    message_ = "Reading parameter data file";
    SetProgress(0, 0);
    SetPhase(TPhase::Running);
    dest_ = TKorvanDatFile();
    dest_.FileName = fileName;
    // An empty name is reported without trying to load; no port is involved, so closePort is
    // false.
    if (fileName.empty() || !dest_.LoadDat()) {
        Fail({"Warning", fileName.empty() ? "Input file name" : fileName + " does not exist", TMsgButtons::OK,
              false, TDecisionKind::LocalError},
             false, {TJobResult::TKind::LocalError});
        return true;
    }
    // Any file loads (missing keys read as defaults); one that is no data
    // set would compare as "every code missing" or, worse, as equal.
    if (!dest_.Recognized) {
        Fail({"Warning", fileName + " is not a parameter data file", TMsgButtons::OK, false,
              TDecisionKind::Refused},
             false, {TJobResult::TKind::Refused});
        return true;
    }
    Compare();
    return true;
}

// Records the outcome first, with the station number and the question's text as its message; only
// when the question is answered are the link's queue cleared, the result emptied and the phase set
// to Failed.
void TCompareJob::Fail(TDecision question, bool closePort, TJobResult result) {
    result.InvNo = invNo_;
    result.Message = question.Text;
    question.InvNo = invNo_;
    SetOutcome(std::move(result));
    Ask(std::move(question), [this, closePort](int) {
        if (withStation_ && link_) {
            if (closePort) link_->RequestPortClose();
            // A refused read would keep the reads behind it waiting.
            link_->ClearQueue(invNo_);
        }
        result_ = {};
        SetPhase(TPhase::Failed);
    });
}

void TCompareJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    // Replies count only while a station comparison runs with reads outstanding; replies arriving
    // after a failure, a cancel or the last reply stop here.
    if (!withStation_ || Phase() != TPhase::Running || pending_ <= 0) return;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        // Sending is held with our reads still queued: nobody will answer them.
        link_->ClearQueue(invNo_);
        link_->CancelRequests(invNo_);
        pending_ = 0;
        result_ = {};
        TJobResult result{TJobResult::TKind::PortFailed, invNo_};
        result.PortReason = link_->PortFailure();
        SetOutcome(std::move(result));
        SetPhase(TPhase::Failed);
        return;
    }
    // Every reply, whatever its result, counts as one step of progress.
    --pending_;
    SetProgress(Position() + 1, Total());
    // Result 0 is a time-out; this is the only failure that closes the port once answered.
    if (lParam == 0) {
        Fail({"Error", vantel::kTimeOutText, TMsgButtons::OK, true, TDecisionKind::TimedOut}, true,
             {TJobResult::TKind::TimedOut});
        return;
    }
    // Results from 71 up are refusals; the code is kept in the outcome and the port stays open.
    if (lParam >= 71) {
        Fail({"Error", vantel::LineResultText(lParam, vantel::TTextFamily::Comparison), TMsgButtons::OK, true,
              TDecisionKind::Refused},
             false, {TJobResult::TKind::Refused, -1, {static_cast<int>(lParam)}});
        return;
    }
    // Matched by the reply's code, and taken as it comes.
    const auto it = rowOfReply_.find(wParam);
    // A reply whose key matches no row, or whose value the link cannot give, leaves its row at
    // kNoValue.
    if (it != rowOfReply_.end()) {
        int value = 0;
        if (link_->ParamValue(invNo_, cfg_.Row(it->second).Code, &value)) values_[it->second] = value;
    }
    // After the last reply the rows are walked in definition order: rows without a value go to
    // notReturned_, the others become "code,value" lines of dest_, e.g. code F03 with value 500
    // gives "F03,500".
    if (pending_ > 0) return;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const std::string& code = cfg_.Row(i).Code;
        if (values_[i] == kNoValue) notReturned_.push_back(code);
        else dest_.Parameter.push_back(code + "," + std::to_string(values_[i]));
    }
    Compare();
}

void TCompareJob::Compare() {
    message_ = "Comparing the parameters";
    // CompareSets reports progress through the callback, so Position and Total follow the
    // comparison itself.
    result_ = vantel::CompareSets(cfg_, source_.Parameter, dest_.Parameter, sysMode_,
                                  [this](int done, int total) { SetProgress(done, total); });
    // Done, with the codes one side lacks named: they are no equality.
    TJobResult result{TJobResult::TKind::Done, invNo_};
    // The outcome's codes are NotCompared followed by each not-returned code not already listed,
    // so a code named by both appears once.
    result.Codes = result_.NotCompared;
    for (const std::string& c : notReturned_)
        if (std::find(result.Codes.begin(), result.Codes.end(), c) == result.Codes.end()) result.Codes.push_back(c);
    SetOutcome(std::move(result));
    SetPhase(TPhase::Done);
}

void TCompareJob::Cancel() {
    // A finished job is left as it is; the station queue is emptied only while reads are
    // outstanding, which a file comparison never has.
    if (Finished()) return;
    if (withStation_ && link_ && pending_ > 0) link_->ClearQueue(invNo_);
    pending_ = 0;
    result_ = {};
    SetOutcome({TJobResult::TKind::Cancelled, invNo_});
    SetPhase(TPhase::Cancelled);
}
