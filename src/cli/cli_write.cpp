// vantel-cli write: a parameter data file to one or more stations, as the
// write window writes it: model check first, then every code of the set to
// the first station, then to the next.
#include "CliJournal.h"
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "ShownGrid.h"
#include "StationBackup.h"
#include "TransferCommon.h"

#include "jobs/CompareJob.h"
#include "jobs/JournalWrites.h"
#include "model/ParamRow.h"
#include "jobs/TransferLink.h"
#include "jobs/WriteAllJob.h"
#include "link/LineResults.h"
#include "model/CompareSets.h"
#include "model/IniFile.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

// The only words --exclude accepts; SetUpJob turns each into one of the job's exclusion flags.
const std::vector<std::string> kExcludeWords = {"voltage", "motor", "option", "maker", "user", "unlisted"};

// mode holds --mode's index 0..2 and onRefusal holds 0 for abort and 1 for ignore, as the OneOf
// transforms in SetupWrite give them.
struct WriteOptions : LinkOptions {
    std::string file;
    std::string stations;
    int mode = 0;  // all, select, list
    GridSelection selection;
    std::vector<std::string> exclude;
    bool yes = false, verify = false, quiet = false;
    int onRefusal = 0;  // abort, ignore
    std::optional<std::string> backup;
    RecordFormat format = RecordFormat::Text;
};

// The checked options.
struct WritePlan {
    // Station addresses 1..31 in the order given; the job's station indices are these minus one.
    std::vector<int> addresses;
    TWriteMode mode = TWriteMode::DownloadAll;
    std::set<std::string> excluded;
};

// Every check here throws CliUsageError before the session or any file is opened.
WritePlan CheckWriteOptions(const WriteOptions& o) {
    CheckLinkOptions(o);
    WritePlan plan;
    // --station is not marked required in SetupWrite, so its absence is caught here.
    if (o.stations.empty()) throw CliUsageError("--station N[,M...] is required");
    if (!ParseStations(o.stations, plan.addresses))
        throw CliUsageError("bad station list \"" + o.stations + "\" (stations 1..31, e.g. 1,3-5)");
    // A plain cast, which relies on TWriteMode's values following the all, select, list order of
    // --mode.
    plan.mode = static_cast<TWriteMode>(o.mode);
    if (plan.mode != TWriteMode::DownloadByList && (o.selection.range != 0 || o.selection.group))
        throw CliUsageError("--range and --group choose the codes of --mode list");
    // Each value is split again on commas, so "motor,user" gives motor and user. An empty word, as
    // from "motor," or "a,,b", is not in kExcludeWords and is an error. The loop ends once start
    // passes the string's end.
    for (const std::string& list : o.exclude) {
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string word = list.substr(start, end - start);
            if (std::find(kExcludeWords.begin(), kExcludeWords.end(), word) == kExcludeWords.end())
                throw CliUsageError("bad --exclude \"" + word + "\" (voltage, motor, option, maker, user, unlisted)");
            plan.excluded.insert(word);
            start = end + 1;
        }
    }
    // Checked after the words, so a misspelled word is reported before a wrong mode.
    if (!o.exclude.empty() && plan.mode != TWriteMode::SelectAndWrite)
        throw CliUsageError("--exclude applies to --mode select");
    return plan;
}

// What the run did, on standard output: the plain lines it has always
// printed, or with --csv/--json one record per fact: a station's backup,
// what it got, a code it refused, a code not written to any station, a
// verify result. Messages for the user go to standard error either way.
class WriteSummary {
public:
    // Text output has no RecordWriter, so facts then come out only as their plain line.
    explicit WriteSummary(RecordFormat format) {
        if (format != RecordFormat::Text)
            records_.emplace(stdout, format,
                             std::vector<RecordField>{{"station", true}, {"code"}, {"result"}, {"codes", true}, {"file"}});
    }
    // A fact about a station (address) or, with address 0, about the set.
    void Record(int address, const std::string& code, const std::string& result, std::optional<std::size_t> codes,
                const std::string& file, const std::string& line = {}) {
        // A fact with an empty line gets a record but prints nothing in text mode.
        if (records_)
            records_->Row({address ? std::to_string(address) : "", code, result,
                           codes ? std::to_string(*codes) : "", file});
        else if (!line.empty())
            std::printf("%s\n", line.c_str());
    }
    // In text mode the result is whether stdout flushed without error.
    bool Finish() { return records_ ? records_->Finish() : std::fflush(stdout) == 0 && !std::ferror(stdout); }

private:
    std::optional<RecordWriter> records_;
};

