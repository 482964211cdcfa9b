#pragma once
// The three printed lists — the parameter list of an editor window's set,
// its comparison result and the alarm information — turned into a grid for
// TGridPrinter, with the page header of each list. What the print dialog,
// its preview and vantel-cli print share; nothing here asks the user: what
// must be said comes back as a TUserMessage.
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/KorvanIniFile.h"
#include "model/UserMessage.h"
#include "printing/GridPrinter.h"

class TParamEditorCore;
struct TAlarmPrintData;
class QPainter;
class QPageLayout;

enum class TPrintKind { Param = 0, Comp = 1, Alarm = 2 };

// The print job's name of each list.
extern const std::array<const char*, 3> kPrintTitles;
// The print areas of the parameter list.
extern const std::array<const char*, 4> kPrintRangeNames;
enum TPrintRange { prAll = 0, prGroup = 1, prWord = 2, prChanged = 3 };

// What the main window hands to printing.
struct TPrintSource {
    TParamEditorCore* Editor = nullptr;  // the active editor window's set; null: none
    std::string EditorCaption;
    std::string ActiveModelName;
    int ActiveStationNo = -1;            // -1: the set came from a file
    // Whether a comparison has been run: without one there is no
    // comparison list to print (an empty one would read "no differences").
    bool CompareDone = false;
    // The compare grid's data rows (code, name, source, destination): the
    // differences, and the codes one side lacks with the value of the other
    // (vantel::ListedRows).
    std::vector<std::array<std::string, 4>> CompareRows;
    // Codes the comparison could not compare (refused by the station, or
    // missing on one side): those not among the rows already are listed on
    // the print after them, with their names.
    std::vector<std::string> NotCompared;
    std::string CompareTarget, CompareModelName;
    const TAlarmPrintData* Alarm = nullptr;  // null: no alarm window data
};

// The page the lists are laid out on, in screen pixels, and the margins of
// the print dialog's printer.
struct TPageFrame {
    double Width = 794, Height = 1123;  // A4 at 96 dpi
    int Left = 60, Right = 15, Top = 63, Bottom = 30, HeaderMargin = 15, LineHeight = 24;
    // The frame of a page layout: its size, and margins that keep the
    // header and table inside what a printer can print — the device's own
    // unprintable edges where it reports them, and never less than a
    // quarter of an inch, which most printers manage.
    static TPageFrame Of(const QPageLayout& layout, double screenDpi);
};

// Entries of the group list for a print area: the configuration's non-empty
// groups as "F : Fundamental functions" (without a set: 9 names in system
// mode, 7 otherwise), the nine index categories, or none.
std::vector<std::string> PrintGroupItems(const TParamEditorCore* core, int range, bool sysMode);

// Keeps the rows (header first) of the chosen print area; groupText is the
// chosen entry of the group list. Texts are trimmed.
using TPrintRow = std::array<std::string, 7>;
std::vector<TPrintRow> FilterPrintRows(const std::vector<TPrintRow>& rows, int range,
                                       const std::string& groupText,
                                       const std::vector<std::string>& wordEntries);

// Where a cell's text may go on to a new line. Whole: nowhere (codes, edit
// marks). Words: at blanks, and after a hyphen, slash or comma inside a
// word, but never inside a number, between a number and its unit, or
// between the digits of "50 000". Range: only between the two ends of a
// range ("25.0 -" / "500.0Hz") or after a comma of a list.
enum class TBreak { Whole, Words, Range };

// The pieces a text may be broken into, in order; joined with a blank where
// blankAfter says so, they give the text back (blank runs as one blank).
struct TTextPiece {
    QString Text;
    bool BlankAfter = false;
};
std::vector<TTextPiece> BreakPieces(const QString& text, TBreak kind);

// Column widths that keep every text whole: each column as wide as its
// widest text (natural) where the room allows; otherwise the columns that
// may wrap are narrowed, widest first, down to their minimum (their widest
// unbreakable piece). Empty when even the minimums do not fit. Widths
// include the cell's inner margins; room is the sum the widths may take.
std::vector<int> FitColumns(const std::vector<int>& natural, const std::vector<int>& minimum,
                            const std::vector<bool>& wraps, int room);
// A text broken into lines no wider than width (screen pixels of the font
// at screenDpi), only where kind allows; a piece wider than the line keeps
// a line of its own, whole.
QStringList WrapText(const QString& text, double width, const QFont& font, double screenDpi,
                     TBreak kind = TBreak::Words);

// Lays cells out as a list without blocks, by the rule that no word or
// value is ever cut: each column as wide as its widest text; where the page
// is too narrow, the columns that may break (breaks) are narrowed, down to
// their widest unbreakable piece, and their texts wrapped within their
// rows; where even that does not fit, the font shrinks down to three
// quarters of its size. False with "Font too large" when nothing fits. Sets
// the grid's cells, widths, row heights, alignment and font.
bool FitPlainList(std::vector<std::vector<QString>> cells, const std::vector<TBreak>& breaks,
                  const TPageFrame& frame, TPrintGrid& grid, TUserMessage* message, double screenDpi = ScreenDpi());

// Metrics of a font as the screen draws it.
QFontMetricsF ScreenFontMetrics(const QFont& font, double screenDpi);

struct THeaderText {
    // By header row: the label and its value; values are drawn in one
    // column after the widest label. Rows with neither are not drawn.
    std::vector<QString> Labels, Values;
    int RightRow = 2;  // row of the date, time and page text
    // A row as one text (label, blank, value).
    QString Row(std::size_t r) const;
};
// The header rows of a list. comment: the parameter page's comment text.
THeaderText HeaderRows(TPrintKind kind, const TPrintSource& source, const std::string& comment,
                       bool commentOn);
// The right-hand text from the enabled parts: date, time, page.
QString RightHeaderText(const QDateTime& when, bool date, bool time, bool page, int pageNo);

// A prepared list, ready for the grid printer.
struct TPrintJob {
    TPrintKind Kind = TPrintKind::Param;
    TPrintGrid Grid;
    THeaderText Header;
    TPrintInfo Info;
    QDateTime When;
    std::string Title;
    // List rows printed: parameter rows (however many blocks share a line),
    // comparison rows (differences, codes one side lacks, codes not
    // compared), alarm items.
    int DataRows = 0;
    // The page it was laid out for; its top margin leaves room for the header.
    TPageFrame Frame;
    // Margins (the preview's left margin is 15), the header routine and the
    // cell colours on the printer.
    void Setup(TGridPrinter& printer, bool preview) const;
    // Draws the page header (left rows, right-hand text) into area.
    void DrawHeader(QPainter& p, int page, int left, int tableRight, int headerTop, double screenDpi) const;
};

// Fills job for kind from source. False with *message ("No job parameter",
// "No comparison result", "No alarm information", "Font too large" with
// what to change, caption "Warning", or the editor's own error) when there
// is nothing to print. info: the page's
// print settings; comment and commentOn from the parameter page.
bool PreparePrintJob(TPrintKind kind, const TPrintSource& source, const TPrintInfo& info,
                     int groupIndex, const std::string& comment, const TPageFrame& frame,
                     TPrintJob& job, TUserMessage* message, double screenDpi = ScreenDpi());

// 0x00BBGGRR as a colour.
QColor ColorFromBgr(std::int32_t bgr);
