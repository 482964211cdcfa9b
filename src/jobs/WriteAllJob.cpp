/*
 * Writes one parameter set to one or more stations. StartWrite reads monitors 23 and 24 of each
 * selected station; once every answer is in, ModelCheck accepts stations whose type and capacity
 * match and asks about each of the others in turn. BeginWriting plans the writes once from the
 * options, then QueueStation queues them all for one accepted station at a time. OnResponse counts
 * replies down through pending_, and AfterReply moves on to the next station when the count
 * reaches zero. A time-out, refusal, port failure or Cancel ends the run; the journal gets the
 * writes accepted or refused, and those never sent when a run stops.
 */
#include "jobs/WriteAllJob.h"

#include <optional>
#include <string_view>
#include <unordered_set>

#include "jobs/JournalWrites.h"
#include "jobs/TransferLink.h"
#include "jobs/TransferStations.h"
#include "link/KorvanInverter.h"
#include "link/LineResults.h"
#include "model/CommaText.h"
#include "model/ParamRow.h"
#include "model/SysData1.h"

const std::array<const char*, 3> TWriteOptions::kModeNames = {
    "Download all parameters ", "Select and write parameter", "Download by list"};

// A stored mode outside 0..2 falls back to SelectAndWrite.
TWriteOptions TWriteOptions::FromSettings(const TWriteParam& p) {
    TWriteOptions o;
    o.Mode = p.WriteMode >= 0 && p.WriteMode <= 2 ? static_cast<TWriteMode>(p.WriteMode)
                                                  : TWriteMode::SelectAndWrite;
    o.Voltage = p.Voltage;
    o.Motor = p.Motor;
    o.Option = p.Option;
    o.Maker = p.Maker;
    o.UnShowParam = p.UnShowParam;
    o.UsrParam = p.UsrParam;
    return o;
}

void TWriteOptions::ToSettings(TWriteParam& p) const {
    p.WriteMode = static_cast<std::int32_t>(Mode);
    p.Voltage = Voltage;
    p.Motor = Motor;
    p.Option = Option;
    p.Maker = Maker;
    p.UnShowParam = UnShowParam;
    p.UsrParam = UsrParam;
}

// The run counts as incomplete if a planned code had no line in the set, or if any station was
// left unfinished or had a code skipped.
bool TWriteReport::Incomplete() const {
    if (!MissingInSet.empty()) return true;
    for (const TStationWriteReport& s : Stations)
        if (!s.Finished || !s.Skipped.empty()) return true;
    return false;
}

TWriteAllJob::TWriteAllJob(TSysData1& sys, TTransferLink& link) : sys_(sys), link_(link) {}

// The station address is the first two characters of the panel text. The first row starting with
// them is chosen: with panel "09:..." and rows "05: ...", "09: ...", the result is 1. An empty
// panel text gives -1.
int TWriteAllJob::PreselectRow(const std::vector<std::string>& rowTexts, const std::string& editorStationPanel) {
    const std::string address = editorStationPanel.substr(0, 2);
    if (address.empty()) return -1;
    for (std::size_t i = 0; i < rowTexts.size(); ++i)
        if (rowTexts[i].rfind(address, 0) == 0) return static_cast<int>(i);
    return -1;
}

