// One copy per user and display: a second start of the program on the same
// display asks the first copy to come to the front, hands it the files it
// was started with, and ends at once; one on another display runs on its
// own; a second guard in one program is refused. The lock and the socket
// live in the user's private runtime folder.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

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
        // The lock and the socket live in the user's runtime folder, named
        // by the display (every copy started here inherits it).
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("TMPDIR", runtime_.path().toUtf8());
        qputenv("DISPLAY", ":5.0");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void displayKey_data() {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("key");
        QTest::newRow("X screen") << QString() << QStringLiteral(":5.0") << QStringLiteral(":5");
        QTest::newRow("X display") << QString() << QStringLiteral(":5") << QStringLiteral(":5");
        QTest::newRow("X over the network") << QString() << QStringLiteral("host.example:10.0") << QStringLiteral("host.example:10");
        QTest::newRow("Wayland first") << QStringLiteral("wayland-1") << QStringLiteral(":0") << QStringLiteral("wayland-1");
        QTest::newRow("Wayland by path") << QStringLiteral("/run/user/1000/wayland-0") << QString()
                                         << QStringLiteral("_run_user_1000_wayland-0");
        QTest::newRow("none") << QString() << QString() << QString();
    }
    void displayKey() {
        QFETCH(QString, wayland);
        QFETCH(QString, x);
        QFETCH(QString, key);
        const QByteArray savedX = qgetenv("DISPLAY");
        wayland.isEmpty() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland.toUtf8());
        x.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", x.toUtf8());
        const QString got = TSingleInstance::DisplayKey();
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", savedX);
        QCOMPARE(got, key);
    }

    // Without a runtime folder: a folder of the user's own in the temporary
    // folder, private; one opened up is closed again, one that is not a
    // folder (a link planted there) is refused.
    void privateFolderWithoutARuntimeFolder() {
        QTemporaryDir tmp;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        const QString own = tmp.path() + QStringLiteral("/vantel-") + QString::number(getuid());
        auto mode = [&own] {
            struct stat st {};
            return ::lstat(own.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QString error;
        const QString first = TSingleInstance::RuntimeFolder(&error);
        QCOMPARE(first, own);
        QCOMPARE(mode(), 0700);
        QVERIFY(::chmod(own.toLocal8Bit().constData(), 0755) == 0);
        QCOMPARE(TSingleInstance::RuntimeFolder(), own);
        QCOMPARE(mode(), 0700);
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(tmp.path(), own));
        QCOMPARE(TSingleInstance::RuntimeFolder(&error), QString());
        QVERIFY2(error.contains(own), qPrintable(error));
        {
            // A copy there runs without the guard, and says why.
            TSingleInstance guard;
            guard.UniqueName = QStringLiteral("Jtarx0525");
            QVERIFY(guard.Acquire());
            QVERIFY(!guard.GuardError().isEmpty());
        }
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("TMPDIR", runtime_.path().toUtf8());
    }

    // A socket that cannot listen (here: its path is too long for a local
    // socket) leaves no lock behind, so later copies start on their own
    // rather than wait for a copy that never hears them.
    void aGuardThatCannotListenGivesItsLockBack() {
        QTemporaryDir deep;
        const QString folder = deep.path() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(folder));
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
        {
            TSingleInstance guard;
            guard.UniqueName = QStringLiteral("Jtarx0525");
            QVERIFY(guard.Acquire());
            QVERIFY2(guard.GuardError().startsWith(QStringLiteral("cannot listen")), qPrintable(guard.GuardError()));
            QVERIFY(!QFile::exists(guard.LockPath()));
        }
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    // The first copy's socket is in the runtime folder under this display's
    // name; the program started on another display does not hand its files
    // over but runs, its own socket beside.
    void anotherDisplayRunsItsOwnCopy() {
        TSingleInstance first;
        first.UniqueName = QStringLiteral("Jtarx0525");
        int activations = 0;
        first.OnActivate = [&] { ++activations; };
        QVERIFY(first.Acquire());
        QVERIFY(first.GuardError().isEmpty());
        QCOMPARE(first.SocketPath(), runtime_.path() + QStringLiteral("/Jtarx0525-:5.socket"));
        QVERIFY(QFileInfo(first.SocketPath()).exists());

        QTemporaryDir home;
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":6"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        other.setProcessEnvironment(env);
        other.start(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel"), {QStringLiteral("/D")});
        QVERIFY(other.waitForStarted(5000));
        const QString otherSocket = runtime_.path() + QStringLiteral("/Jtarx0525-:6.socket");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(otherSocket) || other.state() == QProcess::NotRunning, 20000);
        const bool running = other.state() == QProcess::Running;
        // Killed, so it writes nothing at exit.
        other.kill();
        other.waitForFinished(5000);
        QVERIFY(running);
        QVERIFY(QFileInfo::exists(otherSocket));
        QCOMPARE(activations, 0);
        QFile::remove(otherSocket);
        QFile::remove(runtime_.path() + QStringLiteral("/Jtarx0525-:6.lock"));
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
