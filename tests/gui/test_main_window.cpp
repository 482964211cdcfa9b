// The main window and its editor windows driven through their menus and
// keys: saving onto a file another window holds, the history menu, typed
// starts in the change dialog, F1 help, absolute data file names, the
// maximised state of editor windows, the about box, hints and file filters.
#include <QtTest>
#include <map>

#include <QEnterEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "controls/DecimalEdit.h"
#include "workspace/HelpViewer.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"
#include "workspace/OpenFileHistories.h"
#include "workspace/ParamChg1.h"

namespace {
int RowOf(TMDIChild* e, const QString& code) {
    for (int r = 1; r < e->ParamGrid()->RowCount(); ++r)
        if (e->ParamGrid()->Cell(1, r) == code) return r;
    return -1;
}
int Item(const std::vector<std::string>& items, int i) { return vantel::ItemInt(items[static_cast<size_t>(i)]); }

// A listed code whose definition row matches pred; the shipped samples may
// change, so codes are picked by kind.
QString FindCode(TMDIChild* e, const std::function<bool(const std::vector<std::string>&)>& pred) {
    TParamEditorCore& core = e->Core();
    for (size_t r = 0; r < core.Cfg.ParamDef.size(); ++r) {
        const auto items = core.Cfg.RowItems(r);
        if (items.size() > 16 && RowOf(e, QString::fromStdString(items[0])) > 0 && items[12].empty() &&
            pred(items))
            return QString::fromStdString(items[0]);
    }
    return {};
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString Topic(TMainForm* m) {
    return QFileInfo(m->HelpViewer()->CurrentPage()).completeBaseName();
}

void Hover(QWidget* w) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &enter);
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TGuiFixture> f;
    std::unique_ptr<TMainForm> main;

