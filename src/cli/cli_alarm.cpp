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
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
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

const char* const kAlarmUsage =
    "alarm LINK --station N [--actual] [--csv|--json]\n"
    "LINK: --demo | --port DEVICE|ComN [--baud N] [--bits 7|8] [--parity none|odd|even]\n"
    "      [--stop 1|2] [--timeout MS] [--retry N] [--protocol-at-exit keep|rtu|keypad]";

struct AlarmOptions {
    bool demo = false;
    std::optional<std::string> port;
    std::optional<int> baud, bits, stop, timeout, retry;
    std::optional<int> parity, protocol;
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
    if (o.demo && o.port) throw CliUsageError("--demo and --port exclude each other");
    if (o.port && o.port->empty()) throw CliUsageError("--port needs a device");
    if (!o.station) throw CliUsageError("--station N is required");
    const int invNo = *o.station - 1;

    // The program's folders for the model files and the settings; the
    // settings are only read, and this run's choices stay in memory.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    const bool demo = o.demo || (!o.port && ini.DemoMode);
    ini.DemoMode = demo;
    ini.RealData = o.actual;
    ini.ConnectInfo.All = false;
    ini.ConnectInfo.Chk.fill(false);
    ini.ConnectInfo.Chk[static_cast<std::size_t>(invNo)] = true;
    ini.AlarmInvInfo = *o.station;
    TTransmitInfo& info = ini.TransmitInfo;
    info.AnsInterval = o.timeout.value_or(info.AnsInterval > 0 ? info.AnsInterval : 1000);
    info.Retry = o.retry.value_or(std::max(0, info.Retry));

    TLoopDispatcher dispatcher;
    TInverters1 inverters(dispatcher);
    TCommVantel* comm = nullptr;
    if (!demo) {
        auto port = std::make_unique<TCommVantel>();
        comm = port.get();
        comm->SetPortDevices(ini.PortDevice);
        inverters.SetComm(std::move(port));
    }
    inverters.ApplyCommSettings(demo, info);
    if (comm) {
        if (o.port) {
            if (const int n = TKorvanIniFile::PortNumber(*o.port))
                comm->SetPort(static_cast<std::uint8_t>(n));
            else
                comm->SetDevice(*o.port);
        }
        if (o.baud) comm->SetBaudRate(*o.baud);
        if (o.bits) comm->SetbyteSize(static_cast<TCommByteSize>(*o.bits - 4));
        if (o.stop) comm->SetStopBits(*o.stop == 2 ? csb2 : csb1);
        static const TCommParityBits kParity[] = {cpbNone, cpbOdd, cpbEven};
        if (o.parity) comm->SetParityBits(kParity[*o.parity]);
    }
    inverters.KorvanTransmit1().ProtcolChange = o.protocol.value_or(0);
    // The engine stops first on every way out (it may still switch the
    // stations' protocol through the port).
    struct Closer {
        TInverters1& inverters;
        ~Closer() { inverters.KorvanTransmit1().Shutdown(); }
    } closer{inverters};

    ProgressLine progress;
    bool portFailed = false;
    inverters.OnMessage = [&](const std::string& text) {
        progress.Clear();
        std::fprintf(stderr, "%s\n", WithOpenReason(text, comm).c_str());
        portFailed = true;
    };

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
    const auto bound = std::chrono::milliseconds(static_cast<long long>(info.AnsInterval + 50) * (info.Retry + 1) *
                                                 60 + 5000);
    const auto end = Clock::now() + bound;
    while (job->Displays() < 2) {
        if (portFailed) return kExitUsage;
        if (job->NeedsDecision()) {
            progress.Clear();
            const TDecision& q = job->Question();
            std::fprintf(stderr, "station %d: %s\n", *o.station, q.Text.c_str());
            // A time-out's question asks for a retry; a command-line run ends.
            const bool timedOut = q.Buttons == TMsgButtons::OKCancel;
            job->Answer(timedOut ? mrCancel : mrOK);
            return timedOut ? kExitTimeOut : kExitRefused;
        }
        if (Clock::now() > end) {
            progress.Clear();
            std::fprintf(stderr, "station %d: Communication timeout error\n", *o.station);
            return kExitTimeOut;
        }
        job->PollTimer();
        dispatcher.ProcessUntil([&] { return job->Displays() >= 2 || job->NeedsDecision() || portFailed; },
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
    cmd.add_flag("--demo", o->demo, "answers from the built-in demo data instead of the line");
    cmd.add_option("--port", o->port, "serial device, ComN of the settings, or tcp://HOST:PORT of a serial server")
        ->type_name("DEVICE|ComN");
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_option("--baud", o->baud, "line speed in bit/s")->transform(IntIn(50, 4000000))->type_name("N");
    cmd.add_option("--bits", o->bits, "data bits")->transform(IntIn(5, 8))->type_name("N");
    cmd.add_option("--parity", o->parity, "parity")
        ->transform(OneOf("parity", {"none", "odd", "even"}))
        ->type_name("none|odd|even");
    cmd.add_option("--stop", o->stop, "stop bits")->transform(IntIn(1, 2))->type_name("N");
    cmd.add_option("--timeout", o->timeout, "reply time of one attempt in ms")->transform(IntIn(1, 600000))->type_name("MS");
    cmd.add_option("--retry", o->retry, "repetitions after a failed attempt")->transform(IntIn(0, 100))->type_name("N");
    cmd.add_option("--protocol-at-exit", o->protocol, "protocol left on the stations at exit (default keep)")
        ->transform(OneOf("protocol", {"keep", "rtu", "keypad"}))
        ->type_name("keep|rtu|keypad");
    cmd.add_flag("--actual", o->actual, "torque, current and output in real units instead of percent");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string("Without --demo or --port, the settings file beside the program gives the link.\n"
                           "Records: item, value: the latest alarm (code:name), the three before it, and\n"
                           "what the station recorded at the latest alarm, as the alarm window shows it."));
    return [o] { return RunAlarm(*o); };
}

const CliRegistrar kRegisterAlarm({"alarm", "read the latest alarms and the data recorded at the latest",
                                   kAlarmUsage, SetupAlarm});

}  // namespace
