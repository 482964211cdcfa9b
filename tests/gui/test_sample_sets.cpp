// The shipped sample sets reach a new user's data folder, where File > Open
// starts, and never replace anything of the user's.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "workspace/SampleSets.h"

namespace {
// QVERIFY in this helper returns only from the helper, so a failed write shows as a failure while
// the calling test goes on.
void Write(const QString& file, const QByteArray& text) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
// Yields an empty array when the file cannot be opened, such as a missing one.
QByteArray Read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestSampleSets : public QObject {
    Q_OBJECT
private slots:
    // In "present", a null string means no user folder, "/" means an empty one, and any other
    // value names a file written there before the offer.
    void copiedOnlyIntoAnAbsentOrEmptyFolder_data() {
        QTest::addColumn<QString>("present");  // what the user folder holds first
        QTest::addColumn<int>("copied");
        // Two of the three shipped files are sets; readme.txt is not copied.
        QTest::newRow("absent") << QString() << 2;
        QTest::newRow("empty") << QStringLiteral("/") << 2;
        QTest::newRow("a set of the user's") << QStringLiteral("Mine.prm") << 0;
        QTest::newRow("a sample the user changed") << QStringLiteral("Sample.prm") << 0;
        // Even a hidden file makes the folder count as in use, so nothing is copied.
        QTest::newRow("only a hidden file") << QStringLiteral(".keep") << 0;
    }
    void copiedOnlyIntoAnAbsentOrEmptyFolder() {
        QFETCH(QString, present);
        QFETCH(int, copied);
        QTemporaryDir dir;
        const QString shipped = dir.filePath(QStringLiteral("share/Data"));
        const QString user = dir.filePath(QStringLiteral("config/Data"));
        Write(shipped + QStringLiteral("/Sample.prm"), "shipped sample");
        Write(shipped + QStringLiteral("/Conveyor2.prm"), "shipped conveyor");
        Write(shipped + QStringLiteral("/readme.txt"), "not a set");
        // The shipped sample is made read-only so the check below shows the copy is writable all
        // the same.
        QFile(shipped + QStringLiteral("/Sample.prm")).setPermissions(QFile::ReadOwner | QFile::ReadOther);
        if (present == QStringLiteral("/")) QDir().mkpath(user);
        else if (!present.isEmpty()) Write(user + QLatin1Char('/') + present, "the user's");

        // The return value is the number of sets copied.
        QCOMPARE(OfferSampleSets(shipped, user), copied);
        // Only *.prm files, sorted by name, so the expected list is in name order.
        const QStringList sets = QDir(user).entryList({QStringLiteral("*.prm")}, QDir::Files, QDir::Name);
        if (copied) {
            QCOMPARE(sets, (QStringList{QStringLiteral("Conveyor2.prm"), QStringLiteral("Sample.prm")}));
            QCOMPARE(Read(user + QStringLiteral("/Sample.prm")), QByteArray("shipped sample"));
            QVERIFY(QFileInfo(user + QStringLiteral("/Sample.prm")).isWritable());
            QVERIFY(!QFile::exists(user + QStringLiteral("/readme.txt")));
        } else {
            QCOMPARE(Read(user + QLatin1Char('/') + present), QByteArray("the user's"));
            // Only the user's own file may be there, and nothing is added beside it; the hidden
            // file gives none.
            QVERIFY(sets.size() <= 1);
        }
        // The build folder's run: shipped and user folder are one.
        QCOMPARE(OfferSampleSets(shipped, shipped + QStringLiteral("/../Data")), 0);
    }

    // The program laid out as installed (<prefix>/bin beside
    // <prefix>/share/vantel) and started by a new user: the samples are in
    // the user's data folder afterwards.
    void installedProgramOffersTheSamplesAtFirstStart() {
        QTemporaryDir dir;
        const QString prefix = dir.filePath(QStringLiteral("usr"));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
        // VANTEL_PROGRAM_DIR is the build folder holding the built program and its files.
        QVERIFY(QFile::copy(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel"), prefix + QStringLiteral("/bin/vantel")));
        const QString share = prefix + QStringLiteral("/share/vantel");
        QVERIFY(QDir().mkpath(share + QStringLiteral("/Data")));
        // The program's *.ser and *.cfg files go beside Data in the share folder, as when
        // installed.
        for (const QString& name : QDir(QStringLiteral(VANTEL_PROGRAM_DIR)).entryList({QStringLiteral("*.ser"), QStringLiteral("*.cfg")}))
            QVERIFY(QFile::copy(QStringLiteral(VANTEL_PROGRAM_DIR "/") + name, share + QLatin1Char('/') + name));
        // Sample.prm is the only set shipped here.
        QVERIFY(QFile::copy(QStringLiteral(VANTEL_PROGRAM_DIR "/Data/Sample.prm"), share + QStringLiteral("/Data/Sample.prm")));

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A fresh home, with no XDG_CONFIG_HOME set, makes this a new user whose data folder is
        // under home/.config, the path checked below.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        run.setProcessEnvironment(env);
        // The --timing run is expected to end by itself with exit code 0.
        run.start(prefix + QStringLiteral("/bin/vantel"), {QStringLiteral("--timing")});
        QVERIFY(run.waitForStarted(5000));
        QVERIFY2(run.waitForFinished(60000), "vantel --timing did not end");
        QCOMPARE(run.exitCode(), 0);
        const QString user = dir.filePath(QStringLiteral("home/.config/vantel/Data/Sample.prm"));
        QCOMPARE(Read(user), Read(share + QStringLiteral("/Data/Sample.prm")));
    }
};

QTEST_MAIN(TestSampleSets)
#include "test_sample_sets.moc"
