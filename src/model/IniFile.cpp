/*
 * Holds small text, number and file helpers, and TIniFile, an INI reader and writer that keeps the
 * file's lines as they were. LoadFromString splits text into a preamble and sections; each line
 * keeps its raw text and, for a key, the key and the offset of its value. IndexSection and
 * RebuildSectionIndex map lower-cased names to positions, with the first occurrence winning. Reads
 * go through FindSection and FindLine on those indexes. Writes edit or insert line texts and must
 * keep the indexes in step, so every change that shifts positions rebuilds them.
 */
#include "model/IniFile.h"

#include "model/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vantel {

namespace {

// Returns -1 for a non-hex character; each caller treats a negative result as a rejection.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only ASCII A-Z is changed; bytes of other encodings pass through untouched.
std::string ToLowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Accepts an optional sign, then "$" hex when allowed, else decimal digits; blanks anywhere fail,
// and out is left unchanged on failure. Hex values up to 0xFFFFFFFF are reinterpreted as signed,
// so "$FFFFFFFF" gives -1.
bool ParseInt32(std::string_view text, bool allowHex, std::int32_t& out) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    if (s.front() == '$') {
        if (!allowHex) return false;
        s.remove_prefix(1);
        if (s.empty()) return false;
        std::uint64_t v = 0;
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull) return false;
        }
        std::uint32_t u = static_cast<std::uint32_t>(v);
        if (negative) u = 0u - u;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The cap is 2147483648 rather than 2147483647 so that "-2147483648" can pass; the
        // unsigned 2147483648 is rejected after the sign is applied.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// No sign is accepted. A bare "0x" is not taken as a prefix, so it reads as decimal and fails on
// the 'x'. More than 8 digits are refused before the 0xFFFF check, so "00000600" parses but
// "000000600" does not.
bool ParseWord16(std::string_view text, bool allowHex, std::uint16_t& out) {
    std::string_view digits = text;
    int base = 10;
    if (allowHex && !digits.empty() && digits[0] == '$') {
        digits = digits.substr(1);
        base = 16;
    } else if (allowHex && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return false;
        v = v * base + static_cast<unsigned>(d);
        if (v > 0xFFFF) return false;
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}

// Only regular files count; stat follows symbolic links.
bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
    std::size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The trailing slash is kept so that folder + name forms a path again, as ResolveFileNameCase
// does.
std::string ExtractFilePath(const std::string& path) {
    std::size_t p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Only the file name is matched ignoring ASCII case; the folder part must exist as written. The
// first match in readdir order wins, and the result is empty when nothing matches or when the path
// ends in a slash.
std::string ResolveFileNameCase(const std::string& path) {
    if (FileExists(path)) return path;
    std::string folder = ExtractFilePath(path);
    std::string name = ExtractFileName(path);
    if (name.empty()) return {};
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (EqualsNoCase(e->d_name, name)) {
            std::string candidate = folder + e->d_name;
            if (FileExists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// error is written only on failure, and only when a pointer is given.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    TAtomicFile file;
    if (file.Open(path) && file.Write(data) && file.Commit()) return true;
    if (error) *error = file.Error();
    return false;
}

}  // namespace vantel

using vantel::ToLowerAscii;

namespace {
// Only space and tab count as blanks here, unlike the comma-text rules.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsBlankLine(const std::string& s) { return TrimView(s).empty(); }
}  // namespace

TIniFile::TIniFile(const std::string& fileName) { Load(fileName); }

// The content is cleared and fileName_ set before anything can fail. A failed load therefore
// leaves an empty file whose Save writes to the requested path.
bool TIniFile::Load(const std::string& fileName, std::string* error) {
    fileName_ = fileName;
    LoadFromString({});
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // a missing file is empty
        if (error) *error = "Cannot read \"" + fileName + "\": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "\"" + fileName + "\" is not a file";
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        if (error) *error = "Cannot open \"" + fileName + "\": " + std::strerror(errno);
        return false;
    }
    // The file is read in binary mode so that "\r" survives to be stripped per line below.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = "Cannot read \"" + fileName + "\"";
        return false;
    }
    LoadFromString(text);
    return true;
}

void TIniFile::LoadFromString(std::string_view text) {
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    bom_ = false;
    // The BOM is remembered and written back by ToString.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = true;
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    // After a final "\n" pos equals the size and the loop ends, so "a\nb" and "a\nb\n" give the
    // same lines.
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        std::string_view t = raw;
        while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
        // The name runs to the first "]", or to the end of the line when there is none. Text after
        // "]" is kept only in the header, so "[ Main ] ;x" is named "Main".
        if (!t.empty() && t.front() == '[') {
            std::string_view name = t.substr(1);
            std::size_t close = name.find(']');
            if (close != std::string_view::npos) name = name.substr(0, close);
            Section s;
            s.header = std::string(raw);
            s.name = std::string(TrimView(name));
            sections_.push_back(std::move(s));
            continue;
        }
        Line line;
        line.text = std::string(raw);
        // Blank and ";" lines stay as non-key lines, as does "=x" with its empty key. valuePos
        // counts in the raw text, leading blanks included.
        if (!t.empty() && t.front() != ';') {
            std::size_t eq = raw.find('=');
            if (eq != std::string_view::npos) {
                std::string_view key = TrimView(raw.substr(0, eq));
                if (!key.empty()) {
                    line.isKey = true;
                    line.key = std::string(key);
                    line.valuePos = eq + 1;
                }
            }
        }
        // Lines before the first section go to the preamble, where no lookup reaches them; they
        // are only written back.
        if (sections_.empty())
            preamble_.push_back(std::move(line));
        else
            sections_.back().lines.push_back(std::move(line));
    }
    // Indexing waits until every line is in place, because pushes move the line vectors.
    for (Section& s : sections_) IndexSection(s);
    RebuildSectionIndex();
}

