// The desktop program: creates the system data module (settings), the main
// window and the long-lived windows in order, then runs the event loop. At
// exit the settings are written back (atomically; a failure is reported).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/AppIcon.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "model/DemoSet.h"
#include "model/MessageService.h"
#include "model/SysData1.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/QtDispatcher.h"
#include "workspace/CommandLine.h"
#include "workspace/HelpKeys.h"
#include "workspace/QtMessageService.h"
#include "workspace/SampleSets.h"
#include "workspace/SettingsExit.h"
#include "workspace/SingleInstance.h"

namespace {
// What "vantel --help" prints; the manual page vantel(1) says the same.
const char* const kUsage =
    "usage: vantel [/D|/D+|/D-] [/F|/R|/K] [FILE.prm...]\n"
    "The desktop program: parameter data files in editor windows, and the\n"
    "stations on the RS-485 line. A switch starts with / or -; its letter may be\n"
    "lower case.\n"
    "  /D, /D+    demo mode on: answers come from built-in data, not the line\n"
    "  /D-        demo mode off\n"
    "  /F         leave the stations on XPB-BUS at exit\n"
    "  /R         return the stations to Modbus RTU at exit (the default)\n"
    "  /K         return the stations to the keypad protocol at exit\n"
    "  FILE.prm   parameter data file to open; with several, the last one opens\n"
    "             and every one enters the file history\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "  --screenshot PNG  save an image of the main window once shown, and exit\n"
    "  --timing   print the start-up time, grid rows and memory, and exit\n"
    "Files: the settings Vantel.INI, Monitor.txt and the default data folder Data\n"
    "are beside the program when it runs from a folder it may write (a build\n"
    "folder); installed, or in a folder it may not write, they are in\n"
    "$XDG_CONFIG_HOME/vantel (by default ~/.config/vantel), and the shipped\n"
    "sample sets are copied into its Data folder while that is empty.\n"
    "A second copy brings the first one to the front, has it open the files it\n"
    "was given, and ends. Exit status: 0 done, 1 the settings could not be\n"
    "saved.\n";

// Resident set size of this process in kB (0 when unknown).
long ResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}
}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    // Before the application object, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("vantel " VANTEL_VERSION "\n", stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantel"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setFont(VantelFont());
    QApplication::setWindowIcon(VantelAppIcon());
    // Lets the desktop match the windows to io.github.vantel.Vantel.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vantel.Vantel"));

    // Options of our own (not program switches): --screenshot FILE grabs the
    // main window once it is shown and ends, --timing prints start-up times.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    QString screenshot;
    bool timing = false;
    for (int i = 0; i < args.size();) {
        if (args[i] == QStringLiteral("--screenshot") && i + 1 < args.size()) {
            screenshot = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == QStringLiteral("--timing")) {
            timing = true;
            args.remove(i);
        } else {
            ++i;
        }
    }
    // The program works from its write folder (beside the executable, or the
    // user's configuration folder when installed) once the settings are
    // read, so a file named relative to where it was started is made
    // absolute first.
    for (QString& a : args) {
        const QFileInfo f(a);
        if (f.isRelative() && f.isFile()) a = f.absoluteFilePath();
    }
    // The file arguments as full paths, for a copy that is already running
    // (the desktop's "Open with" starts a new copy for each file).
    QStringList forward;
    {
        std::vector<std::string> plain;
        for (const QString& a : args) plain.push_back(a.toStdString());
        ParseCommandLine(plain, [&forward](const std::string& a) {
            const std::string full = NormalizeLongPath(a);
            forward << (full.empty() ? QFileInfo(QString::fromStdString(a)).absoluteFilePath()
                                     : QString::fromStdString(full));
            return full;
        });
    }
    TSingleInstance single;
    single.UniqueName = QStringLiteral("Jtarx0525");
    single.DupInstAction = TDupInstAction::diActivateFirst;
    if (screenshot.isEmpty() && !single.Acquire(forward)) return 0;

    TQtMessageService boxes;
    SetMessageService(&boxes);

    // 1. the system data module (reads the settings), 2. the station set
    // with its engine and port, 3. the main window.
    auto sys = std::make_unique<TSysData1>();
    SysData1 = sys.get();
    ShowUserMessage(nullptr, sys->StartupMessage);  // "Failed to make folder"
    // Installed, File > Open starts in the user's data folder while the
    // samples are in the shipped one: a new user gets copies of them.
    if (sys->KorvanIniFile1.FolderInfo.DataFolder == "Data")
        OfferSampleSets(QString::fromStdString(sys->ProgramFolder()) + QStringLiteral("Data"),
                        QString::fromStdString(sys->WriteFolder()) + QStringLiteral("Data"));
    TQtDispatcher dispatcher(&app);
    auto inverters = std::make_unique<TInverters1>(dispatcher);
    {
        auto comm = std::make_unique<TCommVantel>();
        comm->SetPortDevices(sys->KorvanIniFile1.PortDevice);
        inverters->SetComm(std::move(comm));
    }
    inverters->OnMessage = [set = inverters.get()](const std::string& text) {
        // The engine's fixed warning about a port it could not open, and
        // why (missing, busy, no permission, a server that refused ...).
        ShowMessageBox(nullptr, WithOpenReason(text, set->Comm1(), "\n\r"), TMsgButtons::OK, "Warning");
    };
    // The demo station answers as a drive of its model as delivered.
    inverters->KorvanTransmit1().DemoSet = vantel::LoadDemoSet(*sys);
    inverters->ApplyCommSettings(sys->KorvanIniFile1);
    int status = 0;
    {
        TMainForm main(sys.get(), inverters.get(), args);
        single.OnActivate = [&main] { main.BringToFront(); };
        single.OnOpenFiles = [&main](const QStringList& files) { main.OpenForwardedFiles(files); };
        THelpKeyFilter helpKeys([&main](int topic) { main.ShowHelpTopic(topic); });
        app.installEventFilter(&helpKeys);
        main.show();
        if (timing) {
            // Runs after the first showing (which opened a file named on the
            // command line), then ends the program.
            QTimer::singleShot(0, &main, [&] {
                int rows = 0;
                for (TMDIChild* c : main.EditorWindows()) rows += c->ParamGrid()->RowCount() - 1;
                std::printf("main window shown after %lld ms; %d grid rows; RSS %ld kB\n",
                            static_cast<long long>(clock.elapsed()), rows, ResidentKb());
                std::fflush(stdout);
                for (TMDIChild* c : main.EditorWindows()) c->Core().Saved = true;
                main.close();
            });
        }
        if (!screenshot.isEmpty()) {
            QTimer::singleShot(800, &main, [&] {
                main.grab().save(screenshot);
                for (TMDIChild* c : main.EditorWindows()) c->Core().Saved = true;
                main.close();
            });
        }
        status = QApplication::exec();
        main.FormDestroy();
    }
    // The engine switches the stations' protocol (when asked) as it ends;
    // the settings say which, so vantel-cli finds the stations where this
    // run leaves them.
    sys->KorvanIniFile1.ProtocolAtExit = inverters->KorvanTransmit1().ProtcolChange;
    inverters.reset();
    if (!SaveSettingsAtExit(*sys)) status = status ? status : 1;
    SysData1 = nullptr;
    SetMessageService(nullptr);
    return status;
}
