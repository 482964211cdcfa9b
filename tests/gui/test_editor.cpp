// The desktop program's windows driven as a user would: open a sample file,
// filter, edit through the change dialog, paste, save, reopen, export; the
// menu rules, the command line, the file history and the hidden modes.
#include <QtTest>

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>

#include "GuiTestSupport.h"
#include "controls/DecimalEdit.h"
#include "workspace/CommandLine.h"
#include "workspace/HelpViewer.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/MenuRules.h"
#include "workspace/ParamChg1.h"
#include "workspace/QtMessageService.h"
#include "workspace/PowerSus.h"
#include "workspace/QtDispatcher.h"
#include "workspace/SettingsExit.h"
#include "link/Inverters1.h"
#include <QLabel>
#include <QMessageBox>

namespace {
// Scans the code column from row 1, because row 0 holds the headings, and returns the first row
// whose code equals the text, or -1. It searches the grid as displayed, so a code that the current
// filter or mode hides gives -1; openFilterAndJump relies on this to check the changed-only
// filter.
int RowOf(TMDIChild* e, const QString& code) {
    for (int r = 1; r < e->ParamGrid()->RowCount(); ++r)
        if (e->ParamGrid()->Cell(1, r) == code) return r;
    return -1;
}

// A listed code of the set whose row matches pred (items of its definition
// row); "" when there is none. The shipped samples may change, so the tests
// pick their codes by kind.
QString FindCode(TMDIChild* e, const std::function<bool(const std::vector<std::string>&)>& pred) {
    // Definition rows are walked in order, so the first row that qualifies wins and repeated runs
    // on the same sample pick the same code.
    TParamEditorCore& core = e->Core();
    for (size_t r = 0; r < core.Cfg.ParamDef.size(); ++r) {
        const auto items = core.Cfg.RowItems(r);
        // The size test comes first and guards the predicates, which read items up to index 15.
        // The RowOf test keeps only codes the grid shows right now, so a code hidden by the range
        // filter or by system mode is never returned.
        if (items.size() > 16 && RowOf(e, QString::fromStdString(items[0])) > 0 && pred(items))
            return QString::fromStdString(items[0]);
    }
    return {};
}
// Reads item i with vantel::ItemInt and does no bounds check of its own. Callers depend on
// FindCode having already required more than 16 items.
int Item(const std::vector<std::string>& items, int i) { return vantel::ItemInt(items[static_cast<size_t>(i)]); }
// Unsigned, one decimal, compared with its default, a range of at least 0..99.9.
bool DecimalCode(const std::vector<std::string>& it) {
    // The range test matters because editThroughChangeDialog enters 80.0 and 95.0, stored as 800
    // and 950, and pasteSaveAndReopen pastes the raw value 500. All three must lie inside the
    // range.
    return Item(it, 9) == 0 && Item(it, 10) == 1 && Item(it, 15) == 1 && Item(it, 8) == 1 &&
           it[12].empty() && Item(it, 5) <= 10 && Item(it, 6) >= 1000;
}
bool HexCode(const std::vector<std::string>& it) {
    // Picks a code whose range starts at or below 10 and reaches at least 15, so the typed letter
    // C, worth 12, lies inside it. The unit test in editThroughChangeDialog uses it as the code
    // shown in hexadecimal.
    return (Item(it, 10) == 5 || Item(it, 10) == 6) && Item(it, 5) <= 10 && Item(it, 6) >= 15 && it[12].empty();
}

QString ReadAll(const QString& path) {
    // The result of open is not checked. A file that cannot be opened reads as empty, so the
    // contains checks on it come out false.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Answers the change dialog: types text into the entry and presses OK.
void AnswerChangeDialog(const QString& text, std::function<void(TParamChg1*)> after = {}) {
    // The answer is registered through WhenModal, so it has to be set up before the call that
    // shows the dialog; every test calls this first and OpenChangeDialog after.
    WhenModal([text, after](QWidget* w) {
        auto* dlg = qobject_cast<TParamChg1*>(w);
        QVERIFY(dlg);
        // A null text, the default, leaves the entry as the dialog filled it. An empty but
        // non-null text would clear it.
        if (!text.isNull()) dlg->SpinData()->Edit()->setText(text);
        dlg->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        // after runs once OK has been handled, so it can see whether OK closed the dialog. An
        // out-of-range value answered with Cancel in the message box leaves the dialog open.
        if (after) after(dlg);
        // Rejecting a dialog that OK left open ends its modal loop, so the call that opened it
        // returns and the test goes on.
        if (dlg->isVisible()) dlg->reject();
    });
}

// Whether the grid draws any red pixel inside the cell (the changed mark).
bool CellHasRed(TStringGrid* g, int row, int col) {
    // Grid rows count the heading as row 0 and the model does not, hence row - 1. The scroll
    // brings the cell into the viewport before it is grabbed.
    g->scrollTo(g->model()->index(row - 1, col));
    const QImage img = g->viewport()->grab().toImage();
    // Clipping to the image keeps the pixel reads in bounds when the cell is only partly visible.
    const QRect r = g->visualRect(g->model()->index(row - 1, col)).intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only strong red counts. For example, (200, 40, 40) passes, while a pale (200, 120,
            // 120) or the black of text does not.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

void Key(TMDIChild* e, int key, const QString& text) {
    // The press carries its text as well as its key code, because the grid opens the change dialog
    // with the typed character.
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers the press synchronously and straight to the grid. Any dialog it opens is
    // therefore shown, and answered by the WhenModal handler set beforehand, before Key returns.
    QApplication::sendEvent(e->ParamGrid(), &ev);
}
}  // namespace

// Each test function gets a fresh fixture and main form from init and loses them in cleanup. Tests
// that build their own forms must still leave a valid main for cleanup.
class TestEditor : public QObject {
    Q_OBJECT
private:
    // Holds the system data, a temporary folder, the record of message boxes shown (boxes.Shown)
    // and the queued answers to them (boxes.Answers), as the tests below use them.
    std::unique_ptr<TGuiFixture> f;
    std::unique_ptr<TMainForm> main;
    // Path of the copy last opened by Open. Tests compare it with window captions, message texts
    // and the saved file's contents.
    QString sample;

    TMDIChild* Open() {
        // A fresh copy goes into the fixture's folder for each test, so saves and edits work on
        // the copy. nullptr on a failed open lets callers stop with QVERIFY.
        sample = f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("Sample.prm"));
        if (!main->OpenFileNamed(sample)) return nullptr;
        return main->ActiveEditor();
    }

private slots:
    void init() {
        f = std::make_unique<TGuiFixture>();
        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->show();
        // Waits for the form to be shown, since later checks read menu states that the form sets.
        QTRY_VERIFY(main->isVisible());
    }
    void cleanup() { CloseMainForm(main, f); }

    void menuRulesFollowEditorWindows() {
        const QStringList withEditor = {"FileSaveItem", "FileSaveAsItem", "CopyItem", "PasteItem",
                                        "ChgParamItem", "WindowCascadeItem", "WindowTileItem",
                                        "WindowMinimizeItem"};
        // With no editor window open, every item in the list must be off; the item name is printed
        // on failure.
        for (const QString& n : withEditor) QVERIFY2(!main->Action(n)->isEnabled(), qPrintable(n));
        QVERIFY(!main->ToolButton(QStringLiteral("ToolBtnFileSave"))->isEnabled());
        QVERIFY(!main->ToolButton(QStringLiteral("ToolBtnParamChg"))->isEnabled());
        QVERIFY(main->Action(QStringLiteral("FileOpenItem"))->isEnabled());
        QVERIFY(main->ToolButton(QStringLiteral("ToolBtnFileOpen"))->isEnabled());
        TMDIChild* e = Open();
        QVERIFY(e);
        for (const QString& n : withEditor) QVERIFY2(main->Action(n)->isEnabled(), qPrintable(n));
        QVERIFY(main->ToolButton(QStringLiteral("ToolBtnParamChg"))->isEnabled());
        // Reading from an inverter is not available, so writing stays off.
        QVERIFY(!main->Action(QStringLiteral("InvSaveItem"))->isEnabled());
        QVERIFY(!main->ToolButton(QStringLiteral("ToolBtnInvSave"))->isEnabled());
        // The rule itself: write needs both.
        QVERIFY(ComputeMenuState(1, true).Write);
        QVERIFY(!ComputeMenuState(0, true).Write);
        QVERIFY(!ComputeMenuState(2, false).Write);
        // The editor sits inside its sub-window, which is what closes. The window list and the
        // menu states update only after the close is processed, hence the waiting compares.
        e->parentWidget()->close();
        QTRY_COMPARE(main->EditorWindows().size(), 0);
        QTRY_VERIFY(!main->Action(QStringLiteral("CopyItem"))->isEnabled());
    }

    // The value columns show every value whole in the grid's font, and the
    // new window is wide enough to show every column: widths stored for one
    // font never cut the values in another.
    void valueColumnsShowTheirValuesWhole() {
        // A wide main form gives the new editor room. RunEventLoop lets the layout settle before
        // widths are measured.
        main->resize(1200, 700);
        RunEventLoop(20);
        TMDIChild* e = Open();
        QVERIFY(e);
        RunEventLoop(50);
        TStringGrid* g = e->ParamGrid();
        const QFontMetrics fm = g->fontMetrics();
        // The item view keeps a focus margin and one pixel on each side.
        const int margins = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        for (int c : {3, 4, 5}) {
            int widest = 0;
            QString which;
            // Row 0 is skipped so that only data is measured, not the heading. The widest text is
            // kept for the failure message.
            for (int r = 1; r < g->RowCount(); ++r)
                if (const int w = fm.horizontalAdvance(g->Cell(c, r)); w > widest) {
                    widest = w;
                    which = g->Cell(c, r);
                }
            QVERIFY2(widest + margins <= g->ColWidth(c),
                     qPrintable(QStringLiteral("column %1: \"%2\" needs %3 px, has %4")
                                    .arg(c).arg(which).arg(widest + margins).arg(g->ColWidth(c))));
        }
        int columns = 0;
        // Hidden columns take no room. The sum of the shown widths must fit the viewport, so no
        // column lies beyond the right edge.
        for (int c = 0; c < g->Model()->columnCount(); ++c)
            if (!g->isColumnHidden(c)) columns += g->ColWidth(c);
        QVERIFY2(columns <= g->viewport()->width(),
                 qPrintable(QStringLiteral("columns %1 px, grid shows %2").arg(columns).arg(g->viewport()->width())));
    }

    void openFilterAndJump() {
        TMDIChild* e = Open();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), sample);
        // A file just opened counts as saved. Edits later clear Saved, which the other tests
        // check.
        QVERIFY(e->Core().Saved);
        const int all = e->ParamGrid()->RowCount();
        QVERIFY(all > 100);
        // Row 0 is the heading row; column 5 holds the values and columns 0 and 1 hold the edit
        // mark and the code.
        QCOMPARE(e->ParamGrid()->Cell(5, 0), QStringLiteral("Data"));
        // Opened: the model's display name in panel 1, the progress text cleared.
        QCOMPARE(e->StatusPanel(1), QStringLiteral("VX21S-30-4"));
        QCOMPARE(e->ModelName(), e->StatusPanel(1));
        QCOMPARE(main->PanelText(3), QString());
        // System mode off: 8 groups of this "a" model are offered.
        QCOMPARE(e->CmbFunc()->count(), 8);

        // Jump to a group.
        const int a = e->CmbFunc()->findText(QStringLiteral("A:Motor 2"));
        QVERIFY(a >= 0);
        e->CmbFunc()->setCurrentIndex(a);
        // Choosing a group moves the current row to its first code. The row above belongs to
        // another group, and the jump also scrolls that row to the top.
        QVERIFY(e->ParamGrid()->Cell(1, e->ParamGrid()->Row()).startsWith(QLatin1Char('A')));
        QVERIFY(!e->ParamGrid()->Cell(1, e->ParamGrid()->Row() - 1).startsWith(QLatin1Char('A')));
        QCOMPARE(e->ParamGrid()->TopRow(), e->ParamGrid()->Row());

        // Changed from default: exactly the rows whose data differs.
        const QString changedCode = FindCode(e, [&](const std::vector<std::string>& it) {
            return Item(it, 15) == 1 && Item(it, 9) != 1 && e->Core().LookupData(it[0]) != Item(it, 7);
        });
        const QString sameCode = FindCode(e, [&](const std::vector<std::string>& it) {
            return Item(it, 15) == 1 && Item(it, 9) != 1 && e->Core().LookupData(it[0]) == Item(it, 7);
        });
        QVERIFY(!changedCode.isEmpty() && !sameCode.isEmpty());
        // Range index 2 keeps only changed rows and hides the group combo, so each kept row
        // carries "*" or " " in the mark column.
        e->CmbRange()->setCurrentIndex(2);
        const int changed = e->ParamGrid()->RowCount();
        QVERIFY(changed > 1 && changed < all);
        QVERIFY(!e->CmbFunc()->isVisible());
        for (int r = 1; r < changed; ++r) {
            const QString mark = e->ParamGrid()->Cell(0, r);
            QVERIFY2(mark == "*" || mark == " ", qPrintable(e->ParamGrid()->Cell(1, r)));
        }
        QVERIFY(RowOf(e, changedCode) > 0);
        QVERIFY(RowOf(e, sameCode) < 0);

        // By index: the codes of the chosen category only.
        e->CmbRange()->setCurrentIndex(1);
        const int time = e->CmbFunc()->findText(QStringLiteral("Time"));
        QVERIFY(time >= 0);
        e->CmbFunc()->setCurrentIndex(time);
        const QStringList word = QString::fromStdString(e->Core().Cfg.Word[2]).split(QLatin1Char(','));
        QVERIFY(e->ParamGrid()->RowCount() > 1);
        for (int r = 1; r < e->ParamGrid()->RowCount(); ++r) {
            const QString code = e->ParamGrid()->Cell(1, r);
            QVERIFY2(word.contains(code) || word.contains(code.left(1)), qPrintable(code));
        }
        QVERIFY(e->ParamGrid()->RowCount() < all);
    }

