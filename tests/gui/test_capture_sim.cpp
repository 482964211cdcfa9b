// "Capture on alarm" against vantel-sim with an alarm at a chosen time: the
// trend page's option kept in the settings, the incident written into the
// user's data folder with its plot and told on the page, and the alarm
// window's "Trend around this trip" opening it. Without the option the
// trend watches no alarm.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "SimSupport.h"

#include "jobs/Incident.h"
#include "jobs/RecorderJob.h"
#include "link/Inverters1.h"
#include "operation/AlmForm1.h"
#include "operation/DrvForm1.h"
#include "operation/IncidentView.h"
#include "operation/TracePanel.h"

class TestCaptureSim : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;
    QTemporaryDir data;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // The trip comes once the trend has run longer than its pre-trip
        // window, also on a slow start.
        QVERIFY(sim.Start({"--stations", "1", "--model", "8467:3000:2300", "--alarm", "1:37@6"}));
    }

    void captureWritesTheIncidentAndTheAlarmWindowOpensIt() {
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0, 0x2113, 3000, 2300);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        ini.TraceParam.Xdiv = 1;  // a sample every 50 ms
        ini.TraceParam.CapturePre = 1;
        ini.TraceParam.CapturePost = 1;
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
        QCOMPARE(page->CaptureCheck()->text(), QStringLiteral("Capture on alarm"));
        QVERIFY(!page->CaptureCheck()->isChecked());  // off unless chosen
        QVERIFY(page->Recorder());

        // Without capture the trend watches no alarm.
        page->TraceBtn()->click();
        QVERIFY(page->Job().Running());
        QVERIFY(!page->Recorder()->Watching());
        page->TraceBtn()->click();

        page->CaptureCheck()->setChecked(true);
        QVERIFY(ini.TraceParam.Capture);  // kept like the page's other options
        QVERIFY(!page->Recorder()->Watching());  // only while the trend runs
        page->TraceBtn()->click();
        QVERIFY(page->Recorder()->Watching());
        QTRY_VERIFY_WITH_TIMEOUT(!page->LastIncident().isEmpty(), 30000);
        QVERIFY(page->CaptureStatus()->text().startsWith(QStringLiteral("Incident written: ")));
        const QString path = page->LastIncident();
        QVERIFY2(path.startsWith(data.path() + QStringLiteral("/vantel/incidents/station01-")), qPrintable(path));
        QVERIFY(QFile::exists(path.left(path.size() - 9) + QStringLiteral(".png")));
        TIncident in;
        std::string error;
        QVERIFY2(vantel::ReadIncidentFile(path.toStdString(), in, &error), error.c_str());
        QCOMPARE(in.TripIndex, 20);
        QCOMPARE(in.Alarm.Latest.Code, std::string("MMF"));
        page->TraceBtn()->click();
        QVERIFY(!page->Recorder()->Watching());

        // The alarm window shows the station tripped with MMF, and the trend
        // the recorder kept around it.
        TAlmForm1* alm = main->AlmForm1();
        main->ToolButton(QStringLiteral("ToolBtnAlarm"))->click();
        QVERIFY(alm->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(alm->AlarmNowCode()->text(), QStringLiteral("MMF"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(alm->BtnTrend()->isVisible(), 10000);
        QCOMPARE(alm->BtnTrend()->text(), QStringLiteral("Trend around this trip"));
        QCOMPARE(alm->IncidentPath(), path);
        alm->BtnTrend()->click();
        QVERIFY(alm->IncidentView() && alm->IncidentView()->isVisible());
        QCOMPARE(alm->IncidentView()->PathLabel()->text(), path);
        QVERIFY(!alm->IncidentView()->Plot()->pixmap().isNull());
        // Esc puts the view away.
        QTest::keyClick(alm->IncidentView(), Qt::Key_Escape);
        QTRY_VERIFY(!alm->IncidentView()->isVisible());
        QVERIFY(f->boxes.Shown.empty());
        CloseMainForm(main, f);
    }
};

QTEST_MAIN(TestCaptureSim)
#include "test_capture_sim.moc"
