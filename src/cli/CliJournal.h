#pragma once
// The change journal of vantel-cli's writes: the command line an entry names
// as its source, and the one keeper that says on standard error, once per
// run, that the journal could not be kept (the write goes on and the exit
// status stays what the write makes it).
#include <string>

class TJournalKeeper;

namespace vantel::cli {

void SetCommandLine(int argc, char** argv);
// "vantel-cli set --port /dev/ttyUSB0 --station 3 F07=10", words with blanks quoted.
const std::string& CommandLine();

// The user's journal (TJournal::DefaultPath).
TJournalKeeper& CliJournal();

}  // namespace vantel::cli
