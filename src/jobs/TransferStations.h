#pragma once
// The station list of the read and write dialogs: every station the
// connection settings mark as in use (all of them with "All"), as the list
// shows it and as the result's title names it.
#include <string>
#include <vector>

class TSysData1;

struct TTransferStation {
    int InvNo = 0;      // station index 0..30
    std::string Text;   // list row: "09: <model name> <comment>"
    std::string Title;  // result title: "09:<model name> <comment>"
};

std::vector<TTransferStation> TransferStations(TSysData1& sys);

// The station address of a station index as every text shows it ("09").
std::string StationAddress(int invNo);

// Whether an open editor window shows the station already: the first two
// characters of one of the captions are the station's address (any case).
bool IsStationOpened(int invNo, const std::vector<std::string>& editorCaptions);
