/*
 * Writes records to a stream in plain text, CSV or JSON, sending out each record as it comes.
 * Begin writes the header or the opening JSON bracket once, lazily, on the first Row or at Finish.
 * Row formats one record and flushes it. Finish closes a JSON array and reports whether everything
 * reached the stream; the destructor calls it, so the output is closed on every way out. rows_
 * decides whether a JSON record needs a leading comma, and JsonRecord types each value by its
 * field's flags.
 */
#include "RecordWriter.h"

#include "model/CommaText.h"
#include "model/IniFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace vantel::cli {

namespace {
// A plain decimal number ("12.5", "-0.25"), nothing else: no exponent, no
// hexadecimal, no blanks, no "inf".
bool Decimal(const std::string& text, double& out) {
    // The counts decide validity: "-0.25" skips the sign, counts 3 digits and 1 point, and is
    // accepted; "1.2.3" has 2 points and "-" has no digit, so both are rejected before from_chars
    // runs.
    std::size_t i = text[0] == '-' ? 1 : 0, digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '.') ++points;
        else if (text[i] >= '0' && text[i] <= '9') ++digits;
        else return false;
    }
    if (!digits || points > 1) return false;
    // from_chars, not strtod: the offscreen Qt of some commands sets the
    // user's locale, whose decimal separator may be a comma.
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}
}  // namespace

void AddRecordFormatOptions(CLI::App& command, RecordFormat& format) {
    // Each flag sets the shared format when given; with neither flag the caller's initial value
    // stays.
    CLI::Option* csv = command.add_flag_callback(
        "--csv", [&format] { format = RecordFormat::Csv; }, "print records as CSV (comma text, CR LF)");
    CLI::Option* json = command.add_flag_callback(
        "--json", [&format] { format = RecordFormat::Json; }, "print records as a JSON array of objects");
    // Exclusion is set both ways, so CLI11 refuses the pair whichever flag comes first.
    csv->excludes(json);
    json->excludes(csv);
}

RecordWriter::RecordWriter(std::FILE* out, RecordFormat format, std::vector<RecordField> fields, TextLayout layout)
    : out_(out), format_(format), fields_(std::move(fields)), layout_(layout) {
    // Row reads values[0] and values[1] for this layout, so any other field count is refused at
    // construction.
    if (layout_ == TextLayout::Assignments && fields_.size() != 2)
        throw std::logic_error("assignment lines need two fields");
}

RecordWriter::~RecordWriter() { Finish(); }

void RecordWriter::Begin() {
    // Begin is called from both Row and Finish, so this guard keeps the header from being written
    // twice.
    if (begun_) return;
    begun_ = true;
    std::vector<std::string> names;
    // A field with a title (a grid column heading) shows it in the header; JSON keys always use
    // the name.
    for (const RecordField& f : fields_) names.push_back(f.title.empty() ? f.name : f.title);
    std::string text;
    switch (format_) {
    case RecordFormat::Text:
        // Only the Table layout has a header; Assignments and FieldLines print no header at all.
        if (layout_ == TextLayout::Table) {
            for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "\t" : "") + names[i];
            text += '\n';
        }
        break;
    case RecordFormat::Csv:
        text = BuildCommaText(names) + "\r\n";
        break;
    case RecordFormat::Json:
        text = "[";
        break;
    }
    std::fwrite(text.data(), 1, text.size(), out_);
}

std::string RecordWriter::JsonRecord(const std::vector<std::string>& values) const {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string& v = values[i];
        const RecordField& f = fields_[i];
        std::int32_t n = 0;
        double d = 0;
        // Checks run in order: empty becomes null, then a whole number, then a decimal if fraction
        // is set, else the text. With number and fraction set, "1.25" fails ParseInt32 and becomes
        // 1.25; "n/a" stays a string.
        if (v.empty())
            record[f.name] = nullptr;
        else if (f.number && vantel::ParseInt32(v, false, n))
            record[f.name] = n;
        else if (f.number && f.fraction && Decimal(v, d))
            record[f.name] = d;
        else
            record[f.name] = v;
    }
    // Texts of definition files need not be UTF-8: bytes that are not
    // become U+FFFD rather than an invalid document.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void RecordWriter::Row(const std::vector<std::string>& values) {
    // One value per field is required; Assignments additionally relies on exactly two fields,
    // which the constructor checks.
    if (values.size() != fields_.size()) throw std::logic_error("a record needs one value per field");
    Begin();
    std::string text;
    switch (format_) {
    case RecordFormat::Text:
        switch (layout_) {
        case TextLayout::Table:
            for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "\t" : "") + values[i];
            text += '\n';
            break;
        case TextLayout::Assignments:
            text = values[0] + "=" + values[1] + "\n";
            break;
        case TextLayout::FieldLines:
            for (std::size_t i = 0; i < values.size(); ++i) text += fields_[i].name + "=" + values[i] + "\n";
            break;
        }
        break;
    case RecordFormat::Csv:
        text = BuildCommaText(values) + "\r\n";
        break;
    case RecordFormat::Json:
        // A comma goes before every record but the first. Two rows give "[\n{..},\n{..}" and
        // Finish adds "\n]\n".
        text = (rows_ ? ",\n" : "\n") + JsonRecord(values);
        break;
    }
    ++rows_;
    std::fwrite(text.data(), 1, text.size(), out_);
    // Flushing after each record lets a slow station's answer appear at once.
    std::fflush(out_);
}

bool RecordWriter::Finish() {
    // A second call, including the one from the destructor, returns true without writing again.
    if (finished_) return true;
    finished_ = true;
    // Begin runs even with no rows, so empty output still has its header, or "[" which becomes
    // "[]\n".
    Begin();
    if (format_ == RecordFormat::Json) std::fputs(rows_ ? "\n]\n" : "]\n", out_);
    return std::fflush(out_) == 0 && !std::ferror(out_);
}

}  // namespace vantel::cli