void TIniFile::IndexSection(Section& s) {
    s.index.clear();
    s.index.reserve(s.lines.size());
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].isKey) s.index.emplace(ToLowerAscii(s.lines[i].key), i);  // first one wins
}

void TIniFile::RebuildSectionIndex() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.emplace(ToLowerAscii(sections_[i].name), i);
}

// Every line ends in CRLF, so a file read with LF endings is saved with CRLF.
std::string TIniFile::ToString() const {
    std::string out;
    if (bom_) out += "\xEF\xBB\xBF";
    for (const Line& l : preamble_) {
        out += l.text;
        out += "\r\n";
    }
    for (const Section& s : sections_) {
        out += s.header;
        out += "\r\n";
        for (const Line& l : s.lines) {
            out += l.text;
            out += "\r\n";
        }
    }
    return out;
}

bool TIniFile::Save(std::string* error) const { return SaveAs(fileName_, error); }

bool TIniFile::SaveAs(const std::string& fileName, std::string* error) const {
    return vantel::WriteFileAtomic(fileName, ToString(), error);
}

// Trimming and lower-casing match the index keys, so " main " finds "[Main]".
const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
    auto it = sectionIndex_.find(ToLowerAscii(TrimView(section)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TIniFile::Section* TIniFile::FindSection(std::string_view section) {
    auto it = sectionIndex_.find(ToLowerAscii(TrimView(section)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const TIniFile::Line* TIniFile::FindLine(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->index.find(ToLowerAscii(TrimView(key)));
    return it == s->index.end() ? nullptr : &s->lines[it->second];
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindLine(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const Line* l = FindLine(section, key);
    if (!l) return std::string(def);
    // The value is trimmed and loses one pair of enclosing quotes: k = "a b" reads as a b; inner
    // quotes stay.
    std::string_view v = TrimView(std::string_view(l->text).substr(l->valuePos));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The existence check returns def for a missing key; a present but unparsable value, hex included,
// also gives def.
std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    const Line* l = FindLine(section, key);
    if (!l) return def;
    std::int32_t v;
    return vantel::ParseInt32(ReadString(section, key, ""), false, v) ? v : def;
}

std::int32_t TIniFile::ReadHexInteger(std::string_view section, std::string_view key,
                                      std::int32_t def) const {
    const Line* l = FindLine(section, key);
    if (!l) return def;
    std::int32_t v;
    return vantel::ParseInt32(ReadString(section, key, ""), true, v) ? v : def;
}

// Any nonzero integer is true; a word such as "true" is not a number, so it gives def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Line breaks become spaces because a value must stay on one line. Quoting undoes what ReadString
// strips: " x" is stored as "\" x\"" and "\"a\"" as "\"\"a\"\"", both reading back as given.
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    // Keep what the reader would strip: blanks at the ends, enclosing quotes.
    if (!v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                       (v.size() >= 2 && v.front() == '"' && v.back() == '"')))
        v = "\"" + v + "\"";

    std::string keyName(TrimView(key));
    Section* s = FindSection(section);
    // A new section is appended, and only its own index entry is added, since existing positions
    // do not move.
    if (!s) {
        Section ns;
        ns.name = std::string(TrimView(section));
        ns.header = "[" + ns.name + "]";
        sections_.push_back(std::move(ns));
        sectionIndex_.emplace(ToLowerAscii(sections_.back().name), sections_.size() - 1);
        s = &sections_.back();
    }
    std::string lower = ToLowerAscii(keyName);
    auto it = s->index.find(lower);
    // The existing line is rebuilt from its stored key spelling; blanks around "=" and any
    // trailing text on the line are lost.
    if (it != s->index.end()) {
        Line& l = s->lines[it->second];
        l.text = l.key + "=" + v;
        l.valuePos = l.key.size() + 1;
        return;
    }
    Line l;
    l.isKey = true;
    l.key = keyName;
    l.text = keyName + "=" + v;
    l.valuePos = keyName.size() + 1;
    // New keys go after the section's last non-blank line, so blank lines that
    // separate it from the next section stay where they are. Only blank lines
    // move, and they carry no index entries.
    std::size_t at = s->lines.size();
    while (at > 0 && IsBlankLine(s->lines[at - 1].text)) --at;
    // With lines [a=1, "", ""], at is 1: the new key lands at 1 and the blanks shift to 2 and 3.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    s->index.emplace(std::move(lower), at);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Every section of that name is removed, duplicates included; the index is rebuilt because
// positions shift.
void TIniFile::EraseSection(std::string_view section) {
    std::string lower = ToLowerAscii(TrimView(section));
    std::size_t before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) { return ToLowerAscii(s.name) == lower; });
    if (sections_.size() != before) RebuildSectionIndex();
}

// Every line of the key is removed, not just the first one lookups see, and the section is
// reindexed.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    std::string lower = ToLowerAscii(TrimView(key));
    std::size_t before = s->lines.size();
    std::erase_if(s->lines, [&](const Line& l) { return l.isKey && ToLowerAscii(l.key) == lower; });
    if (s->lines.size() != before) IndexSection(*s);
}

// Each key is listed once, in file order and with the spelling of its first occurrence: a later
// duplicate is skipped because the index points elsewhere.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    const Section* s = FindSection(section);
    if (!s) return keys;
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        if (!l.isKey) continue;
        auto it = s->index.find(ToLowerAscii(l.key));
        if (it != s->index.end() && it->second == i) keys.push_back(l.key);
    }
    return keys;
}

// Sections are listed by the same rule, so duplicate section names appear only once.
std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        auto it = sectionIndex_.find(ToLowerAscii(sections_[i].name));
        if (it != sectionIndex_.end() && it->second == i) names.push_back(sections_[i].name);
    }
    return names;
}
