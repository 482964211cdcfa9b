// vantel-cli list: the inverter list without the window. The list job reads
// the model of every station, then refreshes output frequency, output
// current and operation status every 800 ms; one block of rows per refresh.
// Without --watch the first block ends the run; with it the block is redrawn
// in place on a terminal (appended otherwise) until Ctrl+C, which lets the
// exchange on the line finish and drops the rest, so the line is left idle.
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "Progress.h"
#include "RecordWriter.h"
#include "TransferCommon.h"

#include "jobs/InvListJob.h"
#include "jobs/StationInvListLink.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "link/LineResults.h"
#include "model/KorvanIniFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vantel::cli;
using Clock = std::chrono::steady_clock;

struct ListOptions : LinkOptions {
    std::string stations;
    bool watch = false, actual = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

const std::vector<RecordField> kFields = {
    {"station", true}, {"model"},          {"type", true},     {"capacity", true},
    {"rom", true},     {"comment"},        {"output_frequency"}, {"output_current"},
    {"operation_status"}};

// The rows as one block in the chosen form; none when it could not be
// composed.
std::optional<std::string> Block(const TInvListJob& job, RecordFormat format) {
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* mem = ::open_memstream(&buf, &size);
    if (!mem) return std::nullopt;
    bool written = false;
    {
        RecordWriter out(mem, format, kFields);
        for (const TInvListJob::TRow& r : job.Rows())
            out.Row({Trim(r.Text[TInvListJob::ColNo]), r.Model, std::to_string(r.ReportedType),
                     std::to_string(r.ReportedCapacity), std::to_string(r.ReportedRom), r.Comment,
                     Trim(r.Text[TInvListJob::ColFrequency]), Trim(r.Text[TInvListJob::ColCurrent]),
                     Trim(r.Text[TInvListJob::ColStatus])});
        written = out.Finish();
    }
    written = std::fclose(mem) == 0 && written;
    std::string text(buf ? buf : "", buf ? size : 0);
    std::free(buf);
    if (!written) return std::nullopt;
    return text;
}

// Lets the exchange on the line end and drops every request still queued
// for the listed stations, so nothing goes out after the run.
void LeaveLineIdle(LinkSession& session, const TInvListJob& job) {
    TInverters1& inv = session.Inverters();
    TKorvanTransmit& engine = inv.KorvanTransmit1();
    for (const TInvListJob::TRow& r : job.Rows()) {
        if (TKorvanInverter* s = inv.GetStation(r.InvNo)) s->Queue().Clear();
        engine.CancelRequests(r.InvNo);
    }
    const auto bound = std::chrono::milliseconds(session.ReplyTimeMs() * (session.Retry() + 1) + 500);
    session.Ui().ProcessUntil([&] { return engine.DataCount() == 0; }, bound);
}

// A question ends a command-line run: what it was about on standard error,
// the list closed, the line left idle. The exit status.
int EndOnQuestion(LinkSession& session, TInvListJob& job) {
    const bool timedOut = job.Question().Kind == TDecisionKind::TimedOut;
    if (timedOut) {
        const int invNo = job.Question().InvNo;
        std::fprintf(stderr, "vantel-cli list: %s%s\n", invNo >= 0 ? ("station " + Address(invNo + 1) + ": ").c_str() : "",
                     vantel::kTimeOutText);
        // Before any model name came back: nothing on the line answers.
        if (job.Identifications() == 0) TellNoAnswer("list");
    } else {
        std::fprintf(stderr, "vantel-cli list: %s\n", OneLine(job.Question().Text).c_str());
    }
    // A command-line run does not retry: the list is closed (Cancel) and the
    // reset drops the requests still out.
    SettleDecisions(
        job, [&](bool hold) { session.Inverters().KorvanTransmit1().SetSuspend(hold); },
        [](const TDecision& q) { return q.Kind == TDecisionKind::TimedOut ? mrCancel : mrOK; });
    job.Hide();
    LeaveLineIdle(session, job);
    return timedOut ? kExitTimeOut : kExitRefused;
}

// One refresh's block on standard output: in place of the one before on a
// terminal (redraw), else after it (plain text blocks apart by an empty
// line). drawnLines: the lines of the block on the screen. False when it
// could not be written.
bool PrintBlock(const TInvListJob& job, RecordFormat format, bool redraw, int shown, std::size_t& drawnLines) {
    const std::optional<std::string> composed = Block(job, format);
    if (!composed) {
        std::fprintf(stderr, "vantel-cli list: cannot compose the output\n");
        return false;
    }
    const std::string& block = *composed;
    if (redraw && drawnLines > 0) std::printf("\x1b[%zuA\x1b[J", drawnLines);
    else if (shown > 0 && format == RecordFormat::Text) std::fputs("\n", stdout);
    std::fputs(block.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return false;
    drawnLines = static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    return true;
}

int RunList(const ListOptions& o) {
    CheckLinkOptions(o);
    std::vector<int> addresses;
    if (!o.stations.empty() && !ParseStations(o.stations, addresses))
        throw CliUsageError("bad station list \"" + o.stations + "\" (stations 1..31, e.g. 1,3-5)");

    LinkSession session(o, false, o.quiet);
    TKorvanIniFile& ini = session.Sys().KorvanIniFile1;
    ini.RealData = o.actual;
    if (!addresses.empty()) {
        ini.ConnectInfo.All = false;
        ini.ConnectInfo.Chk.fill(false);
        for (int a : addresses) ini.ConnectInfo.Chk[static_cast<std::size_t>(a - 1)] = true;
    }
    if (!session.Open()) return kExitUsage;

    bool portFailed = false;
    TInverters1& inverters = session.Inverters();
    auto previous = inverters.OnMessage;
    inverters.OnMessage = [&, previous](const std::string& text) {
        if (previous) previous(text);
        portFailed = true;
    };

    std::unique_ptr<TInvListJob> job;
    TStationInvListLink link(inverters, [&] {
        if (job) job->StopOperation();
    });
    job = std::make_unique<TInvListJob>(session.Sys(), link);
    link.OnResponse = [&](std::uint32_t w, std::int32_t l) { job->OnResponse(w, l); };
    job->Show();
    if (job->Rows().empty()) {
        std::fprintf(stderr, "vantel-cli list: no station is connected in the settings; name them with --stations\n");
        return kExitUsage;
    }

    ProgressLine progress;
    const bool redraw = o.watch && ::isatty(::fileno(stdout)) == 1;
    std::size_t drawnLines = 0;
    int shown = 0;
    bool progressShown = false;
    const auto t0 = Clock::now();
    auto nowMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    };
    for (;;) {
        if (LinkSession::Interrupted()) {
            progress.Clear();
            job->Hide();
            LeaveLineIdle(session, *job);
            return kExitOk;
        }
        if (portFailed) return kExitUsage;
        if (job->NeedsDecision()) {
            progress.Clear();
            return EndOnQuestion(session, *job);
        }
        if (!o.quiet && shown == 0 && !progressShown) {
            progress.Show("reading " + std::to_string(job->Rows().size()) + " stations");
            progressShown = true;
        }
        job->Tick(nowMs());
        const int before = job->Refreshes();
        session.Ui().ProcessUntil(
            [&] {
                return job->Refreshes() != before || job->NeedsDecision() || portFailed ||
                       LinkSession::Interrupted();
            },
            std::chrono::milliseconds(5));
        if (job->Refreshes() == before) continue;
        progress.Clear();
        if (!PrintBlock(*job, o.format, redraw, shown, drawnLines)) return kExitUsage;
        ++shown;
        if (!o.watch) return kExitOk;  // the batch is complete: the line is idle
    }
}

CliAction SetupList(CLI::App& cmd) {
    auto o = std::make_shared<ListOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--stations", o->stations, "these stations (default: the connected stations of the settings)")
        ->type_name("1,3-5");
    cmd.add_flag("--watch", o->watch, "refresh every 800 ms until Ctrl+C");
    cmd.add_flag("--actual", o->actual, "output current in amperes instead of percent");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Records: station, model (display name), type, capacity, rom (as the station\n"
               "reports them), comment (of the settings), output_frequency, output_current,\n"
               "operation_status, one per station, as the inverter list shows them. With --watch a new block follows\n"
               "every refresh: redrawn in place on a terminal, appended otherwise (plain text\n"
               "blocks separated by an empty line). A station that does not answer ends the\n"
               "run with exit status 3.");
    return [o] { return RunList(*o); };
}

const std::string kListUsage =
    std::string("list LINK [--stations 1,3-5] [--watch] [--actual] [--quiet] [--csv|--json]\n") + kLinkUsage;
const CliRegistrar kRegisterList({"list", "the inverter list: model, frequency, current and status per station",
                                  kListUsage.c_str(), SetupList});

}  // namespace
