#pragma once
// What read, write, compare and backup share: station lists, the answers a
// command line gives to a job's questions, and the exit status of a job
// that stopped at one.
#include <string>
#include <vector>

#include "jobs/Job.h"

namespace vantel::cli {

// "1,3-5" into station addresses 1..31 in the order given (repeats
// dropped); false on anything else.
bool ParseStations(const std::string& text, std::vector<int>& out);

// The exit status a job's failure message stands for: time-outs 3, every
// other refusal or failure of a station 2.
int StatusOfFailure(const std::string& message);

// The address as every text shows it ("09").
std::string Address(int address);

// Codes as one list: "F01, F02".
std::string JoinCodes(const std::vector<std::string>& codes);

// Makes the folder the data files go to, with the folders above it, when it
// does not exist yet. False, with the reason said on standard error as
// "vantel-cli COMMAND: cannot make folder DIR: ...", when that fails or the
// name is a file.
bool MakeDataFolder(const std::string& folder, const char* command);

}  // namespace vantel::cli