const char* LeftOutText(TWriteAllJob::TLeftOutWhy why) {
    switch (why) {
        case TWriteAllJob::TLeftOutWhy::NotInMode: return "not in the write mode";
        case TWriteAllJob::TLeftOutWhy::Excluded: return "excluded";
        case TWriteAllJob::TLeftOutWhy::NotWritable: return "not writable";
    }
    // Reached only for a value outside the three named reasons.
    return "";
}
const char* const kNotDefined = "not in the definition";
const char* const kNoValue = "no value in the file";

// The codes of the file that no station got although nothing went wrong,
// and why: a set of 327 codes that writes 314 names the other 13. Then the
// definition's codes the file has no value for.
void ReportLeftOut(const TWriteAllJob& job, const TParamEditorCore& core, const std::string& file,
                   WriteSummary& summary) {
    std::map<std::string, std::string, std::less<>> why;  // code of the definition -> why it is left out
    // The job's reasons, keyed by code; emplace keeps the first reason when a code repeats.
    for (const TWriteAllJob::TLeftOut& l : job.CodesLeftOut(core.Cfg)) why.emplace(l.Code, LeftOutText(l.Why));
    std::set<std::string, std::less<>> defined;
    // Every code of the definition, used to tell a code the job said nothing about from one the
    // definition lacks.
    for (std::size_t r = 0; r < core.Cfg.ParamDef.size(); ++r) defined.insert(core.Cfg.Row(r).Code);
    // In the file's order, grouped by the reason.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& line : core.Dat.Parameter) {
        // The code is the text before the first comma, or the whole line when it has no comma.
        const std::string code = line.substr(0, line.find(','));
        const auto w = why.find(code);
        // The job's reason comes first. A code the job did not name but the definition has was
        // written, so its reason is empty.
        const std::string reason = w != why.end() ? w->second : defined.count(code) ? std::string() : kNotDefined;
        if (reason.empty()) continue;
        summary.Record(0, code, reason, std::nullopt, "");
        // Groups keep the order in which their reason first turns up in the file; a linear search
        // is enough, as there are at most four reasons.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == reason; });
        if (g == groups.end()) g = groups.emplace(groups.end(), reason, std::vector<std::string>());
        g->second.push_back(code);
    }
    for (const auto& [reason, codes] : groups)
        std::fprintf(stderr, "%zu codes of %s not written (%s): %s\n", codes.size(), file.c_str(), reason.c_str(),
                     JoinCodes(codes).c_str());
    const TWriteReport& report = job.Report();
    // Codes of the definition that have no line in the file, recorded without a station.
    for (const std::string& code : report.MissingInSet) summary.Record(0, code, kNoValue, std::nullopt, "");
    if (!report.MissingInSet.empty())
        std::fprintf(stderr, "%zu codes of the definition have no value in %s: %s\n", report.MissingInSet.size(),
                     file.c_str(), JoinCodes(report.MissingInSet).c_str());
}

