/*
 * Paginates a TPrintGrid and paints it on a printer, a PDF writer or a preview image, with every
 * length in screen pixels. PageStarts decides the first data row of each page: it takes the grid's
 * own PageBreaks when there are any, and otherwise fills each page by row height below the
 * repeated fixed rows. PageCount and DataRowsOfPage recompute those starts on every call, so
 * Print, Preview and DrawPageOn agree on the pages. Print and Preview size and scale the page,
 * then call DrawPage, which paints the fixed rows and that page's rows, the header and footer
 * callbacks, and finally the ruling through DrawLines. The grid is held by pointer, not owned, and
 * printing_ keeps SetGrid from replacing it during Print.
 */
#include "printing/GridPrinter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <algorithm>
#include <cmath>

// A row or column outside the grid yields an empty string, so ragged rows print as blank cells.
QString TPrintGrid::Cell(int col, int row) const {
    if (row < 0 || row >= RowCount()) return {};
    const auto& r = Cells[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(col)] : QString();
}

// The extra pixel per column is the rule beside it, matching DrawPage's x += w + 1. Widths 50 and
// 30 give 82, and a zero-width column still adds 1.
int TPrintGrid::TableWidth() const {
    int w = 0;
    for (int c : ColWidths) w += c + 1;
    return w;
}

// A positive RowHeights entry overrides; a missing, zero or negative entry falls back to
// lineHeight.
int TPrintGrid::RowHeight(int row, int lineHeight) const {
    if (row >= 0 && row < static_cast<int>(RowHeights.size()) && RowHeights[static_cast<std::size_t>(row)] > 0)
        return RowHeights[static_cast<std::size_t>(row)];
    return lineHeight;
}

// Only whole rows count. A page of 1000 with margins 100 and 80 at line height 24 leaves 820,
// which gives floor(34.17) = 34. No room, or a non-positive line height, gives 0.
int RowsPerPage(double pageHeight, int topMargin, int bottomMargin, int lineHeight) {
    if (lineHeight <= 0) return 0;
    const double room = pageHeight - topMargin - bottomMargin;
    return room <= 0 ? 0 : static_cast<int>(std::floor(room / lineHeight));
}

// This is a ceiling division of the data rows by each page's capacity. With 100 rows, 2 fixed and
// 34 per page, the 98 data rows at 32 a page give (98 + 31) / 32 = 4 pages. No data rows, or fixed
// rows that fill the page, still give 1.
int PageCountFor(int rowCount, int fixedRows, int rowsPerPage) {
    const int data = std::max(0, rowCount - fixedRows);
    const int perPage = rowsPerPage - fixedRows;
    if (data == 0 || perPage <= 0) return 1;
    return (data + perPage - 1) / perPage;
}

std::vector<int> PageStarts(const TPrintGrid& g, double pageHeight, int topMargin, int bottomMargin,
                            int lineHeight) {
    const int rows = g.RowCount();
    // Clamping to the row count means a grid shorter than its FixedRows starts its only page at
    // rows, which is a page of fixed rows alone.
    const int fixed = std::min(g.FixedRows, rows);
    // Explicit breaks ignore the page height. A break is kept only when it lies past the previous
    // start and inside the grid, so duplicate, unsorted or out-of-range breaks drop out.
    if (!g.PageBreaks.empty()) {
        std::vector<int> starts{fixed};
        for (int b : g.PageBreaks)
            if (b > starts.back() && b < rows) starts.push_back(b);
        return starts;
    }
    // Every page repeats the fixed rows, so their heights come off each page's room.
    double room = pageHeight - topMargin - bottomMargin;
    for (int r = 0; r < fixed; ++r) room -= g.RowHeight(r, lineHeight);
    std::vector<int> starts{fixed};
    double used = 0;
    int onPage = 0;
    for (int r = fixed; r < rows; ++r) {
        const int h = g.RowHeight(r, lineHeight);
        // The onPage check puts a row taller than the whole room alone on its page instead of
        // breaking before it forever. With room 100 and three rows of 40, the third row starts
        // page 2.
        if (onPage > 0 && used + h > room) {
            starts.push_back(r);
            used = 0;
            onPage = 0;
        }
        used += h;
        ++onPage;
    }
    // The list always holds at least the first start, so a grid always has at least one page.
    return starts;
}

