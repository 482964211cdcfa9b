// INI reader/writer: profile-file semantics and atomic saving.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/IniFile.h"

namespace fs = std::filesystem;

using namespace testfiles;

TEST(IniFile, ReadsLfAndCrLfAlikeAndIgnoresCase) {
    // Each pass loads the same text with one line-end style, so both styles must give the same
    // values.
    for (const char* eol : {"\n", "\r\n"}) {
        std::string e = eol;
        TIniFile ini;
        ini.LoadFromString("[Management]" + e + "FileTitle = Sample series" + e + "InvType=$2131" + e +
                           "[ShowSwitch]" + e + "SwTabTun=0" + e);
        // Blanks around '=' are trimmed, and section and key names match in any case.
        EXPECT_EQ(ini.ReadString("MANAGEMENT", "filetitle", "x"), "Sample series") << "eol " << (e.size());
        EXPECT_EQ(ini.ReadString("management", "InvType", "x"), "$2131");
        // "0" reads as false here against a true default.
        EXPECT_FALSE(ini.ReadBool("showswitch", "SWTABTUN", true));
        EXPECT_EQ(ini.ReadString("ShowSwitch", "Missing", "dflt"), "dflt");
        EXPECT_EQ(ini.ReadString("NoSection", "SwTabTun", "dflt"), "dflt");
    }
}

// The value is everything after the first '=', trimmed. A single pair of double quotes is removed
// only when the value both starts and ends with one, so a lone or opening-only quote stays.
TEST(IniFile, ValueTrimmingAndQuoteRemoval) {
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"k=plain", "plain"},
        {"k=  padded  ", "padded"},
        {"k=\"quoted, text\"", "quoted, text"},
        {"k= \"inner blanks \" ", "inner blanks "},
        {"k=\"\"", ""},
        {"k=\"", "\""},
        {"k=\"open only", "\"open only"},
        {"k=\"a\"b\"", "a\"b"},
        {"k=\"\"x\"\"", "\"x\""},  // only one pair is removed
        {"k=a=b", "a=b"},
        {"k=", ""},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.LoadFromString(std::string("[s]\n") + c.line + "\n");
        EXPECT_EQ(ini.ReadString("s", "k", "DEF"), c.expected) << c.line;
    }
}