namespace {

// For every definition row, why the options leave it out; none: written.
std::vector<std::optional<TWriteAllJob::TLeftOutWhy>> RowsLeftOut(const TKorvanCfgFile& cfg, const TWriteOptions& o,
                                                                  bool sysMode,
                                                                  const std::vector<std::string>& listed) {
    using TWhy = TWriteAllJob::TLeftOutWhy;
    // Prefixes are tried in the order they are added, and the first match gives the reason. A row
    // that is both not writable and excluded is therefore reported as NotWritable.
    std::vector<std::pair<std::string, TWhy>> prefixes;
    auto addLine = [&](const std::vector<std::string>& lines, std::size_t i, TWhy why) {
        if (i >= lines.size()) return;
        for (std::string& entry : vantel::SplitCommaText(lines[i]))
            if (!entry.empty()) prefixes.emplace_back(std::move(entry), why);  // "" would match every row
    };
    for (std::size_t i = 0; i < 8; ++i) addLine(cfg.UnAllWrite, i, TWhy::NotWritable);
    if (o.Mode == TWriteMode::SelectAndWrite) {
        const bool lines[6] = {o.Voltage, o.Motor, o.Option, o.Maker, o.UsrParam, o.UnShowParam};
        for (std::size_t i = 0; i < 6; ++i)
            if (lines[i]) addLine(cfg.UnWrite, i, TWhy::Excluded);
    }
    // In DownloadAll outside SysMode, rows whose definition text starts with "u" or "n" are left
    // out.
    if (o.Mode == TWriteMode::DownloadAll && !sysMode) {
        prefixes.emplace_back("u", TWhy::NotInMode);
        prefixes.emplace_back("n", TWhy::NotInMode);
    }
    // The views point into listed, which outlives this call.
    std::unordered_set<std::string_view> listedSet;
    if (o.Mode == TWriteMode::DownloadByList) listedSet.insert(listed.begin(), listed.end());

    std::vector<std::optional<TWhy>> rows(cfg.ParamDef.size());
    for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
        const std::string& text = cfg.ParamDef[i];
        for (const auto& [p, why] : prefixes)
            if (text.rfind(p, 0) == 0) {
                rows[i] = why;
                break;
            }
        // In DownloadByList, a row not matched by a prefix but whose code is missing from the list
        // is left out as NotInMode.
        if (!rows[i] && o.Mode == TWriteMode::DownloadByList && !listedSet.count(cfg.Row(i).Code))
            rows[i] = TWhy::NotInMode;
    }
    return rows;
}

// The definition rows the options leave to write, in definition order.
std::vector<std::size_t> RowsToWrite(const TKorvanCfgFile& cfg, const TWriteOptions& o, bool sysMode,
                                     const std::vector<std::string>& listed) {
    // The rows to write are exactly those RowsLeftOut gives no reason for, so both lists always
    // agree.
    const auto leftOut = RowsLeftOut(cfg, o, sysMode, listed);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < leftOut.size(); ++i)
        if (!leftOut[i]) rows.push_back(i);
    return rows;
}

}  // namespace

std::vector<TWriteAllJob::TLeftOut> TWriteAllJob::CodesLeftOut(const TKorvanCfgFile& cfg) const {
    std::vector<TLeftOut> out;
    const auto rows = RowsLeftOut(cfg, Options, sys_.KorvanIniFile1.SysMode, ListedCodes);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]) out.push_back({cfg.Row(i).Code, *rows[i]});
    return out;
}

std::vector<std::string> TWriteAllJob::CodesToWrite(const TKorvanCfgFile& cfg) const {
    std::vector<std::string> codes;
    for (const std::size_t i : RowsToWrite(cfg, Options, sys_.KorvanIniFile1.SysMode, ListedCodes))
        codes.push_back(cfg.Row(i).Code);
    return codes;
}

void TWriteAllJob::SetMessage(const std::string& text) {
    message_ = text;
    SetStatusText(text);
}

// Gives -1 while not writing, during the model check, and once the last station has been passed.
int TWriteAllJob::CurrentStation() const {
    if (!writing_ || modelPhase_ || current_ >= accepted_.size()) return -1;
    return accepted_[current_];
}

