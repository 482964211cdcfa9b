// Help that helps: every topic a window opens has a page of its own with
// real content (what the window is for, its controls, keys and messages),
// reachable from the contents; and F1 in each window, the monitor windows,
// their pages and the service windows included, opens that page.
#include <QtTest>

#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocument>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "link/Inverters1.h"
#include "operation/AlmForm1.h"
#include "operation/DrvForm1.h"
#include "operation/IncidentView.h"
#include "transfer/InvForm1.h"
#include "transfer/InvSearch1.h"
#include "workspace/AboutBox.h"
#include "workspace/CommMonitor.h"
#include "workspace/DebugForm.h"
#include "workspace/HelpKeys.h"
#include "workspace/HelpViewer.h"
#include "workspace/JournalForm.h"
#include "workspace/ReportDlg.h"

namespace {
const QString kHelp = QStringLiteral(VANTEL_PROGRAM_DIR "/help");

QString PageText(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return doc.toPlainText();
}

QString Topic(TMainForm* m) { return QFileInfo(m->HelpViewer()->CurrentPage()).completeBaseName(); }
}  // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(sim.Start({"--stations", "1"}));
    }

    // Each topic's page: installed beside the program, linked from the
    // contents, more than a sentence, with its controls or keys.
    void everyTopicHasARealPage_data() {
        QTest::addColumn<int>("topic");
        for (int t : {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012,
                      10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10026, 10033, 10040, 10041,
                      10042})
            QTest::newRow(qPrintable(QString::number(t))) << t;
    }
    void everyTopicHasARealPage() {
        QFETCH(int, topic);
        const QString file = THelpViewer::PageFor(kHelp, topic);
        QCOMPARE(QFileInfo(file).completeBaseName(), QString::number(topic));
        const QString text = PageText(file);
        const int words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
        QVERIFY2(words >= 80, qPrintable(QStringLiteral("%1 words").arg(words)));
        QVERIFY(text.contains(QStringLiteral("Controls")) || text.contains(QStringLiteral("Keys")));
        QVERIFY(text.contains(QStringLiteral("F1")));
        QVERIFY(PageText(kHelp + QStringLiteral("/contents.html")).size() > 0);
        QFile contents(kHelp + QStringLiteral("/contents.html"));
        QVERIFY(contents.open(QIODevice::ReadOnly));
        QVERIFY(contents.readAll().contains(QStringLiteral("href=\"%1.html\"").arg(topic).toUtf8()));
    }

    // F1 in the windows that have no help key of their own reaches their
    // page through the program's key filter; the drive window's page follows
    // its active tab.
    void f1InEachWindowOpensItsPage() {
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        TSimLine line(sim.Path(), ini);
        auto main = std::make_unique<TMainForm>(f->sys.get(), &line.inverters, QStringList());
        THelpKeyFilter keys([&main](int topic) { main->ShowHelpTopic(topic); });
        qApp->installEventFilter(&keys);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));

        auto press = [&](QWidget* w) {
            main->HelpViewer()->hide();
            // As a user's click would, the window takes the keyboard first.
            if (!w->isVisible()) w->show();
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w)) return QStringLiteral("not active");
            QWidget* target = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(target, Qt::Key_F1);
            return Topic(main.get());
        };
        main->Action(QStringLiteral("WinInv"))->trigger();
        QVERIFY(main->InvForm1() && main->InvForm1()->isVisible());
        QCOMPARE(press(main->InvForm1()), QStringLiteral("10001"));
        main->Action(QStringLiteral("WinAlarm"))->trigger();
        QVERIFY(main->AlmForm1());
        QCOMPARE(press(main->AlmForm1()), QStringLiteral("10004"));
        main->Action(QStringLiteral("WinDrive"))->trigger();
        TDrvForm1* drv = main->DrvForm1();
        QVERIFY(drv);
        QCOMPARE(press(drv), QStringLiteral("10002"));
        // The pages the station's model has.
        QTabWidget* pages = drv->Pages();
        QStringList seen;
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            if (pages->currentIndex() != i) continue;  // refused (a trend running)
            seen << pages->tabText(i).remove(QLatin1Char('&')) + QLatin1Char('=') + press(drv);
        }
        QVERIFY2(seen.contains(QStringLiteral("Maintenance=10003")), qPrintable(seen.join(u',')));
        QVERIFY2(seen.contains(QStringLiteral("Real time trending=10026")), qPrintable(seen.join(u',')));
        pages->setCurrentIndex(0);
        for (QWidget* w : {static_cast<QWidget*>(main->CommMonitor()), static_cast<QWidget*>(main->DebugForm())})
            QCOMPARE(press(w), QStringLiteral("10006"));
        main->CommMonitor()->hide();
        main->DebugForm()->hide();
        {
            TAboutBox about(main.get());
            QCOMPARE(press(&about), QStringLiteral("10021"));
        }
        {
            TInvSearch1 search(main.get(), main.get());
            QCOMPARE(press(&search), QStringLiteral("10005"));
        }
        {
            TReportDlg report(main.get(), main.get());
            QCOMPARE(press(&report), QStringLiteral("10040"));
            TJournalForm journal(main.get(), (f->temp.path() + QStringLiteral("/journal.sqlite3")).toStdString(),
                                 main.get());
            QCOMPARE(press(&journal), QStringLiteral("10041"));
            TIncidentView trip(main.get());
            QCOMPARE(press(&trip), QStringLiteral("10042"));
        }
        for (QWidget* w : {static_cast<QWidget*>(main->InvForm1()), static_cast<QWidget*>(main->AlmForm1()),
                           static_cast<QWidget*>(drv)})
            w->hide();
        // The main window and the editor keep their own F1 (not doubled).
        main->HelpViewer()->hide();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QTest::keyClick(main.get(), Qt::Key_F1);
        QCOMPARE(Topic(main.get()), QStringLiteral("10000"));
        qApp->removeEventFilter(&keys);
        CloseMainForm(main, f);
    }
};

QTEST_MAIN(TestHelpPages)
#include "test_help_pages.moc"
