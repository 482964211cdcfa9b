// The drive window driven by its own keys and buttons against vantel-sim on
// a pseudo-terminal, with every request frame the engine writes to the line
// recorded: the window's accelerators collide nowhere and Alt+S stops the
// drive on every page; the frequency entry and its spin button send exactly
// the value shown and nothing else; the meters print their values; every
// page is readable at the designed size and the window grows. With
// VANTEL_DRIVE_PAGES set to a folder, each page is saved there as a PNG.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "GuiTestSupport.h"
#include "SimSupport.h"
#include "controls/DriveControls.h"
#include "link/CommVantel.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "operation/DrvForm1.h"
#include "operation/TracePanel.h"
#include "operation/TuningTab.h"
#include "workspace/QtDispatcher.h"

namespace {

// One write request as it went out on the line.
struct TWrite {
    char Group;
    int Number;
    int Data;
};

// The main window with the drive window shown on station 1 of the
// simulator, set up, with the link function "Frequency and Operation
// command" and the drive stopped.
struct TDriveRig {
    std::unique_ptr<TGuiFixture> f = std::make_unique<TGuiFixture>();
    std::unique_ptr<TSimLine> line;
    std::unique_ptr<TMainForm> main;
    TDrvForm1* drv = nullptr;
    std::vector<TWrite> writes;

    explicit TDriveRig(const QString& device) {
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectStation(ini, 0);
        ini.TransmitInfo.AnsInterval = 300;
        ini.TransmitInfo.Retry = 1;
        line = std::make_unique<TSimLine>(device, ini);
        main = std::make_unique<TMainForm>(f->sys.get(), &line->inverters, QStringList());
        // What the engine writes to the port, frame by frame.
        line->inverters.OnMonitor = [this](int tr, const std::string& frame) {
            vantel::RequestFrame r;
            if (tr == 0 && vantel::ParseRequestFrame(frame, r) == vantel::RequestCheck::Ok && r.Command == 'W')
                writes.push_back({r.Group, r.Number, r.Data});
        };
        main->show();
        drv = main->DrvForm1();
    }
    ~TDriveRig() {
        line->inverters.OnMonitor = nullptr;
        CloseMainForm(main, f);
    }

    bool Open() {
        // The main window first takes the focus, then the drive window, as a
        // user's click on it would give it.
        if (!QTest::qWaitForWindowActive(main.get())) return false;
        drv->show();
        if (!WaitFor([this] { return !drv->Job().SetupMode() && drv->Job().Redraws() > 0; })) return false;
        drv->activateWindow();
        if (!QTest::qWaitForWindowActive(drv)) return false;
        // The link function's write sends both commands, its acknowledgement
        // both again, and the stop once more: three operation commands, after
        // which nothing of the opening is left to go out.
        const std::size_t mark = Mark();
        drv->CmbLink()->setCurrentIndex(3);
        emit drv->CmbLink()->activated(3);
        drv->RunButton(TRunButton::Stop)->click();
        if (!WaitFor([&] { return Writes(mark, 'S', 6).size() == 3; })) return false;
        if (!WaitFor([this] { return drv->TxtCondition()->text() == QStringLiteral("STOP"); })) return false;
        return true;
    }

    // Runs the event loop until cond holds, at most 10 s.
    static bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!cond()) {
            if (deadline.hasExpired()) return false;
            RunEventLoop(20);
        }
        return true;
    }
    std::size_t Mark() const { return writes.size(); }
    // The writes of one item from `from` on, in line order.
    std::vector<int> Writes(std::size_t from, char group, int number) const {
        std::vector<int> out;
        for (std::size_t i = from; i < writes.size(); ++i)
            if (writes[i].Group == group && writes[i].Number == number) out.push_back(writes[i].Data);
        return out;
    }
    // Waits for the operation command S06 after `from` and returns every
    // command write up to it: "S05=..." and "S06=...".
    QStringList CommandsUpToS06(std::size_t from) {
        std::size_t end = 0;
        WaitFor([&] {
            for (std::size_t i = from; i < writes.size(); ++i)
                if (writes[i].Group == 'S' && writes[i].Number == 6) return (end = i + 1) > 0;
            return false;
        });
        QStringList out;
        for (std::size_t i = from; i < end; ++i)
            if (writes[i].Group == 'S')
                out << QStringLiteral("S%1=%2").arg(writes[i].Number, 2, 10, QLatin1Char('0')).arg(writes[i].Data);
        return out;
    }
    QLineEdit* Entry() const { return drv->EdSpeed()->Edit(); }
    // Types text into the emptied entry and presses Enter.
    void Enter(const QString& text) {
        QLineEdit* ed = Entry();
        ed->setFocus();
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Backspace);
        QTest::keyClicks(ed, text);
        QTest::keyClick(ed, Qt::Key_Return);
    }
};

