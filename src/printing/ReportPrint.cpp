/*
 * Lays out and draws a commissioning report in two passes. PrintReport first fixes a page frame
 * from the device's page layout and the chosen font, then feeds a TLayout with the cover page's
 * text and tables and, through Station, one section per station. TLayout turns each title,
 * heading, text line and table into items placed at a y position on a growing list of pages,
 * splitting tables by rows and repeating their header row. Only when the whole layout has
 * succeeded is a painter opened and each page drawn: its header first, then its items, scaled from
 * screen pixels to the device's resolution. A table that cannot be fitted ends the run with -1
 * before anything is drawn.
 */
#include "printing/ReportPrint.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "jobs/ReportJob.h"
#include "printing/PrintLists.h"

// Set as the document's title when the device is a QPdfWriter.
const char* const kReportTitle = "Vantel commissioning report";

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Inverter numbers are shown one-based and padded to two digits: 0 prints as "01" and 11 as "12";
// a three-digit number is not cut.
QString Address(int invNo) { return QStringLiteral("%1").arg(invNo + 1, 2, 10, QLatin1Char('0')); }

// What goes down a page: a heading, lines of text, or a table whose header
// row is repeated where it runs on to the next page.
struct TBlock {
    // The kind picks the font in TLayout::HeadingFont and, when drawing, whether an item goes to
    // the grid printer or is drawn as a line of text.
    enum class TKind { Title, Heading, Text, Table };
    TKind Kind = TKind::Text;
    QString Text;
    TPrintGrid Grid;
};

// A block placed on a page at y (screen pixels); a table's rows there.
struct TPlaced {
    TBlock::TKind Kind = TBlock::TKind::Text;
    int Y = 0;
    QStringList Lines;
    // Set only for Table items, holding the header row and the rows placed on this page; null for
    // text items.
    std::shared_ptr<TPrintGrid> Grid;
};

// Each page keeps its own header text, so that continuation pages repeat the header of the section
// that started them.
struct TPage {
    THeaderText Header;
    std::vector<TPlaced> Items;
};

class TLayout {
public:
    TLayout(const TPageFrame& frame, const QFont& font, double dpi) : frame_(frame), font_(font), dpi_(dpi) {}

    // Title doubles the base point size and Heading multiplies it by 1.25, both bold; Text keeps
    // the base font. With a 10 pt font, Title is 20 pt and Heading 12.5 pt.
    QFont HeadingFont(TBlock::TKind kind) const {
        QFont f = font_;
        if (kind == TBlock::TKind::Title || kind == TBlock::TKind::Heading) {
            f.setBold(true);
            f.setPointSizeF(font_.pointSizeF() * (kind == TBlock::TKind::Title ? 2.0 : 1.25));
        }
        return f;
    }
    int LineStep(TBlock::TKind kind) const {
        // The advance for one line of the kind, rounded up to whole screen pixels so y positions
        // stay integral; it is measured at dpi_ as in the drawing pass.
        return static_cast<int>(std::ceil(ScreenFontMetrics(HeadingFont(kind), dpi_).lineSpacing()));
    }

    // Starts a page with header; the sections each start on a page of their own.
    void NewPage(const THeaderText& header) {
        // Resets y_ to the frame's top, below the header area. Every Add call appends to the last
        // page, so NewPage must be called before the first AddText or AddTable.
        pages_.push_back({header, {}});
        y_ = frame_.Top;
    }

