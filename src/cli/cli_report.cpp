// vantel-cli report LINK --stations LIST -o report.pdf: the commissioning
// report of the stations, one PDF as the desktop program's report makes it:
// a cover page with the line and the stations found, and per station its
// identification, rated and maintenance data, the parameters changed from
// default, the alarm history, the change journal of the period and lines
// for date and signatures. Needs Qt (GUI) for the PDF, as print does.
#include <CLI/CLI.hpp>

#include <charconv>

#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "Command.h"
#include "OffscreenQt.h"
#include "LinkSession.h"
#include "Progress.h"
#include "RecordWriter.h"
#include "TransferCommon.h"
#include "jobs/Journal.h"
#include "jobs/ReportJob.h"
#include "link/Inverters1.h"
#include "model/AtomicFile.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"
#include "printing/ReportPrint.h"

namespace {

using namespace vantel::cli;

const std::string kReportUsage =
    std::string("report LINK --stations LIST -o OUT.pdf [--since DATE] [--until DATE] [--journal PATH]\n"
                "       [--font-size PT] [--paper a4|letter] [--quiet] [--csv|--json]\n") +
    kLinkUsage;

struct ReportOptions : LinkOptions {
    std::string stations;
    std::string pdf;
    std::optional<int> fontSize;
    std::optional<std::string> since, until, journal;
    std::string paper = "a4";
    bool quiet = false;
    RecordFormat format = RecordFormat::Text;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli report: %s\n", text.c_str());
    return kExitUsage;
}

// The line as this run uses it, for the cover page: the options where
// given, else the settings they fall back on.
std::vector<TReportField> LineFields(const ReportOptions& o, LinkSession& session) {
    const TTransmitInfo& t = session.Sys().KorvanIniFile1.TransmitInfo;
    if (session.Demo())
        return {{"Link", "demo (built-in answers, no line)"},
                {"Reply time", std::to_string(session.ReplyTimeMs()) + " ms"},
                {"Repetitions", std::to_string(session.Retry())}};
    static const char* const kParity[] = {"None", "Odd", "Even"};
    static const char* const kProtocol[] = {"keep", "RTU", "keypad"};
    return {{"Port", o.port.value_or(t.PortNo)},
            {"Baud rate", o.baud ? std::to_string(*o.baud) + "bps" : t.Baudrate},
            {"Data bits", o.bits ? std::to_string(*o.bits) + "bit" : t.ByteSize},
            {"Parity", o.parity ? kParity[*o.parity] : t.Parity},
            {"Stop bits", o.stop ? std::to_string(*o.stop) + "bit" : t.StopBit},
            {"Reply time", std::to_string(session.ReplyTimeMs()) + " ms"},
            {"Repetitions", std::to_string(session.Retry())},
            {"Protocol at exit", kProtocol[o.protocol.value_or(0)]}};
}

// The journal's period from --since and --until, checked.
struct ReportPeriod {
    std::optional<std::int64_t> since, until;
    std::string text;  // as the report names it
};

ReportPeriod PeriodOf(const ReportOptions& o) {
    ReportPeriod p;
    if (o.since && !(p.since = TJournal::ParseTime(*o.since)))
        throw CliUsageError("--since: not a date or time \"" + *o.since + "\" (YYYY-MM-DD or YYYY-MM-DDTHH:MM)");
    if (o.until && !(p.until = TJournal::ParseTime(*o.until, true)))
        throw CliUsageError("--until: not a date or time \"" + *o.until + "\" (YYYY-MM-DD or YYYY-MM-DDTHH:MM)");
    if (o.since) p.text = "since " + *o.since;
    if (o.until) p.text += (p.text.empty() ? "until " : ", until ") + *o.until;
    return p;
}

// Runs the job to its end; the exit status when it did not finish.
std::optional<int> RunToEnd(TReportJob& job, LinkSession& session, bool quiet) {
    TLoopDispatcher& ui = session.Ui();
    TKorvanTransmit& engine = session.Inverters().KorvanTransmit1();
    ProgressLine progress;
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    job.Tick(nowMs());
    job.Start();
    while (!job.Finished()) {
        if (LinkSession::Interrupted()) {
            job.Cancel();
            progress.Clear();
            std::fprintf(stderr, "vantel-cli report: interrupted\n");
            return kExitUsage;
        }
        if (session.PortFailed()) {
            ui.ProcessPending();
            job.Cancel();
            progress.Clear();
            return kExitUsage;
        }
        if (job.NeedsDecision())
            SettleDecisions(job, [&](bool hold) { engine.SetSuspend(hold); }, [](const TDecision&) { return mrOK; });
        ui.ProcessUntil([&] { return job.Finished() || session.PortFailed() || LinkSession::Interrupted(); },
                        std::chrono::milliseconds(5));
        job.Tick(nowMs());
        if (!quiet && job.Current() >= 0)
            progress.Show(job.StatusText() + " (" + std::to_string(job.Position() + 1) + "/" +
                          std::to_string(job.Total()) + ")");
    }
    progress.Clear();
    if (job.Phase() == TJob::TPhase::Done) return std::nullopt;
    const std::string why = Describe(job.Outcome());
    if (!why.empty()) std::fprintf(stderr, "vantel-cli report: %s\n", why.c_str());
    return kExitUsage;
}

// What the report's pages say of a station that did not answer, or that
// answered with a note, on standard error too.
void TellStations(const TReportData& data) {
    if (!data.JournalError.empty())
        std::fprintf(stderr, "vantel-cli report: the change journal could not be read: %s\n", data.JournalError.c_str());
    for (const TReportStation& s : data.Stations) {
        if (!s.Answered) std::fprintf(stderr, "station %s: did not answer\n", Address(s.InvNo + 1).c_str());
        for (const std::string& n : s.Notes)
            if (s.Answered) std::fprintf(stderr, "station %s: %s\n", Address(s.InvNo + 1).c_str(), n.c_str());
    }
}

// The PDF is made in memory and replaces OUT.pdf only when it was written
// whole. The pages, or -1 (said on standard error).
int WriteReportPdf(const ReportOptions& o, const TReportData& data, const TPrintInfo& info) {
    const std::unique_ptr<QGuiApplication> app = StartOffscreenQt("report");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(o.paper == "letter" ? QPageSize::Letter : QPageSize::A4));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("vantel-cli"));
    std::string error;
    const int pages = PrintReport(data, info, QDateTime::currentDateTime(), writer, &error);
    if (pages < 0) {
        Fail(o.pdf + ": " + OneLine(error));
        return -1;
    }
    vantel::TAtomicFile pdf;
    if (!pdf.Open(o.pdf) ||
        !pdf.Write(std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size()))) ||
        !pdf.Commit()) {
        Fail(pdf.Error());
        return -1;
    }
    return pages;
}

