// The record output of vantel-cli (plain, CSV, JSON) and its progress line,
// in-process: quoting and escaping cases no shipped file contains.
#include "Progress.h"
#include "RecordWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vantel::cli;

namespace {

// Everything a writer prints, through a memory stream.
std::string Written(RecordFormat format, const std::vector<RecordField>& fields,
                    const std::vector<std::vector<std::string>>& rows, TextLayout layout = TextLayout::Table) {
    // open_memstream grows buf as the writer prints, and buf and size hold the final bytes only
    // once the stream is flushed or closed, so the writer must be gone before fclose below.
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* f = ::open_memstream(&buf, &size);
    {
        // The inner scope destroys the writer before the stream is closed, so whatever its
        // destructor still prints lands in buf too.
        RecordWriter w(f, format, fields, layout);
        for (const auto& r : rows) w.Row(r);
        EXPECT_TRUE(w.Finish());
    }
    std::fclose(f);
    std::string out(buf, size);
    // The memory stream's buffer is the caller's to release with free once it has been copied into
    // out.
    std::free(buf);
    return out;
}

// The loop stops at the first read that returns 0 or -1, such as end of file once every write end
// is closed or a nonblocking descriptor with nothing left; either way the bytes so far are
// returned.
std::string ReadAvailable(int fd) {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

}  // namespace

TEST(RecordWriter, CsvQuotesExactlyTheFieldsThatNeedIt) {
    struct Case {
        std::string field, csv;
    } cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"tab\there", "\"tab\there\""},
        {" ", "\" \""},
        {"0,80 - 500V", "\"0,80 - 500V\""},
        {"N\xef\xbd\xa5m", "N\xef\xbd\xa5m"},  // bytes above ASCII are text, not separators
    };
    for (const Case& c : cases) {
        // Each case is the first of two fields with "x" after it, under a header "a,b" that itself
        // needs no quoting; for "a,b" the expected text is a,b CRLF, then "a,b" in quotes, then ,x
        // CRLF.
        EXPECT_EQ(Written(RecordFormat::Csv, {{"a"}, {"b"}}, {{c.field, "x"}}), "a,b\r\n" + c.csv + ",x\r\n")
            << c.field;
    }
    // An empty field in the middle is nothing; an empty last field is "" so a
    // reader still sees the field.
    EXPECT_EQ(Written(RecordFormat::Csv, {{"a"}, {"b"}, {"c"}}, {{"", "", ""}}), "a,b,c\r\n,,\"\"\r\n");
}

TEST(RecordWriter, JsonParsesBackToTheSameRecords) {
    const std::vector<std::vector<std::string>> rows = {
        {"F03", "700", "quote \" backslash \\ slash /"},
        {"M09", "-12", "new\nline\ttab\x01"},
        {"S05", "0x10", ""},  // not a decimal number: stays text
    };
    // The second member true makes "value" a number field, so 700 and -12 come back as JSON
    // numbers while "0x10" stays a string.
    const std::string text = Written(RecordFormat::Json, {{"code"}, {"value", true}, {"note"}}, rows);
    const nlohmann::json doc = nlohmann::json::parse(text);
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), rows.size());
    // Only the first two rows are compared field by field, because the third row's empty note is
    // expected as null, not as an empty string.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(doc[i]["code"], rows[i][0]);
        EXPECT_EQ(doc[i]["note"], rows[i][2]);
    }
    EXPECT_TRUE(doc[2]["note"].is_null());
    EXPECT_EQ(doc[0]["value"], 700);
    EXPECT_EQ(doc[1]["value"], -12);
    EXPECT_EQ(doc[2]["value"], "0x10");
    // Keys in field order, one record per line.
    EXPECT_EQ(text.substr(0, text.find('\n', 2)), "[\n{\"code\":\"F03\",\"value\":700,\"note\":\"quote \\\" backslash \\\\ slash /\"},");

    // Bytes that are not UTF-8 still give a valid document.
    const std::string latin1 = Written(RecordFormat::Json, {{"name"}}, {{"Drehzahl \xfc" "ber"}});
    // A byte that is not UTF-8 must come back as the sequence shown, so the document still parses.
    EXPECT_EQ(nlohmann::json::parse(latin1)[0]["name"], "Drehzahl \xef\xbf\xbd" "ber");
}