    // A table with its heading: the heading stays with the header row and
    // the first row.
    bool AddTable(const QString& heading, std::vector<std::vector<QString>> cells, const std::vector<TBreak>& breaks,
                  std::string* error, const std::vector<int>& fixedWidths = {}, int tallRows = 0) {
        // FitPlainList sets the grid's column widths and row heights for the frame; on failure its
        // message goes to *error and no item is added to any page.
        TPrintGrid g;
        g.Font = font_;
        g.FixedRows = 1;
        TUserMessage message;
        if (!FitPlainList(std::move(cells), breaks, frame_, g, &message, dpi_)) {
            if (error) *error = message.Text;
            return false;
        }
        // Signature lines: empty columns share what the page has left.
        if (!fixedWidths.empty()) {
            // used is the width of the columns with no share, plus one pixel each; fixedWidths
            // needs at least one entry per column.
            int used = 0;
            for (std::size_t c = 0; c < g.ColWidths.size(); ++c)
                if (fixedWidths[c] == 0) used += g.ColWidths[c] + 1;
            int share = 0;
            for (int w : fixedWidths) share += w;
            // Example for the signature table with shares {0, 3, 2, 3}: Room() 700 and a first
            // column 119 wide give used 120 and room 700 - 120 - 4 = 576, so columns 1 to 3 grow
            // to at least 216, 144 and 216.
            const int room = Room() - used - static_cast<int>(fixedWidths.size());
            for (std::size_t c = 0; c < g.ColWidths.size(); ++c)
                if (fixedWidths[c] > 0) g.ColWidths[c] = std::max(g.ColWidths[c], room * fixedWidths[c] / share);
        }
        // Body rows 1 to tallRows get at least two line heights, leaving room to write by hand;
        // the header row 0 is never changed.
        for (int r = 1; r <= tallRows && r < g.RowCount(); ++r)
            g.RowHeights[static_cast<std::size_t>(r)] = std::max(g.RowHeight(r, frame_.LineHeight), frame_.LineHeight * 2);
        // Four pixels of space are kept below a heading; with no heading nothing is reserved.
        const int headingH = heading.isEmpty() ? 0 : LineStep(TBlock::TKind::Heading) + 4;
        const int headerH = g.RowHeight(0, frame_.LineHeight);
        const int firstH = g.RowCount() > 1 ? g.RowHeight(1, frame_.LineHeight) : 0;
        // Keep-together rule: if the gap, heading, header row and first body row do not fit below
        // y_, a new page is started. On a page that still holds nothing (y_ at Top) no new page is
        // started, so a fresh page is never left empty by this.
        if (y_ + Gap() + headingH + headerH + firstH > Bottom() && y_ > frame_.Top) Continue();
        // The gap is paid only when something is already above on this page.
        y_ += y_ > frame_.Top ? Gap() : 0;
        if (!heading.isEmpty()) {
            Page().Items.push_back({TBlock::TKind::Heading, y_, {heading}, nullptr});
            y_ += headingH;
        }
        // Index of the next body row of g to place; row 0 is the header, copied into every chunk.
        int r = 1;
        do {
            // Each chunk copies the column widths and alignment, so columns line up from page to
            // page, and starts with the header row.
            auto chunk = std::make_shared<TPrintGrid>();
            chunk->Font = g.Font;
            chunk->ColWidths = g.ColWidths;
            chunk->ColAlign = g.ColAlign;
            chunk->FixedRows = 1;
            chunk->Cells.push_back(g.Cells.front());
            chunk->RowHeights.push_back(headerH);
            int h = headerH;
            // A page takes rows while they fit, and at least one.
            while (r < g.RowCount()) {
                const int rh = g.RowHeight(r, frame_.LineHeight);
                // The check needs a body row already in the chunk, so one row is always taken even
                // when it runs past Bottom(); a row taller than the page is placed rather than
                // leaving a chunk with only its header.
                if (chunk->RowCount() > 1 && y_ + h + rh > Bottom()) break;
                chunk->Cells.push_back(g.Cells[static_cast<std::size_t>(r)]);
                chunk->RowHeights.push_back(rh);
                h += rh;
                ++r;
            }
            Page().Items.push_back({TBlock::TKind::Table, y_, {}, chunk});
            y_ += h;
            // Rows are left, so the table goes on a new page with the same page header and, if the
            // table has a heading, that heading with " (continued)".
            if (r < g.RowCount()) {
                // The reader of the next page learns what the rows are.
                Continue();
                if (!heading.isEmpty()) {
                    Page().Items.push_back(
                        {TBlock::TKind::Heading, y_, {heading + QStringLiteral(" (continued)")}, nullptr});
                    y_ += headingH;
                }
            }
        } while (r < g.RowCount());
        return true;
    }

