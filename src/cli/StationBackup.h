#pragma once
// Reading a station's whole set into a folder, named by its address and
// model: what "backup" does for every station and "write --backup" for each
// target before it is written.
#include <cstdint>
#include <string>
#include <vector>

namespace vantel::cli {

class LinkSession;

struct StationBackupResult {
    bool ok = false;
    int status = 0;          // exit status of a failure
    std::string file;        // written file (ok)
    std::string model;       // display name of the model
    std::uint16_t type = 0, capacity = 0, rom = 0;  // the model identification (ok)
    std::size_t codes = 0;   // codes in the file
    std::vector<std::string> lines;  // the set as read: "F03,600" lines
    std::vector<std::string> leftOut;
    std::string why;         // failure
    bool interrupted = false;
    bool portFailed = false;  // the port failed: later stations would too
    bool silent = false;      // the station never answered
};

// Reads station invNo (0..30) with the read job and saves the set as the
// editor saves it to folder/NN_MODEL.prm (replacing an older backup).
StationBackupResult BackupStation(LinkSession& session, int invNo, const std::string& folder, bool system);

}  // namespace vantel::cli