// Points are 1/72 inch, and this is the full sheet with its margins ignored. A 595 pt width at 96
// dpi comes to 793.3 px.
QSizeF PageSizeOnScreen(const QPageLayout& layout, double screenDpi) {
    const QRectF pt = layout.fullRectPoints();
    return {pt.width() * screenDpi / 72.0, pt.height() * screenDpi / 72.0};
}

// Without a GUI application or a primary screen, as in a plain core application, this falls back
// to 96.
double ScreenDpi() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen()) return s->logicalDotsPerInchY();
    return 96.0;
}

bool TGridPrinter::SetGrid(const TPrintGrid* grid, std::string* error) {
    if (printing_) {
        if (error) *error = "Printing";
        return false;
    }
    if (!grid) {
        if (error) *error = "Only T String Grid is to be set";
        return false;
    }
    grid_ = grid;
    // A new grid restarts the preview at its first page; only the pointer is kept.
    previewPage_ = 0;
    return true;
}

int TGridPrinter::RowsPerPageFor(double pageHeight) const {
    return RowsPerPage(pageHeight, TopMargin, BottomMargin, LineHeight);
}

int TGridPrinter::PageCount(double pageHeight) const {
    // Without a grid there are 0 pages; otherwise there is always at least one.
    if (!grid_) return 0;
    return static_cast<int>(PageStarts(*grid_, pageHeight, TopMargin, BottomMargin, LineHeight).size());
}

std::pair<int, int> TGridPrinter::DataRowsOfPage(int page, double pageHeight) const {
    if (!grid_) return {0, 0};
    const std::vector<int> starts = PageStarts(*grid_, pageHeight, TopMargin, BottomMargin, LineHeight);
    const int rows = grid_->RowCount();
    // A page outside the layout gets the empty range [rows, rows), so DrawPage paints only the
    // fixed rows.
    if (page < 0 || page >= static_cast<int>(starts.size())) return {rows, rows};
    const int first = starts[static_cast<std::size_t>(page)];
    const int last = page + 1 < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(page) + 1] : rows;
    return {first, last};
}

// With copies of zero or less nothing is drawn, yet the page count is still returned and
// OnReportEnd still fires.
int TGridPrinter::Print(QPagedPaintDevice& device, int copies, std::string* error) {
    if (!grid_) {
        if (error) *error = "No setting of printing object grid";
        return -1;
    }
    // Our margins are drawn by us: the sheet is the painting area.
    if (auto* pdf = dynamic_cast<QPdfWriter*>(&device)) {
        pdf->setTitle(QString::fromStdString(Title));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    const QPageLayout layout = device.pageLayout();
    // The layout is computed in screen pixels, the same units as the grid's widths and heights.
    const QSizeF page = PageSizeOnScreen(layout, ScreenDpiValue);
    const int pages = PageCount(page.height());
    // This is set before begin so that SetGrid is refused during the job, and it is cleared again
    // if the device cannot be opened.
    printing_ = true;
    QPainter p;
    if (!p.begin(&device)) {
        printing_ = false;
        if (error) *error = "The printer cannot be opened";
        return -1;
    }
    // The page's painting area is the whole sheet when the layout has no
    // margins; the scale turns screen pixels into device pixels.
    const double sx = device.logicalDpiX() / ScreenDpiValue;
    const double sy = device.logicalDpiY() / ScreenDpiValue;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int pg = 0; pg < pages; ++pg) {
            // A new sheet starts only between pages, never before the first, so every copy follows
            // in the same job.
            if (!first) device.newPage();
            first = false;
            // Saving and restoring around each page keeps the scale from compounding from one page
            // to the next.
            p.save();
            p.scale(sx, sy);
            // Called once, before the first page is drawn, with the painter already scaled.
            if (pg == 0 && copy == 0 && OnReportStart) OnReportStart();
            DrawPage(p, pg, page.height(), page.width(), sy);
            p.restore();
        }
    }
    p.end();
    printing_ = false;
    if (OnReportEnd) OnReportEnd();
    return pages;
}

