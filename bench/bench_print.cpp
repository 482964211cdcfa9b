// links: vantel_printing
// The printed parameter list of a generated set of 1000 codes: preparing
// the list and drawing every page of the preview, and preparing and
// printing it into a PDF file (the dialog's two buttons, without the
// dialog). Goal: under a second each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <cmath>
#include <memory>

#include "GeneratedSet.h"

#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"
#include "printing/GridPrinter.h"
#include "printing/PrintLists.h"

namespace {

// Keeps together everything a print needs: the generated files, the system data, the editor core
// with the parameter file open, and the print source built from it. Members are built in
// declaration order, so the files exist before the constructor reads their folder and file name.
struct TSet {
    benchset::GeneratedFiles files;
    std::unique_ptr<TSysData1> sys;
    std::unique_ptr<TParamEditorCore> core;
    TPrintSource source;

    explicit TSet(int n) : files(n, "print") {
        sys = std::make_unique<TSysData1>(files.dir.string() + "/", false);
        sys->SaveOnDestroy = false;
        // The global system data points at this set's data from here until the destructor.
        SysData1 = sys.get();
        core = std::make_unique<TParamEditorCore>(sys.get());
        core->OpenParameterFile(files.prm);
        source.Editor = core.get();
        source.EditorCaption = files.prm;
        source.ActiveModelName = core->ModelDisplayName();
    }
    // Clears the global so it does not point at system data that is destroyed with this set.
    ~TSet() { SysData1 = nullptr; }

    // The messages PreparePrintJob writes into the local message are dropped; only its boolean
    // result reaches the caller.
    bool Prepare(TPrintJob& job, const TPageFrame& frame) {
        TPrintInfo info;
        info.ColumnAuto = false;  // one block: the most pages
        TUserMessage m;
        return PreparePrintJob(TPrintKind::Param, source, info, 0, "", frame, job, &m);
    }
};

void BM_PreviewAllPages(benchmark::State& state) {
    TSet set(static_cast<int>(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        // The job is prepared anew in each iteration, so the measured time covers preparing as
        // well as drawing.
        TPrintJob job;
        if (!set.Prepare(job, TPageFrame())) state.SkipWithError("prepare failed");
        TGridPrinter gp;
        job.Setup(gp, true);
        gp.SetGrid(&job.Grid);
        // The frame's width and height are rounded up, so a fractional size still fits the whole
        // page.
        QImage image(static_cast<int>(std::ceil(job.Frame.Width)), static_cast<int>(std::ceil(job.Frame.Height)),
                     QImage::Format_RGB32);
        pages = 0;
        // The first call starts the preview at the beginning, and later calls continue it. The
        // loop stops once the result is not positive. The last positive result is kept, and the
        // counter reports it as the page count.
        for (int p = gp.Preview(image, true); p > 0; p = gp.Preview(image, false)) pages = p;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewAllPages)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PrintToPdf(benchmark::State& state) {
    TSet set(static_cast<int>(state.range(0)));
    // The same file in the set's temporary folder is written again on each iteration.
    const QString pdf = QString::fromStdString((set.files.dir / "out.pdf").string());
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(600);
        TPageFrame frame;
        // The A4 page at 600 dpi is converted to screen units, so the job is laid out in the same
        // units as the preview frame.
        const QSizeF page = PageSizeOnScreen(writer.pageLayout(), ScreenDpi());
        frame.Width = page.width();
        frame.Height = page.height();
        TPrintJob job;
        if (!set.Prepare(job, frame)) state.SkipWithError("prepare failed");
        TGridPrinter gp;
        job.Setup(gp, false);
        gp.SetGrid(&job.Grid);
        pages = gp.Print(writer);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintToPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform when none is set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Messages raised while preparing go to standard error. The service lives until main returns,
    // which is after the benchmarks finish.
    TStderrMessageService boxes;
    SetMessageService(&boxes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
