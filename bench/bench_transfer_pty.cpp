// links: vantel_sim vantel_jobs vantel_link vantel_model
//
// Whole transfers over a pseudo-terminal against the station simulator
// emulating 19200 bit/s 8N2 and a 5 ms station latency, where one exchange
// can take no less than (16 + 16) characters x 11 bits / 19200 bit/s + 5 ms
// = 23.33 ms (42.86 exchanges/s):
//  - ReadAllJob: every code of the largest shipped model (VX21S4a) read by
//    the read job through the station set, its progress followed as a
//    window follows it (every OnChanged).
//  - WriteAllJob/0, WriteAllJob/1: a shipped set written to two stations by
//    the write job (model check of both, then every code to each), without
//    and with the change journal (a fresh one in a temporary folder): the
//    journal must not take the write below the wire's rate.
//  - CliRead, CliWrite: the same through the vantel-cli program, start-up
//    and file handling included.
// Counters: "exchanges_per_s", "bound_per_s" and "of_bound", the share of
// the wire's rate reached; "progress_updates" how often the job reported;
// "sim_late_ms" how late the simulator's replies left (machine load). Set
// against bench_link_pty's EngineExchange/1 on the same machine, the share
// shows what the jobs and the program add to the bare engine.
#include "jobs/JournalWrites.h"
#include "jobs/ReadAllJob.h"
#include "jobs/TransferLink.h"
#include "jobs/WriteAllJob.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace vantel::sim;

namespace {

std::string ProgramDir() {
    if (const char* dir = std::getenv("VANTEL_PROGRAM_DIR")) return std::string(dir) + "/";
    return TSysData1::ExecutableFolder() + "../bin/";
}

SimOptions Options(std::vector<int> stations) {
    SimOptions o;
    o.programDir = ProgramDir();
    o.stations = std::move(stations);
    o.wireSpeed = 19200;
    o.dataBits = 8;
    o.parity = 'N';
    o.stopBits = 2;
    o.latencyMs = 5;
    return o;  // default model 8467:3000:50000: VX21S4a, the largest shipped configuration
}

double BoundPerSecond(const SimOptions& o) {
    return 1000.0 / (2.0 * vantel::kFrameLength * o.BitsPerChar() * 1000.0 / o.wireSpeed + o.latencyMs);
}

void Report(benchmark::State& state, SimPty& sim, const SimOptions& o, double exchanges, double seconds) {
    state.counters["sim_late_ms"] = sim.Sim().MeanLateMs();
    state.counters["exchanges"] = exchanges;
    state.counters["exchanges_per_s"] = exchanges / seconds;
    state.counters["bound_per_s"] = BoundPerSecond(o);
    state.counters["of_bound"] = exchanges / seconds / BoundPerSecond(o);
}

// The station set on the simulator's pty, as vantel-cli sets it up.
struct Line {
    explicit Line(const std::string& path) : sys(ProgramDir(), false), set(ui) {
        sys.SaveOnDestroy = false;
        sys.KorvanIniFile1.TransmitInfo.AnsInterval = 1000;
        auto port = std::make_unique<TCommVantel>();
        port->SetDevice(path);
        port->SetBaudRate(19200);
        set.SetComm(std::move(port));
        set.KorvanTransmit1().Retry = 0;
        set.KorvanTransmit1().TimeOut = 1000;
    }
    TLoopDispatcher ui;
    TSysData1 sys;
    TInverters1 set;
};

bool RunToEnd(TLoopDispatcher& ui, TJob& job) {
    while (!job.Finished() && job.Phase() != TJob::TPhase::Idle) {
        if (job.NeedsDecision()) return false;  // nothing may fail here
        ui.ProcessUntil([&] { return job.Finished() || job.NeedsDecision(); }, std::chrono::seconds(5));
    }
    return job.Phase() == TJob::TPhase::Done;
}

void ReadAllJob(benchmark::State& state) {
    const SimOptions o = Options({1});
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    Line line(sim.Path());
    double exchanges = 0, seconds = 0, updates = 0;
    for (auto _ : state) {
        TStationTransferLink link(line.set, {});
        TReadAllJob job(line.sys, link);
        link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
        int lastPosition = -1;
        job.OnChanged = [&] {
            ++updates;
            benchmark::DoNotOptimize(lastPosition = job.Position());
        };
        const auto t0 = Clock::now();
        job.StartRead(0);
        if (!RunToEnd(line.ui, job)) return state.SkipWithError("the read stopped");
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        exchanges += 3 + static_cast<double>(job.Cfg().ParamDef.size());
    }
    Report(state, sim, o, exchanges, seconds);
    state.counters["progress_updates"] = updates;
}

void WriteAllJob(benchmark::State& state) {
    const SimOptions o = Options({1, 2});
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    Line line(sim.Path());
    TParamEditorCore core(&line.sys);
    if (core.OpenParameterFile(ProgramDir() + "Data/Sample.prm") != TParamEditorCore::TOpenResult::Ok)
        return state.SkipWithError("Data/Sample.prm cannot be opened");
    double exchanges = 0, seconds = 0, updates = 0;
    std::string folder = (std::filesystem::temp_directory_path() / "vantel-bench-journal-XXXXXX").string();
    if (!mkdtemp(folder.data())) return state.SkipWithError("no temporary folder");
    TJournalKeeper journal(folder + "/journal.sqlite3");
    const bool withJournal = state.range(0) != 0;
    for (auto _ : state) {
        TStationTransferLink link(line.set, {});
        TWriteAllJob job(line.sys, link);
        link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
        job.Options.Mode = TWriteMode::DownloadAll;
        if (withJournal) {
            job.Journal = &journal;
            job.JournalSource = "write all (all) Sample.prm";
        }
        job.OnChanged = [&] { ++updates; };
        const auto t0 = Clock::now();
        job.StartWrite(core.Dat, core.Cfg, {0, 1});
        if (!RunToEnd(line.ui, job)) return state.SkipWithError("the write stopped");
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        exchanges += 4;  // M23 and M24 of each station
        for (const auto& s : job.Report().Stations) exchanges += static_cast<double>(s.Written.size());
    }
    std::filesystem::remove_all(folder);
    if (journal.Failed()) return state.SkipWithError("the journal could not be kept");
    Report(state, sim, o, exchanges, seconds);
    state.counters["progress_updates"] = updates;
}

// The XDG data folder of the vantel-cli runs: their change journal stays
// out of the user's own.
std::string CliDataHome() { return "/tmp/vantel-bench-data-" + std::to_string(::getpid()); }

// Runs vantel-cli with args; its standard output, or "" when it failed.
std::string RunCli(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const std::string dataHome = CliDataHome();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ::dup2(out[1], 1);
        ::close(out[0]);
        std::vector<char*> argv;
        const std::string program = ProgramDir() + "vantel-cli";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) && WEXITSTATUS(ws) == 0 ? text : std::string();
}

