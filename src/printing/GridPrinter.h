#pragma once
// The grid printing component: lays a grid of texts out in pages of fixed
// row height, repeats the fixed rows at the top of every page, draws the
// grid lines and hands the header and footer of each page to the owner.
// All lengths are screen pixels; on a printer (or PDF) they are scaled by the
// ratio of the device's to the screen's pixels per inch, horizontally and
// vertically apart. The preview draws at scale 1 into an image.
//
// The layout rules (rows per page, page count, which rows go on a page) are
// plain functions, so that the preview and printing agree and tests can
// check them without a printer.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QPagedPaintDevice;
class QPageLayout;

// The grid to print: row-major texts, column widths in screen pixels, the
// fixed rows (repeated on each page) and fixed columns, per-column alignment.
struct TPrintGrid {
    std::vector<std::vector<QString>> Cells;  // [row][column]
    std::vector<int> ColWidths;
    std::vector<Qt::Alignment> ColAlign;      // missing: left, vertically centred
    int FixedRows = 0;
    int FixedCols = 0;
    QFont Font;
    // Height of each row in screen pixels where it differs from the
    // printer's line height (a cell whose text is wrapped onto more lines);
    // missing or 0: the line height.
    std::vector<int> RowHeights;
    // The first data row of every page after the first, where the list
    // chose its own page breaks (column blocks side by side); empty: rows
    // fill each page as they come.
    std::vector<int> PageBreaks;

    int RowCount() const { return static_cast<int>(Cells.size()); }
    int ColCount() const { return static_cast<int>(ColWidths.size()); }
    QString Cell(int col, int row) const;
    // Sum of the column widths plus one pixel per column.
    int TableWidth() const;
    int RowHeight(int row, int lineHeight) const;
};

// Rows (fixed ones included) that fit between the top and bottom margins.
int RowsPerPage(double pageHeight, int topMargin, int bottomMargin, int lineHeight);
// Pages of a grid: its data rows spread over pages that each hold
// rowsPerPage - fixedRows of them; at least one page.
int PageCountFor(int rowCount, int fixedRows, int rowsPerPage);
// The first data row of each page when rows have their own heights: a page
// takes rows while they fit below the fixed rows, and at least one.
std::vector<int> PageStarts(const TPrintGrid& grid, double pageHeight, int topMargin, int bottomMargin,
                            int lineHeight);
// The page (width, height) of a layout in screen pixels.
QSizeF PageSizeOnScreen(const QPageLayout& layout, double screenDpi);
// The screen's pixels per inch (96 without a screen).
double ScreenDpi();

class TGridPrinter {
public:
    // Events. Areas are in screen pixels; the painter is already scaled.
    std::function<void(QPainter&, int page, QRect area)> OnHeader, OnFooter;
    std::function<void()> OnReportStart, OnReportEnd;
    std::function<void(int col, int row, QString& text)> OnGetPrintText;
    // Draws a cell instead of the printer; false lets the printer draw it.
    std::function<bool(QPainter&, int col, int row, QRect cell)> OnPrintCell;
    std::function<void(QPainter&, int page, QRect table)> OnKeisen;
    std::function<void(int col, int row, QColor& text, QColor& back)> OnChangeCellColor;

    std::string Title;  // the print job's name
    int TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
    int HeaderMargin = 0, FooterMargin = 0;
    int LineHeight = 24;
    bool HKeisen = true, VKeisen = true, FixedLineDraw = true;
    int LineWidthX1 = 2, LineWidthX2 = 2, LineWidthX3 = 1;
    int LineWidthY1 = 2, LineWidthY2 = 2, LineWidthY3 = 1;
    // Screen resolution the lengths are given in (tests fix it).
    double ScreenDpiValue = ScreenDpi();

    const TPrintGrid* Grid() const { return grid_; }
    // Refused (false, *error the reason) while printing or with no grid.
    bool SetGrid(const TPrintGrid* grid, std::string* error = nullptr);
    bool Printing() const { return printing_; }

    // Prints every row of the grid on as many pages as needed, copies times
    // over in one job; the pages of one copy, or -1 without a grid (*error
    // "No setting of printing object grid").
    int Print(QPagedPaintDevice& device, int copies = 1, std::string* error = nullptr);
    // Draws the next page (with restart the first) into image at scale 1;
    // the page number drawn, or -1 when there is no further page.
    int Preview(QImage& image, bool restart);

    // Draws page (0-based) of the grid with a painter already begun and
    // scaled to screen pixels (a report that puts several grids on one
    // sheet); fontScale as the painter's vertical scale.
    void DrawPageOn(QPainter& p, int page, QSizeF pageSize, double fontScale) {
        DrawPage(p, page, pageSize.height(), pageSize.width(), fontScale);
    }

    // Layout on a page of the given size in screen pixels.
    int RowsPerPageFor(double pageHeight) const;
    int PageCount(double pageHeight) const;
    // Grid rows on page (0-based) besides the fixed rows: [first, last).
    std::pair<int, int> DataRowsOfPage(int page, double pageHeight) const;

private:
    void DrawPage(QPainter& p, int page, double pageHeight, double pageWidth, double fontScale);
    void DrawLines(QPainter& p, int page, const std::vector<int>& rows);

    const TPrintGrid* grid_ = nullptr;
    bool printing_ = false;
    int previewPage_ = 0;
};
