// File > Commissioning report against vantel-sim: the dialog lists the
// connected stations, runs the report job over the program's station set
// and writes the PDF whole; a station that is connected but silent is in
// the report as such; a run stopped with Cancel writes nothing.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "jobs/ReportJob.h"
#include "workspace/ReportDlg.h"

class TestReportDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
    }

    void writesTheReportOfTheCheckedStations() {
        TSimProcess sim;
        // Station 1 tripped (37 "MMF" after 5 "XF"); station 3 is in the
        // list but not on the line.
        QVERIFY(sim.Start({"--stations", "1,2", "--model", "mixed", "--alarm", "1:5", "--alarm", "1:37"}));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        for (int k : {0, 1, 2}) ConnectStation(ini, k);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 0;
        TSimLine line(sim.Path(), ini);
        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
        main->SetReadEnabled(true);
        QAction* item = main->Action(QStringLiteral("ReportItem"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Commissioning &report..."));

        TReportDlg dlg(main.get());
        QCOMPARE(dlg.Stations()->count(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(dlg.Stations()->item(i)->checkState(), Qt::Checked);
        // The file comes from the save dialog when none is typed.
        const QString pdf = f->temp.path() + QStringLiteral("/acceptance.pdf");
        int asked = 0;
        dlg.ChoosePdf = [&](const QString&) {
            ++asked;
            return pdf;
        };
        dlg.MakeButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(dlg.Output()->text(), pdf);
        QVERIFY(!dlg.MakeButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.Written().isEmpty(), 60000);
        QCOMPARE(dlg.Written(), pdf);
        QVERIFY(dlg.MakeButton()->isEnabled());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        // Cover, a page for each station at least.
        QVERIFY2(dlg.Pages() >= 4, qPrintable(QString::number(dlg.Pages())));
        QVERIFY2(dlg.Message()->text().contains(QStringLiteral("2 of 3 stations answered")),
                 qPrintable(dlg.Message()->text()));

        const TReportData& d = dlg.Job()->Data();
        QCOMPARE(d.Stations.size(), std::size_t{3});
        QVERIFY(d.Stations[0].Answered && d.Stations[1].Answered && !d.Stations[2].Answered);
        QVERIFY(!d.Stations[0].ModelName.empty());
        QVERIFY(d.Stations[0].AlarmRead);
        QCOMPARE(d.Stations[0].Alarm.Latest.Code, std::string("MMF"));
        QCOMPARE(d.Stations[0].Alarm.History[0].Code, std::string("XF"));
        QVERIFY(d.Stations[1].CodesRead > 0);
        QVERIFY(dlg.Job()->Outcome().Is(TJobResult::TKind::TimedOut));
        QCOMPARE(dlg.Job()->Outcome().InvNo, 2);
    }

    void cancelWritesNothing() {
        TSimProcess sim;
        QVERIFY(sim.Start({"--stations", "1"}));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 0;
        TSimLine line(sim.Path(), ini);
        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
        TReportDlg dlg(main.get());
        const QString pdf = f->temp.path() + QStringLiteral("/never.pdf");
        dlg.Output()->setText(pdf);
        dlg.MakeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Job()->Position() >= 0 && !dlg.Job()->StatusText().empty(), 10000);
        QCOMPARE(dlg.CloseButton()->text(), QStringLiteral("&Cancel"));
        dlg.CloseButton()->click();
        QVERIFY(dlg.Job()->Finished());
        QVERIFY(dlg.Job()->Outcome().Is(TJobResult::TKind::Cancelled));
        QVERIFY(dlg.Message()->text().startsWith(QStringLiteral("Cancelled")));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(dlg.Written().isEmpty());
    }
};

QTEST_MAIN(TestReportDialog)
#include "test_report_dialog.moc"
