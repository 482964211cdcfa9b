// The printed lists on PDF files and preview images, without a printer:
// pages and page breaks, the fixed rows, the page header, cell colours, and
// the print dialog's refusals and stored options.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "jobs/AlarmPrintData.h"
#include "jobs/ReportJob.h"
#include "model/CommaText.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"
#include "printing/GridPrinter.h"
#include "printing/PreView1.h"
#include "printing/PrintForm1.h"
#include "printing/PrintLists.h"
#include "printing/ReportPrint.h"

namespace {

// pdftotext of one page (0: all), layout kept.
QString PdfText(const QString& pdf, int page = 0) {
    // pdftotext is run with -layout so columns keep their relative positions. When page > 0, -f
    // and -l both name that page so only it is extracted. The trailing "-" sends the text to
    // standard output, which is read back below.
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess p;
    // The tool's path comes from the PDFTOTEXT macro. After up to 30 seconds, whatever the process
    // wrote is returned, so a failed or hung run yields empty or partial text and the callers'
    // contains checks fail instead of the test stalling.
    p.start(QStringLiteral(PDFTOTEXT), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs pdfinfo on the file and returns the trimmed text after "key:" on the first line that starts
// with it, or an empty string when no line matches. For example, key "Pages" on the line "Pages:
// 3" gives mid(6) trimmed, "3".
QString PdfInfo(const QString& pdf, const QString& key) {
    QProcess p;
    p.start(QStringLiteral(PDFINFO), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':'))) return line.mid(key.size() + 1).trimmed();
    return {};
}

// An empty PdfInfo result converts to 0, so a missing or unreadable PDF counts as having no pages
// rather than aborting.
int PdfPages(const QString& pdf) { return PdfInfo(pdf, QStringLiteral("Pages")).toInt(); }

// A grid of n data rows "R001".."Rnnn" under one fixed header row.
TPrintGrid NumberedGrid(int n) {
    // Row 0 is the fixed header. Data labels are zero-padded to three digits, e.g. i = 7 gives
    // "R007". For n up to 999 this keeps one label from matching inside another, e.g. "R001" is
    // not a substring of "R010", which the page-boundary checks rely on.
    TPrintGrid g;
    g.ColWidths = {60, 200};
    g.FixedRows = 1;
    g.Font = QFont(QStringLiteral("Liberation Sans"), 8);
    g.Cells.push_back({QStringLiteral("HEAD"), QStringLiteral("Text")});
    for (int i = 1; i <= n; ++i)
        g.Cells.push_back({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("row %1").arg(i)});
    return g;
}

// Whether printed (its lines joined by '\n') is original broken only at a
// blank or after a hyphen, slash or comma: no letter lost or moved, no word
// or number cut.
bool BrokenOnlyWhereAllowed(const QString& original, const QString& printed) {
    // Walks a cursor pos through the whitespace-collapsed original. Each printed line after the
    // first must begin either at a blank, which is consumed, or right after a '-', '/' or ','.
    // Each line must then match the original at pos exactly, and the whole original must be used
    // up. Example: "Auto-tuning time" printed as "Auto-\ntuning time" passes, because o[4] is '-'
    // and pos ends at 16, the full length.
    const QString o = original.simplified();
    int pos = 0;
    for (const QString& line : printed.split(QLatin1Char('\n'))) {
        if (pos > 0) {
            // The pos < o.size() test guards the index. When pos has already reached the end, the
            // else branch reads o[pos - 1], which is still in range.
            if (pos < o.size() && o[pos] == QLatin1Char(' ')) ++pos;
            else if (!QStringLiteral("-/,").contains(o[pos - 1])) return false;
        }
        // Lines carry no blanks of their own at the ends, so a printed line with stray leading or
        // trailing spaces fails this comparison.
        if (o.mid(pos, line.size()) != line) return false;
        pos += static_cast<int>(line.size());
    }
    // Returns false when printed stops early, so a dropped tail is caught as well as a changed
    // letter.
    return pos == o.size();
}

// A4 at 300 dpi. The tests that read the resulting file with pdftotext destroy the writer first:
// the scoped block in pagesOnPdfMatchPreview, and writer.reset() in reportReadsOn.
std::unique_ptr<QPdfWriter> A4Pdf(const QString& file) {
    auto w = std::make_unique<QPdfWriter>(file);
    w->setPageSize(QPageSize(QPageSize::A4));
    w->setResolution(300);
    return w;
}

}  // namespace

// Shared test state. temp holds every PDF written. sys backs the global SysData1 for the whole
// run. boxes collects the messages shown while scope keeps it installed as the message service,
// and the tests read boxes.Shown to check a refusal's text and caption.
class TestPrinting : public QObject {
    Q_OBJECT
    QTemporaryDir temp;
    std::unique_ptr<TSysData1> sys;
    TScriptedMessageService boxes;
    std::unique_ptr<TMessageServiceScope> scope;
    QString Path(const QString& name) { return temp.path() + QLatin1Char('/') + name; }

    // Returns nullptr for any open result other than Ok and drops the message, so each caller
    // follows with QVERIFY(core) and stops there.
    std::unique_ptr<TParamEditorCore> Sample() {
        auto core = std::make_unique<TParamEditorCore>(sys.get());
        TUserMessage m;
        if (core->OpenParameterFile(VANTEL_PROGRAM_DIR "/Data/Sample.prm", &m) != TParamEditorCore::TOpenResult::Ok)
            return nullptr;
        return core;
    }
    // The caption is a fixed path rather than the file actually opened, so header rows can be
    // compared to exact strings such as "File/Inverter: /home/user/Sample.prm".
    TPrintSource SampleSource(TParamEditorCore* core) {
        TPrintSource s;
        s.Editor = core;
        s.EditorCaption = "/home/user/Sample.prm";
        s.ActiveModelName = core->ModelDisplayName();
        return s;
    }

private slots:
    // Runs once before all tests. The global SysData1 is pointed at sys, and the message scope is
    // opened, before any form or editor core is built. The pdftotext check stops the run here, so
    // a missing tool is not reported as every PDF test failing on empty text.
    void initTestCase() {
        QVERIFY(temp.isValid());
        sys = std::make_unique<TSysData1>(VANTEL_PROGRAM_DIR "/", false);
        sys->SaveOnDestroy = false;
        sys->KorvanIniFile1 = TKorvanIniFile();
        SysData1 = sys.get();
        scope = std::make_unique<TMessageServiceScope>(boxes);
        QVERIFY2(QFileInfo(QStringLiteral(PDFTOTEXT)).isExecutable(), "pdftotext (poppler-utils) is needed");
    }
    // The scope is dropped before the global is cleared. sys itself lives until the test object is
    // destroyed.
    void cleanupTestCase() {
        scope.reset();
        SysData1 = nullptr;
    }
    // Clearing before each test makes boxes.Shown.back() and boxes.Shown.empty() refer only to the
    // messages of the current test.
    void init() { boxes.Shown.clear(); }