    // Lines of text, wrapped to the page's width.
    void AddText(const QString& text, TBlock::TKind kind = TBlock::TKind::Text, int gapBefore = -1) {
        // Each '\n' starts a paragraph and WrapText breaks it to the page width; every wrapped
        // line is its own item, so a text can break between pages at any line.
        const QFont f = HeadingFont(kind);
        const int step = LineStep(kind);
        // gapBefore -1 gives the default half-line gap except at the top of a page; 0 sets the
        // text right under what came before and 2 keeps it close to its heading.
        y_ += gapBefore >= 0 ? gapBefore : (y_ > frame_.Top ? Gap() : 0);
        for (const QString& para : text.split(QLatin1Char('\n'))) {
            for (const QString& line : WrapText(para, Room(), f, dpi_)) {
                // Checked for each line, so a line that would cross Bottom() starts the next page
                // under the same header.
                if (y_ + step > Bottom()) Continue();
                Page().Items.push_back({kind, y_, {line}, nullptr});
                y_ += step;
            }
        }
    }

    const std::vector<TPage>& Pages() const { return pages_; }

private:
    TPage& Page() { return pages_.back(); }
    // Continuation pages reuse the header of the current last page.
    void Continue() { NewPage(pages_.back().Header); }
    // Usable width: frame width minus left and right margins, rounded down to whole pixels.
    int Room() const { return static_cast<int>(std::floor(frame_.Width - frame_.Left - frame_.Right)); }
    // Items must end above this y, the frame height minus its bottom margin.
    int Bottom() const { return static_cast<int>(std::floor(frame_.Height - frame_.Bottom)); }
    // The space between blocks is half a table row.
    int Gap() const { return frame_.LineHeight / 2; }

    TPageFrame frame_;
    QFont font_;
    double dpi_;
    std::vector<TPage> pages_;
    int y_ = 0;
};

// A two-column table: a header row from a and b, then one row per field with its first and second
// strings.
std::vector<std::vector<QString>> FieldRows(const char* a, const char* b, const std::vector<TReportField>& fields) {
    std::vector<std::vector<QString>> cells{{QString::fromUtf8(a), QString::fromUtf8(b)}};
    for (const TReportField& f : fields) cells.push_back({Q(f.first), Q(f.second)});
    return cells;
}

QString AlarmCell(const TAlarmPrintData::TAlarm& a) { return Q(a.Code); }

