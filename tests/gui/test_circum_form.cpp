// The environment settings dialog on the offscreen platform: its two modes,
// Apply with a port that cannot be opened, OK with vantel-sim's
// pseudo-terminal typed in as the port's device (with auto detection over
// it), the comment box, a network port's line settings, the connection rule
// on the monitor commands, and the status-bar notice while sending waits for
// a port; auto detection on a device typed but not applied, and the settings
// file written when the dialog is confirmed. With VANTEL_CIRCUM_SHOT set, the Communication page is saved there
// as a PNG.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "controls/DecimalEdit.h"
#include "controls/DialogPos.h"
#include "link/CommVantel.h"
#include "jobs/InvListJob.h"
#include "link/Inverters1.h"
#include "operation/AlmForm1.h"
#include "operation/DrvForm1.h"
#include "transfer/InvForm1.h"
#include "transfer/InvSearch1.h"
#include "workspace/CircumForm1.h"
#include "workspace/QtDispatcher.h"

namespace {
// The three menu commands that open the monitor windows and, in the next list, their tool buttons;
// MonitorCommandsEnabled checks all six against one expected state.
const char* const kMonitorCommands[] = {"WinInv", "WinDrive", "WinAlarm"};
const char* const kMonitorButtons[] = {"ToolBtnInv", "ToolBtnDrive", "ToolBtnAlarm"};

// A main window over a real station set whose port follows [PortDevice].
struct TRig {
    // Built first among the members, so SysData1 and the scripted boxes exist before the station
    // set and the main window that use them.
    std::unique_ptr<TGuiFixture> f = std::make_unique<TGuiFixture>();
    TQtDispatcher dispatcher{qApp};
    // Held by pointer, so the destructor can drop it after the main window and before the fixture.
    std::unique_ptr<TInverters1> inverters = std::make_unique<TInverters1>(dispatcher);
    // Made only in Start, so a test can change Ini() first and the window is built from those
    // settings.
    std::unique_ptr<TMainForm> main;

    TKorvanIniFile& Ini() { return f->sys->KorvanIniFile1; }
    // The message hook is set before the port is opened, so any message the station set raises
    // while settings are applied or the window is built becomes a scripted "Warning" box.
    void Start() {
        inverters->OnMessage = [](const std::string& text) {
            ShowMessageBox(nullptr, text, TMsgButtons::OK, "Warning");
        };
        auto comm = std::make_unique<TCommVantel>();
        // The comm takes its devices from the settings' per-port table; in these tests
        // PortDevice[1] is Com1's device.
        comm->SetPortDevices(Ini().PortDevice);
        inverters->SetComm(std::move(comm));
        inverters->ApplyCommSettings(Ini());
        inverters->KorvanTransmit1().ProtcolChange = 0;
        main = std::make_unique<TMainForm>(f->sys.get(), inverters.get(), QStringList());
        inverters->KorvanTransmit1().ProtcolChange = 0;
    }
    TCircumForm1* Dialog() { return main->CircumForm1(); }
    // Editor windows are marked saved so closing asks no save question; then the window, the
    // station set and the fixture go, in that order, the fixture last because both others were
    // built on its settings.
    ~TRig() {
        if (main) {
            for (TMDIChild* c : main->EditorWindows()) c->Core().Saved = true;
            main->close();
        }
        main.reset();
        inverters.reset();
        f.reset();
    }
};

// Returns false at the first action or button whose enabled state differs from expected, so a
// half-enabled set fails whichever state is expected.
bool MonitorCommandsEnabled(TMainForm& main, bool expected) {
    for (const char* n : kMonitorCommands)
        if (main.Action(QString::fromLatin1(n))->isEnabled() != expected) return false;
    for (const char* n : kMonitorButtons)
        if (main.ToolButton(QString::fromLatin1(n))->isEnabled() != expected) return false;
    return true;
}
}  // namespace

