#include "printing/PrintLists.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "jobs/AlarmPrintData.h"
#include "model/CommaText.h"
#include "model/ParamEditorCore.h"

const std::array<const char*, 3> kPrintTitles = {"Vantel parameter list", "Vantel Parameter comparison",
                                                 "Vantel Alarm monitor"};
const std::array<const char*, 4> kPrintRangeNames = {"All parameters", "Group unit", "Word search unit",
                                                     "Changed from default"};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

void Tell(TUserMessage* m, const char* text) {
    if (m) *m = TUserMessage{text, "Warning"};
}

// A parameter column block: the six columns, the change mark and a spacer,
// both without width, so that the code column of block b is 8 * b + 1.
constexpr int kBlockCols = 8;

// Printed glyphs may run a little wider than the screen's metrics say (the
// printer draws the font at its own resolution): every measure keeps a
// share and a few pixels in hand besides the cell's inner margins (3 each
// side).
constexpr double kSlack = 1.04;
constexpr int kCellPad = 8;

int Need(const QFontMetricsF& fm, const QString& text) {
    return static_cast<int>(std::ceil(fm.horizontalAdvance(text) * kSlack)) + kCellPad;
}
// The text width a column of width w holds.
double Holds(int w) { return (w - kCellPad) / kSlack; }

// The natural width (widest text) and the narrowest width (widest
// unbreakable piece; the whole text where the column does not break) of
// each column.
struct TMeasure {
    std::vector<int> Natural, Minimum;
};
TMeasure Measure(const std::vector<std::vector<QString>>& rows, const std::vector<TBreak>& breaks,
                 const QFontMetricsF& fm) {
    const std::size_t n = breaks.size();
    TMeasure m{std::vector<int>(n, kCellPad), std::vector<int>(n, kCellPad)};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < n && c < row.size(); ++c) {
            const QString& t = row[c];
            if (t.isEmpty()) continue;
            m.Natural[c] = std::max(m.Natural[c], Need(fm, t));
            if (breaks[c] == TBreak::Whole) continue;
            for (const TTextPiece& p : BreakPieces(t, breaks[c])) m.Minimum[c] = std::max(m.Minimum[c], Need(fm, p.Text));
        }
    for (std::size_t c = 0; c < n; ++c)
        m.Minimum[c] = breaks[c] == TBreak::Whole ? m.Natural[c] : std::min(m.Minimum[c], m.Natural[c]);
    return m;
}

// Widths within room. The columns that may break give way in turn: first
// those of the first rank (a list's names: a reader takes a wrapped name
// in, and ranges between their ends), then the others (values that are
// words), so that values stay on one line while names and ranges make room.
std::vector<int> Fit(const TMeasure& m, const std::vector<int>& rank, int room, bool valuesToo) {
    std::vector<int> natural = m.Natural;
    const std::size_t n = natural.size();
    std::vector<bool> first(n), second(n);
    std::vector<int> least = natural;
    for (std::size_t c = 0; c < n; ++c) {
        first[c] = rank[c] == 1;
        second[c] = rank[c] == 2;
        if (first[c]) least[c] = m.Minimum[c];
    }
    std::vector<int> w = FitColumns(natural, least, first, room);
    if (!w.empty() || !valuesToo) return w;
    // The names at their least; then the second rank.
    for (std::size_t c = 0; c < n; ++c)
        if (first[c]) natural[c] = m.Minimum[c];
    std::vector<int> least2 = natural;
    for (std::size_t c = 0; c < n; ++c)
        if (second[c]) least2[c] = m.Minimum[c];
    return FitColumns(natural, least2, second, room);
}

// Breaks the cells of each row that are wider than their column into lines
// where their kind allows; the height of each row.
std::vector<int> WrapRows(std::vector<std::vector<QString>>& rows, const std::vector<int>& widths,
                          const std::vector<TBreak>& breaks, const QFont& font, double dpi, int lineHeight) {
    const QFontMetricsF fm = ScreenFontMetrics(font, dpi);
    std::vector<int> heights;
    const int step = static_cast<int>(std::ceil(fm.lineSpacing()));
    for (auto& row : rows) {
        int lines = 1;
        for (std::size_t c = 0; c < row.size() && c < widths.size() && c < breaks.size(); ++c) {
            if (widths[c] <= 0 || row[c].isEmpty() || Need(fm, row[c]) <= widths[c]) continue;
            const QStringList parts = WrapText(row[c], Holds(widths[c]), font, dpi, breaks[c]);
            lines = std::max(lines, static_cast<int>(parts.size()));
            row[c] = parts.join(QLatin1Char('\n'));
        }
        heights.push_back(lineHeight + (lines - 1) * step);
    }
    return heights;
}

