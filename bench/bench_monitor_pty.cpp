// links: vantel_sim vantel_workspace
//
// What the communication monitor costs the line: exchanges per second of
// the request engine over a pseudo-terminal against the station simulator,
// with the Qt event loop as the UI thread (as in the program), and the
// monitor window
//   0: absent (no monitor handler at all),
//   1: created but hidden (the program's normal state: it still builds
//      every line),
//   2: shown, Ascii,
//   3: shown, hexadecimal,
//   4: shown, Ascii with the decoded view.
// Second argument: 0 the simulator answers at once (the engine's own
// ceiling, where any cost shows first); 1 it emulates 19200 bit/s 8N2 and a
// 5 ms station latency (a real line; bound 42.86 exchanges/s).
// Run with QT_QPA_PLATFORM=offscreen (set when unset) or under a display.
#include "link/CommVantel.h"
#include "link/KorvanTransmit.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"
#include "workspace/CommMonitor.h"
#include "workspace/QtDispatcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vantel::sim;

namespace {

std::string ProgramDir() {
    if (const char* dir = std::getenv("VANTEL_PROGRAM_DIR")) return dir;
    return TSysData1::ExecutableFolder() + "../bin/";
}

void EngineWithMonitor(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    SimOptions o;
    o.programDir = ProgramDir();
    if (state.range(1)) {
        o.wireSpeed = 19200;
        o.dataBits = 8;
        o.parity = 'N';
        o.stopBits = 2;
        o.latencyMs = 5;
    }
    SimPty sim(o);
    if (!sim.Ok()) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    TQtDispatcher dispatcher(qApp);
    TCommVantel port;
    port.SetDevice(sim.Path());
    std::unique_ptr<TCommMonitor> monitor;
    if (mode >= 1) {
        monitor = std::make_unique<TCommMonitor>(nullptr);
        if (mode == 3) monitor->findChild<QRadioButton*>(QStringLiteral("RadioButtonHEX"))->click();
        if (mode == 4) monitor->findChild<QCheckBox*>(QStringLiteral("CheckDecode"))->click();
        if (mode >= 2) monitor->show();
        QApplication::processEvents();
    }
    std::int64_t n = 0, failed = 0;
    double seconds = 0;
    {
        TKorvanTransmit engine(dispatcher);
        engine.Comm = &port;
        engine.Retry = 0;
        if (monitor) {
            TCommMonitor* m = monitor.get();
            engine.OnMonitor = [m](int tr, const std::string& msg) { m->AddLine(tr, msg); };
        }
        port.OnCommReceive = [&](TCommPortBase&, std::uint16_t size) { engine.CommReceive(size); };
        bool done = false;
        engine.OnKorvanTransmitReceive = [&](TKorvanTransmit&, int, bool timeOut, bool err) {
            done = true;
            if (timeOut || err) ++failed;
        };
        auto exchange = [&] {
            done = false;
            engine.AddRequest("R", 0, 1000, 3, "F", "", 0);
            QElapsedTimer t;
            t.start();
            while (!done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            return done;
        };
        exchange();  // opens the port
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : state) {
            if (!exchange()) {
                state.SkipWithError("engine hung");
                break;
            }
            ++n;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        engine.Shutdown();
        port.Close();
    }
    if (monitor) monitor->FlushLines();
    state.counters["exchanges_per_s"] = n / seconds;
    state.counters["failed"] = static_cast<double>(failed);
    if (monitor) state.counters["lines"] = static_cast<double>(monitor->Text().Lines().size());
}

}  // namespace

BENCHMARK(EngineWithMonitor)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0}})
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineWithMonitor)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->UseRealTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