// Lays out one station's section starting on a page of its own. A station that did not answer gets
// one sentence instead of its tables; notes and the signature table follow in both cases. Returns
// false with *error set by the first table that cannot be fitted.
bool Station(TLayout& out, const TReportStation& s, std::string* error) {
    THeaderText h;
    const QString entry = Address(s.InvNo) + QStringLiteral(": ") + Q(s.ModelName) +
                          (s.Comment.empty() ? QString() : QStringLiteral(" ") + Q(s.Comment));
    h.Labels = {QStringLiteral("Inverter:"), QStringLiteral("Type:"), QString()};
    h.Values = {entry, Q(s.ModelName), QString()};
    h.RightRow = 2;
    out.NewPage(h);
    out.AddText(QStringLiteral("Station ") + Address(s.InvNo) +
                    (s.ModelName.empty() ? QString() : QStringLiteral(": ") + Q(s.ModelName)),
                TBlock::TKind::Title);
    if (!s.Answered) {
        out.AddText(QStringLiteral("Station ") + Address(s.InvNo) +
                    QStringLiteral(" did not answer: nothing could be read from it."));
    } else {
        if (!out.AddTable(QStringLiteral("Identification"), FieldRows("Item", "Value", s.Identification),
                          {TBreak::Whole, TBreak::Words}, error))
            return false;
        if (!s.Rated.empty() &&
            !out.AddTable(QStringLiteral("Rated data"), FieldRows("Item", "Value", s.Rated), {TBreak::Whole, TBreak::Words}, error))
            return false;
        if (!s.Maintenance.empty() &&
            !out.AddTable(QStringLiteral("Maintenance data"), FieldRows("Item", "Value", s.Maintenance),
                          {TBreak::Words, TBreak::Words}, error))
            return false;
        // Parameter section only when codes were read; an empty Changed list then means every
        // parameter read holds its default.
        if (s.CodesRead > 0) {
            if (s.Changed.empty()) {
                out.AddText(QStringLiteral("Parameters changed from default"), TBlock::TKind::Heading);
                out.AddText(QStringLiteral("None: every parameter read has its default value."),
                            TBlock::TKind::Text, 2);
            } else {
                std::vector<std::vector<QString>> cells{{QStringLiteral("Code"), QStringLiteral("Name"),
                                                         QStringLiteral("Value"), QStringLiteral("Default")}};
                for (const TReportParam& p : s.Changed) cells.push_back({Q(p.Code), Q(p.Name), Q(p.Value), Q(p.Default)});
                if (!out.AddTable(QStringLiteral("Parameters changed from default (%1)").arg(s.Changed.size()),
                                  std::move(cells), {TBreak::Whole, TBreak::Words, TBreak::Words, TBreak::Words}, error))
                    return false;
            }
        }
        if (s.AlarmRead) {
            std::vector<std::vector<QString>> cells{{QStringLiteral("Alarm"), QStringLiteral("Code"),
                                                     QStringLiteral("Name")}};
            // The latest alarm always has a row; of the three earlier ones only those marked Shown
            // are listed.
            cells.push_back({QStringLiteral("Latest alarm"), AlarmCell(s.Alarm.Latest), Q(s.Alarm.Latest.Name)});
            static const char* const kWhich[3] = {"Previous alarm", "Second previous alarm", "Third previous alarm"};
            for (std::size_t i = 0; i < 3; ++i)
                if (s.Alarm.History[i].Shown)
                    cells.push_back({QString::fromUtf8(kWhich[i]), AlarmCell(s.Alarm.History[i]),
                                     Q(s.Alarm.History[i].Name)});
            if (!out.AddTable(QStringLiteral("Alarm history"), std::move(cells), {TBreak::Whole, TBreak::Whole, TBreak::Words}, error))
                return false;
            std::vector<std::vector<QString>> items{{QStringLiteral("Item"), QStringLiteral("Value")}};
            for (const TAlarmPrintData::TItem& i : s.Alarm.Items) items.push_back({Q(i.Name), Q(i.Text)});
            if (s.Alarm.InputShown) items.push_back({QStringLiteral("Input status"), Q(s.Alarm.InputStatusText())});
            if (s.Alarm.OutputShown) items.push_back({QStringLiteral("Output status"), Q(s.Alarm.OutputStatusText())});
            // Without an alarm there is nothing recorded at one.
            if (s.Alarm.LatestNo != 0 && items.size() > 1 && !out.AddTable(QStringLiteral("Recorded at the latest alarm"), std::move(items),
                                                  {TBreak::Words, TBreak::Words}, error))
                return false;
        }
        if (s.JournalRead) {
            if (s.Journal.empty()) {
                out.AddText(QStringLiteral("Change journal"), TBlock::TKind::Heading);
                out.AddText(QStringLiteral("No parameter writes recorded in the period."), TBlock::TKind::Text, 2);
            } else {
                std::vector<std::vector<QString>> cells{{QStringLiteral("Time"), QStringLiteral("User"),
                                                         QStringLiteral("Code"), QStringLiteral("Old value"),
                                                         QStringLiteral("New value"), QStringLiteral("Result")}};
                for (const TReportJournalLine& j : s.Journal)
                    cells.push_back({Q(j.Time), Q(j.User), Q(j.Code), Q(j.OldText), Q(j.NewText), Q(j.Result)});
                if (!out.AddTable(QStringLiteral("Change journal (%1)").arg(s.Journal.size()), std::move(cells),
                                  {TBreak::Words, TBreak::Words, TBreak::Whole, TBreak::Words, TBreak::Words, TBreak::Words}, error))
                    return false;
            }
        }
    }
    if (!s.Notes.empty()) {
        out.AddText(QStringLiteral("Notes"), TBlock::TKind::Heading);
        // Notes follow each other with no gap.
        for (const std::string& n : s.Notes) out.AddText(Q(n), TBlock::TKind::Text, 0);
    }
    // Lines for date and signatures.
    std::vector<std::vector<QString>> sign{{QString(), QStringLiteral("Name"), QStringLiteral("Date"),
                                            QStringLiteral("Signature")},
                                           {QStringLiteral("Commissioned by"), QString(), QString(), QString()},
                                           {QStringLiteral("Accepted by"), QString(), QString(), QString()}};
    // Shares {0, 3, 2, 3} split the width left by the label column among Name, Date and Signature;
    // tallRows 2 makes both body rows two lines high.
    return out.AddTable(QStringLiteral("Signatures"), std::move(sign), {TBreak::Words, TBreak::Whole, TBreak::Whole, TBreak::Whole}, error,
                        {0, 3, 2, 3}, 2);
}

}  // namespace