// What each chosen station got: written, stopped part-way, the one that
// failed, or not reached.
void ReportStations(const TWriteAllJob& job, WriteSummary& summary) {
    const TWriteReport& report = job.Report();
    const TJobResult& outcome = job.Outcome();
    // Selected holds 0-based station indices; the address shown is one more.
    for (const int st : job.Selected()) {
        const std::string address = Address(st + 1);
        const TStationWriteReport* s = nullptr;
        // A station reported more than once counts by its last report.
        for (const TStationWriteReport& r : report.Stations)
            if (r.InvNo == st) s = &r;
        // This station failed the run when the job's outcome names it and is neither Done nor
        // Cancelled.
        const bool failedHere = !outcome.Is(TJobResult::TKind::Done) && outcome.InvNo == st &&
                                !outcome.Is(TJobResult::TKind::Cancelled);
        // (A refusal was said as it came.)
        if (failedHere && outcome.Is(TJobResult::TKind::TimedOut))
            std::fprintf(stderr, "station %s: %s\n", address.c_str(), Describe(outcome).c_str());
        // A finished station with skipped codes is incomplete: 314 written and 3 refused records
        // "incomplete" with codes 314.
        if (s && s->Finished) {
            summary.Record(st + 1, "", s->Skipped.empty() ? "written" : "incomplete", s->Written.size(), "",
                           "station " + address + ": " + std::to_string(s->Written.size()) + " codes written" +
                               (s->Skipped.empty() ? "" : " (incomplete)"));
        } else if (s) {
            // Stopped part-way: the record has the count of codes written, and stderr names them
            // against the planned count.
            summary.Record(st + 1, "", "stopped", s->Written.size(), "");
            std::fprintf(stderr, "station %s: %zu of %zu codes written before the stop%s%s\n", address.c_str(),
                         s->Written.size(), report.Planned.size(), s->Written.empty() ? "" : ": ",
                         JoinCodes(s->Written).c_str());
        } else if (job.Phase() != TJob::TPhase::Done && !(job.Phase() == TJob::TPhase::Idle && !failedHere)) {
            summary.Record(st + 1, "", "not written", 0, "");
            std::fprintf(stderr, "station %s: nothing written\n", address.c_str());
        } else {
            summary.Record(st + 1, "", "not written", 0, "");
        }
        if (s && !s->Skipped.empty()) {
            for (const std::string& code : s->Skipped) summary.Record(st + 1, code, "refused", std::nullopt, "");
            std::fprintf(stderr, "station %s: incomplete, %zu codes refused and skipped: %s\n", address.c_str(),
                         s->Skipped.size(), JoinCodes(s->Skipped).c_str());
        }
    }
}

// Every written code of a station read back: a difference is a station that
// did not keep what it acknowledged. The exit status it asks for.
int VerifyStation(LinkSession& session, const TParamEditorCore& core, const WriteOptions& o,
                  const TStationWriteReport& s, WriteSummary& summary, bool& stop) {
    const std::string address = Address(s.InvNo + 1);
    // A link and compare job of its own, with the link's replies routed to it, so the write job is
    // left as it was.
    TStationTransferLink readLink(session.Inverters(), {});
    TCompareJob check(&readLink, session.ReplyTimeMs(), o.selection.system);
    readLink.SetHandler([&check](std::uint32_t w, std::int32_t l) { check.OnResponse(w, l); });
    check.StartWithStation(s.InvNo, core.Dat, core.Cfg);
    // Every question the check raises is answered OK.
    const auto e = session.Run(
        check, [](const TDecision&) { return static_cast<int>(mrOK); },
        [&] {
            return "station " + address + ": verifying " + std::to_string(check.Position()) + "/" +
                   std::to_string(check.Total());
        });
    // An interrupted or failed session sets stop, so the caller verifies no further station. In
    // that case, or when no reason is given, the status is kExitUsage; otherwise it is the
    // outcome's status.
    if (e != LinkSession::TEnd::Finished || check.Phase() != TJob::TPhase::Done) {
        const std::string why = Describe(check.Outcome());
        std::fprintf(stderr, "station %s: verify failed: %s\n", address.c_str(), why.empty() ? "interrupted" : why.c_str());
        summary.Record(s.InvNo + 1, "", "verify failed", std::nullopt, "");
        stop = e != LinkSession::TEnd::Finished;
        return stop || why.empty() ? kExitUsage : StatusOf(check.Outcome());
    }
    // Only codes this station acknowledged are checked; a difference in any other code is ignored.
    const std::set<std::string> written(s.Written.begin(), s.Written.end());
    int differences = 0;
    // Each row CompareRows gives for a written code counts as one difference, with the file's
    // value against the value read back.
    for (const vantel::TCompareRow& row : vantel::CompareRows(
             check.Result().Lines, [](int) -> const std::vector<std::string>* { return nullptr; })) {
        if (!written.count(row.Code)) continue;
        ++differences;
        summary.Record(s.InvNo + 1, row.Code, "differs", std::nullopt, "");
        std::fprintf(stderr, "station %s: %s differs: written %s, reads %s\n", address.c_str(), row.Code.c_str(),
                     row.Source.c_str(), row.Destination.c_str());
    }
    for (const std::string& code : check.NotReturned()) {
        if (!written.count(code)) continue;
        ++differences;
        summary.Record(s.InvNo + 1, code, "not read back", std::nullopt, "");
        std::fprintf(stderr, "station %s: %s could not be read back\n", address.c_str(), code.c_str());
    }
    // Any difference, or any code not read back, makes the status kExitRefused.
    if (differences) return kExitRefused;
    summary.Record(s.InvNo + 1, "", "verified", std::nullopt, "", "station " + address + ": verified");
    return kExitOk;
}