// The rank of each column in Fit: the names and the ranges 1 (they break
// between words or ends), the other breakable columns (values) 2.
std::vector<int> RanksOf(const std::vector<TBreak>& breaks, int nameColumn) {
    std::vector<int> rank(breaks.size(), 0);
    for (std::size_t c = 0; c < breaks.size(); ++c)
        if (breaks[c] != TBreak::Whole)
            rank[c] = static_cast<int>(c) == nameColumn || breaks[c] == TBreak::Range ? 1 : 2;
    return rank;
}

// The font sizes to try, the chosen one first, down to three quarters of it.
std::vector<double> ShrinkSteps(double chosen) {
    std::vector<double> sizes{chosen};
    for (double pt = chosen - 0.25; pt >= chosen * 0.75 - 1e-9; pt -= 0.25) sizes.push_back(pt);
    return sizes;
}

// What to change when the list does not fit the page.
void TooLarge(TUserMessage* m, bool blocks) {
    if (m)
        *m = TUserMessage{std::string("Font too large") + "\n\r" +
                              (blocks ? "Choose a smaller font size or fewer column blocks."
                                      : "Choose a smaller font size."),
                          "Warning"};
}

int Room(const TPageFrame& f) { return static_cast<int>(std::floor(f.Width - f.Left - f.Right)); }

}  // namespace

QColor ColorFromBgr(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

TPageFrame TPageFrame::Of(const QPageLayout& layout, double screenDpi) {
    TPageFrame f;
    const QSizeF page = PageSizeOnScreen(layout, screenDpi);
    f.Width = page.width();
    f.Height = page.height();
    const QMarginsF least = layout.minimumMargins();  // in the layout's units
    const double toPx = screenDpi / 72.0 * QPageLayout(layout).fullRectPoints().width() /
                        std::max(1e-9, layout.fullRect().width());
    const int quarter = static_cast<int>(std::ceil(screenDpi / 4));
    auto edge = [&](int ours, double device) {
        return std::max({ours, quarter, static_cast<int>(std::ceil(device * toPx))});
    };
    const int top = edge(f.HeaderMargin, least.top());
    f.Top += top - f.HeaderMargin;
    f.HeaderMargin = top;
    f.Left = edge(f.Left, least.left());
    f.Right = edge(f.Right, least.right());
    f.Bottom = edge(f.Bottom, least.bottom());
    return f;
}

std::vector<int> FitColumns(const std::vector<int>& natural, const std::vector<int>& minimum,
                            const std::vector<bool>& wraps, int room) {
    const std::size_t n = natural.size();
    int all = 0, fixed = 0, least = 0, widest = 0;
    for (std::size_t c = 0; c < n; ++c) {
        all += natural[c];
        if (wraps[c]) {
            least += minimum[c];
            widest = std::max(widest, natural[c]);
        } else {
            fixed += natural[c];
        }
    }
    if (all <= room) return natural;
    if (fixed + least > room) return {};
    // The widest cap on the wrapped columns that still fits.
    auto widthAt = [&](int cap) {
        std::vector<int> w(n);
        for (std::size_t c = 0; c < n; ++c)
            w[c] = wraps[c] ? std::max(minimum[c], std::min(natural[c], cap)) : natural[c];
        return w;
    };
    auto sum = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
    int lo = 0, hi = widest;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (sum(widthAt(mid)) <= room) lo = mid;
        else hi = mid - 1;
    }
    return widthAt(lo);
}