    // RowsPerPage takes the floor of (height - 93) / 24. Examples: 333 gives 10, 332 gives 9, 1000
    // gives 37, and 80 gives 0 because the height is below the margins. PageCountFor spreads rows
    // minus fixed over perPage minus fixed. "one row over": 10 data rows at 9 per page makes 2
    // pages. "no fixed rows": 11 rows at 5 per page makes 3. The count never drops below 1, even
    // with no data or no room.
    void rowsPerPageAndPageCount_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");
        // 63 + 30 margins, 24 per row.
        QTest::newRow("exactly full") << 93.0 + 24 * 10 << 10 << 1 << 10 << 1;
        QTest::newRow("one row over") << 93.0 + 24 * 10 << 11 << 1 << 10 << 2;
        QTest::newRow("a pixel short") << 93.0 + 24 * 10 - 1 << 11 << 1 << 9 << 2;
        QTest::newRow("header only") << 1000.0 << 1 << 1 << 37 << 1;
        QTest::newRow("no fixed rows") << 93.0 + 24 * 5 << 11 << 0 << 5 << 3;
        QTest::newRow("no room") << 80.0 << 5 << 1 << 0 << 1;
    }
    void rowsPerPageAndPageCount() {
        QFETCH(double, height);
        QFETCH(int, rows);
        QFETCH(int, fixed);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        // These are the same margins and line height that pagesOnPdfMatchPreview gives its
        // TGridPrinter.
        QCOMPARE(RowsPerPage(height, 63, 30, 24), perPage);
        QCOMPARE(PageCountFor(rows, fixed, perPage), pages);
    }

    // The printed pages, the preview's pages and the computed count agree;
    // the fixed row heads every page; each page starts where the last ended.
    void pagesOnPdfMatchPreview() {
        // 100 data rows under the header, with margins set explicitly so the row capacity can be
        // computed here independently of the printer.
        const TPrintGrid g = NumberedGrid(100);
        TGridPrinter gp;
        gp.TopMargin = 63;
        gp.BottomMargin = 30;
        gp.LeftMargin = 60;
        gp.LineHeight = 24;
        QVERIFY(gp.SetGrid(&g));
        const QString pdf = Path(QStringLiteral("numbered.pdf"));
        int printed = 0;
        {
            auto w = A4Pdf(pdf);
            printed = gp.Print(*w);
        }
        // The A4 height in screen pixels at the printer's screen dpi, with no margins. The
        // printer's own capacity is measured in these units.
        const QSizeF page = PageSizeOnScreen(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}),
                                             gp.ScreenDpiValue);
        // One line per page goes to the repeated fixed row, hence the - 1. The ceiling division
        // follows: if 40 lines fit, 39 data rows per page gives (100 + 38) / 39 = 3 pages.
        const int perPage = RowsPerPage(page.height(), 63, 30, 24) - 1;
        const int expected = (100 + perPage - 1) / perPage;
        QCOMPARE(printed, expected);
        QCOMPARE(PdfPages(pdf), expected);
        // The printed count, the PDF's own page count and the computed PageCount must all give the
        // same number.
        QCOMPARE(gp.PageCount(page.height()), expected);

        // The image is the screen-sized page, rounded up, so Preview lays out rows exactly as
        // PageCount counted them.
        QImage image(qCeil(page.width()), qCeil(page.height()), QImage::Format_RGB32);
        int previewed = 0;
        // Preview with true starts at the first page and with false moves on. Each call returns
        // the page it drew, and the loop keeps the last positive number. As checked next, a call
        // past the last page returns -1.
        for (int r = gp.Preview(image, true); r > 0; r = gp.Preview(image, false)) previewed = r;
        QCOMPARE(previewed, expected);
        QCOMPARE(gp.Preview(image, false), -1);

        // On each page, the header row must be present along with the first data row that belongs
        // there. From page 2 on, the row just before must be absent, so no row is repeated or
        // skipped at a break.
        for (int p = 1; p <= expected; ++p) {
            const QString text = PdfText(pdf, p);
            QVERIFY2(text.contains(QStringLiteral("HEAD")), qPrintable(QString::number(p)));
            const int first = (p - 1) * perPage + 1;
            QVERIFY(text.contains(QStringLiteral("R%1").arg(first, 3, 10, QLatin1Char('0'))));
            if (p > 1) QVERIFY(!text.contains(QStringLiteral("R%1").arg(first - 1, 3, 10, QLatin1Char('0'))));
        }
        QVERIFY(PdfText(pdf, expected).contains(QStringLiteral("R100")));
    }

    // A null grid is refused with its message. Printing afterwards still fails with -1 and a
    // different message, so nothing reaches the writer.
    void gridIsRefusedWhenMissing() {
        TGridPrinter gp;
        std::string error;
        QVERIFY(!gp.SetGrid(nullptr, &error));
        QCOMPARE(error, std::string("Only T String Grid is to be set"));
        QPdfWriter w(Path(QStringLiteral("none.pdf")));
        QCOMPARE(gp.Print(w, 1, &error), -1);
        QCOMPARE(error, std::string("No setting of printing object grid"));
    }

    // Clipping and alignment: a long text stays in its cell, a right-aligned
    // column ends at the cell's right edge.
    void cellsAreClippedAndAligned() {
        // One row and two columns: a 40-pixel column holding 20 wide letters that cannot fit, and
        // a 100-pixel right-aligned column holding a single "I".
        TPrintGrid g;
        g.ColWidths = {40, 100};
        g.ColAlign = {Qt::Alignment(), Qt::AlignRight};
        g.Font = QFont(QStringLiteral("Liberation Sans"), 10);
        g.Cells.push_back({QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), QStringLiteral("I")});
        TGridPrinter gp;
        gp.HKeisen = gp.VKeisen = false;
        QVERIFY(gp.SetGrid(&g));
        QImage image(300, 100, QImage::Format_RGB32);
        QCOMPARE(gp.Preview(image, true), 1);
        // Looks for any pixel darker than mid-grey in columns x0 to x1 - 1 over the top 24 pixel
        // rows, where the single row is drawn.
        auto inkIn = [&image](int x0, int x1) {
            for (int x = x0; x < x1; ++x)
                for (int y = 0; y < 24; ++y)
                    if (qGray(image.pixel(x, y)) < 128) return true;
            return false;
        };
        // Pixels 0 to 39 are the first cell. Nothing may appear from 41 to 119, and the "I" must
        // show in the last pixels before 141, at the right end of the 100-pixel cell.
        QVERIFY(inkIn(0, 40));     // the long text is drawn...
        QVERIFY(!inkIn(41, 120));  // ...but not beyond its cell, and "I" sits right
        QVERIFY(inkIn(120, 141));
    }

    // The parameter list of the sample: rows composed by the editor's rules,
    // the code column in the fixed-column colours, the page header.
    void parameterListOfSample() {
        auto core = Sample();
        QVERIFY(core);
        // The editor's own composed rows are the reference. Row 0 is their header row.
        const auto composed = core->ComposePrintRows();
        TPrintInfo info;
        // A single fixed block keeps grid columns 0 to 5 equal to the composed columns, so cells
        // can be compared index for index.
        info.ColumnAuto = false;
        info.ColumnCount = 1;
        info.HeaderComment = "Line 3 check";
        TPrintJob job;
        TUserMessage m;
        // Group 0 and the default page frame. On failure, the job's message text is shown as the
        // reason.
        QVERIFY2(PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, 0, info.HeaderComment,
                                 TPageFrame(), job, &m), m.Text.c_str());
        // The grid keeps the composed header as row 0, so the row counts match, while DataRows
        // leaves that row out.
        QCOMPARE(job.Grid.RowCount(), static_cast<int>(composed.size()));
        // Same cells as the editor composes them (trimmed).
        for (int r : {1, 5, static_cast<int>(composed.size()) - 1})
            for (int c = 0; c < 6; ++c)
                QCOMPARE(job.Grid.Cell(c, r), QString::fromStdString(composed[r][c]).trimmed());
        QCOMPARE(job.DataRows, static_cast<int>(composed.size()) - 1);
        QCOMPARE(job.Header.Row(0), QStringLiteral("File/Inverter: /home/user/Sample.prm"));
        QCOMPARE(job.Header.Labels[2], QStringLiteral("Comment:"));
        QCOMPARE(job.Header.Values[2], QStringLiteral("Line 3 check"));

        // Colours: code column black on white text by default, data white.
        TGridPrinter gp;
        // job.Setup moves the job's layout and colours into the printer; the preview then draws
        // the first page only.
        job.Setup(gp, true);
        QVERIFY(gp.SetGrid(&job.Grid));
        QImage image(794, 1123, QImage::Format_RGB32);
        QCOMPARE(gp.Preview(image, true), 1);
        // Each column adds its width plus one separator pixel, so codeX is the left edge of column
        // 1, the code column. y lies 3 pixels into the first data row, one line height below the
        // top margin that holds the fixed row.
        int codeX = gp.LeftMargin;
        for (int c = 0; c < 1; ++c) codeX += job.Grid.ColWidths[c] + 1;
        const int y = gp.TopMargin + gp.LineHeight + 3;  // first data row, near the top
        QCOMPARE(QColor(image.pixel(codeX + 2, y)), QColor(Qt::black));
        int dataX = gp.LeftMargin;
        // dataX is the left edge of column 5. The sample is taken 2 pixels inside its right edge,
        // clear of any text.
        for (int c = 0; c < 5; ++c) dataX += job.Grid.ColWidths[c] + 1;
        QCOMPARE(QColor(image.pixel(dataX + job.Grid.ColWidths[5] - 2, y)), QColor(Qt::white));

        // In the 0x00BBGGRR layout, 0x0000FF00 sets only the green byte, which becomes QColor(0,
        // 255, 0). The job is rebuilt with an empty comment and sampled again at the same codeX
        // and y.
        info.FixColBackColor = 0x0000FF00;  // green, 0x00BBGGRR
        QVERIFY(PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, 0, "", TPageFrame(), job, &m));
        job.Setup(gp, true);
        QVERIFY(gp.SetGrid(&job.Grid));
        gp.Preview(image, true);
        QCOMPARE(QColor(image.pixel(codeX + 2, y)), QColor(0, 255, 0));
    }

    void printAreas_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("group");
        // Group index 1 of the group list, whose text is checked at the end of printAreas.
        QTest::addRow("group E") << int(prGroup) << 1;
        QTest::addRow("word Frequency") << int(prWord) << 0;
        QTest::addRow("changed") << int(prChanged) << 0;
    }
    // Each area keeps exactly the rows of its rule.
    void printAreas() {
        QFETCH(int, range);
        QFETCH(int, group);
        auto core = Sample();
        QVERIFY(core);
        // All rows, filtered by nothing, are the reference: index 0 is the header and data starts
        // at 1.
        const auto all = FilterPrintRows(core->ComposePrintRows(), prAll, "", {});
        // The group list for this range. groupText is the entry at the chosen index, or empty when
        // there are no entries.
        const auto items = PrintGroupItems(core.get(), range, false);
        const std::string groupText = items.empty() ? std::string() : items[group];
        TPrintInfo info;
        info.PrintRange = range;
        info.ColumnAuto = false;
        TPrintJob job;
        TUserMessage m;
        QVERIFY(PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, group, "", TPageFrame(), job, &m));
        std::vector<std::string> words;
        // The words come from Cfg.Word[0], split at commas. Empty words are skipped, so they
        // cannot match every code.
        if (range == prWord) words = vantel::SplitCommaText(core->Cfg.Word[0]);
        int expected = 0;
        // Recounts, from the unfiltered rows, how many each rule should keep. The count uses the
        // code in column 1.
        for (std::size_t r = 1; r < all.size(); ++r) {
            const std::string& code = all[r][1];
            bool keep = false;
            // A code is kept when it contains the first character of the group text. For "E :
            // Extension terminal functions" that is any code containing 'E'.
            if (range == prGroup) keep = code.find(groupText[0]) != std::string::npos;
            if (range == prWord)
                for (const auto& w : words) keep = keep || (!w.empty() && code.find(w) != std::string::npos);
            // Changed means either column 0 is "*" or column 4 is "-".
            if (range == prChanged) keep = all[r][0] == "*" || all[r][4] == "-";
            expected += keep;
        }
        // The expected count must lie strictly between zero and all data rows, so each rule is
        // shown both keeping and dropping rows.
        QVERIFY(expected > 0);
        QVERIFY(expected < static_cast<int>(all.size()) - 1);
        // RowCount includes the header row, hence the - 1.
        QCOMPARE(job.Grid.RowCount() - 1, expected);
        if (range == prGroup) QCOMPARE(groupText, std::string("E : Extension terminal functions"));
    }

    // Unchecked items get no width; Auto puts as many blocks as fit, the
    // code column of each block at 8 * b + 1.
    void itemsAndColumnBlocks() {
        auto core = Sample();
        QVERIFY(core);
        TPrintInfo info;
        // Switching off four items leaves their columns in the grid at zero width. Each block
        // stays eight columns wide: columns 8b and 8b + 2 are empty and 8b + 1 is the code.
        info.ItemParamOn = info.ItemRangeOn = info.ItemDefaultOn = info.ItemChange = false;
        TPrintJob job;
        TUserMessage m;
        QVERIFY(PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, 0, "", TPageFrame(), job, &m));
        QCOMPARE(job.Grid.ColCount(), 24);  // three blocks of code and data
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(job.Grid.ColWidths[8 * b], 0);
            QVERIFY(job.Grid.ColWidths[8 * b + 1] > 0);
            QCOMPARE(job.Grid.ColWidths[8 * b + 2], 0);
            QCOMPARE(job.Grid.Cell(8 * b + 1, 0), QStringLiteral("Code"));
        }
        // Page by page: block 1 of the first page continues where block 0 ends.
        const int perPage = RowsPerPage(job.Frame.Height, job.Frame.Top, job.Frame.Bottom, job.Frame.LineHeight) - 1;
        const auto all = FilterPrintRows(core->ComposePrintRows(), prAll, "", {});
        QCOMPARE(job.Grid.Cell(1, 1), QString::fromStdString(all[1][1]));
        QCOMPARE(job.Grid.Cell(9, 1), QString::fromStdString(all[1 + perPage][1]));
        QCOMPARE(job.Grid.Cell(17, 1), QString::fromStdString(all[1 + 2 * perPage][1]));

        // Three blocks of every item on A4 landscape: long texts wrap within
        // their rows, none loses a letter, and every row is printed once.
        info = TPrintInfo();
        info.ColumnAuto = false;
        info.ColumnCount = 3;
        TPageFrame landscape;
        std::swap(landscape.Width, landscape.Height);
        QVERIFY2(PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, 0, "", landscape, job, &m),
                 m.Text.c_str());
        QVERIFY(job.Grid.TableWidth() <= job.Frame.Width - job.Frame.Left - job.Frame.Right);
        QCOMPARE(job.DataRows, static_cast<int>(all.size()) - 1);
        QStringList printed;
        bool wrapped = false;
        // Gathers every printed row. Empty code cells are blocks with no data, as on a last,
        // partly filled page. The six cells are joined with '|' and all whitespace is stripped, so
        // wrapping and spacing do not affect the later comparison.
        for (int r = 1; r < job.Grid.RowCount(); ++r)
            for (int b = 0; b < 3; ++b) {
                if (job.Grid.Cell(8 * b + 1, r).isEmpty()) continue;
                QString row;
                for (int c = 0; c < 6; ++c) {
                    wrapped = wrapped || job.Grid.Cell(8 * b + c, r).contains(QLatin1Char('\n'));
                    row += job.Grid.Cell(8 * b + c, r) + QLatin1Char('|');
                }
                printed << row.remove(QRegularExpression(QStringLiteral("\\s")));
            }
        QVERIFY(wrapped);
        // Together with the loop at the end, which finds each original row among these, this shows
        // that every data row is printed once.
        QCOMPARE(printed.size(), static_cast<int>(all.size()) - 1);
        // No cell is cut inside a word; codes and numbers with their units
        // never break, a range only after the dash between its ends.
        QHash<QString, std::array<std::string, 7>> byCode;
        // Maps each code to its unfiltered row, so a printed cell can be checked against its own
        // original text.
        for (std::size_t r = 1; r < all.size(); ++r) byCode.insert(QString::fromStdString(all[r][1]), all[r]);
        for (int r = 1; r < job.Grid.RowCount(); ++r)
            for (int b = 0; b < 3; ++b) {
                const QString code = job.Grid.Cell(8 * b + 1, r);
                if (code.isEmpty()) continue;
                QVERIFY2(byCode.contains(code), qPrintable(code));
                const auto& want = byCode[code];
                // Columns 2 to 5 must be broken only where allowed. A wrapped cell outside column
                // 3 must not start with a digit. In column 3, every line except the last must end
                // with '-' or ',', so a range breaks only between its ends.
                for (int c = 2; c < 6; ++c) {
                    const QString cell = job.Grid.Cell(8 * b + c, r), original = QString::fromStdString(want[c]);
                    QVERIFY2(BrokenOnlyWhereAllowed(original, cell), qPrintable(code + QLatin1Char(' ') + cell));
                    if (!cell.contains(QLatin1Char('\n'))) continue;
                    if (c != 3) QVERIFY2(!original.front().isDigit(), qPrintable(code + QStringLiteral(": ") + cell));
                    else
                        for (const QString& line : cell.split(QLatin1Char('\n')).mid(0, cell.count(QLatin1Char('\n'))))
                            QVERIFY2(line.endsWith(QLatin1Char('-')) || line.endsWith(QLatin1Char(',')), qPrintable(cell));
                }
            }
        for (std::size_t r = 1; r < all.size(); ++r) {
            QString want;
            for (int c = 0; c < 6; ++c) want += QString::fromStdString(all[r][c]) + QLatin1Char('|');
            want.remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(printed.contains(want), qPrintable(want));
        }

        // Nothing fits: the message says what to change.
        const struct {
            int size, blocks;
            const char* text;
        } tooLarge[] = {{40, 3, "Font too large\n\rChoose a smaller font size or fewer column blocks."},
                        // A4 portrait: a third of the page holds the widest
                        // words and values of every item not even at 6 pt;
                        // no word is cut to make them fit.
                        {8, 3, "Font too large\n\rChoose a smaller font size or fewer column blocks."},
                        {72, 1, "Font too large\n\rChoose a smaller font size."}};
        // info still holds the options set at 346, and the frame is the default portrait one; only
        // the font size and block count change per case.
        for (const auto& t : tooLarge) {
            info.FontSize = t.size;
            info.ColumnCount = t.blocks;
            QVERIFY(!PreparePrintJob(TPrintKind::Param, SampleSource(core.get()), info, 0, "", TPageFrame(), job, &m));
            QCOMPARE(m.Text, std::string(t.text));
            QCOMPARE(m.Caption, std::string("Warning"));
        }
    }

    // Widths: natural where they fit; else the wrapping columns give way,
    // widest first, never below their least; nothing when even that fails.
    void fitColumns() {
        // The natural widths sum to 370, so at 370 they are returned as they are. The least widths
        // sum to 160, so 160 returns exactly the least and 159 returns nothing. At 250, the fixed
        // columns keep 30 + 40 and the two wrapping ones share 180, with two pixels of rounding
        // allowed, each staying within its least and natural width.
        const std::vector<int> natural{30, 200, 100, 40}, least{30, 50, 40, 40};
        const std::vector<bool> wraps{false, true, true, false};
        QCOMPARE(FitColumns(natural, least, wraps, 370), natural);
        const std::vector<int> narrow = FitColumns(natural, least, wraps, 250);
        QCOMPARE(narrow.size(), std::size_t(4));
        QCOMPARE(narrow[0], 30);
        QCOMPARE(narrow[3], 40);
        QVERIFY(narrow[1] + narrow[2] <= 180 && narrow[1] + narrow[2] >= 178);
        QVERIFY(narrow[1] >= 50 && narrow[2] >= 40 && narrow[2] <= 100);
        QVERIFY(FitColumns(natural, least, wraps, 159).empty());
        QCOMPARE(FitColumns(natural, least, wraps, 160), least);

        const QFont font(QStringLiteral("Liberation Sans"), 8);
        // Wrapping into 60 pixels at 96 dpi must keep every word. Rejoining the lines with blanks
        // gives the text back, and each line measures at most 60 pixels with the same screen
        // metrics.
        const QStringList lines = WrapText(QStringLiteral("Motor 1 overload protection, heating time"), 60, font, 96);
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.join(QLatin1Char(' ')), QStringLiteral("Motor 1 overload protection, heating time"));
        const QFontMetricsF fm = ScreenFontMetrics(font, 96);
        for (const QString& l : lines) QVERIFY2(fm.horizontalAdvance(l) <= 60, qPrintable(l));
    }

    // Where a line may end: at blanks, and after a hyphen, slash or comma
    // inside a word; never inside a number or a short unit, between a
    // number and its unit or the digits of a grouped number, nor inside
    // either end of a range.
    void breakPieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("pieces");
        // The break kind travels as an int in the data table and is cast back in breakPieces.
        auto row = [](const char* name, const char* text, TBreak kind, const QStringList& pieces) {
            QTest::newRow(name) << QString::fromUtf8(text) << static_cast<int>(kind) << pieces;
        };
        // The double blank does not make an empty piece.
        row("words", "Speed  setpoint source", TBreak::Words, {"Speed", "setpoint", "source"});
        row("hyphen, slash, comma", "Auto-tuning acceleration/deceleration time 1,time 2", TBreak::Words,
            {"Auto-", "tuning", "acceleration/", "deceleration", "time", "1,time", "2"});
        row("short parts and numbers stay", "ON/OFF X1-X5 (r/min) -10.0 to 1,000", TBreak::Words,
            {"ON/OFF", "X1-X5", "(r/min)", "-10.0", "to", "1,000"});
        row("number, unit, thousands", "247 h of 50 000 h expected life", TBreak::Words,
            {"247 h", "of", "50 000 h", "expected", "life"});
        // Range splits only after the dash between the two ends; each end stays whole even if it
        // holds a blank or a sign.
        row("range ends", "25.0 - 500.0Hz", TBreak::Range, {"25.0 -", "500.0Hz"});
        row("negative range", "-10.0 - 10.0%", TBreak::Range, {"-10.0 -", "10.0%"});
        row("range with words", "0.00 s - 3600 s", TBreak::Range, {"0.00 s -", "3600 s"});
        row("list range", "0: Off, 1: On", TBreak::Range, {"0: Off,", "1: On"});
        row("whole", " Everything editable ", TBreak::Whole, {"Everything editable"});
    }
    void breakPieces() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QStringList, pieces);
        QStringList got;
        QString back;
        // Each piece says whether a blank followed it. Rebuilding with those blanks must give the
        // simplified text: "Auto-" has no blank after it, so it joins "tuning" again.
        for (const TTextPiece& p : BreakPieces(text, static_cast<TBreak>(kind))) {
            got << p.Text;
            back += p.Text + (p.BlankAfter ? QStringLiteral(" ") : QString());
        }
        QCOMPARE(got, pieces);
        QCOMPARE(back.trimmed(), text.simplified());  // nothing lost
        // Too narrow for any piece: each piece keeps a line of its own, whole.
        const QFont font(QStringLiteral("Liberation Sans"), 8);
        // At 1 pixel no piece fits, yet WrapText must neither cut a piece nor merge two: the lines
        // are exactly the pieces.
        QCOMPARE(WrapText(text, 1, font, 96, static_cast<TBreak>(kind)), pieces);
    }

    // The frame keeps header and table where a printer can print: at least
    // the device's own unprintable edges, never less than a quarter inch.
    void frameInsidePrintableArea() {
        // A4 with no printer margins at 96 dpi: 210 / 25.4 * 96 ≈ 793.7 pixels wide. A quarter
        // inch at 96 dpi is 24 pixels, which sets the header and right margins. The top is
        // compared with the default frame as the distance below the header margin.
        const QPageLayout plain(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        const TPageFrame a = TPageFrame::Of(plain, 96);
        QVERIFY(std::abs(a.Width - 210.0 / 25.4 * 96) < 1);
        QCOMPARE(a.HeaderMargin, 24);
        QCOMPARE(a.Right, 24);
        QCOMPARE(a.Left, 60);
        QCOMPARE(a.Bottom, 30);
        QCOMPARE(a.Top - a.HeaderMargin, TPageFrame().Top - TPageFrame().HeaderMargin);
        // A printer that cannot print the outer 12.7 mm (36 pt) of the sheet.
        const QPageLayout wide(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(36, 36, 36, 36),
                               QPageLayout::Point, QMarginsF(36, 36, 36, 36));
        const TPageFrame b = TPageFrame::Of(wide, 96);
        QCOMPARE(b.Width, 11.0 * 96);
        for (int m : {b.HeaderMargin, b.Right, b.Left, b.Bottom}) QVERIFY2(m >= 48, qPrintable(QString::number(m)));
    }

    void rightHandText() {
        const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
        // The three flags select date, time and page. The page number is padded to three
        // characters: 3 prints as "  3" and 123 fills all three.
        QCOMPARE(RightHeaderText(when, true, true, true, 3), QStringLiteral("Date:2026/03/07  Time:09:05  Page.  3"));
        QCOMPARE(RightHeaderText(when, false, false, true, 123), QStringLiteral("Page.123"));
        QCOMPARE(RightHeaderText(when, true, false, false, 1), QStringLiteral("Date:2026/03/07  "));
        QVERIFY(RightHeaderText(when, false, false, false, 1).isEmpty());
    }

    // The comparison against a file: destination on rows 4 and 5, no source
    // comment; against a station the comment appears.
    void comparisonHeader() {
        auto core = Sample();
        QVERIFY(core);
        TPrintSource s = SampleSource(core.get());
        s.CompareTarget = "/data/Other.prm";
        s.CompareModelName = "VX21S-4 30kW";
        s.CompareRows = {{"F03", "\"Max frequency 1\"", "70.0Hz", "60.0Hz"}};
        // Against a file there are seven header rows: row 2, the source comment, stays empty while
        // rows 4 and 5 name the destination.
        const THeaderText h = HeaderRows(TPrintKind::Comp, s, "my comment", true);
        QCOMPARE(h.Labels.size(), std::size_t(7));
        QCOMPARE(h.Row(4), QStringLiteral("Verify destination file/Inverter : /data/Other.prm"));
        QCOMPARE(h.Row(5), QStringLiteral("Destination Inverter type: VX21S-4 30kW"));
        QVERIFY(h.Row(2).isEmpty());
        QVERIFY(h.Row(6).isEmpty());
        QCOMPARE(h.RightRow, 7);
        // With a station number set, the same call fills row 2 with the comment.
        s.ActiveStationNo = 2;
        QCOMPARE(HeaderRows(TPrintKind::Comp, s, "my comment", true).Row(2),
                 QStringLiteral("Verify source comment : my comment"));
    }

    void alarmRows() {
        TAlarmPrintData a;
        // Nothing is recorded yet, so there are no rows at all.
        QVERIFY(a.Rows().empty());
        a.Recorded = true;
        a.Latest = {"OC1", "Overcurrent during acceleration", true};
        // The middle history entry is marked false and has empty texts; it yields no row, while
        // the other two do.
        a.History = {{{"OV2", "Overvoltage", true}, {"", "", false}, {"LU", "Undervoltage", true}}};
        a.Items = {{"Frequency", "50.00Hz"}, {"Torque value", "-0.01%"}};
        a.InputShown = a.OutputShown = true;
        a.InputBits = 1;
        a.OutputBits = 0x0005;
        // OutputBits sets bits 0 and 2, but only bit 0 is a terminal here, so only "Y1:" is
        // printed.
        a.OutputTerminals = 0x0001;  // the series has Y1 only
        const auto rows = a.Rows();
        const std::vector<std::array<std::string, 2>> want = {
            {"Alarm", "OC1:Overcurrent during acceleration"},
            {"Frequency", "50.00Hz"},
            {"Torque value", "-0.01%"},
            {"Input status", "FWD:"},
            {"Output status", "Y1:"},
            {"Alarm history Previous alarmPrevious alarm", "OV2:Overvoltage"},
            {"Alarm history Third  before previous alarm", "LU:Undervoltage"}};
        QCOMPARE(rows.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) QCOMPARE(rows[i], want[i]);
        // Only the input text is rebuilt from the new mask.
        a.InputBits = 0x8007 | (1 << 14);  // FWD, REV, X1, X13, RESET
        QCOMPARE(a.InputStatusText(), std::string("FWD:REV:X1:X13:"));
    }

    // The report reads on: a table that runs on to the next page repeats
    // its heading with "(continued)" and its header row there; the data
    // recorded at the latest alarm are printed only for a station that has
    // an alarm.
    void reportReadsOn() {
        // Station a has 150 changed codes, enough to run its table over several pages. Station b
        // is a copy cut down to one code and an alarm number of 0.
        TReportData d;
        d.Asked = {0, 1};
        TReportStation a;
        a.InvNo = 0;
        a.Answered = true;
        a.ModelName = "VX21S-0.4-4";
        a.Identification = {{"Type", "VX21S-0.4-4"}};
        for (int i = 0; i < 150; ++i)
            a.Changed.push_back({"F" + std::to_string(100 + i), "Acceleration time " + std::to_string(i), "10.0s", "6.0s"});
        a.CodesRead = 150;
        a.AlarmRead = true;
        a.Alarm.Recorded = true;
        a.Alarm.LatestNo = 5;
        a.Alarm.Latest = {"OC1", "Overcurrent during acceleration", true};
        a.Alarm.Items = {{"Frequency", "50.00Hz"}};
        TReportStation b = a;
        b.InvNo = 1;
        b.Changed.resize(1);
        b.CodesRead = 1;
        b.Alarm.LatestNo = 0;
        b.Alarm.Latest = {"---", "No alarm", true};
        b.Alarm.Items = {{"Frequency", "0.00Hz"}};
        d.Stations = {a, b};
        const QString pdf = Path(QStringLiteral("report.pdf"));
        auto writer = A4Pdf(pdf);
        std::string error;
        // PrintReport returns the page count. The writer is destroyed before the PDF is read, and
        // the error text is shown if too few pages result.
        const int pages = PrintReport(d, TPrintInfo(), QDateTime(QDate(2026, 3, 7), QTime(9, 5)), *writer, &error);
        writer.reset();
        QVERIFY2(pages >= 4, error.c_str());
        // Each page after the one the table starts on.
        int continued = 0;
        bool started = false;
        for (int p = 1; p <= pages; ++p) {
            const QString text = PdfText(pdf, p);
            if (!text.contains(QStringLiteral("Acceleration time")) || !text.contains(QStringLiteral("Inverter: 01"))) continue;
            if (!started) {
                started = true;
            } else {
                ++continued;
                QVERIFY2(text.contains(QRegularExpression(QStringLiteral(
                             "Parameters changed from default \\(150\\) \\(continued\\)\\s+Code +Name +Value +Default"))),
                         qPrintable(text.left(800)));
            }
        }
        QVERIFY(continued >= 1);
        // A heading stands once on the page its table starts on.
        QCOMPARE(PdfText(pdf).count(QStringLiteral("Parameters changed from default (150)")), continued + 1);
        const QString all = PdfText(pdf);
        // Text before "Station 02" belongs to station a, which has an alarm, and shows the alarm
        // data once. Station b, at alarm number 0, shows none, yet still has its alarm history.
        const qsizetype second = all.indexOf(QStringLiteral("Station 02"));
        QVERIFY(second > 0);
        QCOMPARE(all.left(second).count(QStringLiteral("Recorded at the latest alarm")), 1);
        QCOMPARE(all.mid(second).count(QStringLiteral("Recorded at the latest alarm")), 0);
        QVERIFY(all.mid(second).contains(QStringLiteral("Alarm history")));
    }

    // --- the dialog --------------------------------------------------------

    void noJobParameterAndNoAlarm() {
        TKorvanIniFile settings;
        // An empty source: there is no editor, no comparison and no alarm data behind the form.
        TPrintForm1 form(nullptr, &settings, TPrintSource());
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(Path(QStringLiteral("nothing.pdf")));
        // Both pages refuse with the same Warning before anything is written.
        for (TPrintKind k : {TPrintKind::Param, TPrintKind::Comp}) {
            form.SelectPage(k);
            QVERIFY(!form.PrintCopies());
            QCOMPARE(boxes.Shown.back().Text, std::string("No job parameter"));
            QCOMPARE(boxes.Shown.back().Caption, std::string("Warning"));
        }
        form.SelectPage(TPrintKind::Alarm);
        QCOMPARE(form.HelpContext(), 10019);
        // On the Alarm page, OK shows the refusal and leaves the dialog unaccepted, so no PDF file
        // appears.
        form.BtnOKClick();
        QCOMPARE(boxes.Shown.back().Text, std::string("No alarm information"));
        QVERIFY(form.isVisible() || form.result() != QDialog::Accepted);
        QVERIFY(!QFile::exists(Path(QStringLiteral("nothing.pdf"))));
        // Without a set the group list is the fixed one.
        form.Page(TPrintKind::Param).Range->setCurrentIndex(prGroup);
        QCOMPARE(form.CmbFunc()->count(), 7);
    }

    void copiesZeroStoresOptionsOnly() {
        auto core = Sample();
        QVERIFY(core);
        TKorvanIniFile settings;
        TPrintForm1 form(nullptr, &settings, SampleSource(core.get()));
        const QString pdf = Path(QStringLiteral("zero.pdf"));
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(pdf);
        // With zero copies, OK stores the options and prints nothing. The Alarm page's comment is
        // stored too, although the Param page is active.
        form.Page(TPrintKind::Param).Count->setValue(0);
        form.PrmParamName()->setChecked(false);
        form.PrmChgRange()->setChecked(false);
        form.PrmDefaultValue()->setChecked(false);
        form.PrmColumnSel()->setChecked(true);
        form.PrmColumnCount()->setValue(2);
        form.Page(TPrintKind::Alarm).HeadComment->setText(QStringLiteral("alarm note"));
        form.BtnOKClick();
        // The dialog is accepted, yet the PDF is never created and no message is shown.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(settings.ParamPrintInfo.PrintCount, 0);
        QCOMPARE(settings.ParamPrintInfo.ItemParamOn, false);
        QCOMPARE(settings.ParamPrintInfo.ColumnAuto, false);
        QCOMPARE(settings.ParamPrintInfo.ColumnCount, 2);
        QCOMPARE(settings.AlarmPrintInfo.HeaderComment, std::string("alarm note"));
        QVERIFY(boxes.Shown.empty());
    }

    // OK prints the copies into the PDF under the page's title, with the
    // header; the preview counts the same pages; Cancel stores nothing.
    void printAndPreviewParameterList() {
        auto core = Sample();
        QVERIFY(core);
        TKorvanIniFile settings;
        // Two copies and a fixed block count, given through the stored options the form reads on
        // construction.
        settings.ParamPrintInfo.PrintCount = 2;
        settings.ParamPrintInfo.ColumnAuto = false;
        TPrintForm1 form(nullptr, &settings, SampleSource(core.get()));
        const QString pdf = Path(QStringLiteral("list.pdf"));
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(pdf);
        form.Printer()->setPageSize(QPageSize(QPageSize::A4));
        form.Page(TPrintKind::Param).HeadComment->setText(QStringLiteral("Commissioning"));

        int previewPages = 0;
        QString lblPage;
        // Called while the preview is open. It starts on page 1, so two steps forward reach 3 and
        // one back reaches 2, whose label is then recorded.
        form.OnPreviewShown = [&](TPreView1& v) {
            previewPages = v.PageCount();
            v.NextPage();
            v.NextPage();
            QCOMPARE(v.CurrentPage(), 3);
            v.PrevPage();
            QCOMPARE(v.CurrentPage(), 2);
            lblPage = v.LblPage()->text();
            QVERIFY(v.minimumWidth() >= 450);
        };
        form.BtnPreviewClick();
        QVERIFY(previewPages >= 3);
        // The label gives the current page over the total, as in "Page 2 / 5".
        QCOMPARE(lblPage, QStringLiteral("Page 2 / %1").arg(previewPages));

        form.BtnOKClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The copies follow one another in the same file, so it holds twice the preview's page
        // count. Since there are at least three pages, page 3 is still in the first copy.
        QCOMPARE(PdfPages(pdf), 2 * previewPages);  // two copies
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Vantel parameter list"));
        const QString page3 = PdfText(pdf, 3);
        QVERIFY2(page3.contains(QStringLiteral("File/Inverter: /home/user/Sample.prm")), qPrintable(page3));
        // pdftotext lays the spaces out anew: blanks are matched as any run.
        QVERIFY2(page3.contains(QRegularExpression(QStringLiteral("Comment:\\s+Commissioning"))), qPrintable(page3.left(600)));
        QVERIFY(page3.contains(QRegularExpression(QStringLiteral("Time:\\d\\d:\\d\\d\\s+Page\\.\\s+3\\b"))));
        QVERIFY(page3.contains(QStringLiteral("Date:") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))));
        QVERIFY(page3.contains(QStringLiteral("Code")));  // the fixed row again
        const QString page1 = PdfText(pdf, 1);
        QVERIFY(page1.contains(QStringLiteral("F00")));
        // A printing OK also stores the page's comment.
        QCOMPARE(settings.ParamPrintInfo.HeaderComment, std::string("Commissioning"));
    }

    void alarmPageOnPdf() {
        TAlarmPrintData a;
        a.StationText = "03: VX21S-4 30kW Extruder";
        a.ModelText = "VX21S-4 30kW";
        a.Recorded = true;
        a.Latest = {"OH1", "Heatsink overheat", true};
        a.InputShown = true;
        a.InputBits = 1;
        TPrintSource s;
        // The source holds only the alarm data. The form is opened on the Alarm page and
        // PrintCopies prints directly, without OK.
        s.Alarm = &a;
        TKorvanIniFile settings;
        TPrintForm1 form(nullptr, &settings, s, TPrintKind::Alarm);
        const QString pdf = Path(QStringLiteral("alarm.pdf"));
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(pdf);
        QVERIFY(form.PrintCopies());
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Vantel Alarm monitor"));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Inverter: 03: VX21S-4 30kW Extruder")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("OH1:Heatsink overheat")));
        QVERIFY(text.contains(QStringLiteral("FWD:")));
    }

    void comparisonPageOnPdf() {
        auto core = Sample();
        QVERIFY(core);
        TPrintSource s = SampleSource(core.get());
        s.CompareTarget = "/data/Other.prm";
        s.CompareModelName = "VX21S-4 30kW";
        s.CompareRows = {{"F03", "Maximum frequency 1", "70Hz", "60Hz"}, {"F07", "Acceleration time 1", "10.0s", "(missing)"}};
        // The codes one side lacks come named as not compared too (the
        // editor's list): listed once, with the value the other side has.
        s.NotCompared = {"F07", "F05"};
        TKorvanIniFile settings;
        {
            // No comparison run: nothing that could read as "no differences".
            TPrintForm1 none(nullptr, &settings, SampleSource(core.get()), TPrintKind::Comp);
            none.Printer()->setOutputFormat(QPrinter::PdfFormat);
            none.Printer()->setOutputFileName(Path(QStringLiteral("none.pdf")));
            QVERIFY(!none.PrintCopies());
            QCOMPARE(boxes.Shown.back().Text, std::string("No comparison result"));
            QCOMPARE(boxes.Shown.back().Caption, std::string("Warning"));
            QVERIFY(!QFile::exists(Path(QStringLiteral("none.pdf"))));
        }
        s.CompareDone = true;
        TPrintForm1 form(nullptr, &settings, s, TPrintKind::Comp);
        // The help context is chosen by the page the form opens on: 10018 for Comp here, and 10019
        // for Alarm above.
        QCOMPARE(form.HelpContext(), 10018);
        const QString pdf = Path(QStringLiteral("comp.pdf"));
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(pdf);
        QVERIFY(form.PrintCopies());
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Vantel Parameter comparison"));
        const QString text = PdfText(pdf);
        // pdftotext respaces the line, so the blank after the colon is matched as a run.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Verify destination file/Inverter : +/data/Other.prm"))),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Verify destination")));
        QVERIFY(text.contains(QStringLiteral("Maximum frequency 1")));
        // The code nobody compared, with its name, after the differences.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("F05 +Lower frequency limit +Not compared +Not compared"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("F07 +Acceleration time 1 +10\\.0s +\\(missing\\)"))),
                 qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("F07")), 1);
        TPrintJob job;
        TUserMessage m;
        QVERIFY(PreparePrintJob(TPrintKind::Comp, s, TPrintInfo(), 0, "", TPageFrame(), job, &m));
        // Three data rows: the two differences, and F05 added as not compared, with F07 not listed
        // a second time.
        QCOMPARE(job.DataRows, 3);  // two rows listed, one code not compared
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
