// The inverter list window against vantel-sim, opened from the main window's
// tool button: rows with model names and status texts, a double-click or
// Enter opening the drive window on the row's station and, for a tripped
// station, the alarm window; Escape and F8's item hiding and showing it;
// placement and column widths kept at exit; and a station falling silent,
// whose question's Cancel hides the list.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "operation/AlmForm1.h"
#include "operation/DrvForm1.h"
#include "transfer/InvForm1.h"
#include "workspace/QtDispatcher.h"

namespace {

// vantel-sim for the life of the object; Device() is empty when it did not start.
struct TSimProcess {
    QProcess process;
    QString device;
    explicit TSimProcess(const QStringList& args) {
        process.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        process.setArguments(args);
        process.start();
        if (!process.waitForStarted(5000)) return;
        for (int i = 0; i < 250 && !process.canReadLine(); ++i) process.waitForReadyRead(20);
        if (process.canReadLine()) device = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~TSimProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(3000);
    }
};

// Three connected stations of the simulator's default model.
void ConnectThree(TKorvanIniFile& ini) {
    for (int i = 0; i < 3; ++i) {
        ini.ConnectInfo.Chk[static_cast<std::size_t>(i)] = true;
        ini.ConnectInfo.InvType[static_cast<std::size_t>(i)] = 0x2113;
        ini.ConnectInfo.Capacity[static_cast<std::size_t>(i)] = 3000;
        ini.ConnectInfo.RomVer[static_cast<std::size_t>(i)] = 50000;
    }
    ini.ConnectInfo.Comment[1] = "Fan";
    ini.TransmitInfo.AnsInterval = 200;
    ini.TransmitInfo.Retry = 1;
}

QString Cell(QTableWidget* g, int row, int col) {
    QTableWidgetItem* i = g->item(row, col);
    return i ? i->text() : QString();
}

}  // namespace