// Each target's set, read before anything is written so it can be put back:
// its values are the old values the journal keeps (station index -> code ->
// raw value).
using OldValues = std::map<int, std::map<std::string, int, std::less<>>>;

// 0, or the status of the first backup that failed (then nothing is written).
int BackupTargets(LinkSession& session, const WritePlan& plan, const std::string& folder, bool system,
                  OldValues& before, WriteSummary& summary) {
    // Stations are backed up in the given order. The first failure returns at once, so earlier
    // backups exist but nothing is written.
    for (int a : plan.addresses) {
        const StationBackupResult b = BackupStation(session, a - 1, folder, system);
        if (!b.ok) {
            std::fprintf(stderr, "station %s: backup failed: %s\nnothing written\n", Address(a).c_str(), b.why.c_str());
            return b.status;
        }
        summary.Record(a, "", "backed up", b.codes, b.file,
                       "station " + Address(a) + ": backup " + b.file + " (" + std::to_string(b.codes) + " codes)");
        auto& values = before[a - 1];
        // Lines without a comma are skipped, and the value is parsed from after the first comma.
        // emplace keeps a repeated code's first value.
        for (const std::string& line : b.lines)
            if (const std::size_t comma = line.find(','); comma != std::string::npos)
                values.emplace(line.substr(0, comma), vantel::ItemInt(std::string_view(line).substr(comma + 1)));
    }
    return kExitOk;
}

// The write window's boxes from the options, the journal, and in mode list
// the codes the grid shows.
void SetUpJob(TWriteAllJob& job, const WritePlan& plan, const TParamEditorCore& core, const OldValues& before) {
    // Every write is journalled with the command line as its source.
    job.Journal = &CliJournal();
    job.JournalSource = CommandLine();
    // Captures before by reference; RunWrite declares it ahead of the job, so it outlives every
    // call. There is no value without a backup, or for a code the backup lacked.
    job.OldValue = [&before](int invNo, const std::string& code) -> std::optional<int> {
        const auto st = before.find(invNo);
        if (st == before.end()) return std::nullopt;
        const auto it = st->second.find(code);
        return it == st->second.end() ? std::nullopt : std::optional<int>(it->second);
    };
    job.Options.Mode = plan.mode;
    // Each exclusion word sets one job flag; outside --mode select CheckWriteOptions leaves the
    // set empty, so every flag stays false.
    job.Options.Voltage = plan.excluded.count("voltage");
    job.Options.Motor = plan.excluded.count("motor");
    job.Options.Option = plan.excluded.count("option");
    job.Options.Maker = plan.excluded.count("maker");
    job.Options.UsrParam = plan.excluded.count("user");
    job.Options.UnShowParam = plan.excluded.count("unlisted");
    // The grid's codes from row 1 on, so the grid's first row is never listed.
    if (plan.mode == TWriteMode::DownloadByList)
        for (std::size_t r = 1; r < core.Grid().size(); ++r)
            job.ListedCodes.push_back(core.Grid()[r][TParamEditorCore::colCode]);
}

// The status of a run that did not write every accepted station, said on
// standard error; none when the job is done. status: what the questions
// asked for so far.
std::optional<int> StoppedStatus(const TWriteAllJob& job, LinkSession::TEnd end, int status) {
    const TJobResult& outcome = job.Outcome();
    // Order matters here: an interrupt wins over a port failure, and both win over the job's
    // phase.
    if (end == LinkSession::TEnd::Interrupted) {
        std::fprintf(stderr, "vantel-cli write: interrupted\n");
        return kExitUsage;
    }
    if (end == LinkSession::TEnd::PortFailed || outcome.Is(TJobResult::TKind::PortFailed)) {
        const std::string why = Describe(outcome);
        std::fprintf(stderr, "writing stopped: %s\n", why.empty() ? "the port failed" : why.c_str());
        return kExitUsage;
    }
    // A finished job ends the stop checks; RunWrite then weighs refusals and incomplete stations
    // itself.
    if (job.Phase() == TJob::TPhase::Done) return std::nullopt;
    // Idle with no station report means no station was written, and the status is at least
    // kExitRefused.
    if (job.Phase() == TJob::TPhase::Idle && job.Report().Stations.empty()) {
        std::fprintf(stderr, "no station written\n");
        return std::max(status, kExitRefused);
    }
    std::fprintf(stderr, "writing stopped\n");
    // An outcome of kind None gives kExitUsage, as it names no reason.
    status = std::max(status, outcome.Is(TJobResult::TKind::None) ? kExitUsage : StatusOf(outcome));
    return std::max(status, kExitRefused);
}

