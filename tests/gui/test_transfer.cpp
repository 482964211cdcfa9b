// The read, write and comparison dialogs driven through the main window and
// the editor window, against the station simulator behind a scripted port:
// a read opens a new editor window, a refused read leaves its code out and
// says so, a cancelled or timed-out read opens nothing, a write reaches the
// station and reports the code skipped after a refusal, a comparison with a
// file fills the compare grid and names the codes it could not compare.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "../link/FakeLink.h"
#include "GuiTestSupport.h"
#include "jobs/Journal.h"
#include "jobs/ParamChgLogic.h"
#include "link/Inverters1.h"
#include "model/KorvanCfgFile.h"
#include "printing/PrintLists.h"
#include "sim/Simulator.h"
#include "transfer/ParamComp1.h"
#include "transfer/ReadInvSel1.h"
#include "transfer/WriteInvSel1.h"
#include "workspace/JournalForm.h"
#include "workspace/ParamChg1.h"
#include "controls/DecimalEdit.h"
#include "workspace/QtDispatcher.h"

namespace {
using vantel::sim::FaultSpec;
using vantel::sim::Simulator;

// Station 1 of the default model; faults as given.
std::unique_ptr<Simulator> MakeSim(std::vector<FaultSpec> faults = {}) {
    vantel::sim::SimOptions o;
    o.stations = {1};
    o.faults = std::move(faults);
    o.programDir = VANTEL_PROGRAM_DIR "/";
    std::vector<std::unique_ptr<vantel::sim::SimStation>> stations;
    std::unique_ptr<vantel::sim::SimStation> s;
    std::string error;
    if (!vantel::sim::MakeModelStation(1, o.model, o.programDir, 1, s, error)) return nullptr;
    stations.push_back(std::move(s));
    return std::make_unique<Simulator>(o, std::move(stations));
}

FaultSpec Nak(int code, const std::string& on) {
    FaultSpec f;
    f.kind = FaultSpec::Kind::Nak;
    f.arg = code;
    f.code = on;
    return f;
}

QStringList Texts(const TScriptedMessageService& boxes) {
    QStringList out;
    for (const auto& b : boxes.Shown) out << QString::fromStdString(b.Caption + "|" + b.Text);
    return out;
}
}  // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TGuiFixture> f;
    std::unique_ptr<TQtDispatcher> dispatcher;
    std::unique_ptr<TInverters1> inverters;
    std::unique_ptr<TMainForm> main;
    TFakePort* port = nullptr;
    std::mutex simMutex;
    std::unique_ptr<Simulator> sim;
    std::vector<TChgDefinition> defs;  // the model's rows, in configuration order

    void UseSim(std::unique_ptr<Simulator> s) {
        std::lock_guard lk(simMutex);
        sim = std::move(s);
    }
    // A plain unsigned F code (no special values, step 1) after the first rows.
    const TChgDefinition& PlainCode(int nth) {
        int seen = 0;
        for (const TChgDefinition& d : defs)
            if (d.Code[0] == 'F' && d.Code == d.CommCode && d.DataType == 0 && d.Step == 1 && d.SpecialA.empty() &&
                d.Maximum - d.Minimum > 10 && d.Default != d.Minimum && seen++ == nth)
                return d;
        return defs.front();
    }
    // Reads station 01 through the menu; the dialog is answered by choose.
    void Read(std::function<void(TReadInvSel1*)> choose) {
        WhenModal([choose](QWidget* w) {
            auto* dlg = qobject_cast<TReadInvSel1*>(w);
            QVERIFY(dlg);
            choose(dlg);
            // A failed check must not leave the dialog waiting for a user.
            if (QTest::currentTestFailed() && dlg->isVisible()) dlg->reject();
        });
        main->Action(QStringLiteral("InvOpenItem"))->trigger();
        QVERIFY(!QApplication::activeModalWidget());
    }
    static void PickFirstAndOk(TReadInvSel1* dlg) {
        dlg->ListBoxInv()->setCurrentRow(0);
        QVERIFY(dlg->BtnOK()->isEnabled());
        dlg->BtnOK()->click();
    }