namespace {
// An image at the screen's resolution stands for the screen, so that the
// metrics are the same with or without a display.
const QImage& ScreenReference(double screenDpi) {
    static QImage ref;
    const int dpm = static_cast<int>(std::lround(screenDpi / 0.0254));
    if (ref.isNull() || ref.dotsPerMeterY() != dpm) {
        ref = QImage(1, 1, QImage::Format_RGB32);
        ref.setDotsPerMeterX(dpm);
        ref.setDotsPerMeterY(dpm);
    }
    return ref;
}
}  // namespace

namespace {

bool IsDigit(QChar c) { return c.isDigit(); }

// A token that is a number ("50", "-10.0", "1,000", "25.0Hz"): never broken.
bool IsNumber(const QString& t) {
    const int start = !t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    return t.size() > start && IsDigit(t[start]);
}

// A unit that follows a number after a blank stays with it.
bool IsUnit(const QString& t) {
    static const QStringList units = {QStringLiteral("h"),     QStringLiteral("Hz"),   QStringLiteral("kHz"),
                                      QStringLiteral("%"),     QStringLiteral("A"),    QStringLiteral("V"),
                                      QStringLiteral("W"),     QStringLiteral("kW"),   QStringLiteral("s"),
                                      QStringLiteral("ms"),    QStringLiteral("min"),  QStringLiteral("deg.C"),
                                      QStringLiteral("N･m"),   QStringLiteral("r/min"), QStringLiteral("mH"),
                                      QStringLiteral("times"), QStringLiteral("pulses")};
    QString bare = t;
    while (!bare.isEmpty() && (bare.back() == QLatin1Char(',') || bare.back() == QLatin1Char(')') ||
                               bare.back() == QLatin1Char(';') || bare.back() == QLatin1Char(':')))
        bare.chop(1);
    return units.contains(bare);
}

// Inside a word, a line may end after a hyphen, slash or comma that joins
// two parts of three letters or more ("Auto-tuning", "Acceleration/
// deceleration"), never inside a number or a unit ("r/min", "-10", "1,000").
QStringList SplitInsideWord(const QString& token) {
    if (IsNumber(token)) return {token};
    QStringList parts;
    int from = 0;
    for (int i = 1; i + 1 < token.size(); ++i) {
        const QChar c = token[i];
        if (c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char(',')) continue;
        if (IsDigit(token[i - 1]) || IsDigit(token[i + 1])) continue;
        if (i - from < 3 || token.size() - i - 1 < 3) continue;
        parts << token.mid(from, i + 1 - from);
        from = i + 1;
    }
    parts << token.mid(from);
    return parts;
}

}  // namespace

std::vector<TTextPiece> BreakPieces(const QString& text, TBreak kind) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = text.trimmed();
    if (kind == TBreak::Whole || trimmed.isEmpty()) return {{trimmed, false}};
    const QStringList tokens = trimmed.split(blanks, Qt::SkipEmptyParts);
    std::vector<TTextPiece> pieces;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens[i];
        // Whether the blank before this token may end a line.
        bool breakBefore = i > 0;
        if (i > 0) {
            const QString& prev = tokens[i - 1];
            if (kind == TBreak::Range) {
                // Only after the dash between the two ends, or after a comma.
                breakBefore = prev == QStringLiteral("-") || prev == QStringLiteral("~") ||
                              prev.endsWith(QLatin1Char(','));
            } else if (IsDigit(prev.back()) && (IsNumber(t) || IsUnit(t))) {
                breakBefore = false;  // "50 000", "247 h"
            } else if (t == QStringLiteral("-") || t == QStringLiteral("~")) {
                breakBefore = false;  // a range's dash stays with its first end
            }
        }
        const QStringList parts = kind == TBreak::Words ? SplitInsideWord(t) : QStringList{t};
        for (int k = 0; k < parts.size(); ++k) {
            if (!pieces.empty() && (k > 0 ? false : !breakBefore)) {
                // Joined to the piece before, with the blank between them.
                pieces.back().Text += QLatin1Char(' ') + parts[k];
                continue;
            }
            if (k == 0 && !pieces.empty()) pieces.back().BlankAfter = true;
            pieces.push_back({parts[k], false});
        }
    }
    return pieces;
}