    void editThroughChangeDialog() {
        TMDIChild* e = Open();
        QVERIFY(e);
        const QString dec = FindCode(e, DecimalCode);
        QVERIFY(!dec.isEmpty());
        const std::string code = dec.toStdString();
        // The definition row supplies the unit, item 4, where "-" means none and nothing is
        // appended. It also supplies the range bound used below to build a value that is too
        // large.
        const auto items = e->Core().Cfg.RowItems(static_cast<size_t>(e->Core().FindDefinitionRow(code)));
        const QString unit = items[4] == "-" ? QString() : QString::fromStdString(items[4]);
        const int row = RowOf(e, dec);
        const int old = e->Core().LookupData(code);
        e->ParamGrid()->SetRow(row);
        // One decimal place means the typed "80.0" is stored as 800 and shown back as "80.0" plus
        // the unit; column 6 then reads "1".
        AnswerChangeDialog(QStringLiteral("80.0"));
        e->OpenChangeDialog(QString());
        QCOMPARE(e->ParamGrid()->Cell(5, row), QStringLiteral("80.0") + unit);
        QCOMPARE(e->ParamGrid()->Cell(6, row), QStringLiteral("1"));
        QCOMPARE(e->StatusPanel(0), QStringLiteral("Edit"));
        QVERIFY(!e->Core().Saved);
        QCOMPARE(e->Core().LookupData(code), 800);
        (void)old;
        // Changed values are drawn red, selected or not; others are not.
        e->ParamGrid()->resize(900, 400);
        QVERIFY(CellHasRed(e->ParamGrid(), row, 5));
        QVERIFY(!CellHasRed(e->ParamGrid(), row, 2));
        // Moving the current row away must not remove the red from the edited value. The
        // neighbouring row, which is unedited, must show no red.
        e->ParamGrid()->SetRow(row + 1);
        QVERIFY(CellHasRed(e->ParamGrid(), row, 5));
        QVERIFY(!CellHasRed(e->ParamGrid(), row + 1, 5));
        e->ParamGrid()->SetRow(row);

        // A typed digit opens the dialog with that digit; more digits follow.
        QString shown;
        // Captures the text the dialog opened with and appends a 5. Typing 9 therefore ends as
        // "95", stored as 950.
        WhenModal([&shown](QWidget* w) {
            auto* dlg = qobject_cast<TParamChg1*>(w);
            shown = dlg->SpinData()->Edit()->text();
            dlg->SpinData()->Edit()->setText(shown + QStringLiteral("5"));
            dlg->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
        Key(e, Qt::Key_9, QStringLiteral("9"));
        QCOMPARE(shown, QStringLiteral("9"));
        QCOMPARE(e->Core().LookupData(code), 950);

        // A hexadecimal letter on a code shown in hexadecimal.
        const QString hex = FindCode(e, HexCode);
        QVERIFY(!hex.isEmpty());
        e->ParamGrid()->SetRow(RowOf(e, hex));
        shown.clear();
        WhenModal([&shown](QWidget* w) {
            auto* dlg = qobject_cast<TParamChg1*>(w);
            shown = dlg->SpinData()->Edit()->text();
            dlg->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
        // A lower-case c on a hexadecimal code opens the dialog showing "C" and stores 12.
        Key(e, Qt::Key_C, QStringLiteral("c"));
        QCOMPARE(shown, QStringLiteral("C"));
        QCOMPARE(e->Core().LookupData(hex.toStdString()), 12);
        // ... and on a decimal code a letter opens nothing.
        e->ParamGrid()->SetRow(row);
        Key(e, Qt::Key_C, QStringLiteral("c"));
        // On a decimal code no modal widget is left afterwards, so the letter opened nothing.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // Out of range: Cancel in the box keeps the dialog, OK keeps the old value.
        const QString tooBig = QString::number(Item(items, 6) / 10 + 100) + QStringLiteral(".0");
        // Answers are consumed by the message boxes the code shows. Cancel keeps the change dialog
        // open, and AnswerChangeDialog then rejects it, so the value stays 950.
        f->boxes.Answers = {mrCancel};
        bool stayed = false;
        AnswerChangeDialog(tooBig, [&stayed](TParamChg1* dlg) { stayed = dlg->isVisible(); });
        e->OpenChangeDialog(QString());
        QVERIFY(stayed);
        QCOMPARE(f->boxes.Shown.back().Text,
                 std::string("Setting data is out of range.\n\rDo you want to continue?"));
        QCOMPARE(e->Core().LookupData(code), 950);  // the dialog was cancelled afterwards
        // With OK the out-of-range dialog closes, yet the old value 950 stays in the data and on
        // screen.
        f->boxes.Answers = {mrOK};
        AnswerChangeDialog(tooBig);
        e->OpenChangeDialog(QString());
        QCOMPARE(e->Core().LookupData(code), 950);
        QCOMPARE(e->ParamGrid()->Cell(5, row), QStringLiteral("95.0") + unit);
    }

    void pasteSaveAndReopen() {
        TMDIChild* e = Open();
        QVERIFY(e);
        const QString dec = FindCode(e, DecimalCode);
        const std::string code = dec.toStdString();
        // The code of the next row is used to build clipboard text that names a code other than
        // the current row's.
        const QString other = e->ParamGrid()->Cell(1, RowOf(e, dec) + 1);
        const int row = RowOf(e, dec);
        e->ParamGrid()->SetRow(row);
        main->CopyItemClick();
        // Copy writes "code,value" with the stored integer, not the displayed decimal text.
        QCOMPARE(QGuiApplication::clipboard()->text(), dec + "," + QString::number(e->Core().LookupData(code)));
        const int before = e->Core().LookupData(code);
        // Paste checks the code against the current row first, then the range. Each refusal shows
        // its message and leaves the data as it was.
        QGuiApplication::clipboard()->setText(other + QStringLiteral(",500"));
        main->PasteItemClick();
        QCOMPARE(f->boxes.Shown.back().Text, "Function code is different:(" + other.toStdString() + ")");
        QCOMPARE(e->Core().LookupData(code), before);
        QGuiApplication::clipboard()->setText(dec + QStringLiteral(",70000"));
        main->PasteItemClick();
        QCOMPARE(f->boxes.Shown.back().Text, std::string("Data is out of range:(70000)"));
        QCOMPARE(e->Core().LookupData(code), before);
        // The pasted 500 is a raw stored value, so it is shown with one decimal as 50.0.
        QGuiApplication::clipboard()->setText(dec + QStringLiteral(",500"));
        main->PasteItemClick();
        QCOMPARE(e->Core().LookupData(code), 500);
        QVERIFY(e->ParamGrid()->Cell(5, row).startsWith(QStringLiteral("50.0")));
        QVERIFY(!e->Core().Saved);

        // Save under its own name: the caption is the path, so it asks first.
        f->boxes.Answers = {mrCancel};
        main->FileSaveItemClick();
        QVERIFY(!ReadAll(sample).contains(dec + QStringLiteral(",500\r")));
        f->boxes.Answers = {mrOK};
        main->FileSaveItemClick();
        QCOMPARE(f->boxes.Shown.back().Text,
                 sample.toStdString() + " already exists\n\rDo you want to replace?");
        QVERIFY(ReadAll(sample).contains(dec + QStringLiteral(",500\r")));
        QVERIFY(e->Core().Saved);

        // Into a folder that does not exist: nothing is written.
        const QString missing = f->temp.path() + QStringLiteral("/nowhere/x.prm");
        QVERIFY(!e->SaveParameterFile(missing));
        QCOMPARE(f->boxes.Shown.back().Text, (f->temp.path() + "/nowhere does not exist").toStdString());

        // Reopen: the pasted value is there.
        e->parentWidget()->close();
        QTRY_COMPARE(main->EditorWindows().size(), 0);
        QVERIFY(main->OpenFileNamed(sample));
        TMDIChild* again = main->ActiveEditor();
        QVERIFY(again);
        QCOMPARE(again->Core().LookupData(code), 500);
    }

    void exportCsvKeepsTheWindow() {
        TMDIChild* e = Open();
        QVERIFY(e);
        e->CmbRange()->setCurrentIndex(2);
        // The .CSV extension makes SaveParameterFile write the grid as it is filtered. There is
        // one line per grid row including the headings, the lines are CRLF-separated, and a blank
        // mark is written as a quoted space.
        const QString csv = f->temp.path() + QStringLiteral("/list.CSV");
        QVERIFY(e->SaveParameterFile(csv));
        const QStringList lines = ReadAll(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), e->ParamGrid()->RowCount());
        QCOMPARE(lines[0], QStringLiteral("Edit,Code,Name,\"Setting range\",Default,Data"));
        QVERIFY(lines[1].startsWith(QStringLiteral("*,")) || lines[1].startsWith(QStringLiteral("\" \",")));
        // Exporting does not rebind the window: the caption and the data file name stay on the
        // .prm file.
        QCOMPARE(e->windowTitle(), sample);  // still bound to its data file
        QCOMPARE(e->DataFileName(), sample);
    }

    void definitionChangeKeepsSharedValues() {
        TMDIChild* e = Open();
        QVERIFY(e);
        // The base variant of the sample's model, shipped beside it.
        QString base = QString::fromStdString(e->Core().Dat.Management.CfgFile);
        QVERIFY(base.endsWith(QStringLiteral("a.cfg")));
        base.replace(QStringLiteral("a.cfg"), QStringLiteral(".cfg"));
        const QString dec = FindCode(e, DecimalCode);
        const int value = e->Core().LookupData(dec.toStdString());
        // A definition path that leads out of the program folder is refused with the same message
        // a missing file gets.
        QVERIFY(!e->ChangeParameterDefinition(QStringLiteral("../") + base, false));
        QCOMPARE(f->boxes.Shown.back().Text, std::string("Parameter configuration file does not exist"));
        // After the switch the window is marked unsaved and non-standard. A code both definitions
        // share keeps its value, and the grid shows as many rows as the core's grid.
        QVERIFY(e->ChangeParameterDefinition(base, false));
        QVERIFY(!e->Core().IsStandardDefinition);
        QCOMPARE(QString::fromStdString(e->Core().Dat.Management.CfgFile), base);
        QVERIFY(!e->Core().Saved);
        QVERIFY(e->Core().FindDefinitionRow(dec.toStdString()) >= 0);
        QCOMPARE(e->Core().LookupData(dec.toStdString()), value);
        QVERIFY(RowOf(e, dec) > 0);
        QCOMPARE(e->ParamGrid()->RowCount(), static_cast<int>(e->Core().Grid().size()));
    }

    void columnWidthsFromAndToTheSettings() {
        // The stored width of the name column is applied to column 2 when the window opens; a
        // width changed in the grid is written back to the settings on close.
        f->sys->KorvanIniFile1.ParamCellWidth.name = 123;
        TMDIChild* e = Open();
        QVERIFY(e);
        QCOMPARE(e->ParamGrid()->ColWidth(2), 123);
        e->ParamGrid()->SetColWidth(2, 150);
        QVERIFY(e->parentWidget()->close());
        QCOMPARE(f->sys->KorvanIniFile1.ParamCellWidth.name, 150);
    }

    void closeQueryOfAnUnsavedWindow() {
        TMDIChild* e = Open();
        QVERIFY(e);
        // Marking the window unsaved makes closing it ask first. Cancel returns false from close,
        // and the window stays.
        e->Core().Saved = false;
        f->boxes.Answers = {mrCancel};
        QVERIFY(!e->parentWidget()->close());
        QCOMPARE(f->boxes.Shown.back().Text,
                 sample.toStdString() + "\n\rUnsaved job parameter \n\rDo you want to save?");
        QCOMPARE(f->boxes.Shown.back().Caption, std::string("information"));
        QVERIFY(f->boxes.Shown.back().Buttons == TMsgButtons::YesNoCancel);
        // Yes, but no file name chosen: the edits are kept.
        main->FileChooser = [](bool, const QString&) { return QString(); };
        f->boxes.Answers = {mrYes};
        QVERIFY(!e->parentWidget()->close());
        f->boxes.Answers = {mrNo};
        QVERIFY(e->parentWidget()->close());
        QTRY_COMPARE(main->EditorWindows().size(), 0);
    }

    void openingTwiceAndMissingFiles() {
        TMDIChild* e = Open();
        QVERIFY(e);
        // The same file under a name that differs only in case is refused too.
        const QString otherCase = QFileInfo(sample).path() + QLatin1Char('/') + QFileInfo(sample).fileName().toUpper();
        QVERIFY(otherCase != sample);
        QVERIFY(!main->OpenFileNamed(otherCase));
        QCOMPARE(f->boxes.Shown.back().Text, otherCase.toStdString() + "\n\ris already opened");
        QCOMPARE(main->EditorWindows().size(), 1);
        // A data file naming a configuration outside the program folder.
        const QString bad = f->temp.path() + QStringLiteral("/bad.prm");
        QString text = ReadAll(sample);
        // Rewriting the sample's CfgFile line to point one folder up gives a data file whose
        // configuration lies outside the program folder; opening it fails with a message.
        text.replace(QStringLiteral("CfgFile=VX21S4a.cfg"), QStringLiteral("CfgFile=../VX21S4a.cfg"));
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        QVERIFY(!main->OpenFileNamed(bad));
        QCOMPARE(f->boxes.Shown.back().Text, std::string("Parameter configuration file does not exist"));
        QTRY_COMPARE(main->EditorWindows().size(), 1);
    }

    void commandLine_data() {
        // Each row gives the arguments and what parsing must yield. In the demo column -1 means
        // untouched, the protocol column holds the resulting number with 1 when no protocol switch
        // is given, and the panel column holds the protocol name, empty when none is set.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("demo");  // -1 untouched, 0 off, 1 on
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("panel");
        QTest::newRow("lower-case d") << QStringList{"/d"} << 1 << 1 << "";
        QTest::newRow("d plus") << QStringList{"-D+"} << 1 << 1 << "";
        QTest::newRow("d minus") << QStringList{"/D-"} << 0 << 1 << "";
        QTest::newRow("F") << QStringList{"/F"} << -1 << 0 << "XPB";
        QTest::newRow("r") << QStringList{"-r"} << -1 << 1 << "RTU";
        QTest::newRow("K") << QStringList{"/K"} << -1 << 2 << "Keypad";
        QTest::newRow("unknown letter") << QStringList{"/X"} << -1 << 1 << "";
        QTest::newRow("last protocol wins") << QStringList{"/K", "/F"} << -1 << 0 << "XPB";
        // "/Demo/x.prm" is longer than a switch, so it is taken as a path and not as the D switch,
        // while the following "/R" still sets protocol 1.
        QTest::newRow("full path is no switch") << QStringList{"/Demo/x.prm", "/R"} << -1 << 1 << "RTU";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, demo);
        QFETCH(int, protocol);
        QFETCH(QString, panel);
        std::vector<std::string> a;
        for (const QString& s : args) a.push_back(s.toStdString());
        // DemoMode is optional: unset gives -1 here, set gives 0 or 1.
        const TCommandLine cl = ParseCommandLine(a, NormalizeLongPath);
        QCOMPARE(cl.DemoMode.has_value() ? int(*cl.DemoMode) : -1, demo);
        QCOMPARE(cl.ProtcolChange, protocol);
        QCOMPARE(QString::fromStdString(cl.ProtocolPanel), panel);
    }

    void commandLineFileOpensAtFirstShowing() {
        // This test builds its own main forms, so the one from init is closed first with a fresh
        // fixture. A new main is created at the end for cleanup.
        cleanup();
        f = std::make_unique<TGuiFixture>();
        const QString file = f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("Start.prm"));
        // The file and the K switch are given in both orders; either way one window opens on the
        // file, panel 2 reads "Keypad", and the file heads the history.
        for (const QStringList& args : {QStringList{file, "/k"}, QStringList{"/K", file}}) {
            TMainForm m(f->sys.get(), nullptr, args);
            m.show();
            QTRY_COMPARE(m.EditorWindows().size(), 1);
            QCOMPARE(m.PanelText(2), QStringLiteral("Keypad"));
            QCOMPARE(m.EditorWindows().front()->DataFileName(), file);
            QCOMPARE(m.History()->History().front(), file);
            // Marking the window saved lets close go through without the save question.
            m.EditorWindows().front()->Core().Saved = true;
            m.close();
        }
        // A missing file: the warning, and no window.
        f->boxes.Shown.clear();
        TMainForm m(f->sys.get(), nullptr, {f->temp.path() + QStringLiteral("/none.prm")});
        m.show();
        QCOMPARE(f->boxes.Shown.size(), size_t(1));
        QCOMPARE(f->boxes.Shown[0].Text, std::string("The file does not exist that was selected at starting."));
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Warning"));
        // The short wait gives any delayed opening a chance, so the check that no window exists is
        // meaningful.
        QTest::qWait(50);
        QCOMPARE(m.EditorWindows().size(), 0);
        m.close();
        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
    }

    void fileHistory() {
        TOpenFileHistories h;
        QMenu menu;
        // With a limit of 9, adding f0 to f9 leaves f9 first and drops f0. Adding f4 again moves
        // it to the front without a second entry, so the menu lists f4 then f9 down to f1.
        h.MaxHistory = 9;
        h.SubFileItem = &menu;
        const QString path = QStringLiteral("\\Software\\Tamo Electric\\");
        h.LoadHistory(path, QStringLiteral("Inverter"));
        QVERIFY(h.History().isEmpty());
        for (int i = 0; i < 10; ++i) {
            h.AddFile(QStringLiteral("/data/f%1.prm").arg(i));
            h.RefreshMenu(path);
        }
        QCOMPARE(h.History().size(), 9);
        QCOMPARE(h.History().front(), QStringLiteral("/data/f9.prm"));
        QVERIFY(!h.History().contains(QStringLiteral("/data/f0.prm")));
        h.AddFile(QStringLiteral("/data/f4.prm"));
        h.RefreshMenu(path);
        QCOMPARE(h.History().front(), QStringLiteral("/data/f4.prm"));
        QCOMPARE(h.History().count(QStringLiteral("/data/f4.prm")), 1);
        QCOMPARE(menu.actions().size(), 9);
        // Captions number from &0 in list order, so the ninth entry is "&8 /data/f1.prm".
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("&0 /data/f4.prm"));
        QCOMPARE(menu.actions()[8]->text(), QStringLiteral("&8 /data/f1.prm"));
        // Stored per user: a new list reads the same entries.
        TOpenFileHistories again;
        // A second list loaded from the same key reads what the first stored.
        again.LoadHistory(path, QStringLiteral("Inverter"));
        QCOMPARE(again.History(), h.History());
        // After the digits 0 to 9 come letters: 10 is A and 35 is Z (10 + 25). From 36 on there is
        // no prefix.
        QCOMPARE(TOpenFileHistories::CaptionPrefix(10), QStringLiteral("&A "));
        QCOMPARE(TOpenFileHistories::CaptionPrefix(35), QStringLiteral("&Z "));
        QCOMPARE(TOpenFileHistories::CaptionPrefix(36), QString());
    }

