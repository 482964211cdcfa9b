// The drive window's questions against vantel-sim on a pseudo-terminal: a
// station that falls silent while the trend records. The time-out question
// is asked once, the trend is stopped while the box is open and records
// nothing behind it, and after the answer the station is set up again and
// the trend goes on.
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <csignal>

#include "GuiTestSupport.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "operation/DrvForm1.h"
#include "operation/TracePanel.h"
#include "workspace/QtDispatcher.h"

namespace {

// A user who reads the box for a while before answering, with what the
// trend did meanwhile.
class TSlowReader : public TMessageService {
public:
    std::function<void()> whileOpen;
    std::vector<std::string> texts;
    int ShowMessageBox(void*, const std::string& text, TMsgButtons, const std::string&) override {
        texts.push_back(text);
        if (whileOpen) whileOpen();
        return mrOK;
    }
};

}  // namespace

class TestDriveQuestionsSim : public QObject {
    Q_OBJECT
private:
    QProcess sim;
    QString device;

private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"))) QSKIP("vantel-sim is not built");
        sim.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        sim.setArguments({"--stations", "1"});
        sim.start();
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        device = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(device.startsWith(QLatin1Char('/')));
    }
    void cleanupTestCase() {
        if (sim.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(sim.processId()), SIGCONT);
            sim.terminate();
            if (!sim.waitForFinished(3000)) sim.kill();
            sim.waitForFinished(3000);
        }
    }

    void trendStopsAroundTheTimeOutQuestionAndGoesOnAfterIt() {
        auto f = std::make_unique<TGuiFixture>();
        TSlowReader reader;
        TMessageServiceScope scope(reader);
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ini.ConnectInfo.Chk[0] = true;
        ini.ConnectInfo.InvType[0] = 0x2113;
        ini.ConnectInfo.Capacity[0] = 3000;
        ini.ConnectInfo.RomVer[0] = 50000;
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TQtDispatcher dispatcher(qApp);
        TInverters1 inverters(dispatcher);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(device.toStdString());
        inverters.SetComm(std::move(comm));
        inverters.ApplyCommSettings(false, ini.TransmitInfo);
        inverters.KorvanTransmit1().ProtcolChange = 0;

        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        drv->show();
        QTRY_VERIFY_WITH_TIMEOUT(!drv->Job().SetupMode(), 10000);
        auto* pages = drv->findChild<QTabWidget*>(QStringLiteral("Pages"));
        TTracePage* page = drv->TracePage();
        QVERIFY(pages && page);
        pages->setCurrentIndex(pages->indexOf(page));
        TTraceJob& trace = page->Job();
        page->TraceBtn()->click();
        QVERIFY(trace.Running());
        RunEventLoop(500);
        QVERIFY(trace.Count() > 5);

        // While the box is open: the trend is stopped and stays so.
        bool runningWhileOpen = true;
        int countAtOpen = -1, countAtAnswer = -1;
        reader.whileOpen = [&] {
            runningWhileOpen = trace.Running();
            countAtOpen = trace.Count();
            RunEventLoop(600);
            runningWhileOpen = runningWhileOpen || trace.Running();
            countAtAnswer = trace.Count();
            // The station answers again before the user says retry.
            ::kill(static_cast<pid_t>(sim.processId()), SIGCONT);
        };
        ::kill(static_cast<pid_t>(sim.processId()), SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(!reader.texts.empty(), 10000);
        QCOMPARE(reader.texts.front(), vantel::TimeOutRetryText());
        QVERIFY(!runningWhileOpen);
        QCOMPARE(countAtAnswer, countAtOpen);

        // After the answer: set up again, and the trend records again.
        QTRY_VERIFY_WITH_TIMEOUT(!drv->Job().SetupMode() && trace.Running(), 10000);
        const int after = trace.Count();
        RunEventLoop(500);
        QVERIFY(trace.Count() > after);
        QVERIFY(drv->isVisible());
        page->TraceBtn()->click();
        QVERIFY(!trace.Running());

        drv->hide();
        CloseMainForm(main, f);
    }
};

QTEST_MAIN(TestDriveQuestionsSim)
#include "test_drive_questions_sim.moc"