// A control's accelerator, if it has one.
QKeySequence Accelerator(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->shortcut();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->buddy() ? QKeySequence::mnemonic(l->text()) : QKeySequence();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return QKeySequence::mnemonic(g->title());
    return {};
}

QString Name(QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    if (auto* l = qobject_cast<TLamp*>(w)) text = l->Caption();
    if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
           QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Whether a control's text is shown whole: the width its text needs, when
// it is cut short (an elided lamp, a clipped check box or combo box text).
int TextShortBy(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    auto plain = [](QString t) { return t.remove(QLatin1Char('&')).trimmed(); };
    if (auto* l = qobject_cast<QLabel*>(w)) return fm.horizontalAdvance(plain(l->text())) - l->contentsRect().width();
    if (auto* l = qobject_cast<TLamp*>(w)) return l->sizeHint().width() - l->width();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return w->sizeHint().width() - w->width();
    if (auto* b = qobject_cast<QPushButton*>(w)) return fm.horizontalAdvance(plain(b->text())) + 6 - b->width();
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        int widest = 0;  // any entry may be chosen
        for (int i = 0; i < c->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
        return widest - field.width();
    }
    return 0;
}

}  // namespace

class TestDriveWindow : public QObject {
    Q_OBJECT
private:
    TSimProcess sim;

private slots:
    void initTestCase() {
        if (!TSimProcess::Built()) QSKIP("vantel-sim is not built");
        QVERIFY(sim.Start({"--stations", "1"}));
    }

