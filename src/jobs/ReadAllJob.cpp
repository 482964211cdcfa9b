/*
 * Reads one station's function codes into a parameter set, as a job driven by link replies.
 * StartRead resets all results and requests monitor items 23, 24 and 25. OnResponse counts every
 * reply down in pending_. When the third model reply arrives, ModelRead loads the matching
 * configuration and queues one function-code read per definition row. DataRead stores each value
 * under its row until pending_ reaches zero, and then Finish builds the parameter lines. A
 * time-out, a refusal or a missing configuration ends in Failed through Fail. A failed port ends
 * in Failed through PortFailed. Cancel and Escape end in Cancelled.
 */
#include "jobs/ReadAllJob.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "jobs/TransferLink.h"
#include "jobs/TransferStations.h"
#include "link/LineResults.h"
#include "model/IniFile.h"
#include "model/SysData1.h"

namespace {

// Marks a row that has no value yet. Finish leaves such rows out of the set.
constexpr long kNoValue = -1;

bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

TReadAllJob::TReadAllJob(TSysData1& sys, TTransferLink& link) : sys_(sys), link_(link) {}

// With status true the text is also passed to SetStatusText. Otherwise the view is only told that
// something changed.
void TReadAllJob::SetMessage(const std::string& text, bool status) {
    message_ = text;
    if (status) SetStatusText(text);
    else Changed();
}

bool TReadAllJob::StartRead(int invNo, const std::vector<std::string>& editorCaptions) {
    // A second start while reading, or while a question waits for an answer, does nothing and
    // returns false.
    if (reading_ || NeedsDecision()) return false;
    if (IsStationOpened(invNo, editorCaptions)) {
        Ask({"Warning", "Address " + StationAddress(invNo) + "\n\ris already opened", TMsgButtons::OK, false,
             TDecisionKind::Notice, invNo},
            [this](int) { SetPhase(TPhase::Idle); });
        return false;
    }
    const TKorvanIniFile& ini = sys_.KorvanIniFile1;
    ansInterval_ = ini.TransmitInfo.AnsInterval;
    invNo_ = invNo;
    ClearOutcome();
    link_.RetryPort();
    reading_ = true;
    modelPhase_ = true;
    aborted_ = false;
    cfgNotExact_ = true;
    cfg_ = TKorvanCfgFile();
    dat_ = TKorvanDatFile();
    title_.clear();
    leftOut_.clear();
    rowOfReply_.clear();
    values_.clear();
    SetProgress(0, 0);
    SetMessage("Reading model from " + StationAddress(invNo));
    SetPhase(TPhase::Running);
    // Must match the three monitor reads below, since ModelRead runs only when the count reaches
    // zero.
    pending_ = 3;
    for (const int item : {23, 24, 25}) link_.ReadMonitor(invNo, item, ansInterval_);
    return true;
}

void TReadAllJob::Fail(TDecision question, TJobResult result) {
    result.InvNo = invNo_;
    result.Message = question.Text;
    question.InvNo = invNo_;
    SetOutcome(std::move(result));
    Ask(std::move(question), [this](int) {
        // The station would keep the reads behind a refusal; nobody waits
        // for them any more.
        link_.ClearQueue(invNo_);
        aborted_ = true;
        reading_ = false;
        modelPhase_ = false;
        SetStatusText("");
        SetPhase(TPhase::Failed);
    });
}

void TReadAllJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    // Replies that come when no read is running, or when the phase is not Running, are dropped
    // without being counted.
    if (!reading_ || Phase() != TPhase::Running) return;
    // The count drops before the result is checked, so a failing reply also uses up its slot.
    --pending_;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        PortFailed();
        return;
    }
    // Result code 0 is a time-out and codes above 70 are refusals. Any other code counts as an
    // answer.
    if (lParam == 0) {
        Fail({"Error", vantel::kTimeOutText, TMsgButtons::OK, true, TDecisionKind::TimedOut},
             {TJobResult::TKind::TimedOut});
        return;
    }
    if (lParam > 70) {
        Fail({"Error", vantel::LineResultText(lParam, vantel::TTextFamily::ReadDialog), TMsgButtons::OK, true,
              TDecisionKind::Refused},
             {TJobResult::TKind::Refused, -1, {static_cast<int>(lParam)}});
        return;
    }
    if (modelPhase_) {
        if (pending_ <= 0) ModelRead();
        return;
    }
    DataRead(wParam);
}