TEST(RecordWriter, EmptyValuesAreNullAndNumbersKeepTheirType) {
    // An empty value is null whatever the field's type; a number field
    // holds a JSON number, with a fraction only where the field allows one.
    const std::vector<RecordField> fields = {{"station", true}, {"model"}, {"seconds", true, {}, true}, {"rows", true}};
    struct Case {
        std::vector<std::string> row;
        const char* json;
    } cases[] = {
        {{"01", "VX21S-30-4", "1.25", "7"}, R"({"station":1,"model":"VX21S-30-4","seconds":1.25,"rows":7})"},
        {{"", "", "", ""}, R"({"station":null,"model":null,"seconds":null,"rows":null})"},
        {{"31", " ", "-0.5", "1.5"}, R"({"station":31,"model":" ","seconds":-0.5,"rows":"1.5"})"},
        {{"7", "x", "1e3", "0"}, R"({"station":7,"model":"x","seconds":"1e3","rows":0})"},
        {{"7", "x", ".", "0"}, R"({"station":7,"model":"x","seconds":".","rows":0})"},
    };
    for (const Case& c : cases) {
        const std::string text = Written(RecordFormat::Json, fields, {c.row});
        EXPECT_EQ(nlohmann::json::parse(text)[0], nlohmann::json::parse(c.json)) << text;
    }
    // Plain text and CSV keep the value as given.
    EXPECT_EQ(Written(RecordFormat::Text, fields, {{"01", "", "1.25", "7"}}), "station\tmodel\tseconds\trows\n01\t\t1.25\t7\n");
}

TEST(RecordWriter, TitlesHeadPlainTextAndCsvButNotJson) {
    // The third member is the title: plain text and CSV print it in the header, JSON keys keep the
    // name.
    const std::vector<RecordField> fields = {{"code", false, "Code"}, {"range", false, "Setting range"}};
    const std::vector<std::vector<std::string>> rows = {{"F03", "25.0 - 120.0Hz"}};
    EXPECT_EQ(Written(RecordFormat::Text, fields, rows), "Code\tSetting range\nF03\t25.0 - 120.0Hz\n");
    // "Setting range" and "25.0 - 120.0Hz" are quoted only because they hold a space; "Code" and
    // "F03" are not.
    EXPECT_EQ(Written(RecordFormat::Csv, fields, rows), "Code,\"Setting range\"\r\nF03,\"25.0 - 120.0Hz\"\r\n");
    EXPECT_EQ(Written(RecordFormat::Json, fields, rows), "[\n{\"code\":\"F03\",\"range\":\"25.0 - 120.0Hz\"}\n]\n");
}

TEST(RecordWriter, NoRecordsStillGiveAWholeDocument) {
    const std::vector<RecordField> fields = {{"code"}, {"value", true}};
    EXPECT_EQ(Written(RecordFormat::Json, fields, {}), "[]\n");
    EXPECT_EQ(Written(RecordFormat::Csv, fields, {}), "code,value\r\n");
    EXPECT_EQ(Written(RecordFormat::Text, fields, {}), "code\tvalue\n");
    // The assignments layout has no header line, so with no rows it prints nothing at all.
    EXPECT_EQ(Written(RecordFormat::Text, fields, {}, TextLayout::Assignments), "");
}

TEST(RecordWriter, PlainLayouts) {
    EXPECT_EQ(Written(RecordFormat::Text, {{"A"}, {"B c"}}, {{"1", ""}, {"x y", "2"}}), "A\tB c\n1\t\nx y\t2\n");
    EXPECT_EQ(Written(RecordFormat::Text, {{"code"}, {"value"}}, {{"M09", "2500"}, {"F03", "1"}},
                      TextLayout::Assignments),
              "M09=2500\nF03=1\n");
    // In the field-lines layout each field of the row becomes name=value on a line of its own, and
    // "-" is printed as given.
    EXPECT_EQ(Written(RecordFormat::Text, {{"name"}, {"cfg"}}, {{"VX", "-"}}, TextLayout::FieldLines),
              "name=VX\ncfg=-\n");
}

TEST(ProgressLine, OnlyOnATerminal) {
    int pipeFds[2];
    // A pipe is no terminal, and it is nonblocking so reading it cannot wait.
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0);
    {
        ProgressLine p(pipeFds[1]);
        EXPECT_FALSE(p.Enabled());
        p.Show("station 1: reading F03 (1/2)");
        p.Clear();
    }
    ::close(pipeFds[1]);
    EXPECT_EQ(ReadAvailable(pipeFds[0]), "");
    ::close(pipeFds[0]);

    int master = -1, slave = -1;
    // The pseudo-terminal's slave side is a terminal, so the progress line is enabled there.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        ProgressLine p(slave);
        EXPECT_TRUE(p.Enabled());
        p.Show("reading F03");
        p.Show("reading F04");
    }  // the line is removed when it goes
    ::close(slave);
    const std::string seen = ReadAvailable(master);
    ::close(master);
    // Each Show returns to the line start, prints the text and erases the rest of the line; the
    // destructor returns and erases once more, leaving the line blank.
    EXPECT_EQ(seen, "\rreading F03\x1b[K\rreading F04\x1b[K\r\x1b[K");
}
