// The change dialog's rules without a window: conversions, display modes,
// the range and step check, OK with its refusal box, the list mode, and the
// individual read and write with their reply boxes (scripted link).
#include <QtTest>

#include "GuiTestSupport.h"
#include "ChgJobDriver.h"
#include "controls/DecimalEdit.h"
#include "jobs/ParamChgLogic.h"

namespace {
// Builds a definition around one code with scale 1 and a write timeout of 500 ms, which later
// shows up as the "/500" of a write call. The special text is split at its first semicolon: "0;"
// gives SpecialA "0" and an empty SpecialB. A text without a semicolon goes wholly into SpecialA,
// since substr with npos takes the rest.
TChgDefinition Def(int type, int format, int min, int max, int step = 1, const std::string& special = "") {
    TChgDefinition d;
    d.Code = "F03";
    d.CommCode = "F03";
    d.Name = "Test";
    d.DataType = type;
    d.DispFormat = format;
    d.Minimum = min;
    d.Maximum = max;
    d.Step = step;
    d.Scale = 1;
    const size_t semi = special.find(';');
    d.SpecialA = special.substr(0, semi);
    d.SpecialB = semi == std::string::npos ? "" : special.substr(semi + 1);
    d.WriteTimeOut = 500;
    return d;
}

// Stands in for the station link by logging each command as one string: "R" + inverter + code +
// "/" + timeout, the same with "=value" for writes, and "suspend", "resume", "close" or "cancel".
// Tests can then compare the whole order of calls exactly. ParamValue is not logged.
struct TFakeLink : TChgLink {
    std::vector<std::string> calls;
    int stored = 0;
    bool hasValue = true;
    void ReadFunctionCode(int invNo, const std::string& c, int t) override {
        calls.push_back("R" + std::to_string(invNo) + c + "/" + std::to_string(t));
    }
    void WriteFunctionCode(int invNo, const std::string& c, int v, int t) override {
        calls.push_back("W" + std::to_string(invNo) + c + "=" + std::to_string(v) + "/" + std::to_string(t));
    }
    // Ignores inverter and code and hands back stored; hasValue decides whether a value counts as
    // present.
    bool ParamValue(int, const std::string&, int* v) override {
        *v = stored;
        return hasValue;
    }
    void SetSuspend(bool on) override { calls.push_back(on ? "suspend" : "resume"); }
    void RequestPortClose() override { calls.push_back("close"); }
    void CancelRunningOperations() override { calls.push_back("cancel"); }
};
}  // namespace

