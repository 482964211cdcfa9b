// The communication monitor and the debug window: shown by the monitor
// code, fed by the engine over a scripted port (request lines with their
// replies indented, the decoded view and its statistics), the filter's
// enabling rules, the 900-line rule, and Save replacing Monitor.txt.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "../link/FakeLink.h"
#include "GuiTestSupport.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "workspace/CommMonitor.h"
#include "workspace/DebugForm.h"
#include "workspace/QtDispatcher.h"

namespace {
// Builds the request frame that reads function F03 from station 1. The fake port's responder
// compares every written frame against it, and the monitor tests feed it straight to AddLine.
std::string F03() {
    vantel::RequestRecord r;
    r.Station = 1;
    r.CmdKind = "R";
    r.FuncKind = "F";
    r.FuncNo = 3;
    return BuildRequestFrame(r);
}
template <class T>
T* Child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

class TestCommMonitor : public QObject {
    Q_OBJECT
private slots:
    // Makes two reads through the engine and checks what appears in the monitor: the request and
    // reply lines, the decoded text, the statistics and the debug list.
    void shownByTheMonitorCodeAndFedByTheEngine() {
        TGuiFixture f;
        TQtDispatcher dispatcher(qApp);
        TInverters1 inverters(dispatcher);
        auto port = std::make_unique<TFakePort>();
        // Only the exact F03 frame gets an ACK carrying 600. Any other frame, such as F05, gets a
        // NAK with code 78, which the decoded view must show as "78:Function code error".
        port->Responder = [](const std::string& w) -> std::string {
            if (w == F03()) return vantel::BuildAckFrame(1, 'R', 'F', 3, 600);
            // The function number comes from the two digit characters at offsets 6 and 7. For "05"
            // that is 0*10+5 = 5, so the NAK echoes the function it was asked about.
            return vantel::BuildNakFrame(1, w[4], w[5], (w[6] - '0') * 10 + (w[7] - '0'), 78);
        };
        inverters.SetComm(std::move(port));
        TTransmitInfo info;
        info.AnsInterval = 200;
        // With Retry 0, each request makes exactly one exchange, so the statistics line must read
        // "repetitions 0".
        info.Retry = 0;
        inverters.ApplyCommSettings(false, info);
        inverters.KorvanTransmit1().ProtcolChange = 0;

        auto main = std::make_unique<TMainForm>(f.sys.get(), &inverters, QStringList());
        main->show();
        TCommMonitor* m = main->CommMonitor();
        TDebugForm* d = main->DebugForm();
        QVERIFY(m && d);
        QVERIFY(!m->isVisible());
        QVERIFY(!d->isVisible());
        QCOMPARE(m->windowTitle(), QStringLiteral("Simple monitor"));
        QCOMPARE(d->windowTitle(), QStringLiteral("DebugForm"));
        QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);

        // The access code switches both windows on together. It also starts the debug timer and
        // sets the transmitter's Debug flag.
        main->ApplyAccessCode("KELPRUN");
        QVERIFY(m->isVisible());
        QVERIFY(d->isVisible());
        QVERIFY(d->DebugTimer1()->isActive());
        QCOMPARE(d->DebugTimer1()->interval(), 500);
        QVERIFY(inverters.KorvanTransmit1().Debug);
        // Bottom-right corner of the screen.
        const QRect screen = m->screen()->geometry();
        QCOMPARE(m->frameGeometry().right(), screen.right());
        QCOMPARE(m->frameGeometry().bottom(), screen.bottom());

        Child<QCheckBox>(m, "CheckDecode")->click();
        QVERIFY(m->MemoDecoded()->isVisible());

        int responses = 0;
        const TWindowHandle h = inverters.Windows().Register([&](unsigned, std::uint32_t, std::int32_t) {
            ++responses;
        });
        // Two reads go out, F03 and then F05. The first returns an ACK and the second a NAK, so
        // the handle must receive two responses.
        inverters.GetStation(0)->ReadFunctionCode(h, "F03", 200);
        inverters.GetStation(0)->ReadFunctionCode(h, "F05", 200);
        QTRY_COMPARE(responses, 2);
        // Lines reach the memo in a batch, soon after.
        QTRY_COMPARE(m->MemoMonitor()->blockCount(), 4);
        const QStringList shown = m->MemoMonitor()->toPlainText().split(QLatin1Char('\n'));
        const QString request = QStringLiteral(" SH 0 1 EQ R F 0 3   0 0 0 0 EX 4 4_");
        QCOMPARE(shown[0], request);
        // The reply is indented by as many spaces as the request line is long, which here is 36,
        // so the reply's text starts just past the end of the request.
        QCOMPARE(shown[1], QString(request.size(), QLatin1Char(' ')) +
                               QStringLiteral(" SH 0 1 AK R F 0 3   0 2 5 8 EX 5 4_"));
        const QString decoded = m->MemoDecoded()->toPlainText();
        QVERIFY2(decoded.contains(QStringLiteral(" 01 R F03")) && decoded.contains(QStringLiteral("600")),
                 qPrintable(decoded));
        QVERIFY2(decoded.contains(QStringLiteral("78:Function code error")), qPrintable(decoded));
        QVERIFY2(m->LblStatistics()->text().startsWith(QStringLiteral("exchanges 2, repetitions 0, time-outs 0")),
                 qPrintable(m->LblStatistics()->text()));