// Two simulators serve every case, each with stations 1 and 3: one on a pseudo-terminal and one as
// a network serial server.
class TestCircumForm : public QObject {
    Q_OBJECT
private:
    QProcess sim, tcpSim;
    QString device, tcpDevice;  // a pseudo-terminal; a network serial server

private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"))) QSKIP("vantel-sim is not built");
        sim.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        sim.setArguments({"--stations", "1,3"});
        sim.start();
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        device = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(device.startsWith(QLatin1Char('/')));
        tcpSim.setProgram(sim.program());
        tcpSim.setArguments({"--stations", "1,3", "--tcp", "0"});
        tcpSim.start();
        QVERIFY(tcpSim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(tcpSim.canReadLine(), 5000);
        tcpDevice = QString::fromUtf8(tcpSim.readLine()).trimmed();
        QVERIFY(tcpDevice.startsWith(QStringLiteral("tcp://")));
    }
    void cleanupTestCase() {
        // Each simulator is stopped the same way; one that has already ended is skipped.
        for (QProcess* p : {&sim, &tcpSim}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }

    void modesPagesAndHelp() {
        TRig rig;
        rig.Start();
        TCircumForm1* d = rig.Dialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("Environment setting"));
        // Parameter mode hides the four operation pages and shows only the parameter page, which
        // it makes current.
        d->SetMode(TCircumForm1::TMode::Parameter);
        QTabWidget* pages = d->PageControl1();
        // Indexes 0 to 3 are the operation pages; pgParameter is not among them.
        for (int i = 0; i < 4; ++i) QVERIFY(!pages->isTabVisible(i));
        QVERIFY(pages->isTabVisible(TCircumForm1::pgParameter));
        QCOMPARE(pages->currentIndex(), int(TCircumForm1::pgParameter));
        // Apply is disabled in parameter mode and enabled in operation mode, as checked below.
        QVERIFY(!d->BtnApply()->isEnabled());
        QCOMPARE(d->HelpContext(), 10016);
        // The first radio button enables the definition list and the standard one disables it
        // again.
        d->RadioButton1()->setChecked(true);
        QVERIFY(d->CmbParamDef()->isEnabled());
        d->RadioStandard()->setChecked(true);
        QVERIFY(!d->CmbParamDef()->isEnabled());

        d->SetMode(TCircumForm1::TMode::Operation);
        for (int i = 0; i < 4; ++i) QVERIFY(pages->isTabVisible(i));
        QVERIFY(!pages->isTabVisible(TCircumForm1::pgParameter));
        QCOMPARE(pages->tabText(0), QStringLiteral("Communication"));
        QVERIFY(d->BtnApply()->isEnabled());
        // Each operation page has its own help number, in page order.
        const int help[] = {10012, 10013, 10014, 10015};
        for (int i = 0; i < 4; ++i) {
            pages->setCurrentIndex(i);
            QCOMPARE(d->HelpContext(), help[i]);
        }
        // 14 retry choices and 31 station addresses, 01 to 31, with the log folder field hidden.
        QCOMPARE(d->Retry()->count(), 14);
        QCOMPARE(d->ChkListConnect()->count(), 31);
        QVERIFY(d->LogFolder()->isHidden());
    }

    void applyWithAPortThatCannotBeOpenedStoresNothing() {
        TRig rig;
        rig.Ini().TransmitInfo.PortNo = "Com1";
        rig.Ini().PortDevice[1] = device.toStdString();
        rig.Ini().TransmitInfo.Baudrate = "9600bps";
        rig.Start();
        // A copy of the settings as they were before the dialog, to compare every field the page
        // changes.
        const TKorvanIniFile before = rig.Ini();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        // Index 1 is Com2; its device is set to a path that does not exist.
        d->PortNo()->setCurrentIndex(1);  // Com2
        d->PortDevice()->setText(QStringLiteral("/nonexistent/ttyVANTEL"));
        // editingFinished is emitted by hand, as Enter would emit it, so the page records the path
        // for Com2.
        emit d->PortDevice()->editingFinished();
        d->Baudrate()->setCurrentIndex(0);
        d->ChkAll()->setChecked(true);
        d->DataFolder()->setText(QStringLiteral("/elsewhere"));
        // Boxes raised during Start are cleared, so only Apply's box is counted.
        rig.f->boxes.Shown.clear();
        // Apply returns false when the port cannot be opened, and port, devices, baud rate, All
        // and data folder all keep their earlier values.
        QVERIFY(!d->ApplySettings());
        QCOMPARE(rig.f->boxes.Shown.size(), size_t(1));
        const auto& box = rig.f->boxes.Shown.front();
        QCOMPARE(box.Caption, std::string("Warning"));
        // rfind(prefix, 0) == 0 is a starts-with test; the next check requires more text after the
        // first line.
        QVERIFY(box.Text.rfind("Do not open the communication port\n", 0) == 0);
        QVERIFY2(box.Text.size() > std::string("Do not open the communication port\n").size(), box.Text.c_str());
        QCOMPARE(rig.Ini().TransmitInfo.PortNo, std::string("Com1"));
        QCOMPARE(rig.Ini().PortDevice, before.PortDevice);
        QCOMPARE(rig.Ini().TransmitInfo.Baudrate, std::string("9600bps"));
        QCOMPARE(rig.Ini().ConnectInfo.All, before.ConnectInfo.All);
        QCOMPARE(rig.Ini().FolderInfo.DataFolder, before.FolderInfo.DataFolder);
        // The page keeps what the user chose, to be corrected.
        QCOMPARE(d->PortNo()->currentText(), QStringLiteral("Com2"));
        QCOMPARE(d->PortDevice()->text(), QStringLiteral("/nonexistent/ttyVANTEL"));

        // The same on the port in force: the settings keep its device, the
        // field the path typed (and applied without Enter).
        d->PortNo()->setCurrentIndex(0);
        // Back on Com1, the field shows the device stored for that port.
        QCOMPARE(d->PortDevice()->text(), device);
        d->PortDevice()->setText(QStringLiteral("/nonexistent/ttyOTHER"));
        QVERIFY(!d->ApplySettings());
        QCOMPARE(rig.Ini().PortDevice, before.PortDevice);
        QCOMPARE(d->PortDevice()->text(), QStringLiteral("/nonexistent/ttyOTHER"));
        // Corrected, it applies.
        d->PortDevice()->setText(device);
        // With the simulator's path the port opens, and Apply now also stores the data folder
        // typed before the failed attempts, since the page kept it.
        QVERIFY(d->ApplySettings());
        QCOMPARE(rig.Ini().PortDevice.at(1), device.toStdString());
        QCOMPARE(rig.Ini().FolderInfo.DataFolder, std::string("/elsewhere"));
    }

