// INI parsing and writing: no crash, output re-parses to itself, a written
// value reads back as written (line breaks aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.LoadFromString(text);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "");
            ini.ReadHexInteger(section, key, 0);
            ini.ReadBool(section, key, false);
        }
    }
    const std::string once = ini.ToString();
    TIniFile again;
    again.LoadFromString(once);
    if (again.ToString() != once) std::abort();

    // The input's first line as a value.
    std::string value = text.substr(0, text.find('\n'));
    ini.WriteString("Fuzz", "Value", value);
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    if (ini.ReadString("fuzz", "VALUE", "<none>") != value) std::abort();
    TIniFile back;
    back.LoadFromString(ini.ToString());
    if (back.ReadString("Fuzz", "Value", "<none>") != value) std::abort();
    ini.EraseSection("Fuzz");
    if (ini.SectionExists("Fuzz")) std::abort();
    return 0;
}
