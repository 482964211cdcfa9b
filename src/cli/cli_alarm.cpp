// vantel-cli alarm: the alarm window without the window. The alarm job
// identifies the station, polls its status once and fetches the data the
// inverter recorded at its latest alarm; one record per item the window
// shows: the latest alarm and the three before it, the operating data,
// status and command values at the alarm (percent, or actual data with
// --actual) and the terminals that were on.
#include "CliOptions.h"
#include "LinkSession.h"
#include "Command.h"
#include "Progress.h"
#include "RecordWriter.h"

#include "jobs/AlarmJob.h"
#include "jobs/StationAlarmLink.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

const std::string kAlarmUsage = std::string("alarm LINK --station N [--actual] [--csv|--json]\n") + kLinkUsage;

struct AlarmOptions : LinkOptions {
    std::optional<int> station;
    bool actual = false;
    RecordFormat format = RecordFormat::Text;
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The items in the window's order, named as its labels are; the command
// monitor's names say "command" since they share the labels of the data.
const struct {
    TAlarmField field;
    const char* name;
} kItems[] = {
    {Alarm1Text, "Previous alarm"},
    {Alarm2Text, "Second previous alarm"},
    {Alarm3Text, "Third previous alarm"},
    {AlmRealFrq, "Frequency"},
    {AlmRealTrq, "Torque"},
    {AlmRealTrqCurrent, "Torque current"},
    {AlmRealMotor, "Motor output"},
    {AlmRealCurrent, "Output current"},
    {AlmRealVolt, "Output voltage"},
    {AlmDrvCondition, "Operation status"},
    {AlmTime, "Powered on time"},
    {AlmMidCurrent, "DC link voltage"},
    {AlmInvTemp, "Internal temperature"},
    {AlmFinTemp, "Heatsink temperature"},
    {AlmCmdFrq, "Frequency command"},
    {AlmCmdTrq, "Torque command"},
    {AlmCmdTrqCurrent, "Torque current command"},
    {AlmCmdMagnetic, "Magnetic flux command"},
};

int RunAlarm(const AlarmOptions& o) {
    CheckLinkOptions(o);
    if (!o.station) throw CliUsageError("--station N is required");
    const int invNo = *o.station - 1;

    // The settings are only read; this run's choices stay in memory.
    LinkSession session(o, false, false);
    TSysData1& sys = session.Sys();
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    ini.DemoMode = session.Demo();
    ini.RealData = o.actual;
    ini.ConnectInfo.All = false;
    ini.ConnectInfo.Chk.fill(false);
    ini.ConnectInfo.Chk[static_cast<std::size_t>(invNo)] = true;
    ini.AlarmInvInfo = *o.station;
    if (!session.Open()) return kExitUsage;
    TInverters1& inverters = session.Inverters();
    TLoopDispatcher& dispatcher = session.Ui();
    ProgressLine progress;

    std::unique_ptr<TAlarmJob> job;
    TStationAlarmLink link(inverters, [&] {
        if (job) job->StopOperation();
    });
    job = std::make_unique<TAlarmJob>(sys, link);
    link.OnResponse = [&](std::uint32_t w, std::int32_t l) { job->OnResponse(w, l); };

    progress.Show("station " + std::to_string(*o.station) + ": reading the alarm information");
    job->Show();
    // The identification displays once; the first status poll fetches the
    // recorded data and displays it again.
    using Clock = std::chrono::steady_clock;
    const auto bound = std::chrono::milliseconds(
        static_cast<long long>(session.ReplyTimeMs() + 50) * (session.Retry() + 1) * 60 + 5000);
    const auto end = Clock::now() + bound;
    while (job->Displays() < 2) {
        if (session.PortFailed()) return kExitUsage;
        if (LinkSession::Interrupted()) {
            progress.Clear();
            std::fprintf(stderr, "vantel-cli alarm: interrupted\n");
            return kExitUsage;
        }
        if (job->NeedsDecision()) {
            progress.Clear();
            const TDecision& q = job->Question();
            std::fprintf(stderr, "station %d: %s\n", *o.station, CliMessage(q).c_str());
            // A time-out's question asks for a retry; a command-line run ends.
            const bool timedOut = q.Buttons == TMsgButtons::OKCancel;
            job->Answer(timedOut ? mrCancel : mrOK);
            return timedOut ? kExitTimeOut : kExitRefused;
        }
        if (Clock::now() > end) {
            progress.Clear();
            std::fprintf(stderr, "station %d: %s\n", *o.station, vantel::kTimeOutText);
            return kExitTimeOut;
        }
        job->PollTimer();
        dispatcher.ProcessUntil(
            [&] {
                return job->Displays() >= 2 || job->NeedsDecision() || session.PortFailed() ||
                       LinkSession::Interrupted();
            },
            std::chrono::milliseconds(TAlarmJob::kPollMs));
    }
    progress.Clear();

    const TAlarmJob& j = *job;
    RecordWriter out(stdout, o.format, {{"item"}, {"value"}});
    out.Row({"Alarm", j.AlarmNowCode() + ":" + j.AlarmNowText()});
    for (const auto& item : kItems)
        if (j.LabelEnabled(item.field)) out.Row({item.name, Trim(j.FieldText(item.field))});
    if (j.InputStatusEnabled()) out.Row({"Input status", j.InputStatusText()});
    if (j.OutputStatusEnabled()) out.Row({"Output status", j.OutputStatusText()});
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupAlarm(CLI::App& cmd) {
    auto o = std::make_shared<AlarmOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_flag("--actual", o->actual, "torque, current and output in real units instead of percent");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string("Without --demo or --port, the settings file beside the program gives the link.\n"
                           "Records: item, value: the latest alarm (code:name), the three before it, and\n"
                           "what the station recorded at the latest alarm, as the alarm window shows it."));
    return [o] { return RunAlarm(*o); };
}

const CliRegistrar kRegisterAlarm({"alarm", "read the latest alarms and the data recorded at the latest",
                                   kAlarmUsage.c_str(), SetupAlarm});

}  // namespace