    TMDIChild* Open(const QString& as) {
        const QString file = f->CopySample(QStringLiteral("Sample.prm"), as);
        if (!main->OpenFileNamed(file)) return nullptr;
        return main->ActiveEditor();
    }
    void Activate() {
        if (main->HelpViewer()->isVisible()) main->HelpViewer()->hide();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }

private slots:
    void init() {
        f = std::make_unique<TGuiFixture>();
        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->move(100, 80);
        main->resize(900, 640);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup() { CloseMainForm(main, f); }

    // Save as and the close query's save refuse the data file of another
    // window, whatever the case of the chosen name; another name is saved.
    void savingOntoAFileAnotherWindowHolds() {
        TMDIChild* a = Open(QStringLiteral("Held.prm"));
        TMDIChild* b = Open(QStringLiteral("Other.prm"));
        QVERIFY(a && b && main->ActiveEditor() == b);
        const QString held = a->DataFileName();
        const QString other = b->DataFileName();
        const QByteArray before = Bytes(held);
        // b's set differs from the held file, so a save onto it would show.
        const std::string code = b->ParamGrid()->Cell(1, 1).toStdString();
        b->Core().SetData(code, (b->Core().LookupData(code) + 1) & 0xFFFF);
        const QString upper = QFileInfo(held).path() + QStringLiteral("/HELD.PRM");
        for (const QString& chosen : {held, upper}) {
            main->FileChooser = [chosen](bool save, const QString&) { return save ? chosen : QString(); };
            f->boxes.Shown.clear();
            main->Action(QStringLiteral("FileSaveAsItem"))->trigger();
            QCOMPARE(f->boxes.Shown.size(), size_t(1));
            QCOMPARE(f->boxes.Shown[0].Text, std::string("Can not save to opened file"));
            QCOMPARE(f->boxes.Shown[0].Caption, std::string("Warning"));
            QCOMPARE(b->DataFileName(), other);
            QCOMPARE(b->windowTitle(), other);
            QVERIFY(!QFile::exists(upper));

            // The editor's own close query: Yes, then the same name.
            b->Core().Saved = false;
            f->boxes.Shown.clear();
            f->boxes.Answers = {mrYes};
            QVERIFY(!b->parentWidget()->close());
            QCOMPARE(f->boxes.Shown.back().Text, std::string("Can not save to opened file"));
            QCOMPARE(b->DataFileName(), other);
            QCOMPARE(Bytes(held), before);
        }
        // A name no window holds is saved.
        const QString fresh = f->temp.path() + QStringLiteral("/Fresh.prm");
        main->FileChooser = [fresh](bool, const QString&) { return fresh; };
        main->Action(QStringLiteral("FileSaveAsItem"))->trigger();
        QCOMPARE(b->DataFileName(), fresh);
        QVERIFY(QFile::exists(fresh));
    }

    // Open again on an entry whose file is not open opens exactly that file.
    void historyEntryOpensItsFile() {
        TMDIChild* first = Open(QStringLiteral("First.prm"));
        QVERIFY(first);
        const QString firstFile = first->DataFileName();
        TMDIChild* second = Open(QStringLiteral("Second.prm"));
        QVERIFY(second);
        for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
        QTRY_COMPARE(main->EditorWindows().size(), 0);
        QCOMPARE(main->History()->History().size(), 2);
        QCOMPARE(main->History()->History().at(1), firstFile);
        const QList<QAction*> entries = main->ParamNameItem()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1]->text(), QStringLiteral("&1 ") + firstFile);
        entries[1]->trigger();
        QCOMPARE(main->EditorWindows().size(), 1);
        TMDIChild* e = main->EditorWindows().front();
        QCOMPARE(e->DataFileName(), firstFile);
        QCOMPARE(e->windowTitle(), firstFile);
        QCOMPARE(main->History()->History().front(), firstFile);
        QCOMPARE(main->ParamNameItem()->actions().size(), 2);
        // The same entry again: the file is open, so nothing new opens.
        f->boxes.Shown.clear();
        main->ParamNameItem()->actions().at(0)->trigger();
        QCOMPARE(f->boxes.Shown.back().Text, firstFile.toStdString() + "\n\ris already opened");
        QCOMPARE(main->EditorWindows().size(), 1);
    }

    // A key typed into the grid opens the change dialog with that key; the
    // caret stands after it, so the next keys extend the entry.
    void typedStartsExtendTheEntry_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<int>("raw");
        QTest::newRow("minus, integer") << "signed0" << int(Qt::Key_Minus) << "-" << "5" << 65531;
        QTest::newRow("minus, one decimal") << "signed1" << int(Qt::Key_Minus) << "-" << "4.5" << 65491;
        QTest::newRow("two digits") << "int0" << int(Qt::Key_7) << "7" << "2" << 72;
        QTest::newRow("digits, one decimal") << "dec1" << int(Qt::Key_7) << "7" << "2.5" << 725;
        QTest::newRow("hexadecimal") << "hex" << int(Qt::Key_B) << "b" << "c" << 0xBC;
    }
    void typedStartsExtendTheEntry() {
        QFETCH(QString, kind);
        QFETCH(int, first);
        QFETCH(QString, firstText);
        QFETCH(QString, rest);
        QFETCH(int, raw);
        TMDIChild* e = Open(QStringLiteral("Typed.prm"));
        QVERIFY(e);
        const std::map<QString, std::function<bool(const std::vector<std::string>&)>> kinds = {
            {"signed0", [](auto& it) { return Item(it, 9) == 1 && Item(it, 10) == 0 && Item(it, 5) <= -5; }},
            {"signed1", [](auto& it) { return Item(it, 9) == 1 && Item(it, 10) == 1 && Item(it, 5) <= -45; }},
            {"int0", [](auto& it) { return Item(it, 9) == 0 && Item(it, 10) == 0 && Item(it, 5) <= 72 && Item(it, 6) >= 72 && Item(it, 8) <= 1; }},
            {"dec1", [](auto& it) { return Item(it, 9) == 0 && Item(it, 10) == 1 && Item(it, 5) <= 725 && Item(it, 6) >= 725 && Item(it, 8) <= 1; }},
            {"hex", [](auto& it) { return (Item(it, 10) == 5 || Item(it, 10) == 6) && Item(it, 6) >= 0xBC; }},
        };
        const QString code = FindCode(e, kinds.at(kind));
        QVERIFY2(!code.isEmpty(), qPrintable(kind));
        e->ParamGrid()->SetRow(RowOf(e, code));
        e->ParamGrid()->setFocus();
        QString shown, selected;
        int caret = -1;
        bool seen = false;
        WhenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<TParamChg1*>(w);
            QVERIFY(dlg);
            seen = true;
            QLineEdit* edit = dlg->SpinData()->Edit();
            shown = edit->text();
            selected = edit->selectedText();
            caret = edit->cursorPosition();
            QTest::keyClicks(dlg->focusWidget(), rest);
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
            if (dlg->isVisible()) dlg->reject();
        });
        QTest::keyClick(e->ParamGrid(), static_cast<Qt::Key>(first), Qt::NoModifier);
        QVERIFY(seen);
        QCOMPARE(shown.toUpper(), firstText.toUpper());
        QCOMPARE(selected, QString());
        QCOMPARE(caret, shown.size());
        QCOMPARE(e->Core().LookupData(code.toStdString()), raw);
        QCOMPARE(e->ParamGrid()->Cell(6, RowOf(e, code)), QStringLiteral("1"));
    }

    // F1 opens the help at the topic of the window that has the keyboard.
    void f1OpensTheTopicOfTheWindow() {
        Activate();
        QTest::keyClick(main.get(), Qt::Key_F1);
        QCOMPARE(Topic(main.get()), QStringLiteral("10000"));
        TMDIChild* e = Open(QStringLiteral("Help.prm"));
        QVERIFY(e);
        Activate();
        e->ParamGrid()->setFocus();
        QTest::keyClick(e->ParamGrid(), Qt::Key_F1);
        QCOMPARE(Topic(main.get()), QStringLiteral("10009"));
        Activate();
        e->Pages()->setCurrentIndex(1);
        QTest::keyClick(e->Pages()->currentWidget(), Qt::Key_F1);
        QCOMPARE(Topic(main.get()), QStringLiteral("10010"));
        e->Pages()->setCurrentIndex(0);
        Activate();
        e->ParamGrid()->setFocus();
        QString inDialog;
        WhenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<TParamChg1*>(w);
            QVERIFY(dlg);
            // As on a desktop, the modal dialog is the active window.
            QApplication::setActiveWindow(dlg);
            QCOMPARE(QApplication::activeWindow(), dlg);
            QTest::keyClick(dlg->SpinData(), Qt::Key_F1);
            inDialog = Topic(main.get());
            qobject_cast<QDialog*>(w)->reject();
        });
        QTest::keyClick(e->ParamGrid(), Qt::Key_Return);
        QCOMPARE(inDialog, QStringLiteral("10011"));
    }

    // Names given relative to the working folder enter as absolute names, so
    // the same file by its absolute name is recognised as open.
    void dataFileNamesAreAbsolute() {
        const QString rel = QDir::current().relativeFilePath(f->temp.path());
        QVERIFY(QDir::isRelativePath(rel));
        f->sys->KorvanIniFile1.FolderInfo.DataFolder = rel.toStdString();
        const QString abs = QDir(f->temp.path()).absoluteFilePath(QStringLiteral("Saved.prm"));
        // Save as through the relative data folder.
        TMDIChild* e = Open(QStringLiteral("Rel.prm"));
        QVERIFY(e);
        main->FileChooser = [](bool, const QString& folder) { return folder + QStringLiteral("/Saved.prm"); };
        main->Action(QStringLiteral("FileSaveAsItem"))->trigger();
        QCOMPARE(e->DataFileName(), abs);
        QCOMPARE(e->windowTitle(), abs);
        QVERIFY(!main->OpenFileNamed(abs));
        QCOMPARE(f->boxes.Shown.back().Text, abs.toStdString() + "\n\ris already opened");
        // Open with a relative name, from the menu.
        f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("Opened.prm"));
        main->FileChooser = [](bool, const QString& folder) { return folder + QStringLiteral("/./Opened.prm"); };
        main->Action(QStringLiteral("FileOpenItem"))->trigger();
        QCOMPARE(main->EditorWindows().size(), 2);
        const QString opened = QDir(f->temp.path()).absoluteFilePath(QStringLiteral("Opened.prm"));
        QCOMPARE(main->ActiveEditor()->DataFileName(), opened);
        QCOMPARE(main->History()->History().front(), opened);
        QVERIFY(!main->OpenFileNamed(opened));
        QCOMPARE(main->EditorWindows().size(), 2);
        // The editor's close query saves through the same folder.
        e->Core().Saved = false;
        main->FileChooser = [](bool, const QString& folder) { return folder + QStringLiteral("/Closed.prm"); };
        f->boxes.Answers = {mrYes};
        QVERIFY(e->parentWidget()->close());
        QVERIFY(QFile::exists(QDir(f->temp.path()).absoluteFilePath(QStringLiteral("Closed.prm"))));
    }

    // Closing the program stores the placement only of the monitor windows
    // that were on the screen; one never shown keeps what the settings held.
    void placementsOfWindowsNeverShownAreKept() {
        CloseMainForm(main, f);
        f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        const auto at = [](int l, int t, int r, int b) {
            TWindowInfo w;
            w.PosLeft = l, w.PosTop = t, w.PosRight = r, w.PosBottom = b;
            return w;
        };
        ini.DriveWinInfo = at(120, 90, 760, 510);
        ini.AlarmWinInfo = at(140, 100, 700, 560);
        ini.InvWinInfo = at(160, 110, 620, 400);
        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->close();
        for (const TWindowInfo* w : {&ini.DriveWinInfo, &ini.AlarmWinInfo, &ini.InvWinInfo}) {
            const TWindowInfo& want = w == &ini.DriveWinInfo  ? at(120, 90, 760, 510)
                                      : w == &ini.AlarmWinInfo ? at(140, 100, 700, 560)
                                                               : at(160, 110, 620, 400);
            QCOMPARE(w->PosLeft, want.PosLeft);
            QCOMPARE(w->PosTop, want.PosTop);
            QCOMPARE(w->PosRight, want.PosRight);
            QCOMPARE(w->PosBottom, want.PosBottom);
        }
        QCOMPARE(ini.InvWinInfo.ShowCmd, 0);
    }

    // A start and a close with none of the monitor windows shown gives the
    // settings file back byte for byte: their placements, the inverter
    // list's column widths and hidden state, the drive window's monitor kind
    // and station, the trend's channels and time base, the alarm window's
    // station, and the main window's own placement.
    void startAndCloseKeepsTheSettingsFile() {
        CloseMainForm(main, f);
        f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        const auto at = [](int l, int t, int r, int b, int show) {
            TWindowInfo w;
            w.PosLeft = l, w.PosTop = t, w.PosRight = r, w.PosBottom = b, w.ShowCmd = show;
            return w;
        };
        ini.VantelWinInfo = at(30, 40, 690, 500, 1);
        ini.DriveWinInfo = at(120, 90, 760, 510, 2);
        ini.AlarmWinInfo = at(140, 100, 700, 560, 1);
        ini.InvWinInfo = at(160, 110, 620, 400, 0);
        ini.InvCellWidth.no = 31;
        ini.InvCellWidth.drive = 171;
        ini.InvCellWidth.status = 97;
        ini.DriveMode.DriveMonita = -1;  // no kind chosen yet
        ini.DriveMode.InvInfo = 5;
        ini.DriveMode.AllOn = true;
        ini.OverWriteInfo.DigiSpeed = true;
        ini.TraceParam.Xdiv = 42;  // off the list of time bases
        ini.TraceParam.Trq = true;
        ini.AlarmInvInfo = 7;
        const QString file = f->temp.path() + QStringLiteral("/Vantel.INI");
        ini.FileName = file.toStdString();
        QVERIFY(ini.SaveIni());
        // Each section's lines as the file holds them (writing a section
        // anew may move it to the end of the file; its order is not ours).
        auto sections = [&file] {
            QFile in(file);
            std::map<QByteArray, QByteArray> out;
            if (!in.open(QIODevice::ReadOnly)) return out;
            QByteArray name;
            for (const QByteArray& line : in.readAll().split('\n')) {
                if (line.startsWith('[')) name = line.trimmed();
                else out[name] += line + '\n';
            }
            return out;
        };
        const std::map<QByteArray, QByteArray> before = sections();
        QVERIFY(before.at("[TraceParam]").contains("Xdiv=42"));
        ini = TKorvanIniFile();
        ini.FileName = file.toStdString();
        QVERIFY(ini.LoadIni());

        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->close();
        main.reset();
        QVERIFY(ini.SaveIni());
        const std::map<QByteArray, QByteArray> after = sections();
        for (const auto& [name, lines] : before) {
            QVERIFY2(after.count(name), name.constData());
            QVERIFY2(after.at(name) == lines, (name + "\n" + lines + "became\n" + after.at(name)).constData());
        }
        QCOMPARE(after.size(), before.size());
    }

    // The next editor window opens the way the last one was closed.
    void closingKeepsTheMaximisedState() {
        f->sys->KorvanIniFile1.MDIWinInfo = false;
        TMDIChild* e = Open(QStringLiteral("Max.prm"));
        QVERIFY(e);
        QVERIFY(!e->parentWidget()->isMaximized());
        e->parentWidget()->showMaximized();
        QPointer<TMDIChild> gone(e);
        QVERIFY(e->parentWidget()->close());
        QTRY_VERIFY(!gone);  // the state is kept once the window is freed
        QVERIFY(f->sys->KorvanIniFile1.MDIWinInfo);
        e = Open(QStringLiteral("Max.prm"));
        QVERIFY(e);
        QVERIFY(e->parentWidget()->isMaximized());
        e->parentWidget()->showNormal();
        gone = e;
        QVERIFY(e->parentWidget()->close());
        QTRY_VERIFY(!gone);
        QVERIFY(!f->sys->KorvanIniFile1.MDIWinInfo);
    }

    void aboutBoxIsCentredOverTheMainWindow() {
        QPoint centre;
        WhenModal([&centre](QWidget* w) {
            centre = w->frameGeometry().center();
            qobject_cast<QDialog*>(w)->reject();
        });
        main->Action(QStringLiteral("HelpAboutItem"))->trigger();
        const QPoint want = main->frameGeometry().center();
        QVERIFY2(qAbs(centre.x() - want.x()) <= 4 && qAbs(centre.y() - want.y()) <= 4,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(centre.x()).arg(centre.y()).arg(want.x()).arg(want.y())));
    }

    // Hints of the editor and of the change dialog reach main panel 3.
    void hintsReachTheMainStatusBar() {
        TMDIChild* e = Open(QStringLiteral("Hint.prm"));
        QVERIFY(e);
        Hover(e->CmbRange());
        QCOMPARE(main->PanelText(3), QStringLiteral("Display method"));
        Hover(e->CmbFunc());
        QCOMPARE(main->PanelText(3), QStringLiteral("Display function"));
        QStringList hints;
        WhenModal([&](QWidget* w) {
            Hover(w->findChild<QPushButton*>(QStringLiteral("BtnOK")));
            hints << main->PanelText(3);
            Hover(w->findChild<QPushButton*>(QStringLiteral("BtnCancel")));
            hints << main->PanelText(3);
            qobject_cast<QDialog*>(w)->reject();
        });
        e->OpenChangeDialog(QString());
        QCOMPARE(hints, (QStringList{"Complete editing", "Cancel editing"}));
    }

    void fileDialogFiltersReadAsGiven() {
        QStringList open, save;
        QStringList listed;
        QFile(f->temp.path() + QStringLiteral("/list.csv")).open(QIODevice::WriteOnly);
        WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            open = d->nameFilters();
            d->reject();
        });
        QVERIFY(main->ChooseFile(false, f->temp.path()).isEmpty());
        WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            save = d->nameFilters();
            // Choosing the text filter lists text and comma files.
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setCurrentIndex(1);
            emit types->activated(1);
            emit types->textActivated(types->itemText(1));
            listed = d->findChild<QFileSystemModel*>()->nameFilters();
            d->reject();
        });
        QVERIFY(main->ChooseFile(true, f->temp.path()).isEmpty());
        QCOMPARE(open, (QStringList{"parameter data(*.prm)", "All file(*.*)"}));
        QCOMPARE(save, (QStringList{"parameter data(*.prm)", "text file(*.txt; *.csv)"}));
        QCOMPARE(listed, (QStringList{"*.txt", "*.csv"}));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
