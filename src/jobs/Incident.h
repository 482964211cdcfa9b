#pragma once
// An incident of the flight recorder: the trend of one station from a few
// seconds before a trip to a few seconds after it, with the alarm data as
// the alarm window shows it. One text file per incident, our own format:
//
//   # Vantel incident
//   [Incident]            station, model, trip time, channels, period, window
//   [Alarm]               latest alarm and the three before it, terminals
//   [Recorded]            every item recorded at the alarm, "Name=Text"
//   [Samples]             CSV: absolute time, ms from the trip, "trip" on the
//                         first sample at or after it,
//                         per channel its value in its unit and its raw value
//
// Keys are read up to the first "="; the value runs to the end of the line.
// A channel's empty cells are gaps (no answer in time). Written whole or not
// at all, never over an existing incident.
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/AlarmPrintData.h"

struct TIncident {
    int Station = 0;              // address 1..31
    std::string Model;            // display name
    int InvType = 0, Capacity = 0, RomVer = 0;
    std::int64_t TripWallMs = 0;  // when the new alarm was seen (ms since the epoch)
    std::string TripTime;         // the same as ISO 8601 local time with its offset (read back)
    int PeriodMs = 0;
    int PreMs = 0, PostMs = 0;
    // The recording ended (Ctrl+C, a stop) before the window after the trip
    // was full: the samples stop early.
    bool Cut = false;
    std::vector<int> Channels;    // trend channels 0..10, ascending
    TAlarmPrintData Alarm;

    // Samples, oldest first; TripIndex is the first sample taken at or after
    // the trip (= the samples held before it: pre / period when the
    // recording ran that long).
    struct TSample {
        std::int64_t WallMs = 0;      // absolute (ms since the epoch)
        std::int64_t OffsetMs = 0;    // from the trip (negative before it)
        std::vector<int> Raw;         // per channel; TTraceJob::kGap: none
        int FrequencyCentiHz = 0;     // channel 0's hertz (kGap: none)
    };
    std::vector<TSample> Samples;
    int TripIndex = 0;
};

namespace vantel {

// The incident's text.
std::string FormatIncident(const TIncident& incident);
// Reads an incident's text; false with *error when it is none. headerOnly
// skips the samples (the listing).
bool ParseIncident(const std::string& text, TIncident& out, std::string* error, bool headerOnly = false);
bool ReadIncidentFile(const std::string& path, TIncident& out, std::string* error, bool headerOnly = false);

// The incident's base name in its folder: "stationNN-YYYYMMDD-HHMMSS.mmm"
// (local time of the trip), without extension.
std::string IncidentBaseName(const TIncident& incident);
constexpr const char* kIncidentExtension = ".incident";

// Writes the incident into folder (made when missing) under a name from its
// station and trip time that no file there has yet ("-2", "-3" ... added);
// returns the path written, empty with *error when it could not be.
std::string WriteIncident(const std::string& folder, const TIncident& incident, std::string* error);

// The desktop program's folder: $XDG_DATA_HOME/vantel/incidents (when set
// and absolute), else ~/.local/share/vantel/incidents.
std::string DefaultIncidentFolder();

struct TIncidentEntry {
    std::string Path;
    TIncident Incident;  // header only
};
// The incidents in folder, oldest trip first; files that are no incident
// are left out. A missing folder has none; one that cannot be read gives
// *error.
std::vector<TIncidentEntry> ListIncidents(const std::string& folder, std::string* error);
// The newest incident of a station whose latest alarm has this code text
// ("OC1"); empty when none.
std::string FindIncident(const std::string& folder, int station, const std::string& alarmCode);

}  // namespace vantel