void TReadAllJob::ModelRead() {
    TManagement& m = dat_.Management;
    // The three values come from the link's monitor values, not from the reply parameters.
    m.InvType = static_cast<std::uint16_t>(link_.MonitorValue(invNo_, 23));
    m.Capacity = static_cast<std::uint16_t>(link_.MonitorValue(invNo_, 24));
    m.RomVer = static_cast<std::uint16_t>(link_.MonitorValue(invNo_, 25));
    const std::string name = sys_.BuildModelName(m.InvType, m.Capacity, m.RomVer) + ".cfg";
    m.CfgFile = name;
    const std::string wanted = sys_.ModelFile(name);
    cfg_.FileName = wanted;
    // Without a configuration, pending_ is zeroed and the outcome is LocalError, with Codes naming
    // the ".cfg" file that was wanted.
    if (!cfg_.LoadCfg(m.Capacity, sys_.SerFileLookup())) {
        pending_ = 0;
        TJobResult local{TJobResult::TKind::LocalError};
        local.Codes = {m.CfgFile};
        Fail({"Warning", "No setting of parameter configuration file", TMsgButtons::OK, false,
              TDecisionKind::LocalError},
             std::move(local));
        return;
    }
    // Exact only when the file of this very ROM version was found (the
    // fallbacks drop the "_nnnnn" part).
    cfgNotExact_ = !(vantel::ExtractFileName(wanted).find('_') != std::string::npos &&
                     SameTextNoCase(cfg_.FileName, wanted));
    if (!sys_.KorvanIniFile1.SysMode) {
        // Only rows starting with 'u' or 'n' are removed. Empty rows stay.
        std::erase_if(cfg_.ParamDef, [](const std::string& row) {
            return !row.empty() && (row[0] == 'u' || row[0] == 'n');
        });
    }
    const int rows = static_cast<int>(cfg_.ParamDef.size());
    dat_.FileName.clear();
    cfg_.ManageInfo.ParamNo = rows;
    m.CfgVer = cfg_.ManageInfo.FileVer;
    m.ParamNo = rows;
    dat_.Parameter.clear();

    const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
    // A station number outside ConnectInfo's range gets no comment in the title.
    const std::string comment =
        invNo_ >= 0 && invNo_ < TConnectInfo::kStations ? ci.Comment[static_cast<std::size_t>(invNo_)] : "";
    title_ = StationAddress(invNo_) + ":" + sys_.FormatInvTypeName(m.InvType, m.Capacity, m.RomVer) + " " + comment;
    modelPhase_ = false;

    values_.assign(static_cast<std::size_t>(rows), kNoValue);
    rowOfReply_.clear();
    // emplace keeps the first row when two rows share a reply key. The later row then never gets a
    // value and ends up in LeftOut.
    for (int i = 0; i < rows; ++i)
        rowOfReply_.emplace(ReplyKeyOf(cfg_.Row(static_cast<std::size_t>(i)).LinkCode), static_cast<std::size_t>(i));
    total_ = rows;
    pending_ = rows;
    SetProgress(0, rows);
    SetMessage("Reading data from address " + StationAddress(invNo_));
    // With no rows nothing is sent, and Finish reports Done with an empty set.
    if (rows == 0) {
        Finish();
        return;
    }
    for (int i = 0; i < rows; ++i)
        link_.ReadFunctionCode(invNo_, cfg_.Row(static_cast<std::size_t>(i)).LinkCode, ansInterval_);
}

void TReadAllJob::DataRead(std::uint32_t wParam) {
    // The value is taken as its reply comes, so a later read of the same
    // code by another window cannot slip in.
    const auto it = rowOfReply_.find(wParam);
    if (it != rowOfReply_.end()) {
        int value = 0;
        // When the link has no Param line for the code, the row keeps kNoValue and is left out.
        if (link_.ParamValue(invNo_, cfg_.Row(it->second).Code, &value)) values_[it->second] = value;
    }
    if (pending_ > 0) {
        SetMessage("Reading data from address " + StationAddress(invNo_), !aborted_);
        // For example, with 40 rows and 15 pending, this shows 25 of 40.
        SetProgress(total_ - pending_, total_);
        return;
    }
    SetProgress(total_, total_);
    Finish();
}

void TReadAllJob::Finish() {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const std::string& code = cfg_.Row(i).Code;
        if (values_[i] == kNoValue) {
            leftOut_.push_back(code);
        } else {
            dat_.Parameter.push_back(code + "," + std::to_string(values_[i]));
        }
    }
    // The set holds the codes it has lines for.
    if (!leftOut_.empty()) dat_.Management.ParamNo = static_cast<std::int32_t>(dat_.Parameter.size());
    reading_ = false;
    SetStatusText("");
    // The set is there, but the station refused some of it.
    TJobResult result{leftOut_.empty() ? TJobResult::TKind::Done : TJobResult::TKind::Refused, invNo_};
    result.Codes = leftOut_;
    SetOutcome(std::move(result));
    SetPhase(TPhase::Done);
}

void TReadAllJob::PortFailed() {
    // Sending is held with our reads still queued: nobody will answer them.
    link_.ClearQueue(invNo_);
    // Besides the queue, the requests already sent for the station are cancelled.
    link_.CancelRequests(invNo_);
    TJobResult result{TJobResult::TKind::PortFailed, invNo_};
    result.PortReason = link_.PortFailure();
    SetOutcome(std::move(result));
    aborted_ = true;
    reading_ = false;
    modelPhase_ = false;
    pending_ = 0;
    SetStatusText("");
    SetPhase(TPhase::Failed);
}

void TReadAllJob::Cancel() {
    if (Finished()) return;
    // The queue is cleared only while reading. A Cancel at any other time before the job finishes
    // still ends in Cancelled.
    if (reading_) {
        link_.ClearQueue(invNo_);
        aborted_ = true;
    }
    reading_ = false;
    modelPhase_ = false;
    SetStatusText("");
    SetOutcome({TJobResult::TKind::Cancelled, invNo_});
    SetPhase(TPhase::Cancelled);
}

void TReadAllJob::Escape() {
    if (Finished()) return;
    // Closes like Cancel, but is no abort; the reads still queued would
    // only reach a closed dialog.
    if (reading_) link_.ClearQueue(invNo_);
    // Unlike Cancel, aborted_ is reset to false even when a read was running.
    aborted_ = false;
    reading_ = false;
    modelPhase_ = false;
    SetStatusText("");
    SetOutcome({TJobResult::TKind::Cancelled, invNo_});
    SetPhase(TPhase::Cancelled);
}
