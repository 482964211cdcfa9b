// vantel-cli trace: the drive window's real-time trend without a window.
// Samples chosen channels of one station at a fixed period for a while, with
// the same sample step and clock as the trend page, and writes the CSV
// export of the recording.
#include "CliOptions.h"
#include "LinkSession.h"
#include "Command.h"
#include "Progress.h"
#include "RecordWriter.h"

#include "jobs/StationTraceLink.h"
#include "jobs/DetectJob.h"
#include "jobs/TraceJob.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "model/IniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

struct TraceOptions {
    bool demo = false;
    std::optional<std::string> port;
    std::optional<int> baud, timeout, retry;
    int station = 0;
    std::string channels = "0,4";
    int period = 20;
    double duration = 10;
    std::string output;
    RecordFormat format = RecordFormat::Text;
};

std::vector<int> ParseChannels(const std::string& list) {
    std::vector<int> out;
    std::stringstream s(list);
    std::string part;
    while (std::getline(s, part, ',')) {
        std::int32_t n = -1;
        if (!vantel::ParseInt32(part, false, n) || n < 0 || n >= TTraceJob::kChannels)
            throw CliUsageError("\"" + part + "\" is not a channel (0..10)");
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    if (out.empty()) throw CliUsageError("--channels needs at least one channel");
    return out;
}

int RunTrace(const TraceOptions& o) {
    if (o.demo && o.port) throw CliUsageError("--demo and --port exclude each other");
    const std::vector<int> channels = ParseChannels(o.channels);
    int timeBase = -1;
    for (std::size_t i = 0; i < TTraceJob::kTimeBases.size(); ++i)
        if (TTraceJob::kTimeBases[i] / 10 == o.period) timeBase = static_cast<int>(i);
    if (timeBase < 0) throw CliUsageError("--period is one of 20, 50, 100, 200, 500, 1000, 10000 (ms)");
    if (o.duration <= 0 || o.duration > 86400) throw CliUsageError("--duration is 0..86400 seconds");

    TSysData1 sys(TProgramFolders::OfThisProgram(), false);
    sys.SaveOnDestroy = false;
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    TTransmitInfo info = ini.TransmitInfo;
    if (o.timeout) info.AnsInterval = *o.timeout;
    if (info.AnsInterval <= 0) info.AnsInterval = 1000;
    if (o.retry) info.Retry = *o.retry;
    ini.TransmitInfo = info;
    const bool demo = o.demo || (!o.port && ini.DemoMode);

    TLoopDispatcher dispatcher;
    TInverters1 inverters(dispatcher);
    auto comm = std::make_unique<TCommVantel>();
    TCommVantel* port = comm.get();
    port->SetPortDevices(ini.PortDevice);
    inverters.SetComm(std::move(comm));
    inverters.ApplyCommSettings(demo, info);
    if (o.port) {
        if (const int n = TKorvanIniFile::PortNumber(*o.port)) port->SetPort(static_cast<std::uint8_t>(n));
        else port->SetDevice(*o.port);
    }
    if (o.baud) port->SetBaudRate(*o.baud);
    // A command-line tool leaves the line as it found it.
    inverters.KorvanTransmit1().ProtcolChange = 0;
    bool portFailed = false;
    inverters.OnMessage = [&](const std::string& text) {
        std::fprintf(stderr, "%s\n", WithOpenReason(text, demo ? nullptr : port).c_str());
        portFailed = true;
    };
    struct Closer {
        TInverters1& inverters;
        ~Closer() { inverters.KorvanTransmit1().Shutdown(); }
    } closer{inverters};

    // The station's model first, as the drive window has it before its
    // trend runs: a channel the model does not offer would only record gaps.
    TDetectJob identify(inverters, info.Retry, info.AnsInterval, {o.station - 1});
    identify.Start();
    while (!identify.Finished() && !portFailed)
        dispatcher.ProcessUntil([&] { return identify.Finished() || portFailed; }, std::chrono::milliseconds(100));
    if (portFailed) return kExitUsage;
    if (!identify.Found()[static_cast<std::size_t>(o.station - 1)]) {
        std::fprintf(stderr, "Communication timeout error\n");
        return kExitTimeOut;
    }
    const TDetectJob::TFound id = identify.Result().front();
    const auto ser = sys.GetSerFile(id.InvType, id.Capacity, id.RomVer);

    TStationTraceLink link(inverters, {});
    TTraceJob job(sys, link, std::max(1, static_cast<int>(o.duration * 1000 / o.period) + 2));
    job.ApplySeries(ser.get());
    std::string missing;
    for (int c : channels)
        if (!job.ChannelEnabled(c)) missing += (missing.empty() ? "" : ", ") + std::to_string(c);
    if (!missing.empty()) {
        std::fprintf(stderr, "vantel-cli trace: station %d's model has no channel %s\n", o.station, missing.c_str());
        return kExitUsage;
    }
    for (int i = 0; i < TTraceJob::kChannels; ++i) job.SetChannelChecked(i, false);
    for (int c : channels) job.SetChannelChecked(c, true);
    job.SetStation(o.station - 1);
    job.SetTimeBaseIndex(timeBase, 0);
    TKorvanInverter* station = inverters.GetStation(o.station - 1);

    const auto t0 = std::chrono::steady_clock::now();
    auto now = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    };
    ProgressLine progress;
    const std::int64_t end = static_cast<std::int64_t>(o.duration * 1000);
    job.StartTrace(now());
    bool timedOut = false;
    while (now() < end && !portFailed) {
        const std::int64_t wait = std::max<std::int64_t>(0, job.NextDueMs() - now());
        dispatcher.ProcessUntil([&] { return now() >= job.NextDueMs() || portFailed; },
                                std::chrono::milliseconds(wait));
        if (portFailed || now() >= end) break;
        job.Tick(now());
        if (station->TimedOut) {
            timedOut = true;
            break;
        }
        progress.Show("station " + std::to_string(o.station) + ": " + std::to_string(job.Count()) + " samples");
    }
    job.StopTrace();
    progress.Clear();
    if (portFailed) return kExitUsage;

    std::string error;
    if (!job.SaveCsv(o.output, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    int gaps = 0;
    for (int s = 0; s < job.Count(); ++s)
        for (int c : channels) gaps += job.Sample(s)[c] == TTraceJob::kGap;
    RecordWriter out(stdout, o.format,
                     {{"file"}, {"samples", true}, {"gaps", true}, {"skipped", true}, {"last_ms", true}},
                     TextLayout::FieldLines);
    out.Row({o.output, std::to_string(job.Count()), std::to_string(gaps), std::to_string(job.SkippedSlots()),
             std::to_string(job.Count() ? job.SampleTime(job.Count() - 1) : 0)});
    out.Finish();
    if (timedOut) {
        std::fprintf(stderr, "Communication timeout error\n");
        return kExitTimeOut;
    }
    return kExitOk;
}

CliAction SetupTrace(CLI::App& cmd) {
    auto o = std::make_shared<TraceOptions>();
    cmd.add_flag("--demo", o->demo, "answers from the built-in demo data instead of the line");
    cmd.add_option("--port", o->port, "serial device, ComN of the settings, or tcp://HOST:PORT of a serial server")
        ->type_name("DEVICE|ComN");
    cmd.add_option("--baud", o->baud, "line speed in bit/s")->transform(IntIn(50, 4000000))->type_name("N");
    cmd.add_option("--timeout", o->timeout, "reply time of one attempt in ms")->transform(IntIn(1, 600000))->type_name("MS");
    cmd.add_option("--retry", o->retry, "repetitions after a failed attempt")->transform(IntIn(0, 100))->type_name("N");
    cmd.add_option("--station", o->station, "station address (required)")
        ->required()
        ->transform(IntIn(1, 31))
        ->type_name("N");
    cmd.add_option("--channels", o->channels, "channels 0..10, comma-separated (default 0,4)")->type_name("LIST");
    cmd.add_option("--period", o->period, "sample period in ms: 20, 50, 100, 200, 500, 1000 or 10000 (default 20)")
        ->type_name("MS");
    cmd.add_option("--duration", o->duration, "how long to record, in seconds (default 10)")->type_name("S");
    cmd.add_option("-o,--output", o->output, "CSV file to write (required)")->required()->type_name("FILE.csv");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string(
        "Channels: 0 output frequency, 1 torque, 2 torque current, 3 motor output, 4 output current,\n"
        "5 output voltage, 6 frequency command, 7 torque command, 8 torque current command,\n"
        "9 magnetic flux command, 10 DC link voltage. A channel the station's model does not offer\n"
        "is refused before anything is recorded.\n"
        "Without --demo or --port, the settings file beside the program gives the link.\n"
        "Records: file, samples, gaps, skipped, last_ms."));
    return [o] { return RunTrace(*o); };
}

const std::string kTraceUsage =
    "trace LINK --station N [--channels LIST] [--period MS] [--duration S] -o FILE.csv [--csv|--json]\n"
    "LINK: --demo | --port DEVICE|ComN [--baud N] [--timeout MS] [--retry N]";

const CliRegistrar kRegisterTrace({"trace", "record a real-time trend of a station into a CSV file",
                                   kTraceUsage.c_str(), SetupTrace});

}  // namespace
