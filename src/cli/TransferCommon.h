#pragma once
// What read, write, compare and backup share: station lists, the exit
// status and the words for how a job ended (from its typed result, never
// from a window's text), and what to say when no station answers.
#include <string>
#include <vector>

#include "jobs/Job.h"

namespace vantel::cli {

// "1,3-5" into station addresses 1..31 in the order given (repeats
// dropped); false on anything else.
bool ParseStations(const std::string& text, std::vector<int>& out);

// The exit status of how a job ended: done 0, refused 2, timed out 3;
// a port that failed, a local error or a cancel 1.
int StatusOf(const TJobResult& result);

// vantel-cli's own words for how a job ended, without the station
// ("did not answer", "refused F20: 78:Function code error", "the port
// failed: device missing: ..."); empty for Done.
std::string Describe(const TJobResult& result);

// The link a command runs with, as far as the advice after a time-out
// depends on it. Noted by whoever sets up the engine.
struct LinkInEffect {
    int protocol = 0;  // 0 keep, 1 Modbus RTU, 2 keypad
    int retry = 0;
    int timeoutMs = 0;
};
void NoteLinkInEffect(const LinkInEffect& link);

// The likely causes of a station's silence and the option that helps with
// each, for the link in effect: among them stations that the desktop
// program left in Modbus RTU or the keypad protocol.
std::string NoAnswerCauses();

// Said on standard error, once per run, when a command ends with a
// time-out: "vantel-cli COMMAND: no answer. Likely causes:" and the causes.
void TellNoAnswer(const char* command);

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