QStringList WrapText(const QString& text, double width, const QFont& font, double screenDpi, TBreak kind) {
    const QFontMetricsF fm = ScreenFontMetrics(font, screenDpi);
    const std::vector<TTextPiece> pieces = BreakPieces(text, kind);
    QStringList lines;
    QString line;
    bool blank = false;  // a blank follows the line so far
    for (const TTextPiece& p : pieces) {
        const QString joined = line.isEmpty() ? p.Text : line + (blank ? QStringLiteral(" ") : QString()) + p.Text;
        if (!line.isEmpty() && fm.horizontalAdvance(joined) > width) {
            lines << line;
            line = p.Text;
        } else {
            line = joined;
        }
        blank = p.BlankAfter;
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

QFontMetricsF ScreenFontMetrics(const QFont& font, double screenDpi) {
    return QFontMetricsF(font, const_cast<QImage*>(&ScreenReference(screenDpi)));
}

std::vector<std::string> PrintGroupItems(const TParamEditorCore* core, int range, bool sysMode) {
    std::vector<std::string> items;
    auto printName = [](const std::string& editorName) {
        // "F:Fundamental functions" is listed as "F : Fundamental functions".
        const std::size_t colon = editorName.find(':');
        return colon == std::string::npos ? editorName
                                          : editorName.substr(0, colon) + " : " + editorName.substr(colon + 1);
    };
    if (range == prGroup) {
        if (!core) {
            const int n = sysMode ? 9 : 7;
            for (int i = 0; i < n; ++i) items.push_back(printName(TParamEditorCore::kGroupNames[static_cast<std::size_t>(i)]));
            return items;
        }
        const bool a = core->IsAModel();
        const int n = (a ? 8 : 7) + (sysMode ? 2 : 0);
        for (int i = 0; i < n; ++i)
            if (i < static_cast<int>(core->Cfg.AllParam.size()) && !core->Cfg.AllParam[static_cast<std::size_t>(i)].empty())
                items.push_back(printName(a ? TParamEditorCore::kGroupNamesA[static_cast<std::size_t>(i)]
                                            : TParamEditorCore::kGroupNames[static_cast<std::size_t>(i)]));
    } else if (range == prWord) {
        for (const char* n : TParamEditorCore::kIndexNames) items.emplace_back(n);
    }
    return items;
}

std::vector<TPrintRow> FilterPrintRows(const std::vector<TPrintRow>& rows, int range, const std::string& groupText,
                                       const std::vector<std::string>& wordEntries) {
    std::vector<TPrintRow> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        TPrintRow row;
        for (std::size_t c = 0; c < row.size(); ++c) row[c] = Trim(rows[r][c]);
        if (r == 0) {
            out.push_back(row);
            continue;
        }
        const std::string& code = row[TParamEditorCore::colCode];
        bool keep = true;
        switch (range) {
        case prGroup:
            keep = !groupText.empty() && code.find(groupText[0]) != std::string::npos;
            break;
        case prWord:
            keep = std::any_of(wordEntries.begin(), wordEntries.end(), [&code](const std::string& e) {
                return !e.empty() && code.find(e) != std::string::npos;
            });
            break;
        case prChanged:
            if (row[TParamEditorCore::colDefault] == "-") {
                row[TParamEditorCore::colEdit] = " ";
                keep = true;
            } else {
                keep = !row[TParamEditorCore::colEdit].empty();
            }
            break;
        default:
            break;
        }
        if (keep) out.push_back(row);
    }
    return out;
}

QString THeaderText::Row(std::size_t r) const {
    const QString label = r < Labels.size() ? Labels[r] : QString();
    const QString value = r < Values.size() ? Values[r] : QString();
    if (label.isEmpty()) return value;
    return value.isEmpty() ? label : label + QLatin1Char(' ') + value;
}

THeaderText HeaderRows(TPrintKind kind, const TPrintSource& s, const std::string& comment, bool commentOn) {
    THeaderText h;
    switch (kind) {
    case TPrintKind::Param:
        h.Labels = {QStringLiteral("File/Inverter:"), QStringLiteral("Type:"),
                    commentOn ? QStringLiteral("Comment:") : QString()};
        h.Values = {Q(s.EditorCaption), Q(s.ActiveModelName), commentOn ? Q(comment) : QString()};
        h.RightRow = 2;
        break;
    case TPrintKind::Comp: {
        const bool fromStation = s.ActiveStationNo >= 0;
        const bool withComment = commentOn && fromStation;
        h.Labels = {QStringLiteral("Verify source file/Inverter :"),
                    QStringLiteral("Source Inverter type :"),
                    withComment ? QStringLiteral("Verify source comment :") : QString(),
                    QString(),
                    QStringLiteral("Verify destination file/Inverter :"),
                    QStringLiteral("Destination Inverter type:"),
                    QString()};
        h.Values = {Q(s.EditorCaption), Q(s.ActiveModelName), withComment ? Q(comment) : QString(), QString(),
                    Q(s.CompareTarget), Q(s.CompareModelName), withComment ? Q(comment) : QString()};
        h.RightRow = 7;
        break;
    }
    case TPrintKind::Alarm: {
        const std::string station = s.Alarm ? Trim(s.Alarm->StationText) : std::string();
        const std::string model = s.Alarm ? Trim(s.Alarm->ModelText) : std::string();
        h.Labels = {QStringLiteral("Inverter:"), QStringLiteral("Type:"),
                    commentOn ? QStringLiteral("Comment:") : QString()};
        h.Values = {Q(station), Q(model), commentOn ? Q(comment) : QString()};
        h.RightRow = 2;
        break;
    }
    }
    return h;
}

QString RightHeaderText(const QDateTime& when, bool date, bool time, bool page, int pageNo) {
    QString s;
    if (date) s += QStringLiteral("Date:") + when.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("  ");
    if (time) s += QStringLiteral("Time:") + when.toString(QStringLiteral("hh:mm")) + QStringLiteral("  ");
    if (page) s += QStringLiteral("Page.") + QStringLiteral("%1").arg(pageNo, 3);
    return s;
}

void TPrintJob::DrawHeader(QPainter& p, int page, int left, int tableRight, int headerTop, double dpi) const {
    const QFontMetricsF fm = ScreenFontMetrics(Grid.Font, dpi);
    const double lineH = fm.height();
    p.setPen(Qt::black);
    // Values start in one column after the widest label: blanks would not
    // line them up in a proportional font.
    double labels = 0;
    for (const QString& l : Header.Labels) labels = std::max(labels, fm.horizontalAdvance(l));
    const double valueX = left + (labels > 0 ? labels + fm.horizontalAdvance(QStringLiteral("  ")) : 0);
    for (std::size_t r = 0; r < std::max(Header.Labels.size(), Header.Values.size()); ++r) {
        const double y = headerTop + static_cast<double>(r) * lineH + fm.ascent();
        if (r < Header.Labels.size() && !Header.Labels[r].isEmpty()) p.drawText(QPointF(left, y), Header.Labels[r]);
        if (r < Header.Values.size() && !Header.Values[r].isEmpty()) p.drawText(QPointF(valueX, y), Header.Values[r]);
    }
    const QString right = RightHeaderText(When, Info.HeaderDateOn, Info.HeaderTimeOn, Info.HeaderPageOn, page);
    if (right.isEmpty()) return;
    const double end = tableRight - fm.horizontalAdvance(QStringLiteral("____"));
    p.drawText(QPointF(end - fm.horizontalAdvance(right), headerTop + Header.RightRow * lineH + fm.ascent()), right);
}

void TPrintJob::Setup(TGridPrinter& g, bool preview) const {
    const TPageFrame& f = Frame;
    g.Title = Title;
    g.LeftMargin = preview ? 15 : f.Left;
    g.RightMargin = f.Right;
    g.BottomMargin = f.Bottom;
    g.HeaderMargin = f.HeaderMargin;
    g.LineHeight = f.LineHeight;
    g.TopMargin = f.Top;
    const double dpi = g.ScreenDpiValue;
    const TGridPrinter* gp = &g;
    g.OnHeader = [this, gp, dpi](QPainter& p, int page, QRect area) {
        DrawHeader(p, page, area.left(), gp->LeftMargin + Grid.TableWidth(), area.top(), dpi);
    };
    const QColor text = ColorFromBgr(Info.FixColTextColor), back = ColorFromBgr(Info.FixColBackColor);
    const TPrintKind kind = Kind;
    g.OnChangeCellColor = [kind, text, back](int col, int, QColor& t, QColor& b) {
        const bool fixed = kind == TPrintKind::Param ? col % kBlockCols == 1 : kind == TPrintKind::Comp && col == 0;
        if (fixed) {
            t = text;
            b = back;
        }
    };
}

namespace {

bool ParamGrid(const TPrintSource& s, const TPrintInfo& info, int groupIndex, const TPageFrame& frame,
               TPrintGrid& g, int& dataRows, TUserMessage* message, double dpi) {
    TParamEditorCore& core = *s.Editor;
    bool ok = true;
    TUserMessage composeMessage;
    const std::vector<TParamEditorCore::TGridRow> composed = core.ComposePrintRows(&ok, &composeMessage);
    if (!ok) {
        if (message) *message = composeMessage;
        return false;
    }
    const std::vector<std::string> groups = PrintGroupItems(&core, info.PrintRange, core.SysMode);
    const std::string groupText =
        groupIndex >= 0 && groupIndex < static_cast<int>(groups.size()) ? groups[static_cast<std::size_t>(groupIndex)] : std::string();
    std::vector<std::string> words;
    if (info.PrintRange == prWord) {
        for (std::size_t k = 0; k < TParamEditorCore::kIndexNames.size(); ++k)
            if (groupText == TParamEditorCore::kIndexNames[k] && k < core.Cfg.Word.size())
                words = vantel::SplitCommaText(core.Cfg.Word[k]);
    }
    const std::vector<TPrintRow> rows = FilterPrintRows(composed, info.PrintRange, groupText, words);
    dataRows = static_cast<int>(rows.size()) - 1;

    // One block's cells, the header first; a column not printed is empty.
    const bool shown[kBlockCols] = {info.ItemChange, true, info.ItemParamOn, info.ItemRangeOn, info.ItemDefaultOn,
                                    true, false, false};
    std::vector<std::vector<QString>> cells;
    for (const TPrintRow& r : rows) {
        std::vector<QString> v(kBlockCols);
        for (int c = 0; c < 7; ++c)
            if (shown[c] || c == TParamEditorCore::colChange) v[static_cast<std::size_t>(c)] = Q(r[static_cast<std::size_t>(c)]);
        cells.push_back(std::move(v));
    }
    // Names wrap at blanks, ranges between their ends, and values that are
    // words (a value-text list's entry) at blanks as a last resort; the edit
    // mark, the code and a number with its unit never break.
    const std::vector<TBreak> breaks = {TBreak::Whole, TBreak::Whole, TBreak::Words, TBreak::Range,
                                        TBreak::Words, TBreak::Words, TBreak::Whole, TBreak::Whole};
    const std::vector<int> ranks = RanksOf(breaks, TParamEditorCore::colName);
    std::vector<std::vector<QString>> measured = cells;
    for (auto& v : measured) v[TParamEditorCore::colChange].clear();
    auto measureAt = [&](double pt) {
        QFont f = g.Font;
        f.setPointSizeF(pt);
        TMeasure m = Measure(measured, breaks, ScreenFontMetrics(f, dpi));
        for (std::size_t c = 0; c < kBlockCols; ++c)
            if (!shown[c]) m.Natural[c] = m.Minimum[c] = 0;
        return m;
    };
    // A block's widths may take its share of the room less one pixel per
    // column.
    auto blockRoom = [&](int blocks) { return Room(frame) / blocks - kBlockCols; };
    const double chosen = g.Font.pointSizeF();
    const TMeasure atChosen = measureAt(chosen);
    int blocks = std::clamp(info.ColumnCount, 1, 3);
    if (info.ColumnAuto) {
        // As many blocks as fit at the chosen size with every value on one
        // line (names may wrap at blanks); else one.
        blocks = 1;
        for (int b = 3; b > 1; --b)
            if (!Fit(atChosen, ranks, blockRoom(b), false).empty()) {
                blocks = b;
                break;
            }
    }
    // The chosen size with the names wrapped if need be; then smaller sizes,
    // down to three quarters; only then values that are words wrap too.
    std::vector<int> widths;
    for (bool second : {false, true}) {
        for (double pt : ShrinkSteps(chosen)) {
            widths = Fit(pt == chosen ? atChosen : measureAt(pt), ranks, blockRoom(blocks), second);
            if (!widths.empty()) {
                g.Font.setPointSizeF(pt);
                break;
            }
        }
        if (!widths.empty()) break;
    }
    if (widths.empty()) {
        TooLarge(message, blocks > 1);
        return false;
    }
    const std::vector<int> heights = WrapRows(cells, widths, breaks, g.Font, dpi, frame.LineHeight);
    for (int b = 0; b < blocks; ++b) g.ColWidths.insert(g.ColWidths.end(), widths.begin(), widths.end());
    // A row's cells start on one line, however many lines each takes.
    g.ColAlign.assign(g.ColWidths.size(), Qt::AlignLeft | Qt::AlignTop);
    g.FixedRows = 1;

    std::vector<QString> header;
    for (int b = 0; b < blocks; ++b) header.insert(header.end(), cells.front().begin(), cells.front().end());
    g.Cells.push_back(header);
    g.RowHeights.push_back(heights.front());

    // Blocks are filled page by page: a page holds the next rows of block 0,
    // then those of block 1 beside them, and so on; a line is as high as
    // its highest cell, and a page takes as many lines as fit.
    const double room = frame.Height - frame.Top - frame.Bottom - heights.front();
    const int data = dataRows;
    auto rowHeight = [&heights](int k) { return heights[static_cast<std::size_t>(k) + 1]; };
    const int most = std::max(1, static_cast<int>(room / frame.LineHeight));
    for (int start = 0; start < data;) {
        int n = most;
        for (; n > 1; --n) {
            double used = 0;
            for (int i = 0; i < n && start + i < data; ++i) {
                int h = 0;
                for (int b = 0; b < blocks; ++b)
                    if (start + b * n + i < data) h = std::max(h, rowHeight(start + b * n + i));
                used += h;
            }
            if (used <= room) break;
        }
        if (start > 0) g.PageBreaks.push_back(g.RowCount());
        const int onPage = std::min(n, data - start);
        for (int i = 0; i < onPage; ++i) {
            std::vector<QString> line;
            int h = 0;
            for (int b = 0; b < blocks; ++b) {
                const int k = start + b * n + i;
                if (k < data) {
                    const auto& part = cells[static_cast<std::size_t>(k) + 1];
                    line.insert(line.end(), part.begin(), part.end());
                    h = std::max(h, rowHeight(k));
                } else {
                    line.insert(line.end(), kBlockCols, QString());
                }
            }
            g.Cells.push_back(std::move(line));
            g.RowHeights.push_back(h);
        }
        start += n * blocks;
    }
    return true;
}

// A list without blocks: its widths from its texts, its long cells wrapped
// where their kind allows; the font shrinks only when that is not enough.
// The first column that breaks by words is the one that gives way first.
bool PlainGrid(std::vector<std::vector<QString>> cells, const std::vector<TBreak>& breaks, const TPageFrame& frame,
               TPrintGrid& g, TUserMessage* message, double dpi) {
    const int room = Room(frame) - static_cast<int>(breaks.size());
    int nameColumn = -1;
    for (std::size_t c = 0; c < breaks.size() && nameColumn < 0; ++c)
        if (breaks[c] == TBreak::Words) nameColumn = static_cast<int>(c);
    const std::vector<int> ranks = RanksOf(breaks, nameColumn);
    const double chosen = g.Font.pointSizeF();
    std::vector<int> widths;
    for (bool second : {false, true}) {
        for (double pt : ShrinkSteps(chosen)) {
            QFont f = g.Font;
            f.setPointSizeF(pt);
            widths = Fit(Measure(cells, breaks, ScreenFontMetrics(f, dpi)), ranks, room, second);
            if (!widths.empty()) {
                g.Font = f;
                break;
            }
        }
        if (!widths.empty()) break;
    }
    if (widths.empty()) {
        TooLarge(message, false);
        return false;
    }
    g.RowHeights = WrapRows(cells, widths, breaks, g.Font, dpi, frame.LineHeight);
    g.ColWidths = widths;
    g.ColAlign.assign(widths.size(), Qt::AlignLeft | Qt::AlignTop);
    g.Cells = std::move(cells);
    return true;
}

}  // namespace

bool FitPlainList(std::vector<std::vector<QString>> cells, const std::vector<TBreak>& breaks, const TPageFrame& frame,
                  TPrintGrid& g, TUserMessage* message, double dpi) {
    return PlainGrid(std::move(cells), breaks, frame, g, message, dpi);
}

bool PreparePrintJob(TPrintKind kind, const TPrintSource& s, const TPrintInfo& info, int groupIndex,
                     const std::string& comment, const TPageFrame& frame, TPrintJob& job, TUserMessage* message,
                     double dpi) {
    job = TPrintJob();
    job.Kind = kind;
    job.Info = info;
    job.Title = kPrintTitles[static_cast<std::size_t>(kind)];
    job.When = QDateTime::currentDateTime();
    job.Header = HeaderRows(kind, s, comment, info.HeaderCommOn);
    TPrintGrid& g = job.Grid;
    g.Font = QFont(Q(info.FontKind));
    g.Font.setPointSize(std::max(1, info.FontSize));
    job.Frame = frame;
    {
        const QFontMetricsF fm = ScreenFontMetrics(g.Font, dpi);
        // A row holds a line of the font, however large.
        job.Frame.LineHeight = std::max(frame.LineHeight, static_cast<int>(std::ceil(fm.height())) + 8);
        // The header must end above the table, however many rows it has.
        const int headerRows = std::max<int>(static_cast<int>(job.Header.Labels.size()), job.Header.RightRow + 1);
        job.Frame.Top =
            std::max(frame.Top, frame.HeaderMargin + static_cast<int>(std::ceil(headerRows * fm.height())) + 4);
    }
    if (kind != TPrintKind::Alarm && !s.Editor) {
        Tell(message, "No job parameter");
        return false;
    }
    switch (kind) {
    case TPrintKind::Param:
        return ParamGrid(s, info, groupIndex, job.Frame, g, job.DataRows, message, dpi);
    case TPrintKind::Comp: {
        if (!s.CompareDone) {
            Tell(message, "No comparison result");
            return false;
        }
        std::vector<std::vector<QString>> cells{{QStringLiteral("Code"), QStringLiteral("Name"),
                                                 QStringLiteral("Verify source"), QStringLiteral("Verify destination")}};
        for (const auto& r : s.CompareRows)
            cells.push_back({Q(Trim(r[0])), Q(Trim(r[1])), Q(Trim(r[2])), Q(Trim(r[3]))});
        // What could not be compared follows the differences, so that the
        // list never reads as "no differences" for a code nobody compared; a
        // code one side lacks is listed already, with the other side's value.
        for (const std::string& code : s.NotCompared) {
            if (std::any_of(s.CompareRows.begin(), s.CompareRows.end(),
                            [&code](const std::array<std::string, 4>& r) { return Trim(r[0]) == code; }))
                continue;
            std::string name;
            const int i = s.Editor->Cfg.IndexOfCode(code);
            if (i >= 0) {
                const std::vector<std::string> items = s.Editor->Cfg.RowItems(static_cast<std::size_t>(i));
                if (items.size() > TKorvanCfgFile::riName) name = items[TKorvanCfgFile::riName];
            }
            cells.push_back({Q(code), Q(Trim(name)), QStringLiteral("Not compared"), QStringLiteral("Not compared")});
        }
        job.DataRows = static_cast<int>(cells.size()) - 1;
        g.FixedRows = 1;
        g.FixedCols = 1;
        return PlainGrid(std::move(cells), {TBreak::Whole, TBreak::Words, TBreak::Words, TBreak::Words}, job.Frame, g,
                         message, dpi);
    }
    case TPrintKind::Alarm: {
        const std::vector<std::array<std::string, 2>> rows =
            s.Alarm ? s.Alarm->Rows() : std::vector<std::array<std::string, 2>>();
        if (rows.empty()) {
            Tell(message, "No alarm information");
            return false;
        }
        std::vector<std::vector<QString>> cells;
        for (const auto& r : rows) cells.push_back({Q(Trim(r[0])), Q(Trim(r[1]))});
        job.DataRows = static_cast<int>(rows.size());
        return PlainGrid(std::move(cells), {TBreak::Words, TBreak::Words}, job.Frame, g, message, dpi);
    }
    }
    return false;
}