// ReadInteger takes only decimal with an optional sign. ReadHexInteger also takes '$' with at most
// 8 hex digits, so $FFFFFFFF wraps to -1. Overflow, trailing text, an empty value or a decimal
// point give the default. Quotes are removed before parsing. Among these texts ReadBool is false
// only for "0".
TEST(IniFile, IntegerAndBooleanConversion) {
    struct Case {
        const char* text;
        std::int32_t dec;  // ReadInteger, default -7
        std::int32_t hex;  // ReadHexInteger, default -7
        bool flag;         // ReadBool, default true
    } cases[] = {
        {"12", 12, 12, true},
        {"0", 0, 0, false},
        {"-5", -5, -5, true},
        {"+3", 3, 3, true},
        {"8497", 8497, 8497, true},
        {"$2131", -7, 0x2131, true},
        {"$0A05", -7, 0x0A05, true},
        {"$00FFFFFF", -7, 0x00FFFFFF, true},
        {"$FFFFFFFF", -7, -1, true},
        {"$123456789", -7, -7, true},
        {"$", -7, -7, true},
        {"$xyz", -7, -7, true},
        {"2147483647", 2147483647, 2147483647, true},
        {"-2147483648", INT32_MIN, INT32_MIN, true},
        {"2147483648", -7, -7, true},
        {"12abc", -7, -7, true},
        {"abc", -7, -7, true},
        {"", -7, -7, true},
        {"1.5", -7, -7, true},
        {"\"42\"", 42, 42, true},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.LoadFromString(std::string("[s]\nk=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("s", "k", -7), c.dec) << c.text;
        EXPECT_EQ(ini.ReadHexInteger("s", "k", -7), c.hex) << c.text;
        EXPECT_EQ(ini.ReadBool("s", "k", true), c.flag) << c.text;
    }
    // With no such section or key, every reader returns its default.
    TIniFile empty;
    EXPECT_EQ(empty.ReadInteger("s", "k", 99), 99);
    EXPECT_FALSE(empty.ReadBool("s", "k", false));
}

TEST(IniFile, WritesKeepEveryOtherLineInPlace) {
    TIniFile ini;
    ini.LoadFromString(
        "; settings written by hand\n"
        "[First]\n"
        "a=1\n"
        "; keep me\n"
        "B=2\n"
        "\n"
        "[Second]\n"
        "x=old\n"
        "unknown line without equals\n");
    ini.WriteString("first", "b", "two");      // existing key: replaced in place, spelling kept
    ini.WriteInteger("FIRST", "c", 3);         // new key: after the last line of the section
    ini.WriteBool("Third", "flag", true);      // new section: at the end
    ini.WriteString("Second", "y", "new");
    // Output always uses CRLF. A new key goes after the section's last non-blank line, so c=3
    // lands before the blank line that ends [First].
    EXPECT_EQ(ini.ToString(),
              "; settings written by hand\r\n"
              "[First]\r\n"
              "a=1\r\n"
              "; keep me\r\n"
              "B=two\r\n"
              "c=3\r\n"
              "\r\n"
              "[Second]\r\n"
              "x=old\r\n"
              "unknown line without equals\r\n"
              "y=new\r\n"
              "[Third]\r\n"
              "flag=1\r\n");
}

TEST(IniFile, EraseSectionAndListKeys) {
    TIniFile ini;
    // The file has k1 twice, a commented key, and a second section whose name differs only in
    // case.
    ini.LoadFromString("[A]\nk1=1\nK2=2\nk1=dup\n;c=3\n[B]\nz=1\n[a]\nk9=9\n");
    EXPECT_EQ(ini.ReadString("A", "k1", ""), "1");  // the first occurrence counts
    // Only the first section of the name is listed. Keys come in file order, the duplicate k1
    // once, the commented line skipped and k9 from [a] left out.
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"k1", "K2"}));
    EXPECT_TRUE(ini.ReadSection("none").empty());
    ini.EraseSection("A");  // every section of that name goes, with its lines
    EXPECT_FALSE(ini.SectionExists("a"));
    EXPECT_EQ(ini.ToString(), "[B]\r\nz=1\r\n");
    // Writing to an erased section adds it anew at the end.
    ini.WriteString("A", "k1", "new");
    EXPECT_EQ(ini.ToString(), "[B]\r\nz=1\r\n[A]\r\nk1=new\r\n");
    // Deleting the only key leaves the section in place, now empty.
    ini.DeleteKey("b", "Z");
    EXPECT_FALSE(ini.ValueExists("B", "z"));
    EXPECT_TRUE(ini.SectionExists("B"));
}

TEST(IniFile, ValuesSurviveAWriteReadRoundTrip) {
    // These include outer blanks, quotes, a lone quote, raw bytes, ';' and '=' and a tab. The
    // reader trims and strips one quote pair, so each must be written in a form that survives
    // that.
    const std::string values[] = {
        "plain", "", "  leading and trailing  ", "\"quoted\"", "\"", "a\"b",
        "\xE6\x97\xA5\xE6\x9C\xAC \xB0\xFF bytes", "semi;colon=equals", "\tTab",
    };
    TIniFile ini;
    for (std::size_t i = 0; i < std::size(values); ++i) ini.WriteString("S", "k" + std::to_string(i), values[i]);
    TIniFile back;
    back.LoadFromString(ini.ToString());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(back.ReadString("S", "k" + std::to_string(i), "DEF"), values[i]) << i;
}

TEST(IniFile, LineBreaksInAValueCannotInjectKeys) {
    TIniFile ini;
    ini.WriteString("S", "Comment", "line1\r\n[Other]\nx=1");
    TIniFile back;
    back.LoadFromString(ini.ToString());
    EXPECT_FALSE(back.SectionExists("Other"));
    EXPECT_EQ(back.ReadSection("S"), std::vector<std::string>{"Comment"});
    // CR and LF each become a blank, so "\r\n" turns into two blanks and the text can no longer
    // start a line of its own.
    EXPECT_EQ(back.ReadString("S", "Comment", ""), "line1  [Other] x=1");
}