    // Every accelerator of the window, on every page and in its frame, is
    // taken once: the window's own Alt keys and each control's mnemonic.
    void acceleratorsCollideNowhere() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        QMap<QString, QStringList> table;
        for (const char* k : {"F", "R", "S", "T", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
            table[QKeySequence(QStringLiteral("Alt+") + QLatin1String(k)).toString()] << QStringLiteral("window");
        for (QWidget* w : drv->findChildren<QWidget*>()) {
            const QKeySequence k = Accelerator(w);
            if (!k.isEmpty()) table[k.toString()] << Name(w);
        }
        for (int i = 0; i < drv->Pages()->count(); ++i) {
            const QKeySequence k = QKeySequence::mnemonic(drv->Pages()->tabText(i));
            if (!k.isEmpty()) table[k.toString()] << QStringLiteral("tab ") + drv->Pages()->tabText(i);
        }
        for (QAction* a : drv->findChildren<QAction*>())
            for (const QKeySequence& k : a->shortcuts()) table[k.toString()] << QStringLiteral("action ") + a->text();
        QStringList clashes;
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it.value().size() > 1) clashes << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));

        // The trend's start/stop and the tuning's start have keys of their
        // own, and they work.
        TTracePage* trace = drv->TracePage();
        TTuningTab* tuning = drv->TuningTab();
        QVERIFY(!trace->TraceBtn()->shortcut().isEmpty());
        QVERIFY(!tuning->TuningStart()->shortcut().isEmpty());
        // (A mnemonic clicks its button a moment later.)
        drv->Pages()->setCurrentWidget(trace);
        QTest::keySequence(drv, trace->TraceBtn()->shortcut());
        QVERIFY(TDriveRig::WaitFor([trace] { return trace->Job().Running(); }));
        QTest::keySequence(drv, trace->TraceBtn()->shortcut());
        QVERIFY(TDriveRig::WaitFor([trace] { return !trace->Job().Running(); }));
        drv->Pages()->setCurrentWidget(tuning);
        rig.f->boxes.Answers.push_back(mrCancel);
        QTest::keySequence(drv, tuning->TuningStart()->shortcut());
        // Its first question, answered Cancel.
        QVERIFY(TDriveRig::WaitFor([&rig] { return rig.f->boxes.Shown.size() == 1; }));
    }

    // With the drive running, Alt+S sends the stop on whichever page is in
    // front, whatever control has the focus there; it neither starts the
    // trend nor asks to start a tuning.
    void altSStopsOnEveryPage() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        QTabWidget* pages = drv->Pages();
        int visited = 0;
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            QWidget* page = pages->widget(i);
            // On the trend and the tuning page their start buttons have the
            // focus; elsewhere the page's first control that takes it.
            QWidget* focus = nullptr;
            if (page == drv->TracePage()) focus = drv->TracePage()->TraceBtn();
            if (page == drv->TuningTab()) focus = drv->TuningTab()->TuningStart();
            for (QWidget* w : page->findChildren<QWidget*>())
                if (!focus && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) focus = w;
            if (!focus) focus = pages->tabBar();
            focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
            const QString where = pages->tabText(i) + QStringLiteral(", focus on ") + Name(focus);

            QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
            QVERIFY2(RigRuns(rig), qPrintable(where));
            const std::size_t mark = rig.Mark();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
            const QStringList sent = rig.CommandsUpToS06(mark);
            QVERIFY2(!sent.isEmpty() && sent.last().startsWith(QStringLiteral("S06=")), qPrintable(where));
            QVERIFY2((sent.last().mid(4).toInt() & 3) == 0, qPrintable(where + QStringLiteral(": ") + sent.join(' ')));
            QVERIFY2(TDriveRig::WaitFor([drv] { return drv->TxtCondition()->text() == QStringLiteral("STOP"); }),
                     qPrintable(where));
            QVERIFY(drv->RunButton(TRunButton::Stop)->isChecked());
            QVERIFY2(!drv->TracePage()->Job().Running(), qPrintable(where));
            QVERIFY2(rig.f->boxes.Shown.empty(), qPrintable(where));
            ++visited;
        }
        QCOMPARE(visited, 4);  // the station's model shows every page but "Auto drive"
    }

    // Alt+T pulses RESET: the bit goes on with the press and off with the
    // release of T or of Alt, whichever comes first, even when the release
    // no longer carries Alt.
    void altTPulseEndsWithEitherKey_data() {
        QTest::addColumn<int>("released");
        QTest::newRow("T up, Alt no longer reported") << int(Qt::Key_T);
        QTest::newRow("Alt up first") << int(Qt::Key_Alt);
    }
    void altTPulseEndsWithEitherKey() {
        QFETCH(int, released);
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The operation command that follows `mark`, or "none".
        const auto nextS06 = [&rig](std::size_t mark) {
            const QStringList sent = rig.CommandsUpToS06(mark);
            return sent.isEmpty() ? QStringLiteral("none") : sent.last();
        };
        std::size_t mark = rig.Mark();
        QTest::keyPress(focus, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(nextS06(mark), QStringLiteral("S06=32768"));
        mark = rig.Mark();
        QTest::keyRelease(QApplication::focusWidget(), static_cast<Qt::Key>(released), Qt::NoModifier);
        QCOMPARE(nextS06(mark), QStringLiteral("S06=0"));
        // The next command carries no RESET bit either.
        mark = rig.Mark();
        drv->RunButton(TRunButton::Stop)->click();
        QCOMPARE(nextS06(mark), QStringLiteral("S06=0"));
    }

    // Each click of the spin button sends the value it shows, once, and
    // leaves the entry clean: leaving the field keeps the value and the next
    // command carries it.
    void spinClicksSendWhatTheyShow() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        std::size_t mark = rig.Mark();
        rig.Enter(QStringLiteral("10"));
        QCOMPARE(rig.CommandsUpToS06(mark), QStringList({"S05=1000", "S06=0"}));
        struct Click {
            QToolButton* button;
            const char* shown;
            int sent;
        };
        TFreqEntry* entry = drv->EdSpeed();
        for (const Click& c : {Click{entry->UpButton(), "10.01", 1001}, Click{entry->UpButton(), "10.02", 1002},
                               Click{entry->DownButton(), "10.01", 1001}}) {
            mark = rig.Mark();
            QTest::mouseClick(c.button, Qt::LeftButton);
            QCOMPARE(rig.Entry()->text(), QString::fromLatin1(c.shown));
            QCOMPARE(rig.CommandsUpToS06(mark), QStringList({QStringLiteral("S05=%1").arg(c.sent), "S06=0"}));
            QCOMPARE(entry->TextColour(), QColor(Qt::black));
            QVERIFY(!drv->Job().FreqDirty());
        }
        // Tab out of the field, then a run command: the value shown goes.
        rig.Entry()->setFocus();
        QTest::keyClick(rig.Entry(), Qt::Key_Tab);
        QCOMPARE(rig.Entry()->text(), QStringLiteral("10.01"));
        mark = rig.Mark();
        drv->RunButton(TRunButton::Fwd)->click();
        QCOMPARE(rig.CommandsUpToS06(mark), QStringList({"S05=1001", "S06=1"}));
        mark = rig.Mark();
        drv->RunButton(TRunButton::Stop)->click();
        QCOMPARE(rig.CommandsUpToS06(mark), QStringList({"S05=1001", "S06=0"}));
    }

    // Enter sends a frequency only when the text is one; an emptied entry
    // or "1.2.3" beeps, sends nothing and shows the last value again.
    void enterSendsOnlyAFrequency() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        std::size_t mark = rig.Mark();
        rig.Enter(QStringLiteral("12.5"));
        QCOMPARE(rig.CommandsUpToS06(mark), QStringList({"S05=1250", "S06=0"}));
        for (const QString& typed : {QString(), QStringLiteral("1.2.3")}) {
            const int beeps = drv->Job().Beeps();
            mark = rig.Mark();
            rig.Enter(typed);
            QCOMPARE(drv->Job().Beeps(), beeps + 1);
            QCOMPARE(rig.Entry()->text(), QStringLiteral("12.50"));
            QCOMPARE(drv->EdSpeed()->TextColour(), QColor(Qt::black));
            // The next command is the first thing on the line since Enter,
            // and it carries the value shown.
            drv->RunButton(TRunButton::Stop)->click();
            QCOMPARE(rig.CommandsUpToS06(mark), QStringList({"S05=1250", "S06=0"}));
        }
    }

    // The meters print the values in their units, as the fields do: 30 %
    // torque on its 200 % bar reads 30.00 %, the frequency bar Hz.
    void metersSayTheirValues() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        rig.Enter(QStringLiteral("30"));
        drv->RunButton(TRunButton::Fwd)->click();
        QVERIFY(TDriveRig::WaitFor([drv] { return drv->Field(DrvSpeed)->text() == QStringLiteral(" 30.00Hz"); }));
        QVERIFY(TDriveRig::WaitFor([drv] { return drv->Field(DrvTrq)->text() == QStringLiteral("30.00%"); }));
        QCOMPARE(drv->Meter(0)->Text(), QStringLiteral("30.00Hz"));
        QCOMPARE(drv->Meter(0)->Value(), drv->Meter(0)->Maximum() / 2);  // half of 60 Hz
        QCOMPARE(drv->Meter(1)->Text(), QStringLiteral("30.00%"));
        QCOMPARE(drv->Meter(1)->Value(), 30);  // on the 0..200 % bar
        QCOMPARE(drv->Meter(2)->Text(), drv->Field(DrvOutCurrent)->text().trimmed());
        QVERIFY(drv->Meter(2)->Text().endsWith(QLatin1Char('%')));
        // With the actual-data option the real units.
        rig.f->sys->KorvanIniFile1.RealData = true;
        QVERIFY(TDriveRig::WaitFor([drv] { return drv->Meter(1)->Text().endsWith(QStringLiteral("N\uFF65m")); }));
        QCOMPARE(drv->Meter(1)->Text(), drv->Field(DrvTrq)->text().trimmed());
        QVERIFY(drv->Meter(2)->Text().endsWith(QStringLiteral("A")));
        const QString folder = QString::fromLocal8Bit(qgetenv("VANTEL_DRIVE_PAGES"));
        if (!folder.isEmpty()) QVERIFY(drv->grab().save(folder + QStringLiteral("/drive-running.png")));
        rig.f->sys->KorvanIniFile1.RealData = false;
        drv->RunButton(TRunButton::Stop)->click();
        QVERIFY(TDriveRig::WaitFor([drv] { return drv->TxtCondition()->text() == QStringLiteral("STOP"); }));
    }

    // At the designed 640 x 420 (or larger, as the font asks) every label, button and field of every page
    // and of the window's frame has at least the height it asks for and lies
    // inside its page; the window can grow and the trend plot grows with it.
    void pagesReadableAtDesignedSize() {
        TDriveRig rig(sim.Path());
        QVERIFY(rig.Open());
        TDrvForm1* drv = rig.drv;
        // 640 x 420 with the program's font; a font with larger metrics
        // makes the window as large as its controls ask.
        QCOMPARE(drv->size(), QSize(640, 420).expandedTo(QSize(drv->minimumSizeHint().width(), drv->sizeHint().height())));
        const QString folder = QString::fromLocal8Bit(qgetenv("VANTEL_DRIVE_PAGES"));
        QTabWidget* pages = drv->Pages();
        QStringList problems;
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            RunEventLoop(50);
            QWidget* page = pages->widget(i);
            for (QWidget* w : drv->findChildren<QWidget*>()) {
                const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                     qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<TLamp*>(w) || qobject_cast<TBarMeter*>(w);
                if (!control || !w->isVisible()) continue;
                // The frequency entry's spin arrows are half its height each,
                // as a spin box's are; they have no text to read.
                if (auto* t = qobject_cast<QToolButton*>(w); t && t->arrowType() != Qt::NoArrow) continue;
                const QString what = pages->tabText(i) + QStringLiteral(": ") + Name(w);
                if (w->height() < w->sizeHint().height())
                    problems << what + QStringLiteral(" is %1 px high, asks for %2")
                                           .arg(w->height())
                                           .arg(w->sizeHint().height());
                if (page->isAncestorOf(w) && !page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())))
                    problems << what + QStringLiteral(" is cut off");
                if (const int short_ = TextShortBy(w); short_ > 0)
                    problems << what + QStringLiteral(" shows its text %1 px short").arg(short_);
            }
            if (!folder.isEmpty())
                QVERIFY(drv->grab().save(folder + QStringLiteral("/page-%1.png").arg(i)));
        }
        for (const QString& p : problems) qInfo().noquote() << p;
        QVERIFY2(problems.isEmpty(), "controls too small or cut off (listed above)");
        // It grows; the trend plot takes the room.
        pages->setCurrentWidget(drv->TracePage());
        RunEventLoop(50);
        const QSize plot = drv->TracePage()->Panel()->size();
        const QSize start = drv->size();
        const QSize larger = start + QSize(260, 200);
        drv->resize(larger);
        QVERIFY(TDriveRig::WaitFor([drv, larger] { return drv->size() == larger; }));
        RunEventLoop(50);
        QVERIFY(drv->TracePage()->Panel()->width() >= plot.width() + 200);
        QVERIFY(drv->TracePage()->Panel()->height() >= plot.height() + 150);
        drv->resize(start);
    }

private:
    static bool RigRuns(TDriveRig& rig) {
        TDrvForm1* drv = rig.drv;
        return TDriveRig::WaitFor([drv] { return drv->TxtCondition()->text() == QStringLiteral("FWD"); });
    }
};

QTEST_MAIN(TestDriveWindow)
#include "test_drive_window.moc"
