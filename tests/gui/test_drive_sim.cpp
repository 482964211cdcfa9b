// The drive window against vantel-sim on a pseudo-terminal, opened from the
// main window's tool button: set-up of the station, the link function, a
// frequency typed into the entry, forward run shown in the fields, meters
// and status, stop, and Escape hiding the window and unchecking its menu
// item; and a station that trips while it runs, whose alarm the RESET
// button clears without starting the motor again. With VANTEL_DRIVE_SHOT
// set, the running window is saved there as a PNG.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "controls/DriveControls.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "operation/DrvForm1.h"
#include "workspace/QtDispatcher.h"

class TestDriveSim : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(sim.Start({"--stations", "1"}));
    }

    void runForwardAndStop() {
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ini.ConnectInfo.Chk[0] = true;
        ini.ConnectInfo.InvType[0] = 0x2113;
        ini.ConnectInfo.Capacity[0] = 3000;
        ini.ConnectInfo.RomVer[0] = 50000;
        ini.ConnectInfo.Comment[0] = "sim";
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(sim.Path(), ini);
        TInverters1& inverters = line.inverters;

        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        QVERIFY(drv);
        QAction* item = main->Action(QStringLiteral("WinDrive"));
        QVERIFY(item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F9));
        QVERIFY(!drv->isVisible());
        main->ToolButton(QStringLiteral("ToolBtnDrive"))->click();
        QVERIFY(drv->isVisible());
        QVERIFY(item->isChecked());
        QCOMPARE(drv->windowTitle(), QStringLiteral("Operation mode"));
        QCOMPARE(drv->CmbInvNo()->count(), 1);
        QVERIFY(drv->CmbInvNo()->currentText().startsWith(QStringLiteral("01: ")));

        TDriveJob& job = drv->Job();
        QTRY_VERIFY_WITH_TIMEOUT(!job.SetupMode(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(job.Redraws() > 0, 5000);
        QCOMPARE(drv->TxtCondition()->text(), QStringLiteral("STOP"));
        QCOMPARE(drv->Field(DrvSpeed)->text(), QStringLiteral(" 0.00Hz"));
        QVERIFY(drv->CmdX(9)->isVisible());
        QVERIFY(!drv->CmdX(10)->isVisible());
        QVERIFY(drv->CmdX(1)->text().startsWith(QStringLiteral(" X1:")));

        // Frequency and operation through the link.
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        QLineEdit* ed = drv->EdSpeed()->Edit();
        ed->setFocus();
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("30"));
        QCOMPARE(drv->EdSpeed()->TextColour(), QColor(255, 0, 0));  // typed, not sent
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(drv->EdSpeed()->TextColour(), QColor(0, 0, 0));
        QCOMPARE(ed->text(), QStringLiteral("30.00"));
        drv->RunButton(TRunButton::Fwd)->click();
        QTRY_COMPARE_WITH_TIMEOUT(drv->Field(DrvSpeed)->text(), QStringLiteral(" 30.00Hz"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(drv->TxtCondition()->text(), QStringLiteral("FWD"), 5000);
        QCOMPARE(drv->Field(DrvCmdSpeed)->text(), QStringLiteral("30.00Hz"));
        QCOMPARE(drv->StatusText(0), QStringLiteral("Remote"));
        QVERIFY(drv->InputLamp(0)->On());  // FWD as the station sees it
        // 30 Hz of the simulator's 60 Hz maximum frequency: half scale.
        QTRY_COMPARE_WITH_TIMEOUT(drv->Meter(0)->Value(), drv->Meter(0)->Maximum() / 2, 5000);
        QVERIFY(drv->Meter(2)->Value() > 0);
        QVERIFY(drv->Field(DrvDrvCondition)->text().startsWith(QStringLiteral(" FWD ")));
        const QByteArray shot = qgetenv("VANTEL_DRIVE_SHOT");
        if (!shot.isEmpty()) {
            drv->raise();
            QTest::qWait(300);
            QVERIFY(drv->grab().save(QString::fromLocal8Bit(shot)));
        }

        drv->RunButton(TRunButton::Stop)->click();
        QTRY_COMPARE_WITH_TIMEOUT(drv->TxtCondition()->text(), QStringLiteral("STOP"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(drv->Field(DrvSpeed)->text(), QStringLiteral(" 0.00Hz"), 5000);
        QVERIFY(f->boxes.Shown.empty());

        // Escape hides the window; the menu item follows.
        QTest::keyClick(drv, Qt::Key_Escape);
        QVERIFY(!drv->isVisible());
        QVERIFY(!item->isChecked());
        // F9's item shows it again.
        item->trigger();
        QVERIFY(drv->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!job.SetupMode(), 10000);
        drv->hide();

        // The settings at exit: the station and "Multiple commands".
        drv->show();
        drv->ChkAllOK()->click();
        main->close();
        QCOMPARE(ini.DriveMode.InvInfo, 1);
        QVERIFY(ini.DriveMode.AllOn);
        main.reset();
        f.reset();
    }

    void resetAfterATripDoesNotRestart() {
        // A station of its own that trips (alarm 2) a few seconds after it starts.
        TSimProcess tripping;
        QVERIFY(tripping.Start({"--stations", "1", "--alarm", "1:2@6"}));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        TSimLine line(tripping.Path(), ini);
        TInverters1& inverters = line.inverters;
        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TDrvForm1* drv = main->DrvForm1();
        drv->show();
        TDriveJob& job = drv->Job();
        QTRY_VERIFY_WITH_TIMEOUT(!job.SetupMode(), 10000);
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        drv->RunButton(TRunButton::Fwd)->click();
        QVERIFY(drv->RunButton(TRunButton::Fwd)->isChecked());

        // The trip: the window puts STOP down by itself.
        QTRY_VERIFY_WITH_TIMEOUT(job.StatusWord() & (1u << 11), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(drv->RunButton(TRunButton::Stop)->isChecked(), 5000);

        // Every operation command word on the line from the reset on.
        std::vector<unsigned> words;
        inverters.OnMonitor = [&words](int tr, const std::string& frame) {
            if (tr == 0 && frame.size() >= 13 && frame.compare(4, 4, "WS06") == 0)
                words.push_back(std::stoul(frame.substr(9, 4), nullptr, 16));
        };
        drv->BtnRESET()->click();  // pressed, then released
        QTRY_VERIFY_WITH_TIMEOUT(!(job.StatusWord() & (1u << 11)), 10000);
        const int redraws = job.Redraws();
        QTRY_VERIFY_WITH_TIMEOUT(job.Redraws() >= redraws + 5, 10000);
        // The pulse: RESET, then nothing; never a run bit.
        QVERIFY(words.size() >= 2);
        QCOMPARE(words[0], 0x8000u);
        QCOMPARE(words[1], 0x0000u);
        for (unsigned w : words) QCOMPARE(w & 3u, 0u);
        QCOMPARE(drv->TxtCondition()->text(), QStringLiteral("STOP"));
        QVERIFY(drv->RunButton(TRunButton::Stop)->isChecked());
        QVERIFY(f->boxes.Shown.empty());
        inverters.OnMonitor = nullptr;
        main->close();
        main.reset();
        f.reset();
    }
};

QTEST_MAIN(TestDriveSim)
#include "test_drive_sim.moc"