        // The timer slot is called directly so the list fills without waiting 500 ms. It yields 31
        // entries labelled "01" to "31".
        d->DebugTimer1Timer();
        QCOMPARE(d->DBList()->count(), 31);
        QCOMPARE(d->DBList()->item(0)->text(), QStringLiteral("01:0"));
        QCOMPARE(d->DBList()->item(30)->text(), QStringLiteral("31:0"));

        // Any other code hides both and stops the timer.
        main->ApplyAccessCode("other");
        QVERIFY(!m->isVisible());
        QVERIFY(!d->isVisible());
        QVERIFY(!d->DebugTimer1()->isActive());
        inverters.Windows().Unregister(h);
        main->close();
        main.reset();
    }

    // Hexadecimal mode disables the whole filter group. ASCII mode enables it again, and the edit
    // and letter controls also follow the check box.
    void filterControlsFollowModeAndCheckBox() {
        TCommMonitor m(nullptr);
        auto* check = Child<QCheckBox>(&m, "CheckBox1");
        auto* edit = Child<QLineEdit>(&m, "Edit1");
        auto* letterP = Child<QRadioButton>(&m, "RadioButton2");
        auto* hex = Child<QRadioButton>(&m, "RadioButtonHEX");
        auto* ascii = Child<QRadioButton>(&m, "RadioButtonASCII");
        QVERIFY(check && edit && letterP && hex && ascii);
        QCOMPARE(edit->text(), QStringLiteral("1"));
        QVERIFY(check->isEnabled() && !edit->isEnabled() && !letterP->isEnabled());
        check->click();
        QVERIFY(edit->isEnabled() && letterP->isEnabled());
        hex->click();
        QVERIFY(!check->isEnabled() && !edit->isEnabled() && !letterP->isEnabled());
        m.AddLine(0, F03());  // the checked filter ("M 1") does not apply in hexadecimal mode
        QCOMPARE(m.Text().Lines().size(), std::size_t(1));
        ascii->click();
        QVERIFY(check->isEnabled() && edit->isEnabled() && letterP->isEnabled());
        // The count stays at 1 because the filter ("M 1") rejects this second F03 line.
        m.AddLine(0, F03());  // now it does
        QCOMPARE(m.Text().Lines().size(), std::size_t(1));
        letterP->click();
        QCOMPARE(m.Text().FilterLetter, 'P');
        check->click();
        QVERIFY(!edit->isEnabled() && !letterP->isEnabled());
    }

    // The memo holds up to 901 lines. The next line empties it, and Clear keeps the 36-column
    // indent that a reply takes from the request before it.
    void memoEmptiesOnThe902ndLineAndClearKeepsTheIndent() {
        TCommMonitor m(nullptr);
        // AddLine only queues lines, and FlushLines writes them to the memo in one batch.
        for (int i = 0; i < 901; ++i) m.AddLine(0, "x");
        m.FlushLines();
        QCOMPARE(m.MemoMonitor()->blockCount(), 901);
        m.AddLine(0, F03());
        m.AddLine(1, "y");
        m.FlushLines();
        // The 902nd line emptied it; the reply after it stands alone.
        QCOMPARE(m.MemoMonitor()->toPlainText(), QString(36, QLatin1Char(' ')) + QStringLiteral(" y_"));
        Child<QPushButton>(&m, "ButtonClear")->click();
        m.AddLine(1, "z");
        m.FlushLines();
        // After Clear, the reply still gets the same 36-space indent, so the request's width
        // outlives the cleared text.
        QCOMPARE(m.MemoMonitor()->toPlainText(), QString(36, QLatin1Char(' ')) + QStringLiteral(" z_"));
    }

    // Save must replace an older, longer Monitor.txt, not append to it. It must write CRLF line
    // endings and show no message box.
    void saveReplacesMonitorTxt() {
        TGuiFixture f;
        // The trailing "/" lets the monitor build its file name as the data directory followed by
        // "Monitor.txt".
        TSysData1 sys(f.temp.path().toStdString() + "/", false);
        sys.SaveOnDestroy = false;
        TCommMonitor m(&sys);
        const QString file = m.MonitorFileName();
        QCOMPARE(file, f.temp.path() + QStringLiteral("/Monitor.txt"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old content has three lines, more than the two saved next, so any leftover bytes
            // would break the exact comparison below.
            old.write("an older monitor\r\nwith more lines\r\nthan now\r\n");
        }
        m.AddLine(0, F03());
        m.AddLine(1, vantel::BuildAckFrame(1, 'R', 'F', 3, 600));
        QVERIFY(m.ButtonSaveClick());
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray request = " SH 0 1 EQ R F 0 3   0 0 0 0 EX 4 4_";
        QCOMPARE(saved.readAll(), request + "\r\n" + QByteArray(request.size(), ' ') +
                                      " SH 0 1 AK R F 0 3   0 2 5 8 EX 5 4_\r\n");
        // Nothing left beside it.
        QCOMPARE(QDir(f.temp.path()).entryList(QStringList() << QStringLiteral("Monitor*"), QDir::Files),
                 QStringList() << QStringLiteral("Monitor.txt"));
        // An empty Shown list means Save completed without showing any message box.
        QVERIFY(f.boxes.Shown.empty());
    }
};

QTEST_MAIN(TestCommMonitor)
#include "test_comm_monitor.moc"