TEST(IniFile, Utf8ByteOrderMarkIsKept) {
    TIniFile ini;
    ini.LoadFromString("\xEF\xBB\xBF[S]\r\nk=v\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    // The byte-order mark does not hide the first section and is written back in front of it.
    EXPECT_EQ(ini.ToString(), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

TEST(IniFile, SaveAndLoadFile) {
    TempDir dir;
    const std::string file = dir / "Vantel.INI";
    // A missing file loads as empty, and saving creates it.
    TIniFile missing(file);  // a missing file is an empty one
    EXPECT_FALSE(missing.SectionExists("S"));
    missing.WriteString("S", "k", "v");
    std::string error;
    ASSERT_TRUE(missing.Save(&error)) << error;
    EXPECT_EQ(ReadAll(file), "[S]\r\nk=v\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    TIniFile loaded;
    ASSERT_TRUE(loaded.Load(file, &error));
    EXPECT_EQ(loaded.ReadString("s", "K", ""), "v");
    // Exactly one entry in the folder: saving leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A folder in place of the file: reading reports it.
    fs::create_directory(dir / "AFolder.ini");
    // A folder under the file's name fails to load and sets an error text.
    EXPECT_FALSE(loaded.Load(dir / "AFolder.ini", &error));
    EXPECT_FALSE(error.empty());
}

TEST(IniFile, FailedSaveReportsAndKeepsTheOldFile) {
    TempDir dir;
    TIniFile ini;
    ini.WriteString("S", "k", "v");
    std::string error;
    // The folder does not exist / a file stands where the folder should be.
    EXPECT_FALSE(ini.SaveAs(dir / "no-such-folder/x.ini", &error));
    // The error text names the missing folder.
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
    WriteAll(dir / "plainfile", "x");
    error.clear();
    EXPECT_FALSE(ini.SaveAs(dir / "plainfile/x.ini", &error));
    EXPECT_FALSE(error.empty());
    // The target is a folder.
    fs::create_directory(dir / "target.ini");
    EXPECT_FALSE(ini.SaveAs(dir / "target.ini", &error));
    // A folder standing at the target is left as it was.
    EXPECT_TRUE(fs::is_directory(dir / "target.ini"));
}

TEST(IniFile, WriteErrorMidwayLeavesOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string file = dir / "data.prm";
    const std::string old = "[Management]\r\nTitle=old\r\n";
    WriteAll(file, old);
    TIniFile ini;
    ASSERT_TRUE(ini.Load(file));
    // 2000 lines make the text far larger than the 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i) ini.WriteString("Parameter", "Param" + std::to_string(i), "F03,600");

    // Limit the size of files this process may write so that the write fails
    // half-way (root ignores folder permissions, but not this limit).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that passing the limit fails the write with an error instead of ending
    // the process. Both the limit and the handler are restored right after the save.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = ini.Save(&error);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    // The old content is intact and no temporary file remains.
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    EXPECT_TRUE(ini.Save(&error)) << error;  // without the limit it works
    EXPECT_GT(fs::file_size(file), 4096u);
}

TEST(IniFile, SaveThroughASymbolicLinkReplacesTheTarget) {
    TempDir dir;
    WriteAll(dir / "real.ini", "[S]\r\nk=1\r\n");
    fs::create_symlink(dir / "real.ini", dir / "link.ini");
    TIniFile ini(dir / "link.ini");
    ini.WriteInteger("S", "k", 2);
    ASSERT_TRUE(ini.Save());
    // The link itself stays a link, and the new text lands in the file it points to.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadAll(dir / "real.ini"), "[S]\r\nk=2\r\n");
}

TEST(IniFile, FileNameCaseIsResolvedLikeOnWindows) {
    TempDir dir;
    WriteAll(dir / "Model.CFG", "");
    // An existing file that differs only in case is found under its real spelling. A name with no
    // match gives "".
    EXPECT_EQ(vantel::ResolveFileNameCase(dir / "model.cfg"), dir / "Model.CFG");
    EXPECT_EQ(vantel::ResolveFileNameCase(dir / "Model.CFG"), dir / "Model.CFG");
    EXPECT_EQ(vantel::ResolveFileNameCase(dir / "other.cfg"), "");
}

TEST(Numbers, WordsAsUsersTypeThem) {
    struct Case {
        const char* text;
        bool allowHex;
        bool ok;
        std::uint16_t value;
    } cases[] = {
        {"8467", false, true, 8467}, {"65535", false, true, 65535}, {"65536", false, false, 0},
        {"$2113", true, true, 0x2113}, {"0x2113", true, true, 0x2113}, {"0XfFfF", true, true, 0xFFFF},
        {"$2113", false, false, 0},    {"2113a", true, false, 0},      {"", true, false, 0},
        {"$", true, false, 0},         {"0x", true, false, 0},         {"-1", false, false, 0},
    };
    for (const Case& c : cases) {
        std::uint16_t v = 7;
        EXPECT_EQ(vantel::ParseWord16(c.text, c.allowHex, v), c.ok) << c.text;
        // The output is checked only on success.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
