// The change dialog's individual read and write over a pseudo-terminal
// against the station simulator: a read, a write read back, a refused write
// (NAK 80) and a time-out, with their exact boxes.
#include <QtTest>

#include <QProcess>

#include "GuiTestSupport.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "model/KorvanCfgFile.h"
#include "model/ParamEditorCore.h"
#include "ChgJobDriver.h"
#include "jobs/ParamChgLogic.h"
#include "workspace/QtDispatcher.h"
#include "jobs/StationChgLink.h"

namespace {
// The program folder with its trailing slash, so a model's name plus ".cfg" appends directly to
// give the configuration's path.
const char* const kProgram = VANTEL_PROGRAM_DIR "/";
}

// One simulator serves the whole case: initTestCase picks two codes from the demo model's
// configuration, then starts vantel-sim with a NAK 80 fault on the second code, so the test can
// read and write the first and see the second refused.
class TestChangeSim : public QObject {
    Q_OBJECT
private:
    QProcess sim;
    // The pseudo-terminal path the simulator prints as its first line; the station set opens it.
    QString device;
    std::vector<TChgDefinition> defs;  // two plain decimal codes of the demo model

private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim")))
            QSKIP("vantel-sim is not built");
        // The demo model's configuration, found as the program finds it.
        TSysData1 sys(kProgram, false);
        // These settings only supply the model's file name, so nothing is written back when sys
        // goes out of scope at the end of this method.
        sys.SaveOnDestroy = false;
        TKorvanCfgFile cfg;
        cfg.FileName = std::string(kProgram) + sys.BuildModelName(8467, 3000, 50000) + ".cfg";
        // LoadCfg takes the capacity; a failed load ends the case before any code is picked.
        QVERIFY(cfg.LoadCfg(3000, TSerFileLookup()));
        // Scans the rows in order and stops as soon as two codes qualify.
        for (size_t r = 0; r < cfg.ParamDef.size() && defs.size() < 2; ++r) {
            const auto it = cfg.RowItems(r);
            // Rows with fewer than 16 items cannot make a definition with FromRow and are skipped.
            if (it.size() < 16) continue;
            const TChgDefinition d = TChgDefinition::FromRow(it);
            // Only codes a plain integer write can exercise: data type 0, step 1, no special
            // value, a range wider than 10, display and communication code equal and starting with
            // 'F', and a default strictly inside the range, so Default + 1 never passes Maximum.
            if (d.DataType == 0 && d.Step == 1 && d.SpecialA.empty() && d.Maximum - d.Minimum > 10 &&
                d.Code == d.CommCode && d.Code[0] == 'F' && d.Default > d.Minimum && d.Default < d.Maximum)
                defs.push_back(d);
        }
        // Fewer than two codes fails the case before the simulator is started.
        QCOMPARE(defs.size(), size_t(2));
        sim.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        // The fault makes the simulator answer the second code with NAK 80; the first code answers
        // normally.
        sim.setArguments({"--stations", "1", "--fault",
                          QString::fromStdString("nak=80:code=" + defs[1].Code)});
        sim.start();
        QVERIFY(sim.waitForStarted(5000));
        // QTRY keeps the event loop running while it polls, for at most 5 s, until the first line
        // has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        device = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(device.startsWith(QLatin1Char('/')));
    }
    // Terminate first, kill only if the process has not ended within 3 s, then wait again so it
    // has finished before the QProcess is destroyed.
    void cleanupTestCase() {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(3000)) sim.kill();
            sim.waitForFinished(3000);
        }
    }

    void readWriteRefusalAndTimeout() {
        TGuiFixture f;
        TQtDispatcher dispatcher(qApp);
        TInverters1 inverters(dispatcher);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(device.toStdString());
        inverters.SetComm(std::move(comm));
        TTransmitInfo info;
        // A short answer interval and a single retry, so the unanswered read at station 5 below
        // ends within the 5 s waits.
        info.AnsInterval = 150;
        info.Retry = 1;
        inverters.ApplyCommSettings(false, info);
        // As in the other simulator tests, the stations are not switched to another protocol at
        // exit.
        inverters.KorvanTransmit1().ProtcolChange = 0;

        // The logic starts on the first code, with its default as the value.
        TParamChgLogic logic(defs[0], defs[0].Default, TTypedStart::None, defs[0].Default);
        // Each reply the link gets goes through Reply, which hands it to OnResponse and then
        // settles any question raised; the second callback does nothing here.
        TStationChgLink link(inverters, [&](int r) { Reply(logic, r); }, [] {});
        // Settle uses logic.Link to hold the link while a question is asked and to release it
        // afterwards.
        logic.Link = &link;
        logic.AnsInterval = 150;

        // Read: the simulator starts every code at its default.
        logic.SetEntryInt(defs[0].Minimum);
        // Index 0 is address 01. Because the entry was set to the minimum first, an edit value
        // equal to the default afterwards can only have come from the read.
        logic.ReadClick(0, "01: sim");
        // Busy stays true until the reply or the time-out; a good read shows no box.
        QTRY_VERIFY_WITH_TIMEOUT(!logic.Busy(), 5000);
        QVERIFY(f.boxes.Shown.empty());
        QCOMPARE(logic.EditValue(), static_cast<long long>(defs[0].Default));

        // Write a new value and read it back.
        const int value = defs[0].Default + 1;
        // Default + 1 stays in range because the chosen code's default is below its maximum and
        // its step is 1; for example, default 50 with maximum 120 writes 51.
        logic.SetEntryInt(value);
        // Write runs WriteClick and then Settle, so a confirmation question would reach the
        // scripted boxes; the empty list below shows none was asked.
        Write(logic, 0, "01: sim");
        QTRY_VERIFY_WITH_TIMEOUT(!logic.Busy(), 5000);
        QVERIFY(f.boxes.Shown.empty());
        // The entry goes back to the minimum, so the read back must set it to value.
        logic.SetEntryInt(defs[0].Minimum);
        logic.ReadClick(0, "01: sim");
        QTRY_VERIFY_WITH_TIMEOUT(!logic.Busy(), 5000);
        QCOMPARE(logic.EditValue(), static_cast<long long>(value));

        // A write the station refuses with NAK 80.
        TParamChgLogic refused(defs[1], defs[1].Default, TTypedStart::None, defs[1].Default);
        // A second logic and link on the refused code; their replies are routed to refused, not to
        // logic.
        TStationChgLink link2(inverters, [&](int r) { Reply(refused, r); }, [] {});
        refused.Link = &link2;
        Write(refused, 0, "01: sim");
        QTRY_VERIFY_WITH_TIMEOUT(!refused.Busy(), 5000);
        // Exactly one box appears: the refusal's data error, with the error caption.
        QCOMPARE(f.boxes.Shown.size(), size_t(1));
        QCOMPARE(f.boxes.Shown[0].Text, std::string("Communication error\n\rData error of communication"));
        QCOMPARE(f.boxes.Shown[0].Caption, std::string("Error"));
        // After the error the transmitter is not left suspended, so later requests can still be
        // sent.
        QVERIFY(!inverters.KorvanTransmit1().Suspended());

        // A station that does not answer: the time-out box, the link released.
        logic.ReadClick(4, "05: none");
        // The simulator runs one station only, so index 4 never answers and the read ends in the
        // time-out box.
        QTRY_VERIFY_WITH_TIMEOUT(!logic.Busy(), 5000);
        QCOMPARE(f.boxes.Shown.size(), size_t(2));
        QCOMPARE(f.boxes.Shown[1].Text, std::string("Communication timeout error"));
        QCOMPARE(f.boxes.Shown[1].Caption, std::string("Error"));
        QVERIFY(!inverters.KorvanTransmit1().Suspended());

        // The line is clean afterwards.
        logic.ReadClick(0, "01: sim");
        // A further read on 01 adds no box and still returns the written value, so neither failure
        // left an answer pending on the line.
        QTRY_VERIFY_WITH_TIMEOUT(!logic.Busy(), 5000);
        QCOMPARE(f.boxes.Shown.size(), size_t(2));
        QCOMPARE(logic.EditValue(), static_cast<long long>(value));
    }
};

QTEST_MAIN(TestChangeSim)
#include "test_change_sim.moc"