// The image's height and width are taken as the page size in screen pixels. Past the last page it
// returns -1 and leaves the image untouched; otherwise it returns the 1-based number of the page
// drawn and moves on to the next.
int TGridPrinter::Preview(QImage& image, bool restart) {
    if (!grid_) return -1;
    if (restart) previewPage_ = 0;
    const int pages = PageCount(image.height());
    if (previewPage_ >= pages) return -1;
    image.fill(Qt::white);
    QPainter p(&image);
    // The image's own resolution may differ from the screen's; fonts are
    // sized for the screen.
    const double dpi = image.logicalDpiY() > 0 ? image.logicalDpiY() : ScreenDpiValue;
    DrawPage(p, previewPage_, image.height(), image.width(), dpi / ScreenDpiValue);
    return ++previewPage_;
}

void TGridPrinter::DrawPage(QPainter& p, int page, double pageHeight, double pageWidth, double fontScale) {
    const TPrintGrid& g = *grid_;
    QFont font = g.Font;
    // The painter is scaled already: a font given in points would grow with it.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() / fontScale);
    p.setFont(font);
    // The header band lies between HeaderMargin and TopMargin and spans the page minus the side
    // margins; page numbers given to callbacks are 1-based.
    if (OnHeader) OnHeader(p, page + 1, QRect(LeftMargin, HeaderMargin,
                                            static_cast<int>(pageWidth) - LeftMargin - RightMargin,
                                            TopMargin - HeaderMargin));
    // Set again because the header callback may have changed the painter's font.
    p.setFont(font);

    // The fixed rows come first, then the page's own rows, stacked from TopMargin without gaps.
    std::vector<int> rows;
    const int fixed = std::min(g.FixedRows, g.RowCount());
    for (int r = 0; r < fixed; ++r) rows.push_back(r);
    const auto [first, last] = DataRowsOfPage(page, pageHeight);
    for (int r = first; r < last; ++r) rows.push_back(r);

    int y = TopMargin;
    for (int r : rows) {
        int x = LeftMargin;
        const int h = g.RowHeight(r, LineHeight);
        // x advances past hidden columns too, so cell positions match TableWidth and DrawLines.
        for (int c = 0; c < g.ColCount(); ++c) {
            const int w = g.ColWidths[static_cast<std::size_t>(c)];
            const QRect cell(x, y, w, h);
            x += w + 1;
            if (w <= 0) continue;
            // When OnPrintCell returns true the cell is left to it entirely, with no colour
            // callback, fill or text.
            if (OnPrintCell && OnPrintCell(p, c, r, cell)) continue;
            QColor text = Qt::black, back = Qt::white;
            if (OnChangeCellColor) OnChangeCellColor(c, r, text, back);
            // A white background is not filled, so a cell paints nothing beneath its text.
            if (back != Qt::white) p.fillRect(cell, back);
            QString s = g.Cell(c, r);
            if (OnGetPrintText) OnGetPrintText(c, r, s);
            // OnGetPrintText may replace the text, and a cell whose text ends up empty draws
            // nothing more.
            if (s.isEmpty()) continue;
            Qt::Alignment a = c < static_cast<int>(g.ColAlign.size()) ? g.ColAlign[static_cast<std::size_t>(c)]
                                                                      : Qt::Alignment();
            // A column without a horizontal or vertical alignment falls back to left and
            // vertically centred.
            if (!(a & Qt::AlignHorizontal_Mask)) a |= Qt::AlignLeft;
            if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
            p.save();
            p.setClipRect(cell);
            p.setPen(text);
            // A wrapped text comes with its line breaks.
            const int single = s.contains(QLatin1Char('\n')) ? 0 : static_cast<int>(Qt::TextSingleLine);
            // Top-aligned text starts where a one-line row would centre
            // it, so that a row's first lines stand on one level and a
            // single line still sits in the middle of a plain row.
            const int top = (a & Qt::AlignTop)
                                ? std::max(0, static_cast<int>((LineHeight - p.fontMetrics().height()) / 2))
                                : 0;
            // There are 3 px of padding on each side. With LineHeight 24 and a 16 px font,
            // top-aligned text starts 4 px down.
            p.drawText(cell.adjusted(3, top, -3, 0), static_cast<int>(a) | single, s);
            p.restore();
        }
        y += h;
        // Keep the windows alive through a long print.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The footer band starts FooterMargin below the bottom margin line; the ruling is drawn after
    // it, as the last thing on the page.
    if (OnFooter) OnFooter(p, page + 1, QRect(LeftMargin, static_cast<int>(pageHeight) - BottomMargin + FooterMargin,
                                            static_cast<int>(pageWidth) - LeftMargin - RightMargin, BottomMargin));
    DrawLines(p, page, rows);
}

// Rules the rows just drawn. The outer border uses LineWidthY1 for the top and bottom and
// LineWidthX1 for the sides. Inner rules within the fixed part use LineWidthY2 and are drawn only
// with FixedLineDraw; all other inner rules use LineWidthY3.
void TGridPrinter::DrawLines(QPainter& p, int page, const std::vector<int>& rows) {
    const TPrintGrid& g = *grid_;
    const int n = static_cast<int>(rows.size());
    const int left = LeftMargin, right = LeftMargin + g.TableWidth();
    const int top = TopMargin;
    // under[i] is the bottom edge of rows[i], and bottom ends as the bottom edge of the last row.
    std::vector<int> under;  // the y under each row
    int bottom = top;
    for (int r : rows) under.push_back(bottom += g.RowHeight(r, LineHeight));
    // A width of 0 or less suppresses the line, and the flat cap keeps line ends from overshooting
    // the corners.
    auto line = [&p](int width, QPointF a, QPointF b) {
        if (width <= 0) return;
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(a, b);
    };
    const int fixedShown = std::min(g.FixedRows, n);
    if (HKeisen) {
        line(LineWidthY1, QPointF(left, top), QPointF(right, top));
        // The loop stops one short because the last row's underside is the bottom border, drawn
        // next.
        for (int i = 0; i < n - 1; ++i) {
            const bool inFixed = i < fixedShown;
            if (inFixed && !FixedLineDraw) continue;
            const int y = under[static_cast<std::size_t>(i)];
            line(inFixed ? LineWidthY2 : LineWidthY3, QPointF(left, y), QPointF(right, y));
        }
        line(LineWidthY1, QPointF(left, bottom), QPointF(right, bottom));
    }
    // With no rows, top equals bottom and there is nothing to rule vertically.
    if (VKeisen && n > 0) {
        line(LineWidthX1, QPointF(left, top), QPointF(left, bottom));
        int lastWide = -1;
        for (int c = 0; c < g.ColCount(); ++c)
            if (g.ColWidths[static_cast<std::size_t>(c)] > 0) lastWide = c;
        int x = left;
        for (int c = 0; c < g.ColCount(); ++c) {
            x += g.ColWidths[static_cast<std::size_t>(c)] + 1;
            if (g.ColWidths[static_cast<std::size_t>(c)] <= 0) continue;
            if (c == lastWide) break;  // the right border follows
            const bool inFixed = c < g.FixedCols;
            if (inFixed && !FixedLineDraw) continue;
            line(inFixed ? LineWidthY2 : LineWidthY3, QPointF(x, top), QPointF(x, bottom));
        }
        line(LineWidthX1, QPointF(right, top), QPointF(right, bottom));
    }
    // The callback receives the ruled table's rectangle after the default lines, so it can draw
    // over them.
    if (OnKeisen) OnKeisen(p, page + 1, QRect(left, top, right - left, bottom - top));
}
