// links: vantel_workspace
// The editor window with a generated set of 1000 (and 250, 4000) codes:
// opening the file into a new window (load, prune, compose and show every
// row in the grid), and refilling the grid of an open window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "GeneratedSet.h"

#include "model/MessageService.h"
#include "model/SysData1.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/OpenFileHistories.h"

namespace {

// Test fixture: it holds the generated files, a system data module for their folder and a main
// window. The window is shown and its events are processed before any timing starts. The global
// SysData1 points at this module, and the open-file histories are kept in a config folder inside
// the scratch folder, so they are removed along with it.
struct TSet {
    benchset::GeneratedFiles files;
    const std::string& prm = files.prm;
    std::unique_ptr<TSysData1> sys;
    std::unique_ptr<TMainForm> main;

    explicit TSet(int n) : files(n, "gui") {
        sys = std::make_unique<TSysData1>(files.dir.string() + "/", false);
        sys->SaveOnDestroy = false;
        SysData1 = sys.get();
        TOpenFileHistories::SetStoreFolder(QString::fromStdString((files.dir / "config").string()));
        main = std::make_unique<TMainForm>(sys.get(), nullptr, QStringList());
        main->resize(1000, 700);
        main->show();
        QApplication::processEvents();
    }
    // Marks each editor window's core as saved before the main form is destroyed. SysData1 is
    // cleared only once the form is gone, because it still points at this fixture's module.
    ~TSet() {
        for (TMDIChild* c : main->EditorWindows()) c->Core().Saved = true;
        main.reset();
        SysData1 = nullptr;
    }
};

void BM_OpenIntoNewWindow(benchmark::State& state) {
    TSet set(static_cast<int>(state.range(0)));
    const QString file = QString::fromStdString(set.prm);
    for (auto _ : state) {
        TMDIChild* child = set.main->CreateEditorWindow(file, -1);
        if (!child->OpenParameterFile(file)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(child->ParamGrid()->RowCount());
        // Only creating and opening the window is timed. Closing the sub-window and processing its
        // events runs with the clock paused, after the core has been marked saved.
        state.PauseTiming();
        // The window just created is taken to be the last one in the MDI area's list.
        QMdiSubWindow* sub = set.main->MdiArea()->subWindowList().back();
        child->Core().Saved = true;
        sub->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenIntoNewWindow)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_RefillGrid(benchmark::State& state) {
    TSet set(static_cast<int>(state.range(0)));
    const QString file = QString::fromStdString(set.prm);
    // The window is created and opened once, outside the loop, so each iteration times only the
    // grid refill.
    TMDIChild* child = set.main->CreateEditorWindow(file, -1);
    child->OpenParameterFile(file);
    for (auto _ : state) {
        child->FillParameterGrid();
        benchmark::DoNotOptimize(child->ParamGrid()->RowCount());
    }
}
BENCHMARK(BM_RefillGrid)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the environment names another, so the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message boxes go to stderr for the whole run. The service is unset after the benchmarks
    // finish and before the application is destroyed.
    TStderrMessageService boxes;
    SetMessageService(&boxes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetMessageService(nullptr);
    return 0;
}