// Lays out the whole report first, then draws it; returns the page count or -1 with *error set.
int PrintReport(const TReportData& data, const TPrintInfo& info, const QDateTime& when, QPagedPaintDevice& device,
                std::string* error, double dpi) {
    if (auto* pdf = dynamic_cast<QPdfWriter*>(&device)) {
        pdf->setTitle(QString::fromUtf8(kReportTitle));
        // The page margins of a PDF writer are set to zero before its page layout is read for the
        // frame.
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    QFont font(Q(info.FontKind));
    // Sizes of zero or below are raised to 1 point.
    font.setPointSize(std::max(1, info.FontSize));
    TPageFrame frame = TPageFrame::Of(device.pageLayout(), dpi);
    {
        // As the lists: a row holds a line of the font, and the page header
        // (three rows) ends above the first table.
        const QFontMetricsF fm = ScreenFontMetrics(font, dpi);
        // Example: a font 15.2 px high gives rows at least 16 + 8 = 24 px, and a top at least
        // HeaderMargin + 46 + 4, below three header rows.
        frame.LineHeight = std::max(frame.LineHeight, static_cast<int>(std::ceil(fm.height())) + 8);
        frame.Top = std::max(frame.Top, frame.HeaderMargin + static_cast<int>(std::ceil(3 * fm.height())) + 4);
    }
    TLayout out(frame, font, dpi);

    // The cover page.
    THeaderText cover;
    QStringList asked;
    for (int n : data.Asked) asked << Address(n);
    cover.Labels = {QStringLiteral("Report:"), QStringLiteral("Stations:"), QString()};
    cover.Values = {QStringLiteral("Commissioning report"), asked.join(QStringLiteral(", ")), QString()};
    cover.RightRow = 2;
    out.NewPage(cover);
    out.AddText(QStringLiteral("Commissioning report"), TBlock::TKind::Title);
    out.AddText(QStringLiteral("Date: ") + when.toString(QStringLiteral("yyyy/MM/dd hh:mm")));
    // Found() counts the stations that answered, out of those asked for.
    out.AddText(QStringLiteral("%1 of %2 stations answered.").arg(data.Found()).arg(data.Asked.size()),
                TBlock::TKind::Text, 0);
    if (!data.JournalPath.empty()) {
        out.AddText(QStringLiteral("Change journal: ") + Q(data.JournalPath), TBlock::TKind::Text, 0);
        out.AddText(QStringLiteral("Period: ") +
                        (data.Period.empty() ? QStringLiteral("every entry") : Q(data.Period)),
                    TBlock::TKind::Text, 0);
        if (!data.JournalError.empty())
            out.AddText(QStringLiteral("The change journal could not be read: ") + Q(data.JournalError),
                        TBlock::TKind::Text, 0);
    }
    if (!data.Line.empty() &&
        !out.AddTable(QStringLiteral("Line"), FieldRows("Setting", "Value", data.Line), {TBreak::Whole, TBreak::Words}, error))
        return -1;
    std::vector<std::vector<QString>> stations{{QStringLiteral("Station"), QStringLiteral("Model"),
                                                QStringLiteral("Type"), QStringLiteral("Capacity"),
                                                QStringLiteral("ROM version"), QStringLiteral("Answer")}};
    for (const TReportStation& s : data.Stations) {
        if (!s.Answered) {
            stations.push_back({Address(s.InvNo), QString(), QString(), QString(), QString(),
                                QStringLiteral("did not answer")});
            continue;
        }
        // InvType is printed as four uppercase hex digits and RomVer as five decimal digits, so
        // 0x2a gives "002A" and 123 gives "00123".
        stations.push_back({Address(s.InvNo), Q(s.ModelName),
                            QStringLiteral("%1").arg(static_cast<uint>(s.InvType), 4, 16, QLatin1Char('0')).toUpper(),
                            Q(s.CapacityText), QStringLiteral("%1").arg(static_cast<uint>(s.RomVer), 5, 10, QLatin1Char('0')),
                            QStringLiteral("found")});
    }
    if (!out.AddTable(QStringLiteral("Stations"), std::move(stations), {TBreak::Whole, TBreak::Words, TBreak::Whole, TBreak::Words, TBreak::Whole, TBreak::Words},
                      error))
        return -1;
    // Each station adds its own pages after the cover; the first station that fails stops the
    // report.
    for (const TReportStation& s : data.Stations)
        if (!Station(out, s, error)) return -1;

    // Drawing: the painter in screen pixels, as the grid printer's.
    QPainter p;
    // The device is opened only after the whole layout has succeeded.
    if (!p.begin(&device)) {
        if (error) *error = "The printer cannot be opened";
        return -1;
    }
    const QSizeF page = PageSizeOnScreen(device.pageLayout(), dpi);
    // Scale from screen pixels to device pixels; a 1200 dpi device at 96 screen dpi gives 12.5.
    const double sx = device.logicalDpiX() / dpi, sy = device.logicalDpiY() / dpi;
    const std::vector<TPage>& pages = out.Pages();
    TPrintJob headerJob;  // the lists' page header, drawn for each page
    headerJob.Grid.Font = font;
    headerJob.Info = info;
    headerJob.When = when;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        if (n > 0) device.newPage();
        p.save();
        p.scale(sx, sy);
        QFont shown = font;
        // The painter is scaled by sy, so the point size is divided by sy to keep text the size
        // the layout measured.
        shown.setPointSizeF(font.pointSizeF() / sy);
        p.setFont(shown);
        headerJob.Header = pages[n].Header;
        // Pages are numbered from 1; the header spans the frame between its left and right margins
        // at HeaderMargin.
        headerJob.DrawHeader(p, static_cast<int>(n) + 1, frame.Left,
                             static_cast<int>(std::floor(frame.Width - frame.Right)), frame.HeaderMargin, dpi);
        for (const TPlaced& item : pages[n].Items) {
            if (item.Kind == TBlock::TKind::Table) {
                TGridPrinter printer;
                printer.ScreenDpiValue = dpi;
                printer.LeftMargin = frame.Left;
                printer.RightMargin = frame.Right;
                // Each chunk is drawn as page 0 of its own grid printer, with its top at the
                // item's y and a page just tall enough for its rows plus 2 px.
                printer.TopMargin = item.Y;
                printer.BottomMargin = 0;
                printer.LineHeight = frame.LineHeight;
                printer.SetGrid(item.Grid.get());
                int h = 0;
                for (int r = 0; r < item.Grid->RowCount(); ++r) h += item.Grid->RowHeight(r, frame.LineHeight);
                printer.DrawPageOn(p, 0, QSizeF(page.width(), item.Y + h + 2), sy);
                continue;
            }
            QFont f = out.HeadingFont(item.Kind);
            const QFontMetricsF fm = ScreenFontMetrics(f, dpi);
            f.setPointSizeF(f.pointSizeF() / sy);
            p.setFont(f);
            p.setPen(Qt::black);
            // The line's baseline sits at y plus the font's ascent, measured at screen dpi before
            // the size is scaled for the painter.
            p.drawText(QPointF(frame.Left, item.Y + fm.ascent()), item.Lines.join(QLatin1Char(' ')));
        }
        p.restore();
    }
    p.end();
    // Counts every page laid out, cover included.
    return static_cast<int>(pages.size());
}
