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
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "jobs/Journal.h"
#include "jobs/ReportJob.h"
#include "workspace/ReportDlg.h"

// Each test starts its own simulator process, fixture and main form, so no connection or journal
// is shared between tests; only the temporary home folder lives as long as the test case.
class TestReportDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;
private slots:
    void initTestCase() {
        // QSKIP in initTestCase skips every test of the class, since each one needs the simulator.
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        // The user's own journal is never read by a test.
        QVERIFY(home.isValid());
        // The member folder outlives each test, so the redirected data folder stays valid for all
        // of them.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
    }

    void writesTheReportOfTheCheckedStations() {
        TSimProcess sim;
        // Station 1 tripped (37 "MMF" after 5 "XF"); station 3 is in the
        // list but not on the line.
        QVERIFY(sim.Start({"--stations", "1,2", "--model", "mixed", "--alarm", "1:5", "--alarm", "1:37"}));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        // Three stations are connected in the settings while the simulator serves only two; the
        // third is the silent one the report must still list.
        for (int k : {0, 1, 2}) ConnectStation(ini, k);
        // A short answer interval and no retries keep the silent station from holding the run up
        // for long, well inside the 60 s wait below.
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 0;
        TSimLine line(sim.Path(), ini);
        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
        // Reading is switched on before the menu item's state is checked.
        main->SetReadEnabled(true);
        QAction* item = main->Action(QStringLiteral("ReportItem"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Commissioning &report..."));

        // The journal: two writes to station 1 in the period, one before it,
        // one to station 2.
        const std::string journalPath = (f->temp.path() + QStringLiteral("/journal.sqlite3")).toStdString();
        {
            // Scoped so the journal is closed before the dialog opens the same file.
            TJournal journal(journalPath);
            QVERIFY(journal.IsOpen());
            // Entries are placed 3600000 ms (one hour) either side of this start of the period:
            // the one at day - 3600000 falls before it and must be left out of the report.
            const std::int64_t day = *TJournal::ParseTime("2026-12-10");
            auto entry = [](int station, const char* code, std::int64_t when, const char* oldText, const char* newText) {
                TJournalEntry e;
                e.Station = station;
                e.Code = code;
                e.TimeMs = when;
                // The raw values are fixed; only the texts are checked below.
                e.OldRaw = 1;
                e.OldText = oldText;
                e.NewRaw = 2;
                e.NewText = newText;
                e.User = "tester";
                e.Source = "change dialog";
                return e;
            };
            QVERIFY(journal.AddAll({entry(1, "F07", day - 3600000, "0.2Hz", "0.7Hz"),
                                    entry(1, "F07", day + 3600000, "0.7Hz", "1.0Hz"),
                                    entry(1, "F08", day + 7200000, "0.00s", "0.25s"),
                                    entry(2, "F03", day + 3600000, "60Hz", "50Hz")}));
        }
        TReportDlg dlg(main.get());
        dlg.JournalPath = journalPath;
        dlg.Since()->setText(QStringLiteral("2026-12-10"));
        QCOMPARE(dlg.Stations()->count(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(dlg.Stations()->item(i)->checkState(), Qt::Checked);
        // The file comes from the save dialog when none is typed.
        const QString pdf = f->temp.path() + QStringLiteral("/acceptance.pdf");
        int asked = 0;
        // Stands in for the save dialog: counts how often it is asked and always answers with the
        // test's path.
        dlg.ChoosePdf = [&](const QString&) {
            ++asked;
            return pdf;
        };
        // The output field is empty, so Make must ask for a file exactly once and write the answer
        // into the field.
        dlg.MakeButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(dlg.Output()->text(), pdf);
        // The button stays disabled while the job runs in the background.
        QVERIFY(!dlg.MakeButton()->isEnabled());
        // Written() stays empty until the PDF is complete, so this waits for the whole job.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.Written().isEmpty(), 60000);
        QCOMPARE(dlg.Written(), pdf);
        QVERIFY(dlg.MakeButton()->isEnabled());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A finished file begins with the PDF signature.
        QVERIFY(file.read(5) == "%PDF-");
        // Cover, a page for each station at least.
        QVERIFY2(dlg.Pages() >= 4, qPrintable(QString::number(dlg.Pages())));
        QVERIFY2(dlg.Message()->text().contains(QStringLiteral("2 of 3 stations answered")),
                 qPrintable(dlg.Message()->text()));

        // The stations are in the order they were connected, so index 2 is the silent one.
        const TReportData& d = dlg.Job()->Data();
        QCOMPARE(d.Stations.size(), std::size_t{3});
        QVERIFY(d.Stations[0].Answered && d.Stations[1].Answered && !d.Stations[2].Answered);
        QVERIFY(!d.Stations[0].ModelName.empty());
        QVERIFY(d.Stations[0].AlarmRead);
        // Alarm 5 was raised before 37, so the latest code is MMF and the first history entry is
        // XF.
        QCOMPARE(d.Stations[0].Alarm.Latest.Code, std::string("MMF"));
        QCOMPARE(d.Stations[0].Alarm.History[0].Code, std::string("XF"));
        QVERIFY(d.Stations[1].CodesRead > 0);
        QCOMPARE(d.Period, std::string("since 2026-12-10"));
        QVERIFY(d.Stations[0].JournalRead);
        // Station 1 keeps only its two changes inside the period, the 0.7Hz to 1.0Hz one first and
        // the F08 one second; station 2 has its one.
        QCOMPARE(d.Stations[0].Journal.size(), std::size_t{2});
        QCOMPARE(d.Stations[0].Journal[0].Code, std::string("F07"));
        QCOMPARE(d.Stations[0].Journal[0].OldText, std::string("0.7Hz"));
        QCOMPARE(d.Stations[0].Journal[0].NewText, std::string("1.0Hz"));
        QCOMPARE(d.Stations[0].Journal[1].Code, std::string("F08"));
        QCOMPARE(d.Stations[1].Journal.size(), std::size_t{1});
        QVERIFY(!d.Stations[2].JournalRead);  // did not answer: no page sections
        // The run as a whole ends TimedOut and names InvNo 2, the index of the silent station, yet
        // the PDF was still written.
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
        // A typed path means no save dialog is asked for.
        dlg.Output()->setText(pdf);
        dlg.MakeButton()->click();
        // Waits until the job is really under way before cancelling.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Job()->Position() >= 0 && !dlg.Job()->StatusText().empty(), 10000);
        QCOMPARE(dlg.CloseButton()->text(), QStringLiteral("&Cancel"));
        dlg.CloseButton()->click();
        // Checked right after the click, with no wait: the job has already ended once Cancel
        // returns.
        QVERIFY(dlg.Job()->Finished());
        QVERIFY(dlg.Job()->Outcome().Is(TJobResult::TKind::Cancelled));
        QVERIFY(dlg.Message()->text().startsWith(QStringLiteral("Cancelled")));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(dlg.Written().isEmpty());
    }
};

QTEST_MAIN(TestReportDialog)
#include "test_report_dialog.moc"
