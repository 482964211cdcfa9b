// The drive window against vantel-sim on a pseudo-terminal, where what it
// shows must belong to the station selected, now: a station that falls
// silent while the trend records (the time-out question is asked once, the
// trend is stopped while the box is open and records nothing behind it, and
// after the answer the station is set up again and the trend goes on), and
// the station list switched between two stations of different families on a
// line with latency, in the middle of the poll batches.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "link/LineResults.h"
#include "model/KorvanSerFile.h"
#include "operation/DrvForm1.h"
#include "operation/TracePanel.h"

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
private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
    }

    void trendStopsAroundTheTimeOutQuestionAndGoesOnAfterIt() {
        TSimProcess sim;
        QVERIFY(sim.Start({"--stations", "1"}));
        auto f = std::make_unique<TGuiFixture>();
        TSlowReader reader;
        TMessageServiceScope scope(reader);
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(sim.Path(), ini);

        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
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
            sim.Pause(false);
        };
        sim.Pause(true);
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

    void stationSwitchShowsTheSelectedStationsModel() {
        TSimProcess sim;
        QVERIFY(sim.Start({"--stations", "1,2", "--model", "1=8467:3000:50000", "--model", "2=16674:370:1200",
                           "--latency", "12"}));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        // Stored as detected: station 1 VX21S4a, station 2 MN21SEU2.
        const std::uint16_t type[2] = {0x2113, 0x4122}, cap[2] = {3000, 370}, rom[2] = {50000, 1200};
        for (int i = 0; i < 2; ++i) ConnectStation(ini, i, type[i], cap[i], rom[i]);
        ini.TransmitInfo.AnsInterval = 1000;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(sim.Path(), ini);

        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        drv->show();
        QTRY_VERIFY_WITH_TIMEOUT(!drv->Job().SetupMode(), 10000);
        QCOMPARE(drv->CmbInvNo()->count(), 2);
        auto* pages = drv->findChild<QTabWidget*>(QStringLiteral("Pages"));
        auto* life = drv->findChild<QLabel*>(QStringLiteral("LblLifeMain"));
        auto* x6 = drv->findChild<QWidget*>(QStringLiteral("CmdX6"));
        QVERIFY(pages && life && x6);
        const int trendTab = pages->indexOf(drv->TracePage());
        const auto ser = [&](int i) { return f->sys->GetSerFile(type[i], cap[i], rom[i]); };
        QVERIFY(ser(0) && ser(1));
        QVERIFY(ser(0)->SwTab(2) != ser(1)->SwTab(2));

        for (int k = 0; k < 8; ++k) {
            const int to = k % 2 == 0 ? 1 : 0;
            // Somewhere in a poll batch of the station shown.
            RunEventLoop(70 + 23 * k);
            drv->CmbInvNo()->setCurrentIndex(to);
            emit drv->CmbInvNo()->activated(to);
            QTRY_VERIFY_WITH_TIMEOUT(!drv->Job().SetupMode(), 10000);
            RunEventLoop(400);
            const auto want = ser(to);
            const QString where = QStringLiteral("switch %1 to station %2").arg(k).arg(to + 1);
            QVERIFY2(drv->Job().Ser().get() == want.get(), qPrintable(where));
            QVERIFY2(pages->isTabVisible(trendTab) == want->SwTab(2), qPrintable(where));
            QVERIFY2(x6->isVisibleTo(drv) == TKorvanSerFile::TerminalExists(6, want->XNum), qPrintable(where));
            QVERIFY2(life->text() == QString::fromStdString(std::to_string(want->LifeMain) +
                                                            "% Less than life expectancy"),
                     qPrintable(where + QStringLiteral(": ") + life->text()));
            QVERIFY2(drv->Job().CurrentInvNo() == to, qPrintable(where));
        }
        QVERIFY(f->boxes.Shown.empty());

        drv->hide();
        CloseMainForm(main, f);
    }
};

QTEST_MAIN(TestDriveQuestionsSim)
#include "test_drive_questions_sim.moc"
