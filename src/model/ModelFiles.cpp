#include "model/ModelFiles.h"

#include "model/IniFile.h"

namespace vantel {

std::string FindModelFile(const std::string& fileName, const std::string& ext, std::string* fallback) {
    std::string candidate = fileName;
    if (fallback) *fallback = candidate;
    std::string found = ResolveFileNameCase(candidate);
    if (!found.empty()) return found;

    // First the name without its ROM version, then the base variant; each
    // cut works on the name the previous step left.
    const std::string folder = ExtractFilePath(fileName);
    std::string name = ExtractFileName(fileName);
    for (const char* marker : {"_", "a."}) {
        const std::size_t cut = name.find(marker);
        if (cut == std::string::npos) continue;
        name = name.substr(0, cut) + ext;
        candidate = folder + name;
        if (fallback) *fallback = candidate;
        found = ResolveFileNameCase(candidate);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace vantel