class TestInvListSim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"))) QSKIP("vantel-sim is not built");
    }

    void rowsAndTheWindowsTheyOpen() {
        TSimProcess sim({"--stations", "1-3", "--alarm", "2:37"});
        QVERIFY(sim.device.startsWith(QLatin1Char('/')));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectThree(ini);
        TQtDispatcher dispatcher(qApp);
        TInverters1 inverters(dispatcher);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim.device.toStdString());
        inverters.SetComm(std::move(comm));
        inverters.ApplyCommSettings(false, ini.TransmitInfo);
        inverters.KorvanTransmit1().ProtcolChange = 0;

        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TInvForm1* list = main->InvForm1();
        QVERIFY(list);
        QVERIFY(!list->isVisible());  // the stored show state is 0
        QAction* item = main->Action(QStringLiteral("WinInv"));
        QVERIFY(item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F8));
        main->ToolButton(QStringLiteral("ToolBtnInv"))->click();
        QVERIFY(list->isVisible());
        QVERIFY(item->isChecked());
        QCOMPARE(main->HelpContext, 10001);
        QCOMPARE(list->windowTitle(), QStringLiteral("Inverter list"));

        QTableWidget* grid = list->InvGrid();
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Output frequency"));
        QCOMPARE(grid->columnWidth(1), 257);  // the settings' default
        QCOMPARE(grid->rowCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(list->Job().Refreshes() >= 1, 10000);
        const QString model = QString::fromStdString(f->sys->FormatInvTypeName(0x2113, 3000, 50000));
        QCOMPARE(Cell(grid, 0, 0), QStringLiteral("01"));
        QCOMPARE(Cell(grid, 1, 1), model + QStringLiteral(" Fan"));
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("  0.00Hz"));
        QCOMPARE(Cell(grid, 0, 3), QStringLiteral(" 0.00%"));
        QCOMPARE(Cell(grid, 0, 4), QStringLiteral("STOP         "));
        QCOMPARE(Cell(grid, 1, 4), QStringLiteral("ALM          "));
        const QByteArray shot = qgetenv("VANTEL_LIST_SHOT");
        if (!shot.isEmpty()) QVERIFY(list->grab().save(QString::fromLocal8Bit(shot)));
        // Refreshing goes on while shown.
        const int refreshes = list->Job().Refreshes();
        QTRY_VERIFY_WITH_TIMEOUT(list->Job().Refreshes() > refreshes, 5000);

        // Double-click on the header row does nothing.
        TDrvForm1* drv = main->DrvForm1();
        TAlmForm1* alm = main->AlmForm1();
        QHeaderView* header = grid->horizontalHeader();
        const QPoint h(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, h);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, h);
        QVERIFY(!drv->isVisible());
        QVERIFY(!alm->isVisible());

        // Double-click on the third row: the drive window on station 03.
        const QRect r3 = grid->visualRect(grid->model()->index(2, 1));
        // (A double-click is a click followed by the double-click event.)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r3.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r3.center());
        QVERIFY(drv->isVisible());
        QCOMPARE(drv->CmbInvNo()->currentIndex(), 2);
        QCOMPARE(drv->Job().CurrentInvNo(), 2);
        drv->hide();

        // Enter on the tripped station's row: the alarm window on station 02.
        grid->setCurrentCell(1, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(alm->isVisible());
        QVERIFY(!drv->isVisible());
        QCOMPARE(alm->CmbInvNo()->currentIndex(), 1);
        QCOMPARE(alm->Job().CurrentInvNo(), 1);
        alm->hide();
        QVERIFY(f->boxes.Shown.empty());

        // Escape hides the list; the menu item follows; F8's item shows it.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(list->isVisible());
        QVERIFY(item->isChecked());

        // At exit the placement and the column widths are kept, with the
        // show state of a shown window.
        grid->setColumnWidth(1, 300);
        main->close();
        QCOMPARE(ini.InvCellWidth.drive, 300);
        QCOMPARE(ini.InvCellWidth.no, 30);
        QCOMPARE(ini.InvWinInfo.ShowCmd, 1);
        QVERIFY(ini.InvWinInfo.PosRight > ini.InvWinInfo.PosLeft);
        main.reset();

        // The next start shows it at once.
        auto again = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        again->show();
        QTRY_VERIFY_WITH_TIMEOUT(again->InvForm1()->isVisible(), 3000);
        QCOMPARE(again->InvForm1()->InvGrid()->columnWidth(1), 300);
        QVERIFY(again->Action(QStringLiteral("WinInv"))->isChecked());
        again->InvForm1()->hide();
        again->close();
        QCOMPARE(ini.InvWinInfo.ShowCmd, 0);
        again.reset();
        f.reset();
    }

    void silentStationAsksAndCancelHidesTheList() {
        // Station 3 answers the identification and one refresh, then no more.
        TSimProcess sim({"--stations", "1-3", "--fault", "silence:station=3:after=6"});
        QVERIFY(sim.device.startsWith(QLatin1Char('/')));
        auto f = std::make_unique<TGuiFixture>();
        TKorvanIniFile& ini = f->sys->KorvanIniFile1;
        ConnectThree(ini);
        TQtDispatcher dispatcher(qApp);
        TInverters1 inverters(dispatcher);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim.device.toStdString());
        inverters.SetComm(std::move(comm));
        inverters.ApplyCommSettings(false, ini.TransmitInfo);
        inverters.KorvanTransmit1().ProtcolChange = 0;

        auto main = std::make_unique<TMainForm>(f->sys.get(), &inverters, QStringList());
        main->show();
        TInvForm1* list = main->InvForm1();
        f->boxes.Answers.push_back(mrCancel);
        main->Action(QStringLiteral("WinInv"))->trigger();
        QVERIFY(list->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!f->boxes.Shown.empty(), 10000);
        QCOMPARE(f->boxes.Shown.size(), 1u);
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Error"));
        QCOMPARE(f->boxes.Shown[0].Text,
                 std::string("Communication timeout error\n\r\n\rDo you retry the communication?"));
        QCOMPARE(f->boxes.Shown[0].Buttons, TMsgButtons::OKCancel);
        QVERIFY(!list->isVisible());
        QVERIFY(!main->Action(QStringLiteral("WinInv"))->isChecked());
        // The link is released after the question, and the hidden list stays
        // quiet.
        QVERIFY(!inverters.KorvanTransmit1().Suspended());
        QTest::qWait(2000);
        QCOMPARE(f->boxes.Shown.size(), 1u);
        QVERIFY(!list->Job().Busy());
        QVERIFY(!list->Job().Identifying());
        main->close();
        main.reset();
        f.reset();
    }
};

QTEST_MAIN(TestInvListSim)
#include "test_inv_list_sim.moc"
