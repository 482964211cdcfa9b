/*
 * Compares two parameter sets code by code over the definition rows, then turns the result into
 * grid rows. CompareSets indexes each side once with IndexLines, walks cfg's rows in order, and
 * writes one comma-text line per differing or missing code. CompareRowOf reads those lines back by
 * position: 0 code, 1 name, 2 and 3 the raw side texts, 4 to 8 definition items. Any change to the
 * field order in CompareSets must therefore be mirrored there. The index holds string_views into
 * the caller's line vectors, so it lives only inside one CompareSets call.
 */
#include "model/CompareSets.h"

#include <string_view>
#include <unordered_map>

#include "model/CommaText.h"
#include "model/KorvanCfgFile.h"
#include "model/ParamRow.h"

namespace vantel {

namespace {

// A side's value texts by code: the text before the first comma of a line
// is its code, the rest its value text. The first line of a code counts.
using TValueIndex = std::unordered_map<std::string_view, std::string_view>;

// emplace never replaces an existing entry, so a code's first line wins. A line without a comma
// maps its whole text to an empty value. For example, "F03,600" gives "F03" to "600", and a bare
// "F03" gives "F03" to "". So "F03" and "F03," compare as equal.
TValueIndex IndexLines(const std::vector<std::string>& lines) {
    TValueIndex index;
    index.reserve(lines.size() * 2);
    for (const std::string& line : lines) {
        const std::string_view text(line);
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            index.emplace(text, std::string_view());
        } else {
            index.emplace(text.substr(0, comma), text.substr(comma + 1));
        }
    }
    return index;
}

// Definition rows may carry fewer items than an index asks for; a short row yields an empty field
// instead of an out-of-range access.
std::string Item(const std::vector<std::string>& items, std::size_t i) {
    return i < items.size() ? items[i] : std::string();
}

// Unlike QuoteCommaItem this quotes every time, so the name field is always in double quotes;
// inner quotes are doubled so SplitCommaText reads it back unchanged.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

TCompareResult CompareSets(const TKorvanCfgFile& cfg, const std::vector<std::string>& source,
                           const std::vector<std::string>& destination, bool sysMode,
                           const std::function<void(int, int)>& progress) {
    TCompareResult result;
    const TValueIndex src = IndexLines(source);
    const TValueIndex dst = IndexLines(destination);
    const int total = static_cast<int>(cfg.ParamDef.size());
    for (int i = 0; i < total; ++i) {
        const TParamRow& row = cfg.Row(static_cast<std::size_t>(i));
        const std::string& code = row.Code;
        // break, not continue: every row after the first "u"/"n" row is skipped whatever its
        // group. That row itself is neither counted in RowsCompared nor reported to progress.
        if (!sysMode && !code.empty() && (code[0] == 'u' || code[0] == 'n')) break;
        ++result.RowsCompared;
        const auto s = src.find(code);
        const auto d = dst.find(code);
        // Texts are compared byte for byte, so "0600" and "600" differ. A code present and equal
        // on both sides produces no line.
        if (s == src.end() || d == dst.end() || s->second != d->second) {
            const bool missing = s == src.end() || d == dst.end();
            if (missing) result.NotCompared.push_back(code);
            // Example: code F03, name Max freq, source "600", destination "0600" gives F03,"Max
            // freq",600,0600, followed by the type, format, scale, unit and special-value items.
            const std::vector<std::string> items = row.Items();
            std::string line = QuoteCommaItem(code);
            line += ',';
            line += Quoted(Item(items, TKorvanCfgFile::riName));
            // This order fixes CompareRowOf's positions 2 to 8. A side lacking the code
            // contributes an empty field, the same as a side whose value text is empty.
            for (const std::string& field :
                 {s == src.end() ? std::string() : std::string(s->second),
                  d == dst.end() ? std::string() : std::string(d->second), Item(items, TKorvanCfgFile::riDataType),
                  Item(items, TKorvanCfgFile::riDispFormat), Item(items, TKorvanCfgFile::riScale),
                  Item(items, TKorvanCfgFile::riUnit), Item(items, TKorvanCfgFile::riSpecialValues)}) {
                line += ',';
                line += QuoteCommaItem(field);
            }
            (missing ? result.MissingLines : result.Lines).push_back(std::move(line));
        }
        if (progress) progress(i + 1, total);
    }
    return result;
}

TCompareRow CompareRowOf(const std::string& resultLine, const TTextListFn& lists) {
    const std::vector<std::string> f = SplitCommaText(resultLine);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    // A unit of "-" means no unit; any other text, empty included, is appended as is.
    const std::string unit = field(7) == "-" ? std::string() : field(7);
    // Named members rather than a structured binding: the lambda below uses
    // them, which clang before 16 cannot capture.
    const auto special = SplitSpecialValues(field(8));
    const std::string& a = special.first;
    const std::string& b = special.second;
    const int dataType = ItemInt(field(4));
    const int dispFormat = ItemInt(field(5));
    const int scale = ItemInt(field(6));
    auto text = [&](const std::string& raw) {
        if (raw.empty()) return std::string();  // that side has no line for the code
        // Special values are matched against the raw text before any formatting. An empty special
        // value never matches, so a row with no specials always formats.
        if ((!a.empty() && raw == a) || (!b.empty() && raw == b)) return raw + unit;
        return FormatValueWith(ItemInt(raw), dataType, false, scale, dispFormat, lists) + unit;
    };
    // SplitCommaText has already removed the name's enclosing quotes, so Name holds the plain
    // text.
    return {field(0), field(1), text(field(2)), text(field(3))};
}

std::vector<TCompareRow> CompareRows(const std::vector<std::string>& resultLines, const TTextListFn& lists) {
    std::vector<TCompareRow> rows;
    rows.reserve(resultLines.size());
    for (const std::string& line : resultLines) rows.push_back(CompareRowOf(line, lists));
    return rows;
}

std::vector<TCompareRow> ListedRows(const TCompareResult& result, const TTextListFn& lists) {
    std::vector<TCompareRow> rows = CompareRows(result.Lines, lists);
    // r is a copy, so the sides can be filled without touching the rows' source. A row both sides
    // lack shows kMissingSide twice.
    for (TCompareRow r : CompareRows(result.MissingLines, lists)) {
        if (r.Source.empty()) r.Source = kMissingSide;
        if (r.Destination.empty()) r.Destination = kMissingSide;
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace vantel
