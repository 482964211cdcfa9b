// The trend page of the drive window against vantel-sim on a pseudo-terminal:
// a trace of the output frequency and current while the station runs
// forward, what a running trace disables, the history view after the stop,
// and the CSV, PNG and hard-copy (PDF) output. With VANTEL_TREND_SHOT set,
// the window with the stopped trend is saved there as a PNG.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "SimSupport.h"

#include <cmath>
#include "controls/DriveControls.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "operation/DrvForm1.h"
#include "operation/TracePanel.h"
#include "workspace/QtDispatcher.h"

class TestTraceSim : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(sim.Start({"--stations", "1"}));
    }

    void traceWhileRunningThenExport() {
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
        QTRY_VERIFY_WITH_TIMEOUT(!drv->Job().SetupMode(), 10000);
        // Run forward at 30 Hz so there is something to trace.
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        QLineEdit* ed = drv->EdSpeed()->Edit();
        ed->setFocus();
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("30"));
        QTest::keyClick(ed, Qt::Key_Return);
        drv->RunButton(TRunButton::Fwd)->click();
        QTRY_COMPARE_WITH_TIMEOUT(drv->TxtCondition()->text(), QStringLiteral("FWD"), 5000);

        auto* pages = drv->findChild<QTabWidget*>(QStringLiteral("Pages"));
        TTracePage* page = drv->TracePage();
        QVERIFY(pages && page);
        const int tab = pages->indexOf(page);
        QCOMPARE(pages->tabText(tab), QStringLiteral("Real time trending"));
        QVERIFY(pages->isTabVisible(tab));
        pages->setCurrentIndex(tab);
        TTraceJob& job = page->Job();
        QCOMPARE(job.Station(), 0);
        QVERIFY(page->Channel(0)->isChecked());   // settings default: output frequency
        QVERIFY(page->Channel(4)->isChecked());   // and output current
        QVERIFY(!page->CsvBtn()->isEnabled());    // nothing recorded yet

        page->TraceBtn()->click();
        QVERIFY(job.Running());
        QCOMPARE(page->TraceBtn()->text(), QStringLiteral("Sto&p"));
        QCOMPARE(drv->StatusText(1), QStringLiteral("Excuting trending"));
        QVERIFY(!page->ItemDspCheck()->isEnabled());
        QVERIFY(!page->CopyBtn()->isEnabled());
        QVERIFY(!pages->tabBar()->isEnabled());
        QVERIFY(!page->ScrollBar()->isVisible());
        // Nothing else of the main window may use the line meanwhile.
        const auto action = [&](const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); };
        for (const char* n : {"OpCircumItem", "InvOpenItem", "InvSaveItem", "OpNowInfo"}) {
            QVERIFY2(action(n), n);
            QVERIFY2(!action(n)->isEnabled(), n);
        }
        // 200 ms per division: a sample every 20 ms, the picture scrolls.
        RunEventLoop(1500);
        QVERIFY(job.Count() > 40);
        QVERIFY(page->Panel()->EndMs() > 1000);
        int fresh = 0;
        for (int i = 0; i < job.Count(); ++i) {
            const auto& s = job.Sample(i);
            QCOMPARE(s[1], TTraceJob::kNotRecorded);
            if (s[0] < TTraceJob::kGap) {
                ++fresh;
                QVERIFY(s[0] > 0 && s[0] <= 20000);
            }
        }
        QVERIFY(fresh > 3);

        page->TraceBtn()->click();
        QVERIFY(!job.Running());
        QCOMPARE(drv->StatusText(1), QString());
        QVERIFY(action("InvOpenItem")->isEnabled());
        QVERIFY(action("OpNowInfo")->isEnabled());
        QVERIFY(!action("InvSaveItem")->isEnabled());  // no editor window open
        QVERIFY(pages->tabBar()->isEnabled());
        QVERIFY(page->CopyBtn()->isEnabled());
        QVERIFY(page->CsvBtn()->isEnabled());
        QVERIFY(page->ScrollBar()->isVisible());
        QCOMPARE(page->ScrollBar()->maximum(), job.ScrollMax());
        QCOMPARE(page->ScrollBar()->value(), job.ScrollStart(page->Panel()->width()));
        // The page says how many samples the line could not fill, and
        // nothing when it filled them all.
        int empty = 0;
        for (int i = 0; i < job.Count(); ++i)
            empty += job.Sample(i)[0] == TTraceJob::kGap || job.Sample(i)[4] == TTraceJob::kGap ? 1 : 0;
        if (empty > 0) {
            QCOMPARE(page->EmptyInfo()->text(), QStringLiteral("%1 of %2 samples empty").arg(empty).arg(job.Count()));
            QVERIFY(page->EmptyInfo()->toolTip().endsWith(QStringLiteral("every channel every 20 ms")));
        } else {
            QCOMPARE(page->EmptyInfo()->text(), QString());
        }

        // The exports.
        QTemporaryDir dir;
        QStringList asked;
        page->FileChooser = [&](const QString& title, const QString&, const QString& suffix) {
            asked << title;
            return dir.filePath(QStringLiteral("trend.") + suffix);
        };
        page->CsvBtn()->click();
        QFile csv(dir.filePath(QStringLiteral("trend.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // When, where and how, then the columns: the frequency in hertz.
        QCOMPARE(lines[0], QByteArray("# Vantel real-time trend"));
        QVERIFY(lines[1].startsWith("# First sample (Time [ms] 0): 20"));
        QCOMPARE(lines[2], QByteArray("# Station: 01"));
        QVERIFY2(lines[3].startsWith("# Model: ") && lines[3].size() > 10, lines[3].constData());
        QCOMPARE(lines[4], QByteArray("# Time base: 200ms per division, one sample every 20 ms"));
        QCOMPARE(lines[5], QByteArray("Time [ms],Output frequency [Hz],Output frequency [% of max. frequency],"
                                      "Output current [%],Output current raw"));
        QCOMPARE(lines.size(), 6 + job.Count() + 1);  // header, samples, final newline
        // Forward at 30 Hz: the fresh samples of the output frequency near it.
        int nearThirty = 0;
        for (int i = 6; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].split(',');
            if (cells.size() > 1 && !cells[1].isEmpty() && std::abs(cells[1].toDouble() - 30.0) < 0.5) ++nearThirty;
        }
        QVERIFY(nearThirty > 0);
        page->PngBtn()->click();
        QImage png(dir.filePath(QStringLiteral("trend.png")));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() >= 2 * page->Panel()->width());
        QVERIFY(page->HardCopy(dir.filePath(QStringLiteral("copy.pdf"))));
        QFile pdf(dir.filePath(QStringLiteral("copy.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(4) == "%PDF");
        // Nothing is left beside the files written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        const QByteArray keep = qgetenv("VANTEL_TREND_EXPORTS");
        if (!keep.isEmpty()) {
            for (const char* n : {"trend.csv", "trend.png", "copy.pdf"}) {
                QFile::remove(QString::fromLocal8Bit(keep) + QLatin1Char('/') + QLatin1String(n));
                QFile::copy(dir.filePath(QLatin1String(n)), QString::fromLocal8Bit(keep) + QLatin1Char('/') + QLatin1String(n));
            }
        }
        QCOMPARE(asked, (QStringList{"Save as CSV", "Save as PNG"}));
        QVERIFY(f->boxes.Shown.empty());
        // A hard copy that cannot be written (its folder is a file) fails
        // with a message and writes nothing; one over the copy made before
        // replaces it whole.
        QVERIFY(!page->HardCopy(dir.filePath(QStringLiteral("trend.csv/copy.pdf"))));
        QCOMPARE(f->boxes.Shown.size(), std::size_t(1));
        QVERIFY2(f->boxes.Shown[0].Text.find("trend.csv") != std::string::npos, f->boxes.Shown[0].Text.c_str());
        f->boxes.Shown.clear();
        QVERIFY(page->HardCopy(dir.filePath(QStringLiteral("copy.pdf"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        pdf.close();
        QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(4) == "%PDF");

        const QByteArray shot = qgetenv("VANTEL_TREND_SHOT");
        if (!shot.isEmpty()) {
            // A longer trend at "1s", where the station keeps up with the period.
            page->XCmb()->setCurrentIndex(2);
            emit page->XCmb()->activated(2);
            page->TraceBtn()->click();
            RunEventLoop(6000);
            page->TraceBtn()->click();
            drv->raise();
            QTest::qWait(300);
            QVERIFY(drv->grab().save(QString::fromLocal8Bit(shot)));
        }

        // Hiding the window stops a running trace.
        page->TraceBtn()->click();
        QVERIFY(job.Running());
        drv->hide();
        QVERIFY(!job.Running());
        drv->RunButton(TRunButton::Stop)->click();
        main->close();
        main.reset();
        f.reset();
    }
};

QTEST_MAIN(TestTraceSim)
#include "test_trace_sim.moc"