// The numbers "N codes" in vantel-cli's report lines, added up.
double CodesIn(const std::string& text) {
    double total = 0;
    std::size_t at = 0;
    while ((at = text.find(" codes", at)) != std::string::npos) {
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
        if (start < at) total += std::stod(text.substr(start, at - start));
        at += 6;
    }
    return total;
}

void CliRead(benchmark::State& state) {
    const SimOptions o = Options({1});
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    const std::string file = "/tmp/vantel-bench-read-" + std::to_string(::getpid()) + ".prm";
    double exchanges = 0, seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::string out = RunCli({"read", "--port", sim.Path(), "--baud", "19200", "--timeout", "1000",
                                        "--retry", "0", "--station", "1", "-o", file, "--force", "--quiet"});
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (out.empty()) return state.SkipWithError("vantel-cli read failed");
        exchanges += 3 + CodesIn(out);  // the model's three items, then every code
    }
    std::remove(file.c_str());
    Report(state, sim, o, exchanges, seconds);
}

void CliWrite(benchmark::State& state) {
    const SimOptions o = Options({1, 2});
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    double exchanges = 0, seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::string out = RunCli({"write", "--port", sim.Path(), "--baud", "19200", "--timeout", "1000",
                                        "--retry", "0", "--station", "1,2", ProgramDir() + "Data/Sample.prm",
                                        "--quiet"});
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (out.empty()) return state.SkipWithError("vantel-cli write failed");
        exchanges += 4 + CodesIn(out);
    }
    std::filesystem::remove_all(CliDataHome());
    Report(state, sim, o, exchanges, seconds);
}

}  // namespace

BENCHMARK(ReadAllJob)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAllJob)->Arg(0)->Arg(1)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CliRead)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CliWrite)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
