// The drive window's "Autotuning" page against vantel-sim on a
// pseudo-terminal: the motor data shown, a remote FWD tuning run through the
// modal tuning dialog to its end, and the tuned values marked as changed;
// a run that the main window's cancel of all running operations ends; and a
// station that trips during the tuning, after which the dialog takes the run
// command back before it closes.
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "operation/DrvForm1.h"
#include "operation/TuningDlg1.h"
#include "operation/TuningTab.h"
#include "workspace/MainForm.h"
#include "workspace/QtDispatcher.h"

class TestTuningSim : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(sim.Start({"--stations", "1", "--tuning-time", "2"}));
    }

    void tuningRun_data() {
        QTest::addColumn<bool>("cancelFromMain");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled by the main window") << true;
    }
    void tuningRun() {
        QFETCH(bool, cancelFromMain);
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(sim.Path(), ini);
        TInverters1& inverters = line.inverters;

        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        drv->show();
        TDriveJob& job = drv->Job();
        QTRY_VERIFY_WITH_TIMEOUT(!job.SetupMode(), 10000);
        // Remote run: the link gives the operation command.
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        QTRY_COMPARE_WITH_TIMEOUT(drv->StatusText(0), QStringLiteral("Remote"), 5000);

        TTuningTab* tab = drv->TuningTab();
        const int index = drv->Pages()->indexOf(tab);
        QVERIFY(drv->Pages()->isTabVisible(index));
        drv->Pages()->setCurrentIndex(index);
        QVERIFY(tab->Motor(1)->isVisibleTo(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->Before(TTuningPage::R1)->text().isEmpty(), 8000);
        const QString beforeX = tab->Before(TTuningPage::X1)->text();

        tab->Turn(1)->click();  // FWD
        tab->Item(1)->click();  // with the no-load current
        f->boxes.Answers = {mrOK};
        int dialogResult = -1;
        QTimer watch;
        if (cancelFromMain) {
            // As the other windows do on a communication error: the running
            // tuning is cancelled with everything else.
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
                for (TTuningDlg1* d : main->findChildren<TTuningDlg1*>()) {
                    if (!d->isVisible() || !f->sys->TuningBusy) continue;
                    watch.stop();
                    QObject::connect(d, &QDialog::finished, d, [&](int r) { dialogResult = r; });
                    main->CancelRunningOperations();
                }
            });
            watch.start();
        }
        tab->TuningStart()->click();  // returns once the modal dialog has closed
        QCOMPARE(f->boxes.Shown.size(), std::size_t{1});
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Warning"));
        QVERIFY(!f->sys->TuningBusy);
        if (cancelFromMain) {
            QCOMPARE(dialogResult, int(QDialog::Rejected));
            // The run command was taken back: the drive stops.
            QTRY_COMPARE_WITH_TIMEOUT(drv->TxtCondition()->text(), QStringLiteral("STOP"), 5000);
            main->close();
            return;
        }
        for (int k = 0; k < 3; ++k) {
            QVERIFY(!tab->After(k)->text().isEmpty());
            // The simulator never measures the old value again.
            QCOMPARE(tab->After(k)->palette().color(QPalette::Window), QColor(Qt::red));
        }
        QVERIFY(tab->After(2)->text() != beforeX);
        main->close();
        main.reset();
        f.reset();
    }

    void tripDuringTuningTakesTheRunCommandBack() {
        // A station of its own whose tuning would run for a minute but that
        // trips with the tuning alarm first.
        QProcess tripping;
        tripping.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        tripping.setArguments({"--stations", "1", "--tuning-time", "60", "--alarm", "1:37@10"});
        tripping.start();
        QVERIFY(tripping.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(tripping.canReadLine(), 5000);
        const QString path = QString::fromUtf8(tripping.readLine()).trimmed();
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(path, ini);
        TInverters1& inverters = line.inverters;
        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        drv->show();
        TDriveJob& job = drv->Job();
        QTRY_VERIFY_WITH_TIMEOUT(!job.SetupMode(), 10000);
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        QTRY_COMPARE_WITH_TIMEOUT(drv->StatusText(0), QStringLiteral("Remote"), 5000);
        TTuningTab* tab = drv->TuningTab();
        drv->Pages()->setCurrentIndex(drv->Pages()->indexOf(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->Before(TTuningPage::R1)->text().isEmpty(), 8000);
        const QString beforeR1 = tab->Before(TTuningPage::R1)->text();

        // The operation command words the master sends from the start on.
        std::vector<unsigned> words;
        inverters.OnMonitor = [&words](int tr, const std::string& frame) {
            if (tr == 0 && frame.size() >= 13 && frame.compare(4, 4, "WS06") == 0)
                words.push_back(std::stoul(frame.substr(9, 4), nullptr, 16));
        };
        tab->Turn(1)->click();  // FWD
        f->boxes.Answers = {mrOK, mrOK};
        tab->TuningStart()->click();  // returns once the modal dialog has closed
        QCOMPARE(f->boxes.Shown.size(), std::size_t{2});
        QCOMPARE(f->boxes.Shown[1].Caption, std::string("Error"));
        QCOMPARE(f->boxes.Shown[1].Text, std::string("Failed autotuning"));
        QVERIFY(!f->sys->TuningBusy);
        // The stop went out before the dialog closed.
        QCOMPARE(words, std::vector<unsigned>{0u});
        for (int k = 0; k < 3; ++k) QVERIFY(tab->After(k)->text().isEmpty());
        QCOMPARE(tab->Before(TTuningPage::R1)->text(), beforeR1);
        inverters.OnMonitor = nullptr;
        main->close();
        main.reset();
        f.reset();
        tripping.terminate();
        if (!tripping.waitForFinished(3000)) tripping.kill();
        tripping.waitForFinished(3000);
    }
};

QTEST_MAIN(TestTuningSim)
#include "test_tuning_sim.moc"
