// The change journal window over a journal of known entries: the filters
// narrow the rows (a bound covers what was typed whole, and the table's own
// time text is a bound), a column sorts by its value (numbers as numbers),
// entries written while the window is open join it, and "Export…" writes
// the rows shown as CSV, whole or not at all.
#include <QtTest>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTemporaryDir>
#include <ctime>

#include "jobs/Journal.h"
#include "workspace/JournalForm.h"

namespace {

// 2026-12-13 10:00:00 UTC
constexpr std::int64_t kT0 = 1797156000000;

TJournalEntry Entry(int station, const char* code, int minute, int newRaw, const char* source = "change dialog") {
    TJournalEntry e;
    e.TimeMs = kT0 + minute * 60000LL;
    e.Station = station;
    e.Code = code;
    e.NewRaw = newRaw;
    e.NewText = std::to_string(newRaw / 10) + "." + std::to_string(newRaw % 10) + "Hz";
    e.Source = source;
    return e;
}

enum { colStation = 5, colCode = 9, colOld = 11, colNewRaw = 12, colSource = 14, colResult = 15 };

}  // namespace

class TestJournalWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::string path;

    QStringList Column(TJournalForm& form, int column) {
        QStringList out;
        QAbstractItemModel* m = form.Table()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
        return out;
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "UTC0");
        tzset();
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("journal.sqlite3")).toStdString();
        TJournal j(path);
        TJournalEntry refused = Entry(3, "F08", 2, 100, "write all (select) Pump 2.prm");
        refused.Result = TJournalEntry::TResult::Refused;
        refused.RefusalCode = 79;
        refused.OldRaw = 50;
        refused.OldText = "5.0Hz";
        QVERIFY(j.AddAll({Entry(1, "F07", 0, 9), Entry(3, "F07", 1, 10), refused, Entry(3, "f07", 60 * 24, 250),
                          Entry(12, "F07", 60 * 48, 30)}));
    }

    void filtersNarrowTheRows() {
        TJournalForm form(nullptr, path);
        form.show();  // showing reads the journal
        QCOMPARE(Column(form, colCode), (QStringList{"F07", "F07", "F08", "f07", "F07"}));
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("5 entries"));

        form.Station()->setValue(3);
        form.RefreshButton()->click();
        QCOMPARE(Column(form, colStation), (QStringList{"3", "3", "3"}));
        form.Code()->setText(QStringLiteral("f07"));
        form.RefreshButton()->click();
        QCOMPARE(Column(form, colNewRaw), (QStringList{"10", "250"}));

        form.Station()->setValue(0);  // every station
        form.Since()->setText(QStringLiteral("2026-12-13T10:01"));
        form.Until()->setText(QStringLiteral("2026-12-14"));  // a date alone: the whole day
        form.RefreshButton()->click();
        QCOMPARE(Column(form, colNewRaw), (QStringList{"10", "250"}));
        form.Until()->setText(QStringLiteral("2026-12-14T10:00"));  // its whole minute
        form.RefreshButton()->click();
        QCOMPARE(Column(form, colNewRaw), (QStringList{"10", "250"}));
        form.Until()->setText(QStringLiteral("2026-12-14T09:59"));
        form.RefreshButton()->click();
        QCOMPARE(Column(form, colNewRaw), (QStringList{"10"}));

        // A date that is none: said, and the rows stay as they were.
        form.Since()->setText(QStringLiteral("2026-12-32"));
        form.RefreshButton()->click();
        QVERIFY2(form.StatusLine()->text().contains(QStringLiteral("is not a date")),
                 qPrintable(form.StatusLine()->text()));
        QCOMPARE(Column(form, colNewRaw), (QStringList{"10"}));
    }

    // Shrunk as far as it goes, the filters still show a code, a date with
    // its time and their hints whole, in whatever font the platform gives.
    void filtersStayReadableAtTheMinimumSize() {
        TJournalForm form(nullptr, path);
        form.show();
        form.resize(1, 1);
        QTest::qWait(20);
        QCOMPARE(form.size(), form.minimumSizeHint().expandedTo(form.minimumSize()));
        const struct {
            QLineEdit* edit;
            QString text;
        } cases[] = {{form.Code(), QStringLiteral("F07")},
                     {form.Code(), form.Code()->placeholderText()},
                     {form.Since(), QStringLiteral("2026-12-13T10:01")},
                     {form.Since(), form.Since()->placeholderText()},
                     {form.Until(), form.Until()->placeholderText()}};
        for (const auto& c : cases) {
            QStyleOptionFrame opt;
            opt.initFrom(c.edit);
            opt.lineWidth = c.edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, c.edit);
            const QRect inside = c.edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, c.edit);
            // Two pixels of the edit's own margin on each side.
            const int room = inside.width() - 4;
            const int need = c.edit->fontMetrics().horizontalAdvance(c.text);
            QVERIFY2(room >= need, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                  .arg(c.edit->objectName(), c.text)
                                                  .arg(need)
                                                  .arg(room)));
        }
    }

    void columnsSortByTheirValue() {
        TJournalForm form(nullptr, path);
        form.show();
        form.Table()->sortByColumn(colNewRaw, Qt::DescendingOrder);
        QCOMPARE(Column(form, colNewRaw), (QStringList{"250", "100", "30", "10", "9"}));  // not "9" first
        form.Table()->sortByColumn(colStation, Qt::AscendingOrder);
        QCOMPARE(Column(form, colStation).first(), QStringLiteral("1"));
        QCOMPARE(Column(form, colStation).last(), QStringLiteral("12"));
        form.Table()->sortByColumn(colResult, Qt::DescendingOrder);
        QCOMPARE(Column(form, colResult).first(), QStringLiteral("refused 79"));
    }

    void exportWritesTheRowsShown() {
        TJournalForm form(nullptr, path);
        form.show();
        form.Station()->setValue(3);
        form.RefreshButton()->click();
        form.Table()->sortByColumn(colNewRaw, Qt::DescendingOrder);
        const QString file = dir.filePath(QStringLiteral("export.csv"));
        form.ExportChooser = [file] { return file; };
        form.ExportButton()->click();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);  // header, three rows, the empty rest after the last CR LF
        QCOMPARE(lines[0], QStringLiteral("time,user,host,program,version,station,type,capacity,rom,code,old_raw,"
                                          "old,new_raw,new,source,result"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("2026-12-14T10:00:00.000+00:00,")), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(QStringLiteral(",F08,50,5.0Hz,100,10.0Hz,\"write all (select) Pump 2.prm\","
                                                  "\"refused 79\"")),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(QStringLiteral(",F07,,,10,1.0Hz,\"change dialog\",accepted")), qPrintable(lines[3]));
        QCOMPARE(lines[4], QString());

        // A folder that cannot be written: said, and nothing left behind.
        QVERIFY(!form.ExportTo(dir.filePath(QStringLiteral("no/such/folder/out.csv"))));
        QVERIFY(!form.StatusLine()->text().isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no/such/folder/out.csv"))));
    }

    // Bounds around entries a few milliseconds apart: "until" a second or a
    // minute keeps all of it, and a time copied from the table (with its
    // milliseconds and offset) is that very entry.
    void boundsCoverWhatWasTypedWhole() {
        const std::string file = dir.filePath(QStringLiteral("bounds.sqlite3")).toStdString();
        const std::int64_t at = kT0 + (13 * 3600 + 29 * 60 + 23) * 1000LL;  // 23:29:23
        {
            TJournal j(file);
            std::vector<TJournalEntry> entries;
            for (const std::int64_t ms : {at - 1, at + 691, at + 1000}) {
                TJournalEntry e = Entry(1, "F07", 0, static_cast<int>(ms - at));
                e.TimeMs = ms;
                entries.push_back(e);
            }
            QVERIFY(j.AddAll(entries));
        }
        TJournalForm form(nullptr, file);
        form.show();
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("3 entries"));
        const QString row691 = form.Table()->model()->index(1, 0).data().toString();
        QCOMPARE(row691, QStringLiteral("2026-12-13T23:29:23.691+00:00"));
        struct Case { QString since, until; QStringList raws; QString status; };
        for (const Case& c : {Case{{}, "2026-12-13T23:29:23", {"-1", "691"}, "2 entries"},
                              Case{{}, "2026-12-13 23:29:22", {"-1"}, "1 entry"},
                              Case{{}, "2026-12-13T23:29", {"-1", "691", "1000"}, "3 entries"},
                              Case{"2026-12-13T23:29:23", {}, {"691", "1000"}, "2 entries"},
                              Case{row691, row691, {"691"}, "1 entry"},
                              Case{"2026-12-14T00:29:23.691+01:00", "2026-12-14T00:29:23.691+01:00", {"691"},
                                   "1 entry"}}) {
            form.Since()->setText(c.since);
            form.Until()->setText(c.until);
            form.RefreshButton()->click();
            QCOMPARE(Column(form, colNewRaw), c.raws);
            QCOMPARE(form.StatusLine()->text(), c.status);
        }
    }

    // Writes made while the window is open (here by another journal
    // connection, as vantel-cli's are) join it with the filters last
    // applied, not with the ones being typed; the count follows.
    void followsEntriesWrittenWhileOpen() {
        const std::string file = dir.filePath(QStringLiteral("follow.sqlite3")).toStdString();
        TJournal writer(file);
        QVERIFY(writer.Add(Entry(3, "F07", 0, 10)));
        TJournalForm form(nullptr, file);
        form.show();
        form.Station()->setValue(3);
        form.RefreshButton()->click();
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("1 entry"));
        form.Table()->selectRow(0);
        form.Station()->setValue(9);  // typed, not applied
        QVERIFY(writer.Add(Entry(9, "F07", 1, 20)));
        QVERIFY(writer.Add(Entry(3, "F08", 2, 30)));
        QTRY_COMPARE_WITH_TIMEOUT(Column(form, colNewRaw), (QStringList{"10", "30"}), 20000);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("2 entries"));
        // The row the user chose stays chosen.
        QCOMPARE(form.Table()->selectionModel()->selectedRows().size(), qsizetype(1));
        QCOMPARE(form.Table()->selectionModel()->selectedRows().front().row(), 0);
    }

    // A source written with a blank at its end (a station's title without a
    // comment) is exported, and shown, without it.
    void exportedSourceHasNoTrailingBlank() {
        const std::string file = dir.filePath(QStringLiteral("blank.sqlite3")).toStdString();
        QVERIFY(TJournal(file).Add(Entry(1, "F07", 0, 10, "write all (all) 01:VX21S4a ")));
        TJournalForm form(nullptr, file);
        form.show();
        QCOMPARE(Column(form, colSource), (QStringList{"write all (all) 01:VX21S4a"}));
        const QString out = dir.filePath(QStringLiteral("blank.csv"));
        QVERIFY(form.ExportTo(out));
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("1 entry exported to %1").arg(out));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        QVERIFY2(lines[1].endsWith(QStringLiteral(",\"write all (all) 01:VX21S4a\",accepted")), qPrintable(lines[1]));
    }

    void aJournalThatCannotBeReadIsSaid() {
        const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite3"));
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        TJournalForm form(nullptr, garbage.toStdString());
        form.show();
        QCOMPARE(form.Table()->model()->rowCount(), 0);
        QVERIFY2(form.StatusLine()->text().contains(QStringLiteral("not a database")),
                 qPrintable(form.StatusLine()->text()));
    }
};

QTEST_MAIN(TestJournalWindow)
#include "test_journal_window.moc"
