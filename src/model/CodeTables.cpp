#include "model/CodeTables.h"

// Model file names are the concatenation of one entry of each table (see
// BuildModelName). The shipped .ser/.cfg files in data/ are named with these
// texts, so a change here must rename them too.

// Family digit: which product line.
const char* const kFamilyCodes[16] = {
    "",     // 0: no model
    "KV",   // 1: compact general-purpose drives
    "VX",   // 2: high-performance vector drives
    "VXM",  // 3: vector drives, multi-winding variant
    "MN",   // 4: mini drives for small machines
    "HD",   // 5: heavy-duty drives
    "PF",   // 6: pump and fan drives
    "LT",   // 7: lift and hoist drives
    "RG",   // 8: regenerative drives
    "",     // 9
    "",     // 10
    "EC",   // 11: economy drives
    "",     // 12
    "",     // 13
    "",     // 14
    "",     // 15
};

// Generation digit: only generation 1 exists so far.
const char* const kGenerationCodes[16] = {
    "", "21S", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

// Destination digit: the market the unit was built for. Entry 1 (home
// market) has no code, so home-market models carry no destination part.
const char* const kDestinationCodes[16] = {
    "",     // 0
    "",     // 1: home market
    "EU",   // 2
    "AS",   // 3
    "US",   // 4
    "CN",   // 5
    "", "", "", "", "", "", "", "", "",
    "Non-standard",  // 15
};

// Voltage digit: the supply voltage class.
const char* const kVoltageCodes[16] = {
    "Undef",  // 0
    "1",      // 1: 100 V class, single phase
    "2",      // 2: 200 V class
    "4",      // 3: 400 V class
    "5",      // 4: 500 V class
    "69",     // 5: 690 V class
    "", "", "", "", "", "", "", "", "", "",
};
