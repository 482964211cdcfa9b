#include "printing/PrintLists.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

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

// Base widths of the parameter list's columns (Edit, Code, Name, Setting
// range, Default, Data) in characters of the print font.
constexpr int kParamChars[6] = {5, 5, 36, 15, 26, 26};
// A parameter column block: the six columns, the change mark and a spacer,
// both without width, so that the code column of block b is 8 * b + 1.
constexpr int kBlockCols = 8;

// The unit of the base widths: the mean width of a lower-case letter, what
// names and texts are mostly made of.
double CharWidth(const QFont& font, double dpi) {
    return ScreenFontMetrics(font, dpi).horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) / 26.0;
}

// A column of so many characters, with the cell's inner margins.
int Cols(int chars, double unit) { return static_cast<int>(std::lround(chars * unit)) + 6; }

bool Fits(const TPrintGrid& g, const TPageFrame& f) { return g.TableWidth() <= f.Width - f.Left - f.Right; }

}  // namespace

QColor ColorFromBgr(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QFontMetricsF ScreenFontMetrics(const QFont& font, double screenDpi) {
    // An image at the screen's resolution stands for the screen, so that the
    // metrics are the same with or without a display.
    static QImage ref;
    const int dpm = static_cast<int>(std::lround(screenDpi / 0.0254));
    if (ref.isNull() || ref.dotsPerMeterY() != dpm) {
        ref = QImage(1, 1, QImage::Format_RGB32);
        ref.setDotsPerMeterX(dpm);
        ref.setDotsPerMeterY(dpm);
    }
    return QFontMetricsF(font, &ref);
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

int ColumnBlocks(const TPrintInfo& info, int blockWidth, const TPageFrame& frame) {
    if (!info.ColumnAuto) return std::clamp(info.ColumnCount, 1, 3);
    const double room = frame.Width - frame.Left - frame.Right;
    return std::clamp(blockWidth > 0 ? static_cast<int>(room / blockWidth) : 1, 1, 3);
}

THeaderText HeaderRows(TPrintKind kind, const TPrintSource& s, const std::string& comment, bool commentOn) {
    THeaderText h;
    switch (kind) {
    case TPrintKind::Param:
        h.Left = {Q("File/Inverter: " + s.EditorCaption), Q("Type:          " + s.ActiveModelName),
                  commentOn ? Q("Comment:       " + comment) : QString()};
        h.RightRow = 2;
        break;
    case TPrintKind::Comp: {
        const bool fromStation = s.ActiveStationNo >= 0;
        const bool withComment = commentOn && fromStation;
        h.Left = {Q("Verify source file/Inverter : " + s.EditorCaption),
                  Q("Source Inverter type : " + s.ActiveModelName),
                  withComment ? Q("Verify source comment : " + comment) : QString(),
                  QString(),
                  Q("Verify destination file/Inverter : " + s.CompareTarget),
                  Q("Destination Inverter type: " + s.CompareModelName),
                  withComment ? Q(comment) : QString()};
        h.RightRow = 7;
        break;
    }
    case TPrintKind::Alarm: {
        const std::string station = s.Alarm ? s.Alarm->StationText : std::string();
        const std::string model = s.Alarm ? s.Alarm->ModelText : std::string();
        h.Left = {Q("Inverter: " + station), Q("Type:     " + model),
                  commentOn ? Q("Comment:  " + comment) : QString()};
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
    for (std::size_t r = 0; r < Header.Left.size(); ++r)
        if (!Header.Left[r].isEmpty())
            p.drawText(QPointF(left, headerTop + r * lineH + fm.ascent()), Header.Left[r]);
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
               TPrintGrid& g, TUserMessage* message, double dpi) {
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

    const double unit = CharWidth(g.Font, dpi);
    const bool shown[6] = {info.ItemChange, true, info.ItemParamOn, info.ItemRangeOn, info.ItemDefaultOn, true};
    int blockWidth = 0;
    std::array<int, kBlockCols> widths{};
    for (int c = 0; c < 6; ++c) {
        widths[static_cast<std::size_t>(c)] = shown[c] ? Cols(kParamChars[c], unit) : 0;
        blockWidth += widths[static_cast<std::size_t>(c)] + 1;
    }
    blockWidth += 2;  // the two columns without width
    const int blocks = ColumnBlocks(info, blockWidth, frame);
    for (int b = 0; b < blocks; ++b)
        for (int c = 0; c < kBlockCols; ++c) g.ColWidths.push_back(widths[static_cast<std::size_t>(c)]);
    g.ColAlign.assign(g.ColWidths.size(), Qt::Alignment());
    g.FixedRows = 1;
    if (!Fits(g, frame)) {
        Tell(message, "Font too large");
        return false;
    }

    // Blocks are filled page by page: a page holds the next rows of block 0,
    // then those of block 1 beside them, and so on.
    auto cells = [](const TPrintRow& r) {
        std::vector<QString> v(kBlockCols);
        for (int c = 0; c < 7; ++c) v[static_cast<std::size_t>(c)] = Q(r[static_cast<std::size_t>(c)]);
        return v;
    };
    std::vector<QString> header;
    for (int b = 0; b < blocks; ++b) {
        const std::vector<QString> h = cells(rows.front());
        header.insert(header.end(), h.begin(), h.end());
    }
    g.Cells.push_back(header);
    const int perPage = std::max(1, RowsPerPage(frame.Height, frame.Top, frame.Bottom, frame.LineHeight) - 1);
    const int data = static_cast<int>(rows.size()) - 1;
    for (int start = 0; start < data; start += perPage * blocks) {
        const int onPage = std::min(perPage, data - start);
        for (int i = 0; i < onPage; ++i) {
            std::vector<QString> line;
            for (int b = 0; b < blocks; ++b) {
                const int k = start + b * perPage + i;
                std::vector<QString> part = k < data ? cells(rows[static_cast<std::size_t>(k + 1)]) : std::vector<QString>(kBlockCols);
                line.insert(line.end(), part.begin(), part.end());
            }
            g.Cells.push_back(std::move(line));
        }
    }
    return true;
}

}  // namespace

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
    // The header must end above the table, however many rows it has.
    job.Frame = frame;
    {
        const double lineH = ScreenFontMetrics(g.Font, dpi).height();
        const int headerRows = std::max<int>(static_cast<int>(job.Header.Left.size()), job.Header.RightRow + 1);
        job.Frame.Top = std::max(frame.Top, frame.HeaderMargin + static_cast<int>(std::ceil(headerRows * lineH)) + 4);
    }
    if (kind != TPrintKind::Alarm && !s.Editor) {
        Tell(message, "No job parameter");
        return false;
    }
    const double unit = CharWidth(g.Font, dpi);
    switch (kind) {
    case TPrintKind::Param:
        return ParamGrid(s, info, groupIndex, job.Frame, g, message, dpi);
    case TPrintKind::Comp:
        g.ColWidths = {Cols(5, unit), Cols(36, unit), Cols(20, unit), Cols(20, unit)};
        g.FixedRows = 1;
        g.FixedCols = 1;
        g.Cells.push_back({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Verify source"),
                           QStringLiteral("Verify destination")});
        for (const auto& r : s.CompareRows)
            g.Cells.push_back({Q(Trim(r[0])), Q(Trim(r[1])), Q(Trim(r[2])), Q(Trim(r[3]))});
        break;
    case TPrintKind::Alarm: {
        const std::vector<std::array<std::string, 2>> rows =
            s.Alarm ? s.Alarm->Rows() : std::vector<std::array<std::string, 2>>();
        if (rows.empty()) {
            Tell(message, "No alarm information");
            return false;
        }
        g.ColWidths = {Cols(40, unit), Cols(40, unit)};
        for (const auto& r : rows) g.Cells.push_back({Q(r[0]), Q(r[1])});
        break;
    }
    }
    if (!Fits(g, job.Frame)) {
        Tell(message, "Font too large");
        return false;
    }
    return true;
}
