// One copy per user: a second start of the program asks the first copy to
// come to the front and ends at once; a second guard in one program is
// refused.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "workspace/SingleInstance.h"

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyActivatesFirstAndEnds() {
        QTemporaryDir dir;
        // The lock and the socket live in the user's runtime folder.
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        qputenv("TMPDIR", dir.path().toUtf8());
        TSingleInstance first;
        first.UniqueName = QStringLiteral("Jtarx0525");
        int activations = 0;
        first.OnActivate = [&] { ++activations; };
        QVERIFY(first.Acquire());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TSingleInstance second);

        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        copy.setProcessEnvironment(env);
        copy.start(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel"), {});
        QVERIFY(copy.waitForStarted(5000));
        // It ends by itself (while this copy answers its request).
        QTRY_VERIFY_WITH_TIMEOUT(copy.state() == QProcess::NotRunning, 10000);
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QTRY_COMPARE(activations, 1);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