// The window's questions, answered by the options by their kind; status
// takes the exit status each asks for, silent whether the model check met
// a station that never answered.
std::function<int(const TDecision&)> Answers(const WriteOptions& o, const TWriteAllJob& job, int& status,
                                              bool& silent) {
    // Captures by reference, so o, job, status and silent must outlive the returned function, as
    // they do in RunWrite.
    return [&o, &job, &status, &silent](const TDecision& d) {
        switch (d.Kind) {
            // A station of another model: with --yes the answer is OK and the station is written;
            // otherwise the answer is Cancel and kExitRefused is noted.
            case TDecisionKind::ModelDiffers: {
                const std::string text = OneLine(d.Text);
                std::fprintf(stderr, "station %s: %s%s\n", Address(d.InvNo + 1).c_str(), text.c_str(),
                             o.yes ? " (written: --yes)" : " (not written; --yes writes it)");
                if (!o.yes) status = std::max(status, kExitRefused);
                return static_cast<int>(o.yes ? mrOK : mrCancel);
            }
            // A refusal raises the status even when --on-refusal ignore skips the code.
            case TDecisionKind::RefusedWrite:
                std::fprintf(stderr, "station %s: %s refused: %s%s\n", Address(d.InvNo + 1).c_str(), d.Code.c_str(),
                             vantel::LineResultText(d.RefusalCode, vantel::TTextFamily::WriteDialog).c_str(),
                             o.onRefusal == 0 ? "" : " (skipped: --on-refusal ignore)");
                status = std::max(status, kExitRefused);
                return static_cast<int>(o.onRefusal == 0 ? mrAbort : mrIgnore);
            // A time-out during the model check is remembered for TellNoAnswer and answered OK.
            case TDecisionKind::TimedOut:
                if (job.ModelPhase()) silent = true;
                return static_cast<int>(mrOK);
            default: return static_cast<int>(mrOK);
        }
    };
}

// The options, the backup folder and the data file are checked before the port opens, so a bad
// argument leaves the line untouched. Backups come before the job, and verifying runs only after a
// job that ended Done.
int RunWrite(const WriteOptions& o) {
    const WritePlan plan = CheckWriteOptions(o);
    if (o.backup && !MakeDataFolder(*o.backup, "write")) return kExitUsage;

    LinkSession session(o, o.selection.system, o.quiet);
    TSysData1& sys = session.Sys();
    TParamEditorCore core(&sys);
    // OpenShownGrid fills core's file, definition and grid; the codes of mode list come from that
    // grid.
    if (const std::string e = OpenShownGrid(core, sys, o.file, o.selection); !e.empty()) {
        std::fprintf(stderr, "vantel-cli write: %s: %s\n", o.file.c_str(), e.c_str());
        return kExitUsage;
    }
    if (!session.Open()) return kExitUsage;
    WriteSummary summary(o.format);

    OldValues before;
    if (o.backup) {
        // The summary is finished so that the backups already recorded still reach stdout.
        if (const int failed = BackupTargets(session, plan, *o.backup, o.selection.system, before, summary)) {
            summary.Finish();
            return failed;
        }
    }

    TStationTransferLink link(session.Inverters(), {});
    TWriteAllJob job(sys, link);
    // Replies from the link are routed to the job.
    link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
    SetUpJob(job, plan, core, before);

    int status = kExitOk;
    bool silentFromStart = false;
    const auto ask = Answers(o, job, status, silentFromStart);
    std::vector<int> invNos;
    for (int a : plan.addresses) invNos.push_back(a - 1);
    job.StartWrite(core.Dat, core.Cfg, invNos);
    // A negative CurrentStation means the model check is still running.
    const auto end = session.Run(job, ask, [&] {
        const int station = job.CurrentStation();
        return station < 0 ? std::string("reading model")
                           : "station " + Address(station + 1) + ": " + std::to_string(job.Position()) + "/" +
                                 std::to_string(job.Total()) + " codes";
    });

    ReportStations(job, summary);
    // Left-out codes are reported only when some station got a report.
    if (!job.Report().Stations.empty()) ReportLeftOut(job, core, o.file, summary);
    if (silentFromStart) TellNoAnswer("write");
    // A stopped run returns here, after the summary is finished; verifying needs a job that ended
    // Done.
    if (const std::optional<int> stopped = StoppedStatus(job, end, status)) {
        summary.Finish();
        return *stopped;
    }
    // A station with refused codes or an unfinished write makes the status at least kExitRefused.
    for (const TStationWriteReport& s : job.Report().Stations)
        if (!s.Skipped.empty() || !s.Finished) status = std::max(status, kExitRefused);

    if (o.verify) {
        // Statuses combine by max; stop, which is set on an interrupt or port failure, ends
        // verifying.
        for (const TStationWriteReport& s : job.Report().Stations) {
            bool stop = false;
            status = std::max(status, VerifyStation(session, core, o, s, summary, stop));
            if (stop) break;
        }
    }
    // A failure to write the output raises the status to at least kExitUsage.
    if (!summary.Finish()) {
        std::fprintf(stderr, "vantel-cli write: cannot write the output\n");
        return std::max(status, kExitUsage);
    }
    return status;
}

