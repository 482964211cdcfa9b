// links: vantel_workspace
// The editor window with a generated set of 1000 (and 250, 4000) codes:
// opening the file into a new window (load, prune, compose and show every
// row in the grid), and refilling the grid of an open window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "model/MessageService.h"
#include "model/SysData1.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/OpenFileHistories.h"

namespace {
namespace fs = std::filesystem;

const std::string kGroups = "FECPHAoUBDGIJKLMNOQRSTVWXYZ";

std::string Code(int i) {
    std::string c(1, kGroups[static_cast<size_t>(i / 100) % kGroups.size()]);
    c += static_cast<char>('0' + (i / 10) % 10);
    c += static_cast<char>('0' + i % 10);
    return c;
}

struct TSet {
    fs::path dir;
    std::string prm;
    std::unique_ptr<TSysData1> sys;
    std::unique_ptr<TMainForm> main;

    explicit TSet(int n) {
        dir = fs::temp_directory_path() / ("vantel_bench_gui_" + std::to_string(::getpid()) + "_" + std::to_string(n));
        fs::create_directories(dir);
        std::ofstream ser(dir / "VX21S4.ser", std::ios::binary);
        ser << "[Management]\r\nInvType=$2113\r\n[ShowChgData]\r\nShowChg11=Off,On\r\n";
        ser.close();
        std::ofstream cfg(dir / "VX21S4.cfg", std::ios::binary);
        cfg << "[Management]\r\nTitle=Generated\r\nFileVer=1\r\nInvType=$2113\r\nCapacity=370\r\n"
               "RomVer=0\r\nParamNo=" << n << "\r\n[ParamDefine]\r\n";
        std::ofstream dat(dir / "set.prm", std::ios::binary);
        dat << "[Management]\r\nTitle=Generated\r\nCfgFile=VX21S4.cfg\r\nCfgVer=1\r\n"
               "InvType=$2113\r\nCapacity=370\r\nRomVer=0\r\nParamNo=" << n << "\r\n[Parameter]\r\n";
        for (int i = 0; i < n; ++i) {
            std::string row;
            int value = 0;
            switch (i % 4) {
                case 0: row = ",Hz,250,5000,600,1,0,1,1,,0,500,1"; value = 600 + i % 3; break;
                case 1: row = ",s,0,3432,1174,1,3,9,1,,1,500,1"; value = 1174; break;
                case 2: row = ",-,0,1,0,1,0,11,1,,1,500,1"; value = i % 2; break;
                default: row = ",V,80,500,400,1,0,0,1,0;999,0,500,1"; value = 999; break;
            }
            cfg << i << "=" << Code(i) << "," << Code(i) << ",\"Generated parameter " << i << "\",0" << row << "\r\n";
            dat << "Param" << i << "=" << Code(i) << "," << value << "\r\n";
        }
        cfg << "[Word]\r\n";
        for (int k = 0; k < 9; ++k) cfg << k << "=" << (k == 0 ? "F,E" : "") << "\r\n";
        cfg << "[AllParam]\r\n";
        for (size_t g = 0; g < kGroups.size(); ++g) cfg << g << "=" << kGroups[g] << "\r\n";
        cfg.close();
        dat.close();
        prm = (dir / "set.prm").string();
        sys = std::make_unique<TSysData1>(dir.string() + "/", false);
        sys->SaveOnDestroy = false;
        SysData1 = sys.get();
        TOpenFileHistories::SetStoreFolder(QString::fromStdString((dir / "config").string()));
        main = std::make_unique<TMainForm>(sys.get(), nullptr, QStringList());
        main->resize(1000, 700);
        main->show();
        QApplication::processEvents();
    }
    ~TSet() {
        for (TMDIChild* c : main->EditorWindows()) c->Core().Saved = true;
        main.reset();
        SysData1 = nullptr;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_OpenIntoNewWindow(benchmark::State& state) {
    TSet set(static_cast<int>(state.range(0)));
    const QString file = QString::fromStdString(set.prm);
    for (auto _ : state) {
        TMDIChild* child = set.main->CreateEditorWindow(file, -1);
        if (!child->OpenParameterFile(file)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(child->ParamGrid()->RowCount());
        state.PauseTiming();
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TStderrMessageService boxes;
    SetMessageService(&boxes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetMessageService(nullptr);
    return 0;
}