bool TWriteAllJob::StartWrite(const TKorvanDatFile& dat, const TKorvanCfgFile& cfg, const std::vector<int>& stations) {
    // Refuses to start, and changes nothing, while a run is on, while a question is open or when
    // no station is given.
    if (writing_ || NeedsDecision() || stations.empty()) return false;
    dat_ = dat;
    cfg_ = cfg;
    selected_ = stations;
    accepted_.clear();
    writes_.clear();
    writeOfReply_.clear();
    report_ = TWriteReport();
    journalEntries_.clear();
    journalFormat_.reset();
    // The answer interval is read once per run and used for every read and write in it.
    ansInterval_ = sys_.KorvanIniFile1.TransmitInfo.AnsInterval;
    ClearOutcome();
    link_.RetryPort();
    aborted_ = false;
    retry_ = false;
    writing_ = true;
    modelPhase_ = true;
    current_ = 0;
    // This total only covers the model check; BeginWriting sets the real one.
    SetProgress(0, static_cast<int>(cfg_.ParamDef.size()));
    SetMessage("Reading model");
    SetPhase(TPhase::Running);
    // Two reads per station: with three stations pending_ starts at 6, and ModelCheck runs when it
    // reaches zero.
    pending_ = 2 * static_cast<int>(selected_.size());
    for (const int st : selected_) {
        link_.ReadMonitor(st, 23, ansInterval_);
        link_.ReadMonitor(st, 24, ansInterval_);
    }
    return true;
}

void TWriteAllJob::ClearQueues() {
    // During the model check every selected station has reads queued; afterwards only the accepted
    // stations have writes queued.
    for (const int st : modelPhase_ ? selected_ : accepted_) link_.ClearQueue(st);
}

void TWriteAllJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    if (!writing_ || Phase() != TPhase::Running) return;
    // Every reply counts one request off, including time-outs and refusals.
    --pending_;
    retry_ = false;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        PortFailed();
        return;
    }
    // A line result of 0 is a time-out.
    if (lParam == 0) {
        // The station that did not answer: in the model check any of the
        // selected ones.
        const int st = link_.ReplyStation() >= 0 ? link_.ReplyStation() : CurrentStation();
        std::string text = vantel::kTimeOutText;
        // With several stations the user must learn which one is absent.
        if (selected_.size() > 1 && st >= 0) text = "Address " + StationAddress(st) + "\n\r" + text;
        TJobResult result{TJobResult::TKind::TimedOut, st};
        result.Message = text;
        SetOutcome(std::move(result));
        // The write on the line when the time-out came is journalled as NoAnswer, and the rest as
        // not sent.
        if (!modelPhase_) JournalStop(TJournalEntry::TResult::NoAnswer);
        Ask({"Error", text, TMsgButtons::OK, true, TDecisionKind::TimedOut, st}, [this](int) {
            if (modelPhase_) ClearQueues();
            else link_.ClearQueue(CurrentStation());
            aborted_ = true;
            writing_ = false;
            SetStatusText("");
            SetPhase(TPhase::Failed);
        });
        return;
    }
    // Line results above 70 are refusals; lower ones are replies to record.
    if (lParam > 70) {
        Refused(wParam, lParam);
        return;
    }
    // The model check starts only when every station's two reads have answered.
    if (modelPhase_) {
        if (pending_ <= 0) ModelCheck();
        return;
    }
    // A line result of 2 counts as written; any other reply below 71 counts as skipped.
    Settled(wParam, lParam == 2);
    AfterReply();
}

void TWriteAllJob::ModelCheck() { AskStation(0); }

// Matching stations are accepted without a question. At a mismatch the loop stops, and the Ask
// handler resumes it at index + 1, so questions come one at a time in selection order.
void TWriteAllJob::AskStation(std::size_t index) {
    const TManagement& m = dat_.Management;
    for (; index < selected_.size(); ++index) {
        const int st = selected_[index];
        const int type = link_.MonitorValue(st, 23), capacity = link_.MonitorValue(st, 24);
        if (type == m.InvType && capacity == m.Capacity) {
            accepted_.push_back(st);
            continue;
        }
        const std::string text =
            "Type/capacity is different Do you want to continue writing\n\r   Writing source:" +
            sys_.FormatInvTypeName(m.InvType, m.Capacity, m.RomVer) + "\n\r   Writing destination:" +
            sys_.FormatInvTypeName(static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(capacity),
                                   static_cast<std::uint16_t>(link_.MonitorValue(st, 25)));
        Ask({"Warning", text, TMsgButtons::OKCancel, false, TDecisionKind::ModelDiffers, st},
            [this, index, st](int answer) {
            if (answer == mrOK) accepted_.push_back(st);
            AskStation(index + 1);
        });
        return;
    }
    // If every station was declined, the job goes back to idle without writing.
    if (accepted_.empty()) {
        BackToIdle();
        return;
    }
    BeginWriting();
}

