// vantel-cli monitor: the drive window's polling without the window. The
// drive job sets the station up and polls it; one record every interval
// (the first once a whole poll batch is in) with its local time and what
// the window's "Operation mode" page shows after the newest whole batch: actual and command values (percent, or actual data with
// --actual), the status texts and the terminal words.
#include "CliOptions.h"
#include "LinkSession.h"
#include "Command.h"
#include "Progress.h"
#include "RecordWriter.h"

#include "jobs/DriveJob.h"
#include "jobs/RecordClock.h"
#include "jobs/StationDriveLink.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include "model/TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

// Built at static initialization; it has to be defined above kRegisterMonitor, which takes its
// c_str() while being initialized later in this file.
const std::string kMonitorUsage =
    std::string("monitor LINK --station N [--interval MS] [--count K] [--actual] [--csv|--json]\n") + kLinkUsage;

// The station is optional so that RunMonitor can report a missing --station as a usage error
// instead of silently using a default; the parser gives it as 1 to 31.
struct MonitorOptions : LinkOptions {
    std::optional<int> station;
    int interval = TDriveJob::kPollMs;
    int count = 0;  // 0: until interrupted
    bool actual = false;
    RecordFormat format = RecordFormat::Text;
};

// Strips only blanks, at both ends; an empty or all-blank text gives "". For example, "  Run "
// becomes "Run".
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Keeps the low 16 bits as four uppercase hex digits, so -1 gives "FFFF" and 0x12345 gives "2345";
// eight bytes hold the four digits and the terminator.
std::string Hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(v) & 0xFFFFu);
    return b;
}

// The order must match the row RunMonitor builds: 4 leading columns, 11 page values and 2 terminal
// words, 17 in all.
const std::vector<RecordField> kFields = {
    {"time"},           {"station", true},  {"status"},         {"mode"},             {"frequency"},
    {"torque"},         {"torque_current"}, {"motor_output"},   {"output_current"}, {"output_voltage"},   {"operation_status"},
    {"frequency_command"}, {"torque_command"}, {"torque_current_command"}, {"magnetic_flux_command"},
    {"input"},          {"output"},
};

