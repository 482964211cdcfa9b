#pragma once
// Shared set-up of the GUI tests: a system data module on the program
// folder that never writes the settings file, the per-user history and the
// single-instance files in a temporary folder, and scripted message boxes.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/VantelFont.h"
#include "model/MessageService.h"
#include "model/SysData1.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/OpenFileHistories.h"

struct TGuiFixture {
    QTemporaryDir temp;
    std::unique_ptr<TSysData1> sys;
    TScriptedMessageService boxes;
    std::unique_ptr<TMessageServiceScope> scope;

    TGuiFixture() {
        // The program's font, as the program sets it.
        QApplication::setFont(VantelFont());
        sys = std::make_unique<TSysData1>(VANTEL_PROGRAM_DIR "/", false);
        sys->SaveOnDestroy = false;
        // Start from the defaults, whatever the program folder's file holds.
        sys->KorvanIniFile1 = TKorvanIniFile();
        sys->KorvanIniFile1.FolderInfo.DataFolder = temp.path().toStdString();
        SysData1 = sys.get();
        TOpenFileHistories::SetStoreFolder(temp.path() + QStringLiteral("/config"));
        scope = std::make_unique<TMessageServiceScope>(boxes);
    }
    ~TGuiFixture() {
        scope.reset();
        SysData1 = nullptr;
    }
    // Copy of a shipped sample into the temporary folder.
    QString CopySample(const QString& name, const QString& as) {
        const QString to = temp.path() + QLatin1Char('/') + as;
        QFile::remove(to);
        QFile::copy(QStringLiteral(VANTEL_PROGRAM_DIR "/Data/") + name, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
};

// End of a test with a main window: its editor windows close without the
// save question, then the window goes, then the fixture.
inline void CloseMainForm(std::unique_ptr<TMainForm>& main, std::unique_ptr<TGuiFixture>& f) {
    if (main) {
        for (TMDIChild* c : main->EditorWindows()) c->Core().Saved = true;
        main->close();
    }
    main.reset();
    f.reset();
}

// Runs the event loop for ms milliseconds as the program does. QTest::qWait
// instead sleeps 10 ms between its passes, which holds every hand-off of the
// engine's sender thread to this thread for up to that long.
inline void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs fn on the next modal dialog once it is shown (the test's stand-in for
// the user), while the code under test sits in exec().
inline void WhenModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start();
}