    // The OK case runs once against each simulator.
    void okWithTheSimulatorsPortAndDetection_data() {
        QTest::addColumn<bool>("network");
        QTest::newRow("pseudo-terminal") << false;
        QTest::newRow("network serial server") << true;
    }
    void okWithTheSimulatorsPortAndDetection() {
        QFETCH(bool, network);
        TRig rig;
        rig.Ini().TransmitInfo.PortNo = "Com1";
        // The stored device does not exist, so sending is held from the start.
        rig.Ini().PortDevice[1] = "/nonexistent/ttyVANTEL";
        rig.Ini().TransmitInfo.AnsInterval = 100;
        rig.Ini().TransmitInfo.Retry = 2;
        rig.Ini().ConnectInfo.Chk.fill(false);
        rig.Ini().ConnectInfo.Comment[4] = "gone";
        rig.Ini().ConnectInfo.InvType[4] = 0x2113;
        // Address 5 has a model and comment but the simulator has no station 5, so after detection
        // its entry is unchecked, with capacity 65535 and a bare "05:" line.
        rig.Ini().ConnectInfo.Capacity[4] = 370;
        rig.Start();
        rig.main->show();
        // With no station in use, the monitor commands start disabled.
        QVERIFY(MonitorCommandsEnabled(*rig.main, false));

        // A window queues a request while the port cannot be opened: the
        // warning names why, and the status bar says what holds the link.
        rig.inverters->GetStation(0)->ReadMonitor(0, 23, 100);
        // PanelText(3) is the fourth status-bar panel; QTRY waits up to 5 s for the notice.
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->PanelText(3), QString::fromLatin1(TMainForm::kLinkHeldNotice), 5000);
        QVERIFY(rig.inverters->KorvanTransmit1().Suspended());
        QVERIFY(!rig.f->boxes.Shown.empty());
        QVERIFY(rig.f->boxes.Shown.back().Text.rfind("Do not open the communication port\n", 0) == 0);

