#pragma once
// The program's command line: "/" or "-" switches D (demo; "-D-" turns it
// off), F, R, K (protocol left on the stations at exit) and file names.
// An argument beginning with "/" that holds another "/" or names an
// existing file is a full path, not a switch.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    std::optional<bool> DemoMode;   // set when a D switch was given
    int ProtcolChange = 1;          // 0 XPB-BUS, 1 Modbus RTU, 2 keypad
    std::string ProtocolPanel;      // status panel 2: "", "XPB", "RTU", "Keypad"
    std::string StartupFile;        // last existing file argument ("" when none)
    std::vector<std::string> HistoryFiles;  // every existing file, in order
    int MissingFiles = 0;           // file arguments that do not exist
};

// normalize turns a file argument into the full path to open; it returns ""
// when the file does not exist.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<std::string(const std::string&)>& normalize);

// Full absolute path of an existing file with "." and ".." resolved and
// symbolic links of the folders followed; "" when the file does not exist.
std::string NormalizeLongPath(const std::string& path);
