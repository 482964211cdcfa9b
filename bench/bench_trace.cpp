// links: vantel_operation
// The trend's two periodic steps: one sample step (eleven channels taken
// from the station's stored values, their reads queued) and one drawing
// step (the visible window of a full ring of eleven channels drawn into the
// panel's size), whose sum must stay well inside the 20 ms of the fastest
// time base.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <map>

#include "jobs/TraceJob.h"
#include "model/SysData1.h"
#include "operation/TracePanel.h"

namespace {

// A station that answers every read at once with a changing value.
struct TInstantLink : TTraceLink {
    std::map<int, int> state;
    int value = 0;
    void ReadMonitor(int, int item, int) override { state[item] = 1; }
    void ReadFunctionCode(int, const std::string&, int) override {}
    int MonitorValue(int, int item) const override { return (value * 37 + item * 1000) % 20000; }
    int ParamValue(int, const std::string&) const override { return 600; }
    std::string MonitorSign9(int) const override { return " "; }
    int MonitorState(int, int item) const override {
        auto it = state.find(item);
        return it == state.end() ? 3 : it->second;
    }
    void SetMonitorState(int, int item, int s) override { state[item] = s; }
    void DropUnaddressedCommands() override {}
    void CancelRunningOperations() override {}
    void ResetMonitorStates() override { state.clear(); }
};

struct TSetup {
    TSysData1 sys{TProgramFolders::Single((std::filesystem::temp_directory_path() / "vantel_bench_trace").string()), false};
    TInstantLink link;
    TTraceJob job{sys, link};
    std::int64_t now = 0;
    TSetup() {
        sys.SaveOnDestroy = false;
        for (int i = 0; i < TTraceJob::kChannels; ++i) job.SetChannelChecked(i, true);
        job.SetStation(0);
        job.StartTrace(0);
        // A full ring.
        for (int k = 0; k < 2 * TTraceJob::kDefaultHistory; ++k) Step();
    }
    void Step() {
        now += job.PeriodMs();
        ++link.value;
        job.Tick(now);
    }
};

void BM_SampleStep(benchmark::State& state) {
    TSetup s;
    for (auto _ : state) s.Step();
    benchmark::DoNotOptimize(s.job.SampleIndex());
}
BENCHMARK(BM_SampleStep);

// The panel's size in the drive window: about 370 by 250 pixels.
void BM_DrawStep(benchmark::State& state) {
    TSetup s;
    QImage img(370, 250, QImage::Format_RGB32);
    for (auto _ : state) {
        s.Step();
        QPainter p(&img);
        TTracePanelN::Paint(p, s.job, img.rect(), static_cast<double>(s.now));
    }
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_DrawStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