int RunReport(const ReportOptions& o) {
    CheckLinkOptions(o);
    std::vector<int> addresses;
    if (o.stations.empty() || !ParseStations(o.stations, addresses))
        throw CliUsageError("--stations: give the stations, e.g. 1,3-5 (1..31)");
    const ReportPeriod period = PeriodOf(o);
    // A journal named on the command line is meant to be read: one that is
    // not there is a mistake, not an empty period.
    if (o.journal && ::access(o.journal->c_str(), F_OK) != 0)
        return Fail(*o.journal + ": the change journal does not exist");

    LinkSession session(o, false, o.quiet);
    TSysData1& sys = session.Sys();
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    // The settings are only read; the alarm history's station list holds
    // the stations of this run.
    ini.DemoMode = session.Demo();
    ini.ConnectInfo.All = false;
    ini.ConnectInfo.Chk.fill(false);
    std::vector<int> invNos;
    for (int a : addresses) {
        invNos.push_back(a - 1);
        ini.ConnectInfo.Chk[static_cast<std::size_t>(a - 1)] = true;
    }
    TPrintInfo info = ini.ParamPrintInfo;
    if (o.fontSize) info.FontSize = *o.fontSize;
    if (!session.Open()) return kExitUsage;

    const auto started = std::chrono::steady_clock::now();
    TReportJob job(sys, session.Inverters(), invNos, LineFields(o, session));
    job.SetJournal(o.journal.value_or(TJournal::DefaultPath()), period.since, period.until, period.text);
    if (const std::optional<int> stopped = RunToEnd(job, session, o.quiet)) return *stopped;
    const TReportData& data = job.Data();
    TellStations(data);
    const int pages = WriteReportPdf(o, data, info);
    if (pages < 0) return kExitUsage;

    // Not printf: the offscreen Qt may have set a locale whose decimal
    // separator is a comma.
    char took[32];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    *std::to_chars(took, took + sizeof took - 1, seconds, std::chars_format::fixed, 2).ptr = '\0';
    RecordWriter out(stdout, o.format,
                     {{"pdf"}, {"pages", true}, {"stations", true}, {"found", true}, {"seconds", true, {}, true}});
    out.Row({o.pdf, std::to_string(pages), std::to_string(data.Stations.size()), std::to_string(data.Found()), took});
    if (!out.Finish()) return Fail("cannot write the output");
    return data.Found() == static_cast<int>(data.Stations.size()) ? kExitOk : kExitTimeOut;
}

CliAction SetupReport(CLI::App& cmd) {
    auto o = std::make_shared<ReportOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--stations", o->stations, "the stations of the report (required)")->type_name("1,3-5");
    cmd.add_option("-o,--output", o->pdf, "the PDF file to write")->required()->type_name("OUT.pdf");
    cmd.add_option("--since", o->since, "change journal entries from this time on (local time)")
        ->type_name("DATE");
    cmd.add_option("--until", o->until, "change journal entries up to this time (a date alone: its whole day)")
        ->type_name("DATE");
    cmd.add_option("--journal", o->journal, "the change journal to read (default: the user's)")->type_name("PATH");
    cmd.add_option("--font-size", o->fontSize, "font size in points (default: the stored print layout's, 8 without one)")
        ->transform(IntIn(4, 72))
        ->type_name("PT");
    cmd.add_option("--paper", o->paper, "paper size (default a4)")
        ->transform(CLI::IsMember({"a4", "letter"}))
        ->type_name("a4|letter");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Each station is read whole (as read does), its maintenance items and its alarm\n"
               "history, and its change journal entries of the period (DATE: YYYY-MM-DD or\n"
               "YYYY-MM-DDTHH:MM, local time; the journal is only read). A station that does\n"
               "not answer gets a page that says so, and the PDF is still written: exit status\n"
               "3 then, 0 when every station answered. Tables follow the printed lists' rule:\n"
               "columns as wide as their widest text, names and values wrap within their row,\n"
               "no text is cut. The PDF replaces OUT.pdf only when it was written whole.\n"
               "Record: pdf, pages, stations, found (stations that answered), seconds.");
    return [o] { return RunReport(*o); };
}

const CliRegistrar kRegisterReport({"report", "the commissioning report of stations, as PDF", kReportUsage.c_str(),
                                    SetupReport});

}  // namespace