CliAction SetupWrite(CLI::App& cmd) {
    // Shared with the returned action, which outlives this function and reads the fields CLI11
    // filled.
    auto o = std::make_shared<WriteOptions>();
    cmd.add_option("FILE", o->file, "parameter data file (.prm) to write")->required()->type_name("FILE.prm");
    AddLinkOptions(cmd, *o);
    // Not marked required; CheckWriteOptions rejects an empty list instead.
    cmd.add_option("--station", o->stations, "stations to write, in this order (required)")->type_name("N[,M...]");
    cmd.add_option("--mode", o->mode, "all codes (default), select (with --exclude) or the listed codes")
        ->transform(OneOf("mode", {"all", "select", "list"}))
        ->type_name("all|select|list");
    AddGridSelectionOptions(cmd, o->selection);
    cmd.add_option("--exclude", o->exclude, "mode select: groups of codes not written")
        ->type_name("voltage,motor,option,maker,user,unlisted")
        ->delimiter(',');
    cmd.add_flag("--system", o->selection.system, "system mode: manufacturer codes too");
    cmd.add_flag("--yes", o->yes, "write stations of another type or capacity too");
    cmd.add_option("--on-refusal", o->onRefusal, "a refused code stops the writing (default) or is skipped")
        ->transform(OneOf("answer", {"abort", "ignore"}))
        ->type_name("abort|ignore");
    cmd.add_flag("--verify", o->verify, "read every written code back and report differences");
    cmd.add_option("--backup", o->backup, "first read each station's set into DIR (made when missing)")->type_name("DIR");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("--range and --group choose the codes of --mode list as \"show\" lists them.\n"
               "On a refusal or time-out, the codes written to each station before the stop are named.\n"
               "Codes of FILE that are not written are named with the reason: not in the write mode,\n"
               "excluded, not writable, not in the definition.\n"
               "Records (--csv, --json): station, code, result, codes, file: per station \"backed up\"\n"
               "(file, codes), \"written\", \"incomplete\", \"stopped\" or \"not written\" (codes written),\n"
               "\"verified\", \"verify failed\"; per code \"refused\", \"differs\", \"not read back\"; and\n"
               "without a station the codes left out, with the reason as result, or \"no value in the file\".");
    return [o] { return RunWrite(*o); };
}

// Defined before kRegisterWrite in this file, so the string is built before c_str is taken for the
// registrar.
const std::string kWriteUsage =
    std::string("write LINK --station N[,M...] FILE.prm [--mode all|select|list [--range all|index|changed]\n"
                "      [--group N]] [--exclude voltage,motor,option,maker,user,unlisted] [--system] [--yes]\n"
                "      [--on-refusal abort|ignore] [--verify] [--backup DIR] [--quiet] [--csv|--json]\n") +
    kLinkUsage;
const CliRegistrar kRegisterWrite({"write", "write a data file to stations", kWriteUsage.c_str(), SetupWrite});

}  // namespace