private slots:
    void initTestCase() {
        TSysData1 sys(VANTEL_PROGRAM_DIR "/", false);
        sys.SaveOnDestroy = false;
        TKorvanCfgFile cfg;
        const vantel::sim::ModelId model;
        cfg.FileName = sys.ProgramFolder() + sys.BuildModelName(model.invType, model.capacity, model.romVer) + ".cfg";
        QVERIFY(cfg.LoadCfg(model.capacity, TSerFileLookup()));
        for (size_t r = 0; r < cfg.ParamDef.size(); ++r) {
            const auto it = cfg.RowItems(r);
            if (it.size() >= 16) defs.push_back(TChgDefinition::FromRow(it));
        }
        QVERIFY(defs.size() > 20);
    }

    void init() {
        f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ini.DemoMode = false;
        ini.TransmitInfo.AnsInterval = 100;
        ini.TransmitInfo.Retry = 1;
        ini.ConnectInfo.All = false;
        ini.ConnectInfo.Chk.fill(false);
        ini.ConnectInfo.Chk[0] = true;  // the simulated station
        ini.ConnectInfo.Chk[4] = true;  // nobody answers at 05
        ini.ConnectInfo.Comment[0] = "line A";
        dispatcher = std::make_unique<TQtDispatcher>(qApp);
        inverters = std::make_unique<TInverters1>(*dispatcher);
        auto p = std::make_unique<TFakePort>();
        port = p.get();
        port->Responder = [this](const std::string& written) {
            std::lock_guard lk(simMutex);
            std::string reply;
            if (sim)
                for (const auto& out : sim->Feed(written, 0)) reply += out.bytes;
            return reply;
        };
        inverters->SetComm(std::move(p));
        UseSim(MakeSim());
        QVERIFY(sim);
        main = std::make_unique<TMainForm>(f->sys.get(), inverters.get(), QStringList());
        main->resize(900, 640);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTRY_VERIFY(main->MonitorTimersOn());
    }
    void cleanup() {
        CloseMainForm(main, f);
        inverters.reset();
        dispatcher.reset();
        UseSim(nullptr);
    }

    // The device goes in the middle of a read: the dialog closes, nothing is
    // opened, and the next read tries the port again and succeeds.
    void aPortLostMidReadEndsTheReadAndTheNextReadTriesThePortAgain() {
        auto frames = std::make_shared<std::atomic<int>>(0);
        const auto answer = port->Responder;
        TFakePort* p = port;
        port->Responder = [frames, answer, p](const std::string& written) {
            if (++*frames == 10) {
                p->FailOpen = true;
                p->Close();
            }
            return answer(written);
        };
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        QCOMPARE(main->EditorWindows().size(), 0);
        QVERIFY(inverters->PortHeld());
        QVERIFY(f->boxes.Shown.empty());  // the station set's own warning is all

        port->FailOpen = false;
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        QCOMPARE(main->EditorWindows().size(), 1);
        QVERIFY(!inverters->PortHeld());
        QVERIFY(f->boxes.Shown.empty());
    }

    // Read and Write follow the station set and the editor windows.
    void readAndWriteCommandsFollowTheRules() {
        QVERIFY(main->Action(QStringLiteral("InvOpenItem"))->isEnabled());
        QVERIFY(main->ToolButton(QStringLiteral("ToolBtnInvOpen"))->isEnabled());
        QVERIFY(!main->Action(QStringLiteral("InvSaveItem"))->isEnabled());
        QVERIFY(main->OpenFileNamed(f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("S.prm"))));
        QVERIFY(main->Action(QStringLiteral("InvSaveItem"))->isEnabled());
        QVERIFY(main->ToolButton(QStringLiteral("ToolBtnInvSave"))->isEnabled());
        main->SetReadEnabled(false);
        QVERIFY(!main->ToolButton(QStringLiteral("ToolBtnInvOpen"))->isEnabled());
        QVERIFY(!main->Action(QStringLiteral("InvSaveItem"))->isEnabled());
        QVERIFY(!main->ToolButton(QStringLiteral("ToolBtnInvSave"))->isEnabled());
        main->SetReadEnabled(true);
        QVERIFY(main->Action(QStringLiteral("InvSaveItem"))->isEnabled());
    }

    // A read whose station refuses one code: the new editor window holds
    // every other code, the refused one is named in one box; a second read
    // of the same station is refused while its window is open.
    void readOpensAnEditorWindowAndNamesTheCodesLeftOut() {
        const TChgDefinition& refused = PlainCode(2);
        UseSim(MakeSim({Nak(78, refused.CommCode)}));
        QStringList seen;
        Read([&seen](TReadInvSel1* dlg) {
            seen << dlg->windowTitle() << dlg->LblMessage()->text() << dlg->ListBoxInv()->item(0)->text()
                 << dlg->ListBoxInv()->item(1)->text();
            QVERIFY(!dlg->BtnOK()->isEnabled());
            PickFirstAndOk(dlg);
        });
        QCOMPARE(seen[0], QStringLiteral("Read all parameters from inverter"));
        QCOMPARE(seen[1], QStringLiteral("Select inverter for reading"));
        QVERIFY2(seen[2].startsWith(QStringLiteral("01: ")) && seen[2].endsWith(QStringLiteral(" line A")),
                 qPrintable(seen[2]));
        QVERIFY(seen[3].startsWith(QStringLiteral("05: ")));

        QCOMPARE(main->EditorWindows().size(), 1);
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        // The caption is the title "01:<model> <comment>", the station 1.
        QVERIFY2(e->windowTitle().startsWith(QStringLiteral("01:")) && e->windowTitle().endsWith(QStringLiteral(" line A")),
                 qPrintable(e->windowTitle()));
        QCOMPARE(e->Core().StationNo, 1);
        QVERIFY(!e->Core().Saved);
        QCOMPARE(e->StatusPanel(2), e->windowTitle());
        QVERIFY(e->ParamGrid()->RowCount() > 10);
        const auto& lines = e->Core().Dat.Parameter;
        const auto has = [&lines](const std::string& code) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(code + ",", 0) == 0; });
        };
        QVERIFY(!has(refused.Code));
        const TChgDefinition& other = PlainCode(3);
        QVERIFY(has(other.Code));
        QCOMPARE(e->Core().LookupData(other.Code), other.Default);
        QCOMPARE(f->boxes.Shown.size(), size_t(1));
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("information"));
        QVERIFY2(f->boxes.Shown[0].Text.find(refused.Code) != std::string::npos, f->boxes.Shown[0].Text.c_str());
        QCOMPARE(main->PanelText(3), QString());
        QVERIFY(main->MonitorTimersOn());

        // The same station again: refused, nothing read, the list usable.
        f->boxes.Shown.clear();
        const size_t framesBefore = port->Written().size();
        Read([](TReadInvSel1* dlg) {
            PickFirstAndOk(dlg);
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->ListBoxInv()->isEnabled());
            dlg->BtnCANCEL()->click();
        });
        QCOMPARE(Texts(f->boxes), QStringList{"Warning|Address 01\n\ris already opened"});
        QCOMPARE(port->Written().size(), framesBefore);
        QCOMPARE(main->EditorWindows().size(), 1);
    }

    // Cancel before the start, and a station that never answers: no window.
    void cancelledOrTimedOutReadOpensNothing() {
        Read([](TReadInvSel1* dlg) { dlg->BtnCANCEL()->click(); });
        QCOMPARE(main->EditorWindows().size(), 0);
        QVERIFY(f->boxes.Shown.empty());

        Read([](TReadInvSel1* dlg) {
            dlg->ListBoxInv()->setCurrentRow(1);  // 05
            dlg->BtnOK()->click();
        });
        QCOMPARE(Texts(f->boxes), QStringList{"Error|Communication timeout error"});
        QCOMPARE(main->EditorWindows().size(), 0);
        QVERIFY(!inverters->KorvanTransmit1().Suspended());
        QCOMPARE(main->PanelText(3), QString());
    }

    // Write a read set back with one value changed, while the station
    // refuses another code: Ignore skips it, the rest is written, the end
    // names the skipped code and the editor shows the station written.
    void writeReachesTheStationAndReportsTheSkippedCode() {
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        const TChgDefinition& changed = PlainCode(1);
        const TChgDefinition& refused = PlainCode(4);
        e->Core().SetData(changed.Code, changed.Minimum);
        e->SetStatusPanel(2, QStringLiteral("01:"));  // the row pre-selected

        // A fresh station behind the line that refuses one write.
        UseSim(MakeSim({Nak(79, refused.CommCode)}));
        f->boxes.Shown.clear();
        f->boxes.Answers = {mrIgnore};
        QStringList seen;
        WhenModal([&seen](QWidget* w) {
            auto* dlg = qobject_cast<TWriteInvSel1*>(w);
            QVERIFY(dlg);
            seen << dlg->windowTitle() << dlg->LblMessage()->text() << dlg->LblParamName()->text();
            QVERIFY(dlg->ListBoxInv()->item(0)->isSelected());
            QVERIFY(!dlg->ListBoxInv()->item(1)->isSelected());
            QVERIFY(dlg->BtnOK()->isEnabled());
            dlg->CmbWriteMode()->setCurrentIndex(0);
            QVERIFY(!dlg->ChkVoltage()->isEnabled());
            dlg->BtnOK()->click();
        });
        WhenModal([](QWidget* w) {
            // Only a dialog a failed check left open is still here.
            if (auto* dlg = qobject_cast<TWriteInvSel1*>(w); dlg && QTest::currentTestFailed()) dlg->reject();
        });
        main->Action(QStringLiteral("InvSaveItem"))->trigger();
        QCOMPARE(seen[0], QStringLiteral("Write all parameters to inverter"));
        QCOMPARE(seen[1], QStringLiteral("Select inverter for writing"));
        QCOMPARE(seen[2], e->windowTitle());

        QCOMPARE(f->boxes.Shown.size(), size_t(2));
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Error"));
        QCOMPARE(f->boxes.Shown[0].Buttons, TMsgButtons::AbortRetryIgnore);
        QVERIFY2(f->boxes.Shown[0].Text.rfind(refused.CommCode, 0) == 0, f->boxes.Shown[0].Text.c_str());
        QVERIFY(f->boxes.Shown[0].Text.find("Do you want to continue to write after this?") != std::string::npos);
        QCOMPARE(f->boxes.Shown[1].Caption, std::string("information"));
        QVERIFY2(f->boxes.Shown[1].Text.find("skipped " + refused.Code) != std::string::npos,
                 f->boxes.Shown[1].Text.c_str());
        {
            std::lock_guard lk(simMutex);
            QCOMPARE(int(sim->Station(1)->CodeValue(changed.CommCode)), changed.Minimum);
        }
        QCOMPARE(e->StatusPanel(2).left(4), QStringLiteral("01: "));
        QVERIFY(!inverters->KorvanTransmit1().Suspended());
        // The mode chosen is kept for the next time.
        QCOMPARE(f->sys->KorvanIniFile1.WriteParam.WriteMode, 0);
    }

    // The change dialog writes one code of a read set, then write all writes
    // the set with another code changed: the journal holds both, with the
    // values read before as their old values.
    void writesAreKeptInTheJournalWithTheirOldValues() {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // A station without a comment: its title ends in a blank.
        f->sys->KorvanIniFile1.ConnectInfo.Comment[0].clear();
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        const TChgDefinition& dialogCode = PlainCode(1);
        const TChgDefinition& setCode = PlainCode(2);

        // The change dialog: read the station's value, then write another.
        e->ParamGrid()->SetRow(e->Core().FindGridRow(dialogCode.Code));
        WhenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<TParamChg1*>(w);
            QVERIFY(dlg);
            dlg->BtnReadClick();
            QTRY_VERIFY(!dlg->Logic().Busy());
            TParamChgLogic& logic = dlg->Logic();
            dlg->SpinData()->Edit()->setText(QString::fromStdString(vantel::FormatInMode(
                logic.ToEditValue(dialogCode.Minimum, dialogCode.DataType) / logic.EntryFactor(), logic.Mode())));
            dlg->BtnWriteClick();
            QTRY_VERIFY(!dlg->Logic().Busy());
            dlg->reject();
        });
        e->OpenChangeDialog(QString());
        {
            std::lock_guard lk(simMutex);
            QCOMPARE(int(sim->Station(1)->CodeValue(dialogCode.CommCode)), dialogCode.Minimum);
        }
        // The station's acknowledgement is said in the status bar.
        const QString afterDownload = main->PanelText(3);

        // Write all of the set with one more code changed (pasted into its row).
        e->ParamGrid()->SetRow(e->Core().FindGridRow(setCode.Code));
        e->PasteValue(setCode.Code, setCode.Minimum);
        const QString shownNew = e->ParamGrid()->Cell(5, e->Core().FindGridRow(setCode.Code));
        e->SetStatusPanel(2, QStringLiteral("01:"));
        WhenModal([](QWidget* w) {
            auto* dlg = qobject_cast<TWriteInvSel1*>(w);
            QVERIFY(dlg);
            dlg->CmbWriteMode()->setCurrentIndex(0);
            dlg->BtnOK()->click();
        });
        WhenModal([](QWidget* w) {
            if (auto* dlg = qobject_cast<TWriteInvSel1*>(w); dlg && QTest::currentTestFailed()) dlg->reject();
        });
        main->Action(QStringLiteral("InvSaveItem"))->trigger();
        {
            std::lock_guard lk(simMutex);
            QCOMPARE(int(sim->Station(1)->CodeValue(setCode.CommCode)), setCode.Minimum);
        }
        QVERIFY(main->JournalNote()->isHidden());
        const QString afterWriteAll = main->PanelText(3);

        TJournal journal((data.path() + QStringLiteral("/vantel/journal.sqlite3")).toStdString());
        const auto dialog = journal.List({1, dialogCode.Code, {}, {}});
        QCOMPARE(dialog.size(), size_t(2));  // the dialog's write, then write all's
        QCOMPARE(dialog[0].Source, std::string("change dialog"));
        QCOMPARE(dialog[0].OldRaw, std::optional<int>(dialogCode.Default));  // read by the dialog
        QCOMPARE(dialog[0].NewRaw, dialogCode.Minimum);
        QCOMPARE(TJournal::ResultText(dialog[0]), std::string("accepted"));
        QCOMPARE(dialog[0].InvType, int(vantel::sim::ModelId().invType));
        QCOMPARE(dialog[0].Capacity, int(vantel::sim::ModelId().capacity));
        QVERIFY(!dialog[0].NewText.empty());

        QCOMPARE(afterDownload, QString::fromStdString(dialog[0].Code + " written to inverter 01: " + dialog[0].NewText));

        const auto written = journal.List({1, setCode.Code, {}, {}});
        QCOMPARE(written.size(), size_t(1));
        QVERIFY2(written[0].Source.rfind("write all (all) 01:", 0) == 0, written[0].Source.c_str());
        // The window's title ends in a blank (no comment); the source does not.
        QVERIFY2(e->windowTitle().endsWith(QLatin1Char(' ')), qPrintable(e->windowTitle()));
        QVERIFY2(written[0].Source.back() != ' ', written[0].Source.c_str());
        QCOMPARE(written[0].OldRaw, std::optional<int>(setCode.Default));  // the set as read
        QCOMPARE(written[0].NewRaw, setCode.Minimum);
        QCOMPARE(QString::fromStdString(written[0].NewText), shownNew);  // as the editor shows it
        QCOMPARE(written[0].Capacity, int(vantel::sim::ModelId().capacity));
        // Every code written, once, and accepted.
        const auto all = journal.List({});
        QVERIFY(all.size() > 20);
        std::set<std::string> codes;
        for (const TJournalEntry& entry : all) {
            QCOMPARE(TJournal::ResultText(entry), std::string("accepted"));
            if (entry.Source != "change dialog") QVERIFY2(codes.insert(entry.Code).second, entry.Code.c_str());
        }
        // The status bar names the set, the codes written and the station.
        const std::string name = written[0].Source.substr(std::string("write all (all) ").size());
        QCOMPARE(afterWriteAll, QString::fromStdString(name + " written: " + std::to_string(codes.size()) +
                                                       " codes to inverter 01"));

        // The window lists them, and a journal that cannot be kept is shown.
        main->JournalItemClick();
        QVERIFY(main->JournalWindow()->isVisible());
        QCOMPARE(main->JournalWindow()->Table()->model()->rowCount(), int(all.size()));
        main->JournalWindow()->close();
        if (savedHome.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", savedHome);
    }

    // A change journal that cannot be kept: the write goes on, and the
    // status bar says so once, without a box.
    void aJournalThatCannotBeKeptIsShownAndTheWriteGoesOn() {
        QTemporaryDir data;
        QFile plain(data.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("plain/data")).toUtf8());
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        TMDIChild* e = main->ActiveEditor();
        const TChgDefinition& setCode = PlainCode(2);
        e->ParamGrid()->SetRow(e->Core().FindGridRow(setCode.Code));
        e->PasteValue(setCode.Code, setCode.Minimum);
        e->SetStatusPanel(2, QStringLiteral("01:"));
        WhenModal([](QWidget* w) {
            auto* dlg = qobject_cast<TWriteInvSel1*>(w);
            QVERIFY(dlg);
            dlg->BtnOK()->click();
        });
        main->Action(QStringLiteral("InvSaveItem"))->trigger();
        {
            std::lock_guard lk(simMutex);
            QCOMPARE(int(sim->Station(1)->CodeValue(setCode.CommCode)), setCode.Minimum);
        }
        // No box: the status bar says it.
        for (const auto& box : f->boxes.Shown) QVERIFY2(box.Text.find("journal") == std::string::npos, box.Text.c_str());
        QVERIFY(main->JournalNote()->isVisible());
        QCOMPARE(main->JournalNote()->text(), QStringLiteral("Change journal not kept"));
        QVERIFY2(main->JournalNote()->toolTip().contains(QStringLiteral("plain")),
                 qPrintable(main->JournalNote()->toolTip()));
        if (savedHome.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", savedHome);
    }

    // Compare a read set, one value changed since, with its station; then
    // with a station that does not answer.
    void compareWithAStation() {
        Read([](TReadInvSel1* dlg) { PickFirstAndOk(dlg); });
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        const TChgDefinition& changed = PlainCode(1);
        e->Core().SetData(changed.Code, changed.Minimum);
        e->Pages()->setCurrentIndex(1);
        QVERIFY(e->RadioInv()->isChecked());
        QCOMPARE(e->CmbInvNo()->count(), 2);
        e->CmbInvNo()->setCurrentIndex(0);
        e->BtnCompStart()->click();
        QVERIFY(f->boxes.Shown.empty());
        QCOMPARE(e->CompGrid()->RowCount(), 2);
        QCOMPARE(e->CompGrid()->Cell(0, 1), QString::fromStdString(changed.Code));
        QCOMPARE(QString::fromStdString(main->CompareTarget), e->CmbInvNo()->currentText());
        QVERIFY(!e->LblNotCompared()->isVisibleTo(e));

        e->CmbInvNo()->setCurrentIndex(1);  // 05
        e->BtnCompStart()->click();
        QCOMPARE(Texts(f->boxes), QStringList{"Error|Communication timeout error"});
        QCOMPARE(e->CompGrid()->RowCount(), 1);
        QVERIFY(!inverters->KorvanTransmit1().Suspended());
    }

    // Compare with a file: one value differs, one code is missing there;
    // then a file that does not exist.
    void compareWithAFileFillsTheGrid() {
        QVERIFY(main->OpenFileNamed(f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("Mine.prm"))));
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        const auto& lines = e->Core().Dat.Parameter;
        QVERIFY(lines.size() > 10);
        // The other file: the sample with one listed code changed, one removed.
        const QString differing = e->ParamGrid()->Cell(1, 3);
        const QString missing = e->ParamGrid()->Cell(1, 5);
        QString text = QString::fromUtf8([&] {
            QFile in(e->DataFileName());
            in.open(QIODevice::ReadOnly);
            return in.readAll();
        }());
        const QString other = f->temp.path() + QStringLiteral("/Other.prm");
        {
            // Data lines are numbered keys ("Param7=F07,2"); they are
            // numbered again so that the removed one leaves no gap.
            QStringList out;
            int n = 0;
            static const QRegularExpression line(QStringLiteral("^Param\\d+=([^,]*),(\\d*)\r?$"));
            for (const QString& l : text.split(QStringLiteral("\n"))) {
                const QRegularExpressionMatch m = line.match(l);
                if (!m.hasMatch()) {
                    out << l;
                    continue;
                }
                if (m.captured(1) == missing) continue;
                int v = m.captured(2).toInt();
                if (m.captured(1) == differing) v = v == 0 ? 1 : v - 1;
                out << QStringLiteral("Param%1=%2,%3\r").arg(n++).arg(m.captured(1)).arg(v);
            }
            QFile o(other);
            QVERIFY(o.open(QIODevice::WriteOnly));
            o.write(out.join(QStringLiteral("\n")).toUtf8());
        }
        e->Pages()->setCurrentIndex(1);
        e->RadioFile()->setChecked(true);
        main->FileChooser = [other](bool save, const QString&) { return save ? QString() : other; };
        e->findChild<QPushButton*>(QStringLiteral("BtnFileSelect"))->click();
        QCOMPARE(e->EdFile()->text(), other);
        QVERIFY(e->BtnCompStart()->isEnabled());
        e->BtnCompStart()->click();

        QVERIFY(f->boxes.Shown.empty());
        TStringGrid* g = e->CompGrid();
        QCOMPARE(g->RowCount(), 3);
        QCOMPARE(g->Cell(0, 1), differing);
        QVERIFY(g->Cell(2, 1) != g->Cell(3, 1));
        // The code the other file lacks: this set's value, and the other
        // side marked as the CLI and the printed list mark it.
        QCOMPARE(g->Cell(0, 2), missing);
        QCOMPARE(g->Cell(2, 2), e->ParamGrid()->Cell(5, 5));
        QCOMPARE(g->Cell(3, 2), QStringLiteral("(missing)"));
        QCOMPARE(g->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Verify source"));
        QVERIFY(e->LblNotCompared()->isVisibleTo(e));
        QVERIFY2(e->LblNotCompared()->text().contains(missing), qPrintable(e->LblNotCompared()->text()));
        QCOMPARE(QString::fromStdString(main->CompareTarget), other);
        QVERIFY(!main->CompareModelName.empty());
        QCOMPARE(e->CompareModelName, main->CompareModelName);
        QVERIFY(e->BtnCompStart()->isEnabled());
        QVERIFY(main->MonitorTimersOn());
        // What printing gets: a result, with the code not compared.
        {
            const TPrintSource source = main->PrintSourceOfActiveEditor();
            QVERIFY(source.CompareDone);
            QCOMPARE(source.CompareRows.size(), std::size_t(2));
            QCOMPARE(source.NotCompared, (std::vector<std::string>{missing.toStdString()}));
        }

        // A file that does not exist: the warning, the grid only its header.
        const QString gone = f->temp.path() + QStringLiteral("/Gone.prm");
        e->EdFile()->setText(gone);
        e->BtnCompStart()->click();
        QCOMPARE(Texts(f->boxes), QStringList{"Warning|" + gone + " does not exist"});
        QCOMPARE(g->RowCount(), 1);
        QVERIFY(!e->LblNotCompared()->isVisibleTo(e));
        QCOMPARE(main->PanelText(3), QString());
        QVERIFY(!main->PrintSourceOfActiveEditor().CompareDone);  // no result to print
    }
};

QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
