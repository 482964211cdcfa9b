// vantel-cli trace: the drive window's real-time trend without a window.
// Samples chosen channels of one station at a fixed period for a while, with
// the same sample step and clock as the trend page, and writes the trend
// page's CSV export of the recording. Each row goes to a temporary file
// beside the target as it is taken (the job keeps only a few samples, so a
// day-long trace needs no more memory than a minute's); the file replaces
// the target when the recording ends, also when Ctrl+C ends it.
#include "CliOptions.h"
#include "Command.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TraceSetup.h"

#include "jobs/DetectJob.h"
#include "jobs/StationTraceLink.h"
#include "jobs/TraceJob.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "model/AtomicFile.h"
#include "model/IniFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;
using Clock = std::chrono::steady_clock;

struct TraceOptions : LinkOptions {
    int station = 0;
    std::string channels = "0,4";
    int period = 20;
    double duration = 10;
    std::string output;
    RecordFormat format = RecordFormat::Text;
};

// Samples the job keeps: the CSV rows are written as they come.
constexpr int kHeldSamples = 16;
// Rows are collected and written at least this often (and whenever this
// many bytes are waiting), so the temporary file shows the recording so far.
constexpr auto kWriteEvery = std::chrono::milliseconds(500);
constexpr std::size_t kWriteBytes = 64 * 1024;

// The recording's file: rows collected in memory for a moment, then
// appended to the temporary file; the first failure ends the recording.
class TraceFile {
public:
    bool Open(const std::string& path) { return file_.Open(path); }
    void Add(const std::string& text) { pending_ += text; }
    bool WriteIfDue(Clock::time_point now) {
        if (pending_.size() < kWriteBytes && now - lastWrite_ < kWriteEvery) return true;
        lastWrite_ = now;
        return WritePending();
    }
    bool WritePending() {
        const bool ok = file_.Write(pending_);
        pending_.clear();
        return ok;
    }
    bool Commit() { return WritePending() && file_.Commit(); }
    const std::string& Error() const { return file_.Error(); }

private:
    vantel::TAtomicFile file_;
    std::string pending_;
    Clock::time_point lastWrite_ = Clock::now();
};

