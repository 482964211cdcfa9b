/*
 * Turns the argument list into a TCommandLine: switches set the demo flag and protocol fields, and
 * every other argument passes through the caller's normalize function. NormalizeLongPath is the
 * normalizer for real files.
 */
#include "workspace/CommandLine.h"

#include <cctype>
#include <filesystem>

TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<std::string(const std::string&)>& normalize) {
    TCommandLine r;
    for (const std::string& arg : args) {
        // On Linux a full path starts with "/" too: an argument with a second
        // "/" or naming an existing file is a file, not a switch.
        std::error_code ec;
        // "/tmp/a.txt" holds a second '/' and "/data" exists (as a file or folder), so both are
        // paths; "/D" is a switch unless such an entry exists. A filesystem error counts as not
        // existing rather than throwing.
        const bool path = !arg.empty() && arg[0] == '/' &&
                          (arg.find('/', 1) != std::string::npos || std::filesystem::exists(arg, ec));
        if (!path && !arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
            // A one-character switch is ignored.
            if (arg.size() < 2) continue;
            std::string up = arg;
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            switch (up[1]) {
                // Only the second character is read: "-demo" and "-d" turn demo on, "-D-" turns it
                // off. Among protocol switches the last one wins.
                case 'D': r.DemoMode = up.size() == 2 ? true : up[2] != '-'; break;
                case 'F': r.ProtcolChange = 0; r.ProtocolPanel = "XPB"; break;
                case 'R': r.ProtcolChange = 1; r.ProtocolPanel = "RTU"; break;
                case 'K': r.ProtcolChange = 2; r.ProtocolPanel = "Keypad"; break;
                default: break;
            }
            continue;
        }
        const std::string full = normalize(arg);
        // Overwritten for each file argument, so it ends as the last one's result, "" when that
        // one is missing.
        r.StartupFile = full;
        if (full.empty()) {
            ++r.MissingFiles;
        } else {
            r.HistoryFiles.push_back(full);
        }
    }
    return r;
}

std::string NormalizeLongPath(const std::string& path) {
    std::error_code ec;
    // Folders and missing files give ""; so does any error while making the path absolute or
    // resolving it.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return {};
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? std::string() : p.string();
}
