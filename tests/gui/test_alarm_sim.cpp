// The alarm window against vantel-sim with a tripped station, opened from the
// main window's tool button: the latest alarm with its name, the history, the
// data recorded at the alarm with the terminal lamps, the flashing code
// field, "Print" handing over the print table with the monitor timers off,
// and Escape and F10 hiding and showing it with the menu item following.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "controls/DriveControls.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "operation/AlmForm1.h"
#include "printing/PrintForm1.h"
#include "workspace/QtDispatcher.h"

class TestAlarmSim : public QObject {
    Q_OBJECT
private:
    QProcess sim;
    QString device;

private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"))) QSKIP("vantel-sim is not built");
        sim.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        // VX21S4 (ROM 2300): alarm 5 ("XF") earlier, alarm 37 ("MMF") now.
        sim.setArguments({"--stations", "1", "--model", "8467:3000:2300", "--alarm", "1:5", "--alarm", "1:37"});
        sim.start();
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        device = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(device.startsWith(QLatin1Char('/')));
    }
    void cleanupTestCase() {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(3000)) sim.kill();
            sim.waitForFinished(3000);
        }
    }

    void showsTheTrippedStation() {
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ini.ConnectInfo.Chk[0] = true;
        ini.ConnectInfo.InvType[0] = 0x2113;
        ini.ConnectInfo.Capacity[0] = 3000;
        ini.ConnectInfo.RomVer[0] = 2300;
        ini.ConnectInfo.Comment[0] = "sim";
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
        TAlmForm1* alm = main->AlmForm1();
        QVERIFY(alm);
        QAction* item = main->Action(QStringLiteral("WinAlarm"));
        QVERIFY(item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F10));
        QVERIFY(!alm->isVisible());
        main->ToolButton(QStringLiteral("ToolBtnAlarm"))->click();
        QVERIFY(alm->isVisible());
        QVERIFY(item->isChecked());
        QCOMPARE(alm->windowTitle(), QStringLiteral("Alarm monitor"));
        QCOMPARE(alm->CmbInvNo()->count(), 1);

        TAlarmJob& job = alm->Job();
        QTRY_VERIFY_WITH_TIMEOUT(job.Displays() >= 2, 10000);
        QCOMPARE(alm->AlarmNowCode()->text(), QStringLiteral("MMF"));
        QCOMPARE(alm->AlarmNowText()->text(), QStringLiteral("Motor measurement failed"));
        QCOMPARE(alm->Field(Alarm1Text)->text(), QStringLiteral("XF:External fault input"));
        QCOMPARE(alm->Field(Alarm1Text)->toolTip(), alm->Field(Alarm1Text)->text());
        // The simulator's recorded data: 30.00 Hz, 130 % current, FWD only.
        QCOMPARE(alm->Field(AlmRealFrq)->text(), QStringLiteral(" 30.00Hz"));
        QCOMPARE(alm->Field(AlmRealCurrent)->text(), QStringLiteral("130.00%"));
        QCOMPARE(alm->Field(AlmCmdTrq)->text(), QString());  // not recorded by this series
        QVERIFY(!alm->Label(AlmCmdTrq)->isEnabled());
        QVERIFY(alm->InputLamp(0)->On());
        QVERIFY(!alm->InputLamp(1)->On());
        QVERIFY(alm->OutputLamp(0)->On());
        QVERIFY(!alm->OutputLamp(1)->On());
        QVERIFY(alm->OutputLamp(2)->On());
        // The alarm is active: the code field flashes.
        QTRY_VERIFY_WITH_TIMEOUT(job.Flashing(), 3000);
        const QColor c1 = alm->AlarmNowCode()->palette().color(QPalette::WindowText);
        QTRY_VERIFY_WITH_TIMEOUT(alm->AlarmNowCode()->palette().color(QPalette::WindowText) != c1, 2000);

        // "Print" hands over the table with the monitor timers off.
        int rows = 0;
        bool timersOff = false;
        connect(alm, &TAlmForm1::PrintRequested, this, [&](const TAlarmPrintData& d) {
            rows = static_cast<int>(d.Rows().size());
            timersOff = !main->MonitorTimersOn();
            QCOMPARE(d.Rows().front()[1], std::string("MMF:Motor measurement failed"));
        });
        // The main window opens the print dialog on its alarm page, laid out
        // from the same data.
        bool dialogSeen = false;
        WhenModal([&](QWidget* w) {
            auto* form = qobject_cast<TPrintForm1*>(w);
            QVERIFY(form);
            dialogSeen = true;
            QCOMPARE(form->SelectedKind(), TPrintKind::Alarm);
            QVERIFY(form->PrepareGrid());
            bool alarmRow = false;
            for (const auto& row : form->Job().Grid.Cells)
                for (const QString& cell : row)
                    if (cell == QStringLiteral("MMF:Motor measurement failed")) alarmRow = true;
            QVERIFY(alarmRow);
            form->reject();
        });
        alm->BtnPrint()->click();
        QVERIFY(dialogSeen);
        QVERIFY(rows > 10);
        QVERIFY(timersOff);
        QVERIFY(main->MonitorTimersOn());
        QVERIFY(f->boxes.Shown.empty());

        // Escape hides the window; the menu item follows; F10's item shows it.
        QTest::keyClick(alm, Qt::Key_Escape);
        QVERIFY(!alm->isVisible());
        QVERIFY(!item->isChecked());
        QVERIFY(job.PrintRows().empty());
        item->trigger();
        QVERIFY(alm->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!job.PrintRows().empty(), 10000);

        main->close();
        QCOMPARE(ini.AlarmInvInfo, 1);
        main.reset();
        f.reset();
    }
};

QTEST_MAIN(TestAlarmSim)
#include "test_alarm_sim.moc"
