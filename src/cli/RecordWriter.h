#pragma once
// The one output form of every command that prints records: plain
// tab-separated text by default, CSV with --csv, JSON with --json, the same
// field names in each.
//
// Plain text: a header line of the field names and one line per record,
// fields separated by tabs (Table); or, for commands whose plain output has
// always been assignments, "FIELD0=FIELD1" per record (Assignments, two
// fields) or "name=value" per field of a single record (FieldLines).
// CSV: the header and the records as comma text, lines ending in CR LF;
// fields holding a comma, a quote, a blank or a control character are quoted
// with inner quotes doubled.
// JSON: an array with one object per record, one record per line, keys in
// field order; number fields are JSON numbers, and an empty value is null in
// every field, so a reader never has to tell "" from "not known".
//
// The field names are the record schema shared by every command (documented
// in docs/records.md); a command whose plain output copies a window's grid
// gives its fields the grid's column titles for the plain and CSV header.
//
// Records are written as they come (and flushed), so a command talking to
// stations shows each answer at once; the header, or the JSON bracket, goes
// out with the first record or at Finish, whichever is first.
#include <cstdio>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vantel::cli {

enum class RecordFormat { Text, Csv, Json };
enum class TextLayout { Table, Assignments, FieldLines };

struct RecordField {
    std::string name;
    bool number = false;  // a whole number: a JSON number (text that is none stays a string)
    // The plain-text and CSV header of the field; the name when empty.
    std::string title = {};
    bool fraction = false;  // with number: a decimal fraction is allowed (1.25)
};

// Adds --csv and --json (which exclude each other) to a command.
void AddRecordFormatOptions(CLI::App& command, RecordFormat& format);

class RecordWriter {
public:
    RecordWriter(std::FILE* out, RecordFormat format, std::vector<RecordField> fields,
                 TextLayout layout = TextLayout::Table);
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    // Finishes the output (a JSON array is closed on every way out).
    ~RecordWriter();

    // One record, a value per field.
    void Row(const std::vector<std::string>& values);
    // Ends the output; false when it did not all reach the stream.
    bool Finish();

private:
    void Begin();
    std::string JsonRecord(const std::vector<std::string>& values) const;

    std::FILE* out_;
    RecordFormat format_;
    std::vector<RecordField> fields_;
    TextLayout layout_;
    bool begun_ = false, finished_ = false;
    std::size_t rows_ = 0;
};

}  // namespace vantel::cli