void TWriteAllJob::BackToIdle() {
    writing_ = false;
    modelPhase_ = false;
    accepted_.clear();
    pending_ = 0;
    message_ = kIdleMessage;
    SetStatusText("");
    SetProgress(0, static_cast<int>(cfg_.ParamDef.size()));
    // Every station was declined: nothing was written.
    SetOutcome({TJobResult::TKind::Cancelled});
    SetPhase(TPhase::Idle);
}

void TWriteAllJob::BeginWriting() {
    // Each row is written with the line of its own code, wherever the line
    // stands in the set.
    std::unordered_map<std::string_view, std::string_view> values;
    // Set lines read as "code,value": "P01,4" gives key "P01" and value "4". Lines without a comma
    // are ignored, and emplace keeps the first line of a duplicated code.
    for (const std::string& line : dat_.Parameter) {
        const std::string_view text(line);
        const std::size_t comma = text.find(',');
        if (comma != std::string_view::npos) values.emplace(text.substr(0, comma), text.substr(comma + 1));
    }
    for (const std::size_t i : RowsToWrite(cfg_, Options, sys_.KorvanIniFile1.SysMode, ListedCodes)) {
        const TParamRow& row = cfg_.Row(i);
        const auto it = values.find(row.Code);
        // A code to write that has no line in the set is reported as missing and not written.
        if (it == values.end()) {
            report_.MissingInSet.push_back(row.Code);
            continue;
        }
        // Replies are matched to writes by the reply key of the link code. If two rows share a
        // key, the first one keeps it.
        writeOfReply_.emplace(ReplyKeyOf(row.LinkCode), writes_.size());
        writes_.push_back({row.Code, row.LinkCode, vantel::ItemInt(it->second), i});
        report_.Planned.push_back(row.Code);
    }
    cfg_.ManageInfo.ParamNo = static_cast<std::int32_t>(cfg_.ParamDef.size());
    dat_.Management.ParamNo = static_cast<std::int32_t>(dat_.Parameter.size());
    for (const int st : accepted_) report_.Stations.push_back({st, {}, {}, false});
    // The progress total is stations times writes: 2 stations with 150 writes each give 300.
    perStation_ = static_cast<int>(writes_.size());
    modelPhase_ = false;
    current_ = 0;
    SetProgress(0, static_cast<int>(accepted_.size()) * perStation_);
    // With nothing to write, every station is finished at once and the run ends Done.
    if (writes_.empty()) {
        for (TStationWriteReport& s : report_.Stations) s.Finished = true;
        writing_ = false;
        SetStatusText("");
        Ended();
        return;
    }
    QueueStation();
}

void TWriteAllJob::QueueStation() {
    const int st = accepted_[current_];
    SetMessage("Download code to address " + StationAddress(st));
    // One pending reply per write. All of a station's writes are queued together, and the next
    // station waits until they are all answered.
    pending_ = perStation_;
    // Reset for each station, so each write is journalled at most once per station.
    settled_.assign(writes_.size(), false);
    for (const TWrite& w : writes_) link_.WriteFunctionCode(st, w.LinkCode, w.Value, ansInterval_);
}