        // Set inside the modal callback, to show it ran before the dialog's exec returned.
        bool detected = false;
        const QString dev = network ? tcpDevice : device;
        WhenModal([&, dev](QWidget* w) {
            auto* d = qobject_cast<TCircumForm1*>(w);
            QVERIFY(d);
            // The device is typed and confirmed, then applied, so detection goes over it without
            // asking to apply first (the case asked in detectionSearchesTheLineThePageShows).
            d->PortDevice()->setText(dev);
            emit d->PortDevice()->editingFinished();
            // Detection goes over the link in force, so the new port first.
            d->BtnApply()->click();
            // Detection over the simulator: stations 1 and 3 answer.
            d->BtnAutoSearch()->click();
            detected = true;
            const QByteArray shot = qgetenv("VANTEL_CIRCUM_SHOT");  // a picture of each page, to look at
            // Pictures are taken only in the pseudo-terminal row, so the network row does not
            // overwrite the same files.
            if (!shot.isEmpty() && !network) {
                auto* pages = d->findChild<QTabWidget*>();
                // Each page is saved as the variable's value plus its index and ".png"; for
                // example, "out" gives out0.png, out1.png and so on.
                for (int i = 0; pages && i < pages->count(); ++i) {
                    pages->setCurrentIndex(i);
                    QVERIFY(d->grab().save(QString::fromLocal8Bit(shot) + QString::number(i) + QStringLiteral(".png")));
                }
                pages->setCurrentIndex(0);
            }
            d->BtnOK()->click();
        });
        // Triggering the item runs the dialog's exec; the callback fills it in and presses OK
        // before this call returns.
        rig.main->Action(QStringLiteral("OpCircumItem"))->trigger();
        QVERIFY(detected);
        TCircumForm1* d = rig.Dialog();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The typed device is stored under Com1, index 1.
        QCOMPARE(rig.Ini().PortDevice.at(1), dev.toStdString());
        // Retry is back at the configured 2, although probing runs with it at 0 (see the detection
        // case).
        QCOMPARE(rig.inverters->KorvanTransmit1().Retry, 2);
        const TConnectInfo& ci = rig.Ini().ConnectInfo;
        // Stations 1 and 3 are indexes 0 and 2; address 5 is no longer in use.
        QVERIFY(ci.Chk[0]);
        QVERIFY(ci.Chk[2]);
        QVERIFY(!ci.Chk[4]);
        QCOMPARE(ci.Capacity[4], std::uint16_t(65535));
        QVERIFY(ci.InvType[0] != 0);
        // An address without a model shows only its prefix; a found station's line carries more
        // than "NN: ".
        QCOMPARE(d->ChkListConnect()->item(4)->text(), QStringLiteral("05:"));
        QVERIFY(d->ChkListConnect()->item(0)->text().size() > 4);
        // Opened again, from the settings: still the bare prefix.
        d->LoadFromSettings();
        QCOMPARE(d->ChkListConnect()->item(4)->text(), QStringLiteral("05:"));
        QVERIFY(d->ChkListConnect()->item(0)->text().size() > 4);
        // Stations in use now: the monitor commands may be used; sending
        // goes on and the notice is gone.
        QVERIFY(MonitorCommandsEnabled(*rig.main, true));
        QVERIFY(!rig.inverters->KorvanTransmit1().Suspended());
        QVERIFY(rig.main->PanelText(3) != QString::fromLatin1(TMainForm::kLinkHeldNotice));
        // The drive window lists the stations found.
        QCOMPARE(rig.main->DrvForm1()->CmbInvNo()->count(), 2);
        // Two stations are listed, the second at address 03.
        QVERIFY(rig.main->DrvForm1()->CmbInvNo()->itemText(1).startsWith(QStringLiteral("03: ")));
        // And the inverter list watches them.
        rig.main->ToolButton(QStringLiteral("ToolBtnInv"))->click();
        TInvForm1* list = rig.main->InvForm1();
        QVERIFY(list->isVisible());
        // Two refreshes are awaited so the grid holds answers; row 1 is station 03, and column 4
        // starts with STOP.
        QTRY_VERIFY_WITH_TIMEOUT(list->Job().Refreshes() >= 2, 10000);
        QCOMPARE(list->InvGrid()->rowCount(), 2);
        QCOMPARE(list->InvGrid()->item(1, 0)->text(), QStringLiteral("03"));
        QVERIFY(list->InvGrid()->item(1, 4)->text().startsWith(QStringLiteral("STOP")));
        list->hide();
    }

    void detectionEndsWhenThePortCannotBeOpenedOrOnEscape() {
        TRig rig;
        rig.Ini().TransmitInfo.PortNo = "Com1";
        rig.Ini().PortDevice[1] = "/nonexistent/ttyVANTEL";
        // Retry 4, to check that detection puts it back however it ends.
        rig.Ini().TransmitInfo.Retry = 4;
        rig.Start();
        {
            // Sending stops at the first probe: the dialog ends instead of
            // waiting for answers that cannot come.
            TInvSearch1 search(rig.main.get(), rig.main.get());
            // The progress bar runs to 31, as many as the addresses in the list.
            QCOMPARE(search.windowTitle(), QStringLiteral("Auto Inverter detection"));
            QCOMPARE(search.LblText()->text(), QStringLiteral("Detecting inverter"));
            QCOMPARE(search.Bar()->maximum(), 31);
            // exec ends as Rejected with no input, since sending stops at the first probe.
            QCOMPARE(search.exec(), int(QDialog::Rejected));
            QVERIFY(search.LinkHeld);
            // Retry is restored after the failed search.
            QCOMPARE(rig.inverters->KorvanTransmit1().Retry, 4);
        }
        {
            // Started while sending is still held: the port is tried again
            // and its failure told, not passed over in silence.
            QVERIFY(rig.inverters->KorvanTransmit1().Suspended());
            // The count is taken first, so exactly one new box is required.
            const std::size_t boxes = rig.f->boxes.Shown.size();
            TInvSearch1 search(rig.main.get(), rig.main.get());
            QCOMPARE(search.exec(), int(QDialog::Rejected));
            QVERIFY(search.LinkHeld);
            QCOMPARE(rig.f->boxes.Shown.size(), boxes + 1);
            QVERIFY(rig.f->boxes.Shown.back().Text.rfind("Do not open the communication port", 0) == 0);
        }
        // Sending is released and Com1 pointed at the simulator in all three places: the settings,
        // the station set's line values and the comm's device table.
        rig.inverters->KorvanTransmit1().SetSuspend(false);
        rig.Ini().PortDevice[1] = device.toStdString();
        rig.inverters->ApplyCommSettings(rig.Ini());
        // Start installed a TCommVantel, so the cast holds; its devices are set again from the
        // updated table.
        static_cast<TCommVantel*>(rig.inverters->Comm1())->SetPortDevices(rig.Ini().PortDevice);
        {
            TInvSearch1 search(rig.main.get(), rig.main.get());
            // The callback runs inside exec and first checks that the modal widget is this search.
            WhenModal([&](QWidget* w) {
                QCOMPARE(w, static_cast<QWidget*>(&search));
                // Once probing runs with one attempt per probe, Escape stops it.
                QTRY_COMPARE(rig.inverters->KorvanTransmit1().Retry, 0);
                QTest::keyClick(w, Qt::Key_Escape);
            });
            // Escape rejects: the link was not held, Retry is back to 4 and the job is marked
            // Cancelled.
            QCOMPARE(search.exec(), int(QDialog::Rejected));
            QVERIFY(!search.LinkHeld);
            QCOMPARE(rig.inverters->KorvanTransmit1().Retry, 4);
            QVERIFY(search.Job()->Phase() == TJob::TPhase::Cancelled);
        }
    }

    // A device typed on the page, not applied, and "Auto detection": the
    // user is asked to apply it first, and the line searched is the one
    // shown. A line where nothing answers is said and leaves the stations in
    // use as they were. Apply and OK write the settings file at once; Close
    // writes nothing.
    void detectionSearchesTheLineThePageShows() {
        // A pseudo-terminal nobody answers on.
        const int silentMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(silentMaster >= 0);
        QVERIFY(::grantpt(silentMaster) == 0 && ::unlockpt(silentMaster) == 0);
        // grantpt and unlockpt let the slave side be opened; ptsname gives its path. The master is
        // kept open until the end so this silent line stays in place.
        const QString silent = QString::fromLocal8Bit(::ptsname(silentMaster));

        TRig rig;
        // The settings get a file in the temporary folder and SaveOnDestroy is on, so what is
        // written can be read back; the file exists only once something writes it.
        const QString iniFile = rig.f->temp.filePath(QStringLiteral("Vantel.INI"));
        rig.f->sys->SaveOnDestroy = true;
        rig.Ini().FileName = iniFile.toStdString();
        rig.Ini().TransmitInfo.PortNo = "Com1";
        rig.Ini().PortDevice[1] = "/nonexistent/ttyVANTEL";
        rig.Ini().TransmitInfo.AnsInterval = 100;
        rig.Ini().ConnectInfo.Chk.fill(false);
        // Only address 5 is in use before any detection.
        rig.Ini().ConnectInfo.Chk[4] = true;
        rig.Start();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        // Reads the file fresh on each call, so checks see what was written, not the object in
        // memory.
        auto stored = [&iniFile] {
            TKorvanIniFile ini;
            ini.FileName = iniFile.toStdString();
            ini.LoadIni();
            return ini;
        };
        // The rows whose box is checked, in list order.
        auto checked = [d] {
            QList<int> rows;
            for (int i = 0; i < d->ChkListConnect()->count(); ++i)
                if (d->ChkListConnect()->item(i)->checkState() == Qt::Checked) rows << i;
            return rows;
        };
        // The question asked when detection starts on a typed device that has not been applied.
        const QString kAsk = QString::fromLatin1(TCircumSettings::kApplyBeforeDetection);

        // For each step: the device typed, the scripted answer to the question, whether the device
        // is then applied, the rows checked afterwards, and the start of a second box, empty when
        // there is none.
        struct Step { QString device; int answer; bool applied; QList<int> checked; QString notice; };
        const Step steps[] = {
            // Cancel: nothing applied, nothing searched.
            {device, mrCancel, false, {4}, {}},
            // Applied first, then nothing answers: said, the list kept.
            {silent, mrOK, true, {4}, QStringLiteral("No inverter answered on ") + silent},
            // The simulator's line: stations 1 and 3 found, 5 no longer.
            {device, mrOK, true, {0, 2}, {}},
        };
        for (const Step& st : steps) {
            d->PortDevice()->setText(st.device);  // typed, not applied
            rig.f->boxes.Shown.clear();
            // Answers scripts the reply to the question: mrCancel stops there, mrOK applies the
            // device and searches.
            rig.f->boxes.Answers = {st.answer};
            d->BtnAutoSearch()->click();
            // The first box is always the question.
            QVERIFY(!rig.f->boxes.Shown.empty());
            QCOMPARE(QString::fromStdString(rig.f->boxes.Shown[0].Text), kAsk);
            // The settings hold the typed device only when it was applied; the cancelled step
            // keeps /nonexistent/ttyVANTEL.
            QCOMPARE(rig.Ini().PortDevice.at(1), (st.applied ? st.device : QStringLiteral("/nonexistent/ttyVANTEL")).toStdString());
            // Applied is written: the file holds the device.
            QCOMPARE(QFile::exists(iniFile), st.applied);
            if (st.applied) QCOMPARE(stored().PortDevice.at(1), st.device.toStdString());
            QCOMPARE(checked(), st.checked);
            // Without a notice only the question is shown; the silent line adds an "information"
            // box that starts with its device.
            if (st.notice.isEmpty()) {
                QCOMPARE(rig.f->boxes.Shown.size(), size_t(1));
            } else {
                QCOMPARE(rig.f->boxes.Shown.size(), size_t(2));
                QVERIFY2(QString::fromStdString(rig.f->boxes.Shown[1].Text).startsWith(st.notice),
                         rig.f->boxes.Shown[1].Text.c_str());
                QCOMPARE(rig.f->boxes.Shown[1].Caption, std::string("information"));
            }
        }
        // The line in force is the page's: detecting again asks nothing.
        rig.f->boxes.Shown.clear();
        // The device in force now equals the page's, so no question is asked.
        d->BtnAutoSearch()->click();
        QVERIFY(rig.f->boxes.Shown.empty());
        QCOMPARE(checked(), (QList<int>{0, 2}));

        // The detection is in the dialog, not yet in the settings or the file.
        QVERIFY(!stored().ConnectInfo.Chk[2]);
        QVERIFY(stored().ConnectInfo.Chk[4]);
        // Close stores and writes nothing.
        d->DataFolder()->setText(QStringLiteral("/closed"));
        // The Close button is BtnCANCEL; the folder typed just before must not reach the file.
        d->BtnCANCEL()->click();
        QVERIFY(stored().FolderInfo.DataFolder != "/closed");
        QVERIFY(!stored().ConnectInfo.Chk[2]);
        // OK writes the file whole: the stations found, their models, and
        // every other setting as the object holds it.
        d->LoadFromSettings();
        // The list was reloaded from the settings, which still hold address 5, so detection runs
        // again before OK.
        d->BtnAutoSearch()->click();
        d->ChkAll()->setChecked(true);
        d->BtnOK()->click();
        // Read back once, after OK, to compare the whole file with the object.
        const TKorvanIniFile after = stored();
        QVERIFY(after.ConnectInfo.Chk[0] && after.ConnectInfo.Chk[2] && !after.ConnectInfo.Chk[4]);
        QVERIFY(after.ConnectInfo.InvType[2] != 0);
        QVERIFY(after.ConnectInfo.All);
        // The answer interval set before Start is still 100: OK writes every setting the object
        // holds, not only the page's fields.
        QCOMPARE(after.TransmitInfo.AnsInterval, 100);
        QCOMPARE(after.ConnectInfo.Comment, rig.Ini().ConnectInfo.Comment);
        QCOMPARE(after.ConnectInfo.InvType, rig.Ini().ConnectInfo.InvType);
        QCOMPARE(after.PortDevice, rig.Ini().PortDevice);
        ::close(silentMaster);
    }

    void commentBox() {
        TRig rig;
        TConnectInfo& ci = rig.Ini().ConnectInfo;
        ci.Chk.fill(false);
        // Address 2 has a model, so its line shows the comment and Change opens the comment box.
        ci.InvType[1] = 0x2113;
        ci.Capacity[1] = 3000;
        ci.RomVer[1] = 50000;
        ci.Comment[1] = "pump";
        rig.Start();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        QListWidget* list = d->ChkListConnect();
        QVERIFY(list->item(1)->text().startsWith(QStringLiteral("02:")));
        QVERIFY(list->item(1)->text().endsWith(QStringLiteral(" pump")));
        // Checked before the edit, to see the mark survive the new comment.
        list->item(1)->setCheckState(Qt::Checked);

        QString caption, label;
        // The callback records the box's caption and label, replaces "pump" with "fan 2" and
        // accepts.
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<TCenterInputBox1*>(w);
            QVERIFY(box);
            caption = box->windowTitle();
            label = box->Label()->text();
            QCOMPARE(box->Edit()->text(), QStringLiteral("pump"));
            box->Edit()->setText(QStringLiteral("fan 2"));
            box->accept();
        });
        // The current row chooses whose comment is edited.
        list->setCurrentRow(1);
        d->BtnChange()->click();
        QCOMPARE(caption, QStringLiteral("Inout inverter comment"));
        QVERIFY(label.startsWith(QStringLiteral("02:")));
        QVERIFY(list->item(1)->text().endsWith(QStringLiteral(" fan 2")));
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);

        // An address without a model: no comment box, a word why. Detection
        // that found nothing leaves model 0 and capacity 65535 there.
        ci.InvType[4] = 0;
        ci.Capacity[4] = 65535;
        // Reloaded, so the page sees address 5 without a model and shows only its prefix.
        d->LoadFromSettings();
        QCOMPARE(list->item(4)->text(), QStringLiteral("05:"));
        list->item(1)->setCheckState(Qt::Checked);
        list->setCurrentRow(6);
        bool boxShown = false;
        // Closes any modal widget that appears and records it, so a comment box opened by mistake
        // fails the check instead of blocking the test.
        QTimer guard;
        guard.setInterval(10);
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                boxShown = true;
                w->close();
            }
        });
        guard.start();
        // Address 7 (row 6) never had a model and address 5 (row 4) has just lost its; each gets
        // only the refusal box, whose text starts with its address.
        for (int row : {6, 4}) {
            list->setCurrentRow(row);
            rig.f->boxes.Shown.clear();
            d->BtnChange()->click();
            QCOMPARE(rig.f->boxes.Shown.size(), size_t(1));
            QCOMPARE(rig.f->boxes.Shown.front().Text, TCircumSettings::CommentRefusal(row));
            QVERIFY(rig.f->boxes.Shown.front().Text.rfind(row == 6 ? "07:" : "05:", 0) == 0);
        }
        guard.stop();
        QVERIFY(!boxShown);
        QCOMPARE(list->item(6)->text(), QStringLiteral("07:"));
        QCOMPARE(list->item(4)->text(), QStringLiteral("05:"));

        // Ctrl+Shift+Delete clears every check mark.
        list->item(6)->setCheckState(Qt::Checked);
        d->ClearAllChecks();
        // All 31 rows are unchecked, including rows 1 and 6 checked earlier.
        for (int i = 0; i < 31; ++i) QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
    }

    void networkPortLineSettingsAreNotOurs() {
        TRig rig;
        // A network device on Com4, which is index 3 of the port list.
        rig.Ini().PortDevice[4] = "tcp://127.0.0.1:4001";
        rig.Start();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        d->PortNo()->setCurrentIndex(3);
        QCOMPARE(d->PortDevice()->text(), QStringLiteral("tcp://127.0.0.1:4001"));
        // For a network port the line settings are disabled and a note is shown; back on Com1 they
        // are enabled and the note is empty.
        QVERIFY(!d->Baudrate()->isEnabled());
        QVERIFY(!d->Parity()->isEnabled());
        QVERIFY(!d->Hi()->isEnabled());
        QVERIFY(!d->PortNote()->text().isEmpty());
        d->PortNo()->setCurrentIndex(0);
        QVERIFY(d->Baudrate()->isEnabled());
        QVERIFY(d->Hi()->isEnabled());
        QVERIFY(d->PortNote()->text().isEmpty());
    }

    void connectionRuleFollowsTheStationsInUse() {
        TRig rig;
        rig.Ini().ConnectInfo.Chk.fill(false);
        rig.Ini().ConnectInfo.All = false;
        rig.Ini().DemoMode = true;  // no port needed
        rig.Start();
        // No address checked and All off: the commands start disabled.
        QVERIFY(MonitorCommandsEnabled(*rig.main, false));
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        // All on its own is enough to enable them.
        d->ChkAll()->setChecked(true);
        QVERIFY(d->ApplySettings());
        QVERIFY(MonitorCommandsEnabled(*rig.main, true));
        d->ChkAll()->setChecked(false);
        // One address (08) is enough as well.
        d->ChkListConnect()->item(7)->setCheckState(Qt::Checked);
        QVERIFY(d->ApplySettings());
        QVERIFY(MonitorCommandsEnabled(*rig.main, true));
        QVERIFY(rig.Ini().ConnectInfo.Chk[7]);
        // Ctrl+Shift+Delete on the list clears the marks; with none left and All off, Apply
        // disables the commands again.
        QTest::keyClick(d->ChkListConnect(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d->ChkListConnect()->item(7)->checkState(), Qt::Unchecked);
        QVERIFY(d->ApplySettings());
        QVERIFY(MonitorCommandsEnabled(*rig.main, false));
    }

    // Demo mode switched with Apply: every monitor window's caption says so
    // at once, shown or not, as the main window's does.
    void demoMarkOnEveryMonitorWindow() {
        TRig rig;
        rig.Ini().TransmitInfo.PortNo = "Com1";
        rig.Ini().PortDevice[1] = device.toStdString();
        rig.Ini().ConnectInfo.All = true;
        rig.Start();
        rig.main->show();
        QTRY_VERIFY(rig.inverters->OnDemoCaptions != nullptr);  // the first showing has run
        QVERIFY(!rig.main->windowTitle().contains(QStringLiteral("Demo Mode")));
        rig.main->ToolButton(QStringLiteral("ToolBtnInv"))->click();
        rig.main->ToolButton(QStringLiteral("ToolBtnDrive"))->click();
        QVERIFY(rig.main->InvForm1()->isVisible() && rig.main->DrvForm1()->isVisible());
        // The alarm window is left hidden, to check that a hidden window's caption changes too.
        QVERIFY(!rig.main->AlmForm1()->isVisible());
        const QList<QWidget*> windows = {rig.main.get(), rig.main->InvForm1(), rig.main->DrvForm1(),
                                         rig.main->AlmForm1()};
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        // Demo mode is switched on and then off; each Apply must change all four captions at once.
        for (const bool demo : {true, false}) {
            d->LoadFromSettings();
            d->DemoCheck()->setChecked(demo);
            QVERIFY(d->ApplySettings());
            for (QWidget* w : windows)
                QVERIFY2(w->windowTitle().contains(QStringLiteral("Demo Mode")) == demo, qPrintable(w->windowTitle()));
        }
        rig.main->AlmForm1()->show();
        // Shown after demo mode is off, the alarm window carries no mark.
        QVERIFY(!rig.main->AlmForm1()->windowTitle().contains(QStringLiteral("Demo Mode")));
        rig.main->DrvForm1()->hide();
        rig.main->InvForm1()->hide();
        rig.main->AlmForm1()->hide();
    }

    void parameterEnvironmentOfTheActiveEditor() {
        TRig rig;
        rig.Start();
        rig.main->show();
        // OpParam is disabled until an editor window is open.
        QVERIFY(!rig.main->Action(QStringLiteral("OpParam"))->isEnabled());
        // CopySample copies Sample.prm into the temporary folder as s.prm, so the shipped file is
        // never edited.
        QVERIFY(rig.main->OpenFileNamed(rig.f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("s.prm"))));
        QVERIFY(rig.main->Action(QStringLiteral("OpParam"))->isEnabled());
        TMDIChild* editor = rig.main->ActiveEditor();
        QVERIFY(editor);
        // Marked saved so that a false afterwards proves the dialog's OK changed the editor.
        editor->Core().Saved = true;
        const std::uint16_t capacityBefore = editor->Core().Dat.Management.Capacity;
        QString panel, chosenCfg;
        int capacities = 0;
        std::string chosenCapacityText;
        WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<TCircumForm1*>(w);
            QVERIFY(d);
            // Parameter mode: no Apply, the parameter page shown and the communication page
            // hidden.
            QVERIFY(!d->BtnApply()->isEnabled());
            QVERIFY(d->PageControl1()->isTabVisible(TCircumForm1::pgParameter));
            QVERIFY(!d->PageControl1()->isTabVisible(TCircumForm1::pgCommunication));
            panel = d->PnlInvName()->text();
            QVERIFY(d->RadioStandard()->isChecked());
            QVERIFY(!d->CmbParamDef()->isEnabled());
            // The set's own definition is the one selected.
            QCOMPARE(d->CmbParamDef()->currentText(), QStringLiteral("VX21S4a.cfg"));
            capacities = d->CmbBoxParaCap()->count();
            QVERIFY(d->CmbBoxParaCap()->currentIndex() >= 0);
            // The other radio button enables the list, and VX21S4.cfg is chosen in place of the
            // set's own definition.
            d->RadioButton1()->setChecked(true);
            const int other = d->CmbParamDef()->findText(QStringLiteral("VX21S4.cfg"));
            QVERIFY(other >= 0);
            d->CmbParamDef()->setCurrentIndex(other);
            chosenCfg = d->CmbParamDef()->currentText();
            d->BtnOK()->click();
        });
        rig.main->Action(QStringLiteral("OpParam"))->trigger();
        QCOMPARE(panel, editor->ModelName());
        QVERIFY(capacities > 1);
        QCOMPARE(chosenCfg, QStringLiteral("VX21S4.cfg"));
        // After OK the editor is unsaved, not on the standard definition, and uses VX21S4.cfg,
        // with its capacity unchanged.
        QVERIFY(!editor->Core().Saved);
        QVERIFY(!editor->Core().IsStandardDefinition);
        QVERIFY(QString::fromStdString(editor->Core().Cfg.FileName).endsWith(QStringLiteral("VX21S4.cfg")));
        QCOMPARE(editor->Core().Dat.Management.Capacity, capacityBefore);
        // The link settings were not touched by this mode.
        QVERIFY(rig.f->boxes.Shown.empty());
    }

    // A dialog goes over its owner and wholly onto the owner's screen: a
    // dialog taller than the main window would otherwise start above the
    // screen with its title bar out of reach.
    void keepInside_data() {
        // Each row gives the wanted top-left corner, the frame size and the expected top-left on
        // an 800x600 screen at 0,0; for example, (700,500) with 300x200 would end at 1000,700, so
        // it moves to 800-300=500 and 600-200=400.
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("inside stays") << QPoint(100, 50) << QSize(300, 200) << QPoint(100, 50);
        QTest::newRow("above the top") << QPoint(100, -12) << QSize(300, 200) << QPoint(100, 0);
        QTest::newRow("left of the edge") << QPoint(-40, 10) << QSize(300, 200) << QPoint(0, 10);
        QTest::newRow("past the right and bottom") << QPoint(700, 500) << QSize(300, 200) << QPoint(500, 400);
        // A frame larger than the screen in both directions lands on the screen's top-left corner.
        QTest::newRow("larger than the screen keeps its corner") << QPoint(-5, -7) << QSize(900, 700)
                                                                 << QPoint(0, 0);
    }
    void keepInside() {
        QFETCH(QPoint, wanted);
        QFETCH(QSize, frame);
        QFETCH(QPoint, placed);
        QCOMPARE(KeepInside(wanted, frame, QRect(0, 0, 800, 600)), placed);
        // On a second screen to the right and below, the same rule in its own area.
        QCOMPARE(KeepInside(wanted + QPoint(800, 100), frame, QRect(800, 100, 800, 600)), placed + QPoint(800, 100));
    }

    void environmentDialogOpensOnTheScreen() {
        TRig rig;
        rig.Start();
        // The main window is 160 high, so the dialog is taller than its owner, as the check below
        // requires.
        rig.main->setGeometry(0, 0, 320, 160);
        rig.main->show();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->show();
        // The event loop runs briefly so showing and placing finish before the geometry is read.
        RunEventLoop(20);
        const QRect screen = rig.main->screen()->availableGeometry();
        QVERIFY2(d->frameGeometry().height() > rig.main->frameGeometry().height(), "the fixture needs a taller dialog");
        // The whole frame must lie inside the screen's available area; on failure the message
        // gives its position and size.
        QVERIFY2(screen.contains(d->frameGeometry()),
                 qPrintable(QStringLiteral("dialog at %1,%2 size %3x%4")
                                .arg(d->frameGeometry().x())
                                .arg(d->frameGeometry().y())
                                .arg(d->frameGeometry().width())
                                .arg(d->frameGeometry().height())));
        d->hide();
    }

    void folderBrowsingAndEditMode() {
        TRig rig;
        rig.Ini().FolderInfo.ProgramFolder = "/stored/programs";
        rig.Start();
        rig.main->show();
        TCircumForm1* d = rig.Dialog();
        d->SetMode(TCircumForm1::TMode::Operation);
        d->LoadFromSettings();
        d->show();
        // Browse stays disabled until a folder edit has the focus.
        QVERIFY(!d->BtnSearch()->isEnabled());
        d->PageControl1()->setCurrentIndex(TCircumForm1::pgFolder);
        // The focus arriving in the edit (sent, since whether the platform
        // activates the window is not ours to test).
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(d->ProgramFolder(), &focusIn);
        QVERIFY(d->BtnSearch()->isEnabled());
        QCOMPARE(d->EditTag(), 1);
        QString caption, start;
        // FolderChooser is replaced, so no real folder dialog opens; it records the caption and
        // start folder and returns /chosen.
        d->FolderChooser = [&](const QString& c, const QString& s) {
            caption = c;
            start = s;
            return QStringLiteral("/chosen");
        };
        d->BtnSearch()->click();
        QCOMPARE(caption, QStringLiteral("Program file folder"));
        // Browsing starts from the stored program folder.
        QCOMPARE(start, QStringLiteral("/stored/programs"));
        QCOMPARE(d->ProgramFolder()->text(), QStringLiteral("/chosen"));
        QCOMPARE(rig.Ini().FolderInfo.ProgramFolder, std::string("/stored/programs"));  // not before Apply

        // Insert in one edit toggles the overwrite mode of the main window and of the other folder
        // edits.
        const bool before = rig.main->EditModeOverwrite();
        QTest::keyClick(d->ProgramFolder(), Qt::Key_Insert);
        QCOMPARE(rig.main->EditModeOverwrite(), !before);
        QCOMPARE(d->DataFolder()->OverWrite(), !before);

        if (const QByteArray shot = qgetenv("VANTEL_CIRCUM_SHOT"); !shot.isEmpty()) {
            d->PageControl1()->setCurrentIndex(TCircumForm1::pgCommunication);
            // Resized to at least its size hint before the picture is taken.
            d->resize(d->sizeHint().expandedTo(d->size()));
            QTest::qWait(50);
            d->grab().save(QString::fromLocal8Bit(shot));
        }
        d->reject();
    }
};

QTEST_MAIN(TestCircumForm)
#include "test_circum_form.moc"