    void messageBoxButtonsAndCodes() {
        struct Case { TMsgButtons set; QStringList buttons; const char* press; int code; };
        const Case cases[] = {
            {TMsgButtons::OK, {"OK"}, "OK", mrOK},
            {TMsgButtons::OKCancel, {"OK", "Cancel"}, "Cancel", mrCancel},
            {TMsgButtons::YesNo, {"&Yes", "&No"}, "&No", mrNo},
            {TMsgButtons::YesNoCancel, {"&Yes", "&No", "Cancel"}, "&Yes", mrYes},
            {TMsgButtons::AbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, "&Retry", mrRetry},
            {TMsgButtons::AbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, "&Ignore", mrIgnore},
            {TMsgButtons::AbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, "&Abort", mrAbort},
        };
        // Each case shows a box through the Qt service and presses one button. The call must
        // return that button's code, with the text's "\n\r" shown as a single newline, the caption
        // as the title and no icon.
        TQtMessageService qt;
        for (const Case& c : cases) {
            QStringList seen;
            QString text, title;
            bool icon = true;
            WhenModal([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                text = box->text();
                title = box->windowTitle();
                icon = box->icon() != QMessageBox::NoIcon;
                for (QAbstractButton* b : box->buttons()) seen << b->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QLatin1String(c.press)) b->click();
            });
            QCOMPARE(qt.ShowMessageBox(main.get(), "first\n\rsecond", c.set, "Warning"), c.code);
            // Both lists are sorted before comparing, because QMessageBox orders its buttons by
            // the platform style.
            seen.sort();
            QStringList want = c.buttons;
            want.sort();
            QCOMPARE(seen, want);
            QCOMPARE(text, QStringLiteral("first\nsecond"));
            QCOMPARE(title, QStringLiteral("Warning"));
            QVERIFY(!icon);
        }
    }

    void suspendHoldsAndResumeReleasesTheLink() {
        TQtDispatcher dispatcher(qApp);
        // Demo mode is set before the form is built, so the caption carries the demo mark, which
        // the test waits for.
        TInverters1 inverters(dispatcher);
        f->sys->KorvanIniFile1.DemoMode = true;
        TMainForm m(f->sys.get(), &inverters, {});
        m.show();
        QTRY_VERIFY(m.windowTitle().contains(QStringLiteral("[========== Demo Mode ==========]")));
        TPowerSus* power = m.findChild<TPowerSus*>();
        QVERIFY(power);
        // Going to sleep suspends the inverters' transmit link. Waking shows a wait dialog and
        // then releases the link.
        power->PrepareForSleep(true);
        QVERIFY(inverters.KorvanTransmit1().Suspended());
        QStringList texts;
        WhenModal([&texts](QWidget* w) {
            texts << w->windowTitle();
            for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text();
            // Accepting the dialog at once ends it; the resume still completes and the link is no
            // longer suspended.
            qobject_cast<QDialog*>(w)->accept();  // instead of waiting the 5 s
        });
        power->PrepareForSleep(false);
        QCOMPARE(texts, (QStringList{"Intializing connection", "Connection reinitializing", "Wait a moment"}));
        QVERIFY(!inverters.KorvanTransmit1().Suspended());
        m.close();
    }

    void settingsThatCannotBeSavedAreReported() {
        // The program folder lies under a plain file, so nothing can be written.
        QFile blocker(f->temp.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TSysData1 sys((f->temp.path() + QStringLiteral("/blocker/bin/")).toStdString(), false);
        f->boxes.Shown.clear();
        QVERIFY(!SaveSettingsAtExit(sys));
        QCOMPARE(f->boxes.Shown.size(), size_t(1));
        // rfind at position 0 tests a prefix: the error text starts with the fixed sentence, and
        // the reason follows it.
        QVERIFY(f->boxes.Shown[0].Text.rfind("The settings file could not be saved:\n\r", 0) == 0);
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Error"));
        // The global SysData1 is pointed back at the fixture's data before the local sys goes out
        // of scope.
        SysData1 = f->sys.get();
    }

    void windowPlacementRestoredAndStored() {
        TWindowInfo& w = f->sys->KorvanIniFile1.VantelWinInfo;
        // The stored rectangle 10,20 to 810,620 gives an 800 by 600 form. After a resize to 700 by
        // 500, FormDestroy writes right minus left as 700 and bottom minus top as 500.
        w.PosLeft = 10, w.PosTop = 20, w.PosRight = 810, w.PosBottom = 620, w.ShowCmd = 1;
        {
            TMainForm m(f->sys.get(), nullptr, {});
            QCOMPARE(m.size(), QSize(800, 600));
            m.resize(700, 500);
            m.FormDestroy();
        }
        QCOMPARE(w.PosRight - w.PosLeft, 700);
        QCOMPARE(w.PosBottom - w.PosTop, 500);
        QCOMPARE(w.ShowCmd, 1);
    }

    void helpTopics() {
        // With no editor open the context topic is page 10000. With an editor on its second page
        // it becomes 10010, and an unknown topic or a search shows the contents page.
        main->HelpContext1Click();
        QVERIFY(main->HelpViewer()->CurrentPage().endsWith(QStringLiteral("/help/10000.html")));
        TMDIChild* e = Open();
        QVERIFY(e);
        e->Pages()->setCurrentIndex(1);
        main->HelpContext1Click();
        QVERIFY(main->HelpViewer()->CurrentPage().endsWith(QStringLiteral("/help/10010.html")));
        main->HelpViewer()->ShowTopic(12345);  // no page: the contents
        QVERIFY(main->HelpViewer()->CurrentPage().endsWith(QStringLiteral("/help/contents.html")));
        main->SearchforHelpOn1Click();
        QVERIFY(main->HelpViewer()->CurrentPage().endsWith(QStringLiteral("/help/contents.html")));
        // Every topic the windows name has its own page.
        for (int t : {10000, 10001, 10002, 10004, 10007, 10008, 10009, 10010, 10011, 10012, 10013,
                      10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021})
            QVERIFY2(QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/help/%1.html").arg(t)),
                     qPrintable(QString::number(t)));
    }

    void hiddenModes() {
        TMDIChild* e = Open();
        QVERIFY(e);
        QCOMPARE(e->CmbFunc()->count(), 8);
        // This code turns system mode on. Panel 0 then reads "System" and the group combo grows
        // from 8 to 10 entries.
        main->ApplyAccessCode("QZXV");
        QVERIFY(f->sys->KorvanIniFile1.SysMode);
        QCOMPARE(main->PanelText(0), QStringLiteral("System"));
        QCOMPARE(e->CmbFunc()->count(), 10);  // the manufacturer groups appear
        // An empty code and the monitor code both leave system mode on; the monitor code still
        // sets the entered access. Only an unknown code clears the mode and the panel and takes
        // the groups back to 8.
        main->ApplyAccessCode("");             // an empty field keeps the mode
        QVERIFY(f->sys->KorvanIniFile1.SysMode);
        main->ApplyAccessCode("KELPRUN");      // monitor code: system mode stays
        QVERIFY(f->sys->KorvanIniFile1.SysMode);
        QVERIFY(f->sys->EnteredAccess() == TAccessCode::Monitor);
        main->ApplyAccessCode("wrong");
        QVERIFY(!f->sys->KorvanIniFile1.SysMode);
        QCOMPARE(main->PanelText(0), QString());
        QCOMPARE(e->CmbFunc()->count(), 8);
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
