#pragma once
// INI text files with the semantics of the Windows profile functions that the
// settings, series, configuration and data files were designed around:
// section and key names compared without regard to (ASCII) letter case, one
// pair of double quotes around a whole value removed on reading, a missing
// key gives the caller's default, "1"/"0" Booleans, and writes that leave
// every other line of the file where it was. Bytes of names and values pass
// through unchanged.
//
// Reading accepts CR LF and LF line ends; writing always produces CR LF.
// Saving replaces the file atomically (temporary file in the same folder,
// fsync, rename), so a failed save leaves the previous file intact.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TIniFile {
public:
    TIniFile() = default;
    // Binds the object to fileName and loads it when it exists (a missing
    // file is an empty INI file, as with the profile functions).
    explicit TIniFile(const std::string& fileName);

    // Reads fileName; binds the object to it. A missing file gives an empty
    // object and true; a file that exists but cannot be read gives false and
    // an error text.
    bool Load(const std::string& fileName, std::string* error = nullptr);
    // Replaces the content by the parsed text (FileName unchanged).
    void LoadFromString(std::string_view text);
    // The whole file as it would be saved (CR LF line ends).
    std::string ToString() const;

    // Atomic save to FileName() / to fileName. False and an error text on
    // failure; the old file is then untouched.
    bool Save(std::string* error = nullptr) const;
    bool SaveAs(const std::string& fileName, std::string* error = nullptr) const;

    const std::string& FileName() const { return fileName_; }

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Blanks around the value are removed, then one pair of double quotes
    // enclosing the whole value.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal integer (optional sign); anything else, or a value outside the
    // 32-bit range, gives def.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;
    // As ReadInteger, but "$" followed by up to eight hexadecimal digits is
    // accepted too ($FFFFFFFF reads as -1, like a 32-bit register).
    std::int32_t ReadHexInteger(std::string_view section, std::string_view key,
                                std::int32_t def) const;
    // true for any integer other than 0; a non-integer text gives def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the value of an existing key in place, or adds the key at the
    // end of its section, or adds the section at the end of the file. CR and
    // LF in the value are replaced by blanks (they would split the line), and
    // a value that the reader would change (blanks at either end, or enclosed
    // in double quotes) is written in an extra pair of quotes so that it reads
    // back unchanged.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Removes the section header with every line under it.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    // Key names of a section in file order (each name once).
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;

private:
    struct Line {
        std::string text;   // the line as in the file (without line end)
        std::string key;    // trimmed key name; empty for non-key lines
        std::size_t valuePos = 0;  // offset of the value in text
        bool isKey = false;
    };
    struct Section {
        std::string header;  // the header line as in the file
        std::string name;    // section name as written
        std::vector<Line> lines;
        std::unordered_map<std::string, std::size_t> index;  // lower key -> line
    };

    const Line* FindLine(std::string_view section, std::string_view key) const;
    Section* FindSection(std::string_view section);
    const Section* FindSection(std::string_view section) const;
    void RebuildSectionIndex();
    static void IndexSection(Section& s);

    std::string fileName_;
    bool bom_ = false;
    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower name -> section
};

namespace vantel {
// Decimal integer with optional sign; false if the text is not one or does not
// fit 32 bits. With allowHex, "$" and 1..8 hexadecimal digits are accepted too.
bool ParseInt32(std::string_view text, bool allowHex, std::int32_t& out);
// A 16-bit word as typed by a user (a model code, capacity or ROM version):
// decimal, or with allowHex hexadecimal after "$" or "0x"; no sign.
bool ParseWord16(std::string_view text, bool allowHex, std::uint16_t& out);
std::string ToLowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Writes data to path atomically (temporary file beside it, fsync, rename).
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error);
bool FileExists(const std::string& path);     // a regular file (or link to one)
bool FolderExists(const std::string& path);
// path with its folder part replaced by nothing ("a/b/c.ser" -> "c.ser").
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // folder part with trailing "/"
// Windows file names are blind to case; old data files name configuration
// files in any case. Gives path when it exists, else the one entry of its
// folder whose name equals the file name without regard to case, else "".
std::string ResolveFileNameCase(const std::string& path);
}  // namespace vantel