class TestParamChgLogic : public QObject {
    Q_OBJECT
private slots:
    // Each row feeds an edit value, a type and a pattern to ToRawValue. For example, "type 4
    // negative" expects the sign bit 0x8000 plus the magnitude 50 (0x32). "type 1 minus one"
    // expects the 16-bit two's complement 65535. A type 0 value above a word saturates at 65535,
    // and an unknown type gives 0.
    void toRaw_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<qlonglong>("edit");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("raw");
        QTest::newRow("type 3, 12.34 keeps 12.3") << 3 << 1234LL << 0 << 0x047B;
        QTest::newRow("type 3 with pattern R2") << 3 << 1234LL << 5 << 0x047B + 9 * 4096;
        QTest::newRow("type 3, exponent 2") << 3 << 56700LL << 0 << 2 * 1024 + 567;
        QTest::newRow("type 4 negative") << 4 << -50LL << -1 << 0x8032;
        QTest::newRow("type 1 minus one") << 1 << -1LL << -1 << 65535;
        QTest::newRow("type 5, exponent 2") << 5 << 123456LL << -1 << 2 * 16384 + 1234;
        QTest::newRow("type 0 above a word") << 0 << 70000LL << -1 << 65535;
        QTest::newRow("unknown type") << 7 << 12LL << -1 << 0;
    }
    void toRaw() {
        QFETCH(int, type);
        QFETCH(qlonglong, edit);
        QFETCH(int, pattern);
        QFETCH(int, raw);
        QCOMPARE(TParamChgLogic::ToRawValue(edit, type, pattern), raw);
    }

    // These rows run the conversion backwards; the pattern column is what ToEditValue writes
    // through its pointer, -1 where the type carries none. Type 3 raw 0x0465 splits as exponent 1
    // (0x400) and mantissa 0x65 = 101, giving 1010. A mantissa of 0x3FF = 1023 comes back as 999.
    void toEdit_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("raw");
        QTest::addColumn<qlonglong>("edit");
        QTest::addColumn<int>("pattern");
        QTest::newRow("type 3 exp 1 mantissa 101") << 3 << 0x0465 << 1010LL << 0;
        QTest::newRow("type 3 pattern R2") << 3 << (0x047B + 9 * 4096) << 1230LL << 5;
        QTest::newRow("type 3 mantissa capped at 999") << 3 << 0x03FF << 999LL << 0;
        QTest::newRow("type 4 sign bit") << 4 << 0x8032 << -50LL << -1;
        QTest::newRow("type 1 65535") << 1 << 65535 << -1LL << -1;
        QTest::newRow("type 5 exp 3") << 5 << (3 * 16384 + 12) << 12000LL << -1;
    }
    void toEdit() {
        QFETCH(int, type);
        QFETCH(int, raw);
        QFETCH(qlonglong, edit);
        QFETCH(int, pattern);
        // Starts at -2, a value no row expects, so a call that never writes the pattern fails the
        // compare.
        int p = -2;
        QCOMPARE(TParamChgLogic::ToEditValue(raw, type, &p), edit);
        QCOMPARE(p, pattern);
    }

    // Format 9 chooses its decimals by magnitude: raw 500 shows "5.00", 1024+123 shows "12.3",
    // 2048+123 shows "123" and 3072+123 shows "1230". Format 5 shows raw 171 as four hex digits,
    // "00AB".
    void displayModes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("format 9 below 10") << 3 << 9 << 500 << "5.00";
        QTest::newRow("format 9 below 100") << 3 << 9 << (1024 + 123) << "12.3";
        QTest::newRow("format 9 below 1000") << 3 << 9 << (2048 + 123) << "123";
        QTest::newRow("format 9 thousands") << 3 << 9 << (3072 + 123) << "1230";
        QTest::newRow("format 10 below 100") << 5 << 10 << 5000 << "50.00";
        QTest::newRow("format 1") << 0 << 1 << 1234 << "123.4";
        QTest::newRow("format 3 signed") << 1 << 3 << 65535 << "-0.001";
        QTest::newRow("format 5 hex") << 0 << 5 << 171 << "00AB";
        QTest::newRow("format 0") << 0 << 0 << 7 << "7";
    }
    void displayModes() {
        QFETCH(int, type);
        QFETCH(int, format);
        QFETCH(int, raw);
        QFETCH(QString, text);
        // The raw value is passed both as the start entry and as the stored value, with no typed
        // start and the full word as range.
        TParamChgLogic logic(Def(type, format, 0, 65535), raw, TTypedStart::None, raw);
        QCOMPARE(QString::fromStdString(logic.EntryText()), text);
        // The entry read back gives the same edit value.
        QCOMPARE(logic.EditValue(), TParamChgLogic::ToEditValue(raw, type) / logic.EntryFactor() * logic.EntryFactor());
    }

    void specialValueShownAsInteger() {
        // Special value 0 of a code shown with one decimal: "0", not "0.0".
        TParamChgLogic logic(Def(0, 1, 10, 500, 1, "0;"), 0, TTypedStart::None, 0);
        QCOMPARE(QString::fromStdString(logic.EntryText()), QStringLiteral("0"));
    }

    // With minimum 0 and step 5, 7 is off the step and refused, while 10 passes. OK then returns
    // it without showing any box.
    void rangeAndStep() {
        TGuiFixture f;
        TParamChgLogic logic(Def(0, 0, 0, 100, 5), 10, TTypedStart::None, 10);
        logic.SetEntryInt(7);
        QVERIFY(!logic.CheckRange().Accepted);
        logic.SetEntryInt(10);
        QVERIFY(logic.CheckRange().Accepted);
        QVERIFY(Ok(logic));
        QCOMPARE(logic.Result(), 10);
        QVERIFY(f.boxes.Shown.empty());
    }

    void specialOutsideRangeReturnedUnconverted() {
        TGuiFixture f;
        // Type 3, range 1.00..50.0; special value 0 lies outside the range.
        TParamChgLogic logic(Def(3, 9, 100, 1024 + 500, 1, "0;"), 1024 + 200, TTypedStart::None, 1024 + 200);
        // 0 is listed as special, so the check accepts it although it is below the minimum of 100.
        // Result returns it as 0, unconverted.
        logic.SetEntryInt(0);
        const auto check = logic.CheckRange();
        QVERIFY(check.Accepted && check.Special);
        QVERIFY(Ok(logic));
        QCOMPARE(logic.Result(), 0);
    }

    // The definition allows up to 40000, yet the check clamps the signed entry to 32767, the
    // largest signed 16-bit value.
    void clampOfSignedEntry() {
        TParamChgLogic logic(Def(1, 0, -40000, 40000), 0, TTypedStart::None, 0);
        logic.SetEntryInt(50000);
        logic.CheckRange();
        QCOMPARE(logic.EntryInt(), 32767LL);
    }

    // Format 1 gives one decimal, so the range is 25.0..500.0 and 9000 (900.0) lies outside it.
    // The box's answer decides the outcome: Cancel keeps the dialog open, while OK drops the entry
    // and restores 700, shown as "70.0".
    void refusalBox() {
        TGuiFixture f;
        TParamChgLogic logic(Def(0, 1, 250, 5000), 700, TTypedStart::None, 700);
        logic.SetEntryInt(9000);
        f.boxes.Answers = {mrCancel};
        QVERIFY(!Ok(logic));  // Cancel: the dialog stays
        QCOMPARE(f.boxes.Shown.size(), size_t(1));
        QCOMPARE(f.boxes.Shown[0].Text, std::string("Setting data is out of range.\n\rDo you want to continue?"));
        QCOMPARE(f.boxes.Shown[0].Caption, std::string("Warning"));
        QVERIFY(f.boxes.Shown[0].Buttons == TMsgButtons::OKCancel);
        f.boxes.Answers = {mrOK};
        QVERIFY(Ok(logic));  // OK: the old value, and the entry shows it again
        QCOMPARE(logic.Result(), 700);
        QCOMPARE(QString::fromStdString(logic.EntryText()), QStringLiteral("70.0"));
    }

    void typedStarts() {
        TGuiFixture f;
        // A typed digit is read with the code's decimals: "8" then "80".
        TParamChgLogic digit(Def(0, 1, 250, 5000), 8, TTypedStart::Digit, 700);
        QCOMPARE(QString::fromStdString(digit.EntryText()), QStringLiteral("8"));
        long long v = 0;
        // ParseIn reads "80" with the code's one decimal, giving 800; that is the value Result
        // returns.
        QVERIFY(TDecimalEdit::ParseIn(QStringLiteral("80"), digit.Mode(), &v));
        digit.SetEntryInt(v);
        QVERIFY(Ok(digit));
        QCOMPARE(digit.Result(), 800);
        // A refused typed start keeps the stored value, never the typed key.
        TParamChgLogic minus(Def(0, 1, 250, 5000), -1, TTypedStart::Minus, 700);
        QCOMPARE(QString::fromStdString(minus.EntryText()), QStringLiteral("-"));
        f.boxes.Answers = {mrOK};
        QVERIFY(Ok(minus));
        QCOMPARE(minus.Result(), 700);
        // A hexadecimal letter on a hex code.
        TParamChgLogic hex(Def(0, 5, 0, 255), 0xB, TTypedStart::Hex, 83);
        QCOMPARE(QString::fromStdString(hex.EntryText()), QStringLiteral("B"));
        QVERIFY(Ok(hex));
        QCOMPARE(hex.Result(), 11);
    }

    // The list has three entries while the raw value is 5, so the index falls back to 0.
    void listMode() {
        TGuiFixture f;
        TParamChgLogic logic(Def(0, 13, 0, 2), 5, TTypedStart::None, 5);
        logic.SetList({"Off", "On", "Auto"});
        QCOMPARE(logic.ListIndex(), 0);  // raw beyond the list: first entry
        logic.SetListText("Auto");
        QVERIFY(Ok(logic));
        QCOMPARE(logic.Result(), 2);
        // Text that is not on the list raises the warning box twice: Cancel leaves Ok false, and
        // the following OK lets Ok succeed with the result the test expects.
        logic.SetListText("Sometimes");
        f.boxes.Answers = {mrCancel, mrOK};
        QVERIFY(!Ok(logic));
        QVERIFY(Ok(logic));
        QCOMPARE(logic.Result(), 99);
    }

    // AnsInterval becomes the timeout of reads ("/300"), while writes carry the definition's
    // WriteTimeOut ("/500"). While a read is pending, Busy blocks a second one. A reply of 1
    // completes the read, and the stored 1234 shows as "123.4" with one decimal.
    void stationReplies() {
        TGuiFixture f;
        TFakeLink link;
        TParamChgLogic logic(Def(0, 1, 250, 5000), 700, TTypedStart::None, 700);
        logic.Link = &link;
        logic.AnsInterval = 300;
        logic.ReadClick(2, "03: x");
        QVERIFY(logic.Busy());
        QCOMPARE(link.calls.back(), std::string("R2F03/300"));
        logic.ReadClick(2, "03: x");  // busy: nothing more is sent
        QCOMPARE(link.calls.size(), size_t(1));
        link.stored = 1234;
        Reply(logic, 1);
        QVERIFY(!logic.Busy());
        QCOMPARE(QString::fromStdString(logic.EntryText()), QStringLiteral("123.4"));

        logic.SetEntryInt(800);
        Write(logic, 2, "03: x");
        QCOMPARE(link.calls.back(), std::string("W2F03=800/500"));
        Reply(logic, 2);
        QVERIFY(f.boxes.Shown.empty());

        // Pairs each reply code with the error text the box must show.
        struct Case { int code; const char* text; };
        const Case cases[] = {
            {0, "Communication timeout error"},
            {80, "Communication error\n\rData error of communication"},
            {71, "Communication error\n\rChecksum error of communication"},
            {77, "Communication error\n\rRight error to write function"},
            {73, "Communication error\n\rReceiving error of communication"},
        };
        for (const Case& c : cases) {
            link.calls.clear();
            f.boxes.Shown.clear();
            logic.ReadClick(2, "03: x");
            Reply(logic, c.code);
            QCOMPARE(f.boxes.Shown.size(), size_t(1));
            QCOMPARE(f.boxes.Shown[0].Text, std::string(c.text));
            QCOMPARE(f.boxes.Shown[0].Caption, std::string("Error"));
            QVERIFY(logic.ButtonsEnabled());
            // A timeout (code 0) suspends, closes the port and resumes. Every other error code
            // suspends, resumes and then cancels running operations.
            const std::vector<std::string> expect =
                c.code == 0 ? std::vector<std::string>{"R2F03/300", "suspend", "close", "resume"}
                            : std::vector<std::string>{"R2F03/300", "suspend", "resume", "cancel"};
            QCOMPARE(link.calls, expect);
        }
    }

    // With Repeat set, each successful reply sends the read again. The first read plus two resends
    // make three calls, and an error reply clears Repeat and ends with "resume".
    void repeatLoopUntilError() {
        TGuiFixture f;
        TFakeLink link;
        TParamChgLogic logic(Def(0, 0, 0, 100), 5, TTypedStart::None, 5);
        logic.Link = &link;
        logic.Repeat = true;
        logic.ReadClick(0, "01: x");
        Reply(logic, 1);
        Reply(logic, 1);
        QCOMPARE(link.calls.size(), size_t(3));  // the read went out again twice
        Reply(logic, 0);             // an error ends the loop
        QVERIFY(!logic.Repeat);
        QCOMPARE(link.calls.back(), std::string("resume"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot of the class as a test; the moc include
// provides the meta-object code Q_OBJECT needs.
QTEST_MAIN(TestParamChgLogic)
#include "test_paramchg_logic.moc"