void TWriteAllJob::Settled(std::uint32_t wParam, bool written) {
    const auto it = writeOfReply_.find(wParam);
    // A reply whose key matches no planned write is not recorded.
    if (it == writeOfReply_.end() || current_ >= report_.Stations.size()) return;
    TStationWriteReport& s = report_.Stations[current_];
    (written ? s.Written : s.Skipped).push_back(writes_[it->second].Code);
    if (written) JournalSettled(it->second, TJournalEntry::TResult::Accepted);
}

void TWriteAllJob::AfterReply() {
    // The progress bar moves one step per reply. With perStation_ = 3, the replies at pending 2
    // and 1 step in the branch below and the last reply steps here, 3 in all. A finished station's
    // journal entries are kept before the next station is queued.
    if (pending_ <= 0) {
        report_.Stations[current_].Finished = true;
        JournalStation();
        SetProgress(Position() + 1, Total());
        ++current_;
        if (current_ >= accepted_.size()) {
            writing_ = false;
            SetStatusText("");
            Ended();
            return;
        }
        QueueStation();
        return;
    }
    if (aborted_) return;
    SetMessage("Download code to address " + StationAddress(CurrentStation()));
    if (!retry_) SetProgress(Position() + 1, Total());
}

void TWriteAllJob::Refused(std::uint32_t wParam, int code) {
    const int st = CurrentStation();
    // The code shown is the command's group plus its fifth comma field; with fewer than five
    // fields only the group is shown.
    const vantel::CommandText cmd = vantel::ParseCommandText(link_.CurrentCommand(st));
    const std::vector<std::string> fields = vantel::SplitCommas(link_.CurrentCommand(st));
    const std::string number = fields.size() > 4 ? fields[4] : std::string();
    std::string text = cmd.Group + number;
    if (pending_ > 0) text += ":";
    text += vantel::LineResultText(code, vantel::TTextFamily::WriteDialog);
    text += "\n\rDo you want to continue to write after this?";
    const std::string refusedCode = cmd.Group + number;
    Ask({"Error", text, TMsgButtons::AbortRetryIgnore, true, TDecisionKind::RefusedWrite, st, refusedCode, code},
        [this, st, wParam, code, refusedCode, text](int answer) {
        // Retry sends the same command again and expects one more reply.
        if (answer == mrRetry) {
            ++pending_;
            retry_ = true;
            link_.ResendCurrent(st);
            return;
        }
        // Ignore records the refusal, marks the code as skipped, lets the station's queue go on
        // and counts the reply like any other.
        if (answer == mrIgnore) {
            if (const auto it = writeOfReply_.find(wParam); it != writeOfReply_.end())
                JournalSettled(it->second, TJournalEntry::TResult::Refused, code);
            Settled(wParam, false);
            link_.SendNext(st);
            AfterReply();
            return;
        }
        // Abort (and a box closed any other way).
        if (const auto it = writeOfReply_.find(wParam); it != writeOfReply_.end())
            JournalSettled(it->second, TJournalEntry::TResult::Refused, code);
        // The refused write has already been settled above, so JournalStop records only the writes
        // after it as not sent.
        JournalStop();
        link_.CancelRequests(st);
        link_.ClearQueue(st);
        aborted_ = true;
        writing_ = false;
        SetStatusText("");
        TJobResult result{TJobResult::TKind::Refused, st, {code}, {refusedCode}};
        result.Message = text;
        SetOutcome(std::move(result));
        SetPhase(TPhase::Cancelled);
    });
}

void TWriteAllJob::Ended() {
    // Done; refused when a code was skipped after a refusal.
    TJobResult result{TJobResult::TKind::Done};
    // The result's station is the first one with skipped codes; the skipped codes of every station
    // are added to it.
    for (const TStationWriteReport& s : report_.Stations) {
        if (s.Skipped.empty()) continue;
        if (result.Kind == TJobResult::TKind::Done) result = {TJobResult::TKind::Refused, s.InvNo};
        result.Codes.insert(result.Codes.end(), s.Skipped.begin(), s.Skipped.end());
    }
    SetOutcome(std::move(result));
    SetPhase(TPhase::Done);
}