int RunMonitor(const MonitorOptions& o) {
    CheckLinkOptions(o);
    if (!o.station) throw CliUsageError("--station N is required");
    // Zero-based index into the connection settings and the link: station 5 is index 4.
    const int invNo = *o.station - 1;

    // The settings are only read; this run's choices stay in memory.
    LinkSession session(o, false, false);
    TSysData1& sys = session.Sys();
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    // Only the chosen station is marked for connection, and --actual switches to real-unit data;
    // these settings are made before the session opens.
    ini.DemoMode = session.Demo();
    ini.RealData = o.actual;
    ini.ConnectInfo.All = false;
    ini.ConnectInfo.Chk.fill(false);
    ini.ConnectInfo.Chk[static_cast<std::size_t>(invNo)] = true;
    ini.DriveMode.InvInfo = *o.station;
    if (!session.Open()) return kExitUsage;
    TInverters1& inverters = session.Inverters();
    TLoopDispatcher& dispatcher = session.Ui();
    ProgressLine progress;

    // The job is declared ahead of the link because the link's stop callback refers to it. The
    // callback tests for null, since the link exists before the job does.
    std::unique_ptr<TDriveJob> job;
    TStationDriveLink link(inverters, [&] {
        if (job) job->StopOperation();
    });
    job = std::make_unique<TDriveJob>(sys, link);
    // Responses are routed to the job only once it exists.
    link.OnResponse = [&](std::uint32_t w, std::int32_t l) { job->OnResponse(w, l); };

    RecordWriter out(stdout, o.format, kFields);
    using Clock = std::chrono::steady_clock;
    progress.Show("station " + std::to_string(*o.station) + ": setting up");
    job->Show();
    int printed = 0;
    // The first record once a whole poll batch is in, then one every
    // interval with the newest whole batch (TRecordClock).
    TRecordClock records(o.interval);
    const auto t0 = Clock::now();
    const auto nowMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    };
    // A count of 0 never ends the loop on its own; only an interrupt, a decision or a port failure
    // does.
    while (!LinkSession::Interrupted() && (o.count == 0 || printed < o.count)) {
        if (session.PortFailed()) return kExitUsage;
        if (job->NeedsDecision()) {
            progress.Clear();
            const TDecision& q = job->Question();
            std::fprintf(stderr, "station %d: %s\n", *o.station, CliMessage(q).c_str());
            // A time-out's question asks for a retry; a command-line run ends.
            const bool timedOut = q.Buttons == TMsgButtons::OKCancel;
            job->Answer(timedOut ? mrCancel : mrOK);
            return timedOut ? kExitTimeOut : kExitRefused;
        }
        // Polling is skipped while the job is still setting up. Polled() is reported only when the
        // job's poll timer actually fired.
        if (!job->SetupMode() && records.PollWanted() && job->PollTimer()) records.Polled();
        // While no record is due, the event loop runs in 5 ms slices until a record, a decision, a
        // port failure or an interrupt needs the loop. Then it starts over from the top checks.
        if (!records.RecordDue(nowMs(), job->Redraws())) {
            dispatcher.ProcessUntil(
                [&] {
                    return records.RecordDue(nowMs(), job->Redraws()) || job->NeedsDecision() ||
                           session.PortFailed() || LinkSession::Interrupted();
                },
                std::chrono::milliseconds(5));
            continue;
        }
        // Marks the time of this record, so the next one is due one interval later.
        records.Recorded(nowMs());
        progress.Clear();
        const TDriveJob& j = *job;
        // The time column uses the wall clock, while the record timing uses the steady clock from
        // t0, so a change of system time does not shift the records.
        std::vector<std::string> row = {vantel::IsoLocalTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()), std::to_string(*o.station),
                                        Trim(j.ConditionText()), j.RemoteText()};
        // Same order as the fields from frequency to magnetic_flux_command in kFields.
        for (TDriveField f : {DrvSpeed, DrvTrq, DrvTrqCurrent, DrvMotorOut, DrvOutCurrent, DrvOutVolt,
                              DrvDrvCondition, DrvCmdSpeed, DrvCmdTrq, DrvCmdTrqCurrent, DrvCmdMagnetic})
            row.push_back(Trim(j.FieldText(f)));
        // Each terminal word stays empty when the job reports its status as not enabled.
        row.push_back(j.InputStatusEnabled() ? Hex4(link.MonitorValue(invNo, 13)) : "");
        row.push_back(j.OutputStatusEnabled() ? Hex4(link.MonitorValue(invNo, 15)) : "");
        out.Row(row);
        ++printed;
    }
    progress.Clear();
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupMonitor(CLI::App& cmd) {
    auto o = std::make_shared<MonitorOptions>();
    AddLinkOptions(cmd, *o);
    // The range 1 to 31 keeps invNo between 0 and 30.
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_option("--interval", o->interval, "time from one record to the next in ms (default 200)")
        ->transform(IntIn(50, 3600000))
        ->type_name("MS");
    cmd.add_option("--count", o->count, "records to print, then stop (default: until interrupted)")
        ->transform(IntIn(1, 100000000))
        ->type_name("K");
    cmd.add_flag("--actual", o->actual, "torque, current and output in real units instead of percent");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string("The first record comes once every value of a poll has been read; then one\n"
                           "every --interval ms, each with the newest poll whose values are all in (on a\n"
                           "line slower than the interval, the same values may show in two records).\n"
                           "Without --demo or --port, the settings file beside the program gives the link.\n"
                           "Records: time (local, ISO 8601 with the offset from UTC), station, status,\n"
                           "mode, the page's value fields, input and output (terminal words in\n"
                           "hexadecimal)."));
    // The action captures the shared options, which stay alive after setup; the parser fills them
    // in before the action runs.
    return [o] { return RunMonitor(*o); };
}

const CliRegistrar kRegisterMonitor({"monitor", "poll a station as the drive window does, one record per poll",
                                     kMonitorUsage.c_str(), SetupMonitor});

}  // namespace