int RunTrace(const TraceOptions& o) {
    CheckLinkOptions(o);
    const std::vector<int> channels = ParseTraceChannels(o.channels);
    const int timeBase = TraceTimeBaseOf(o.period);
    if (o.duration <= 0 || o.duration > 86400) throw CliUsageError("--duration is 0..86400 seconds");

    // No progress line: the output is the records, and a trace of hours
    // would only rewrite it.
    LinkSession session(o, false, true);
    if (!session.Open()) return kExitUsage;
    TInverters1& inverters = session.Inverters();
    const int invNo = o.station - 1;

    // The station's model first, as the drive window has it before its
    // trend runs.
    TDetectJob::TFound id;
    if (const int status = IdentifyTracedStation(session, "trace", o.station, id); status != kExitOk) return status;
    TSysData1& sys = session.Sys();
    TStationTraceLink link(inverters, {});
    TTraceJob job(sys, link, kHeldSamples);
    if (const int status = SetUpTrace(job, session, "trace", o.station, id, channels, timeBase); status != kExitOk)
        return status;
    const TKorvanInverter* station = inverters.GetStation(invNo);

    // The file before the first sample: a folder that cannot take it ends
    // the command before anything is recorded.
    TraceFile file;
    if (!file.Open(o.output)) {
        std::fprintf(stderr, "vantel-cli trace: %s\n", file.Error().c_str());
        return kExitUsage;
    }

    const auto t0 = Clock::now();
    auto now = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(); };
    const auto end = static_cast<std::int64_t>(o.duration * 1000);
    std::vector<int> columns;
    std::int64_t firstMs = 0, lastMs = 0;
    long long samples = 0, gaps = 0;
    bool timedOut = false, writeFailed = false;
    job.StartTrace(now());
    while (now() < end && !session.PortFailed() && !LinkSession::Interrupted()) {
        // Waits in short slices so Ctrl+C is seen at once at long periods.
        const std::int64_t wait = std::clamp<std::int64_t>(job.NextDueMs() - now(), 0, 50);
        session.Ui().ProcessUntil(
            [&] { return now() >= job.NextDueMs() || session.PortFailed() || LinkSession::Interrupted(); },
            std::chrono::milliseconds(wait));
        if (session.PortFailed() || LinkSession::Interrupted() || now() >= end) break;
        const int before = job.SampleIndex();
        job.Tick(now());
        // Rows start with the first sample that has a value; after it, a
        // sample taken while its round of reads was still on the line is a
        // row of gaps (the next one carries the whole round), never left out.
        if (job.SampleIndex() != before && (samples > 0 || job.SampleHasValue(job.Count() - 1))) {
            const int newest = job.Count() - 1;
            if (samples == 0) {
                columns = job.CsvChannels();
                firstMs = job.SlotStartMs(job.SampleTime(newest));
                file.Add(job.CsvHeader(columns, firstMs));
            }
            file.Add(job.CsvRow(columns, newest, firstMs));
            ++samples;
            lastMs = job.SampleTime(newest) - firstMs;
            for (int c : columns) gaps += job.Sample(newest)[c] >= TTraceJob::kGap;
            if (!file.WriteIfDue(Clock::now())) {
                writeFailed = true;
                break;
            }
        }
        if (station->TimedOut) {
            timedOut = true;
            break;
        }
    }
    job.StopTrace();
    if (samples == 0) {
        columns = channels;
        std::sort(columns.begin(), columns.end());
        file.Add(job.CsvHeader(columns, 0));
    }
    // What was recorded is kept on every way out: the end of the duration,
    // Ctrl+C, a station that stopped answering, a port that failed.
    if (writeFailed || !file.Commit()) {
        std::fprintf(stderr, "vantel-cli trace: %s\n", file.Error().c_str());
        return kExitUsage;
    }
    if (session.PortFailed()) return kExitUsage;  // the session has said why
    RecordWriter out(stdout, o.format,
                     {{"file"}, {"samples", true}, {"gaps", true}, {"skipped", true}, {"last_ms", true}},
                     TextLayout::FieldLines);
    out.Row({o.output, std::to_string(samples), std::to_string(gaps), std::to_string(job.SkippedSlots()),
             std::to_string(lastMs)});
    if (!out.Finish()) return kExitUsage;
    if (timedOut) {
        std::fprintf(stderr, "station %d: %s\n", o.station, vantel::kTimeOutText);
        return kExitTimeOut;
    }
    return kExitOk;
}

CliAction SetupTrace(CLI::App& cmd) {
    auto o = std::make_shared<TraceOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "station address (required)")
        ->required()
        ->transform(IntIn(1, 31))
        ->type_name("N");
    cmd.add_option("--channels", o->channels, "channels 0..10, comma-separated (default 0,4)")->type_name("LIST");
    cmd.add_option("--period", o->period, kTracePeriodHelp)
        ->type_name("MS");
    cmd.add_option("--duration", o->duration, "how long to record, in seconds (default 10)")->type_name("S");
    cmd.add_option("-o,--output", o->output, "CSV file to write (required)")->required()->type_name("FILE.csv");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string(kTraceChannelsFooter) +
        "Ctrl+C ends the recording early: the file holds the samples taken so far and the exit\n"
        "status is 0. Rows go to a temporary file beside FILE.csv that replaces it at the end.\n"
        "Without --demo or --port, the settings file beside the program gives the link.\n"
        "Records: file, samples, gaps, skipped, last_ms.");
    return [o] { return RunTrace(*o); };
}

const std::string kTraceUsage =
    std::string("trace LINK --station N [--channels LIST] [--period MS] [--duration S] -o FILE.csv [--csv|--json]\n") +
    kLinkUsage;

const CliRegistrar kRegisterTrace({"trace", "record a real-time trend of a station into a CSV file",
                                   kTraceUsage.c_str(), SetupTrace});

}  // namespace