void TWriteAllJob::PortFailed() {
    if (!modelPhase_) JournalStop();
    // Sending is held with our writes still queued: nobody will answer them.
    for (const int st : selected_) {
        link_.ClearQueue(st);
        link_.CancelRequests(st);
    }
    const int st = link_.ReplyStation() >= 0 ? link_.ReplyStation() : CurrentStation();
    TJobResult result{TJobResult::TKind::PortFailed, st};
    result.PortReason = link_.PortFailure();
    SetOutcome(std::move(result));
    aborted_ = true;
    writing_ = false;
    pending_ = 0;
    SetStatusText("");
    SetPhase(TPhase::Failed);
}

void TWriteAllJob::Cancel() {
    if (Finished()) return;
    if (writing_) {
        if (!modelPhase_) JournalStop();
        ClearQueues();
        aborted_ = true;
    }
    writing_ = false;
    SetStatusText("");
    SetOutcome({TJobResult::TKind::Cancelled});
    SetPhase(TPhase::Cancelled);
}

void TWriteAllJob::JournalSettled(std::size_t write, TJournalEntry::TResult result, int refusal) {
    // Nothing is recorded without a journal, for an index out of range, or for a write already
    // recorded at this station.
    if (!Journal || write >= writes_.size() || write >= settled_.size() || settled_[write]) return;
    settled_[write] = true;
    const int st = CurrentStation();
    if (st < 0) return;
    TJournalTarget target = JournalTargetOf(JournalSource, st, &sys_, nullptr);
    // The model the station told in this run's check.
    target.InvType = link_.MonitorValue(st, 23) & 0xFFFF;
    target.Capacity = link_.MonitorValue(st, 24) & 0xFFFF;
    // A ROM version of 0 keeps the one JournalTargetOf gave.
    if (const int rom = link_.MonitorValue(st, 25) & 0xFFFF) target.RomVer = rom;
    const TWrite& w = writes_[write];
    // Built once per run from the set's own model and shared by all of the run's entries.
    if (!journalFormat_)
        journalFormat_ = std::make_shared<TJournalFormat>(
            sys_.GetSerFile(dat_.Management.InvType, dat_.Management.Capacity, dat_.Management.RomVer));
    journalEntries_.push_back(JournalEntryOf(target, w.Code, &cfg_.Row(w.Row), *journalFormat_,
                                             OldValue ? OldValue(st, w.Code) : std::nullopt, w.Value, result,
                                             refusal));
}

void TWriteAllJob::JournalStation() {
    if (!Journal) return;
    Journal->Keep(std::move(journalEntries_));
    journalEntries_.clear();
}

// Callers must call this while writing_ is still true. The first unsettled write of the current
// station gets inFlight if one is given, and the others get NotSent. The stations not yet reached
// then get NotSent for every write. current_ is moved through those stations because
// JournalSettled takes the station from CurrentStation, and it is restored afterwards.
void TWriteAllJob::JournalStop(std::optional<TJournalEntry::TResult> inFlight) {
    if (!Journal || !writing_ || modelPhase_) return;
    // The current station's codes not settled: the first one was on the
    // line (or next to go) when the run stopped.
    for (std::size_t i = 0; i < writes_.size(); ++i) {
        if (i < settled_.size() && settled_[i]) continue;
        JournalSettled(i, inFlight.value_or(TJournalEntry::TResult::NotSent));
        inFlight.reset();
    }
    JournalStation();
    // The stations not reached.
    const std::size_t reached = current_;
    for (current_ = reached + 1; current_ < accepted_.size(); ++current_) {
        settled_.assign(writes_.size(), false);
        for (std::size_t i = 0; i < writes_.size(); ++i) JournalSettled(i, TJournalEntry::TResult::NotSent);
    }
    current_ = reached;
    // Keeps every not-reached station's entries in one batch.
    JournalStation();
}
