// One copy per user: a second start of the program asks the first copy to
// come to the front, hands it the files it was started with, and ends at
// once; a second guard in one program is refused.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "workspace/SingleInstance.h"

namespace {
// Runs the real program as a later copy, from folder, and waits for its end.
void RunSecondCopy(const QStringList& args, const QString& folder) {
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    copy.setProcessEnvironment(env);
    copy.setWorkingDirectory(folder);
    copy.start(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel"), args);
    QVERIFY(copy.waitForStarted(5000));
    // It ends by itself (while this copy answers its request).
    QTRY_VERIFY_WITH_TIMEOUT(copy.state() == QProcess::NotRunning, 20000);
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
}
}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir runtime_;

private slots:
    void initTestCase() {
        // The lock and the socket live in the user's runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("TMPDIR", runtime_.path().toUtf8());
    }

    void secondCopyActivatesFirstAndEnds() {
        TSingleInstance first;
        first.UniqueName = QStringLiteral("Jtarx0525");
        int activations = 0;
        int opens = 0;
        first.OnActivate = [&] { ++activations; };
        first.OnOpenFiles = [&](const QStringList&) { ++opens; };
        QVERIFY(first.Acquire());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TSingleInstance second);
        RunSecondCopy({QStringLiteral("/D")}, runtime_.path());
        QTRY_COMPARE(activations, 1);
        QCOMPARE(opens, 0);  // a switch is not a file
    }

    // Any file name survives the trip, in order; a request is only whole
    // with its end line.
    void requestCarriesAnyName() {
        const QStringList names = {QStringLiteral("/tmp/a b/Sample.prm"), QStringLiteral("/tmp/100%/x\ny.prm"),
                                   QStringLiteral("/tmp/Zähler ü.prm"), QStringLiteral("/tmp/open end.prm")};
        const QByteArray request = TSingleInstance::Request(names);
        QStringList back;
        QVERIFY(TSingleInstance::ParseRequest(request, &back));
        QCOMPARE(back, names);
        QVERIFY(!TSingleInstance::ParseRequest(request.left(request.size() - 4), &back));
        QVERIFY(TSingleInstance::ParseRequest(TSingleInstance::Request({}), &back));
        QVERIFY(back.isEmpty());
    }

    // The program as started from the file manager: the running copy opens
    // the file (named relative to where the later copy started) in an editor
    // window, refuses one that is open already, and warns of a missing one.
    void secondCopyHandsItsFilesToTheFirst() {
        auto f = std::make_unique<TGuiFixture>();
        auto main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        TSingleInstance first;
        first.UniqueName = QStringLiteral("Jtarx0525");
        first.OnActivate = [&main] { main->BringToFront(); };
        first.OnOpenFiles = [&main](const QStringList& files) { main->OpenForwardedFiles(files); };
        QVERIFY(first.Acquire());

        const QString file = f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("From desktop.prm"));
        RunSecondCopy({QStringLiteral("From desktop.prm")}, f->temp.path());
        QTRY_COMPARE_WITH_TIMEOUT(main->EditorWindows().size(), qsizetype(1), 20000);
        QCOMPARE(main->EditorWindows().front()->DataFileName(), QFileInfo(file).canonicalFilePath());
        QVERIFY(main->EditorWindows().front()->ParamGrid()->RowCount() > 10);
        QVERIFY(f->boxes.Shown.empty());

        // Open again, and a file that is not there: two warnings, no window.
        RunSecondCopy({file, QStringLiteral("/D"), f->temp.path() + QStringLiteral("/Gone.prm")}, f->temp.path());
        QTRY_COMPARE_WITH_TIMEOUT(f->boxes.Shown.size(), size_t(2), 20000);
        QCOMPARE(f->boxes.Shown[0].Text, QFileInfo(file).canonicalFilePath().toStdString() + "\n\ris already opened");
        QCOMPARE(f->boxes.Shown[0].Caption, std::string("Warning"));
        QCOMPARE(f->boxes.Shown[1].Text, std::string("The file does not exist that was selected at starting."));
        QCOMPARE(main->EditorWindows().size(), qsizetype(1));
        CloseMainForm(main, f);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
