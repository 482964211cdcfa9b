/*
 * Turns an incident into its text format and back, and manages the folder of incident files.
 * FormatIncident builds the text that WriteIncident stores under a unique name from
 * IncidentBaseName. ReadIncidentFile feeds a file to ParseIncident, either whole or only up to the
 * samples. ListIncidents reads just the headers of every file in a folder and sorts them by trip
 * time, and FindIncident searches that list from the newest entry backwards. Parsing only succeeds
 * when the [Incident] keys come before the [Samples] rows, because the rows need the channel list
 * and the trip time.
 */
#include "jobs/Incident.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "jobs/TraceJob.h"
#include "model/AtomicFile.h"
#include "model/IniFile.h"
#include "model/TimeText.h"

namespace vantel {

namespace {

constexpr const char* kFirstLine = "# Vantel incident";
constexpr int kFormat = 1;

// Two fixed decimals: a tiny negative such as -0.001 rounds to "-0.00", which is written as "0.00"
// instead.
std::string Fixed2(double v) {
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
    std::string out(b, r.ptr);
    if (out == "-0.00") out = "0.00";
    return out;
}

// Values are one line each: a line break inside one would start a new key.
std::string OneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

// The whole string must be an integer, so "", "12x", " 5" and "+5" all fail because from_chars
// accepts no sign or blank.
bool ToInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// getline drops a trailing empty field, so one is added back: "a,b," gives three cells and ",,"
// also gives three. Sample rows rely on this when their last channel is a gap.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::stringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

std::string AlarmText(const TAlarmPrintData::TAlarm& a) { return a.Code + ":" + a.Name; }

// Splits at the first colon, so the name may contain colons: "OC1:Over:x" gives code "OC1" and
// name "Over:x". Text without a colon becomes the code, with an empty name.
TAlarmPrintData::TAlarm AlarmOf(const std::string& v) {
    TAlarmPrintData::TAlarm a;
    const auto colon = v.find(':');
    a.Code = v.substr(0, colon);
    a.Name = colon == std::string::npos ? std::string() : v.substr(colon + 1);
    return a;
}

}  // namespace

std::string FormatIncident(const TIncident& in) {
    std::string out = std::string(kFirstLine) + "\n[Incident]\n";
    auto line = [&out](const std::string& key, const std::string& value) { out += key + "=" + OneLine(value) + "\n"; };
    line("Format", std::to_string(kFormat));
    line("Station", std::to_string(in.Station));
    line("Model", in.Model);
    line("Type", std::to_string(in.InvType));
    line("Capacity", std::to_string(in.Capacity));
    line("Rom", std::to_string(in.RomVer));
    // TripTime is always rebuilt from TripWallMs, so the text field of the struct is never
    // written.
    line("TripTime", IsoLocalTime(in.TripWallMs));
    line("TripMs", std::to_string(in.TripWallMs));
    line("PeriodMs", std::to_string(in.PeriodMs));
    line("PreMs", std::to_string(in.PreMs));
    line("PostMs", std::to_string(in.PostMs));
    std::string channels;
    for (int c : in.Channels) channels += (channels.empty() ? "" : ",") + std::to_string(c);
    line("Channels", channels);
    line("Samples", std::to_string(in.Samples.size()));
    line("TripIndex", std::to_string(in.TripIndex));
    line("Cut", in.Cut ? "1" : "0");

    const TAlarmPrintData& a = in.Alarm;
    out += "\n[Alarm]\n";
    line("Station", a.StationText);
    line("ModelText", a.ModelText);
    line("Recorded", a.Recorded ? "1" : "0");
    line("Latest", AlarmText(a.Latest));
    static const char* const kHistory[3] = {"Previous", "SecondPrevious", "ThirdPrevious"};
    for (int k = 0; k < 3; ++k)
        if (a.History[static_cast<std::size_t>(k)].Shown) line(kHistory[k], AlarmText(a.History[static_cast<std::size_t>(k)]));
    // The reader only notes that these lines are present; it does not read their text back.
    if (a.InputShown) line("InputStatus", a.InputStatusText());
    if (a.OutputShown) line("OutputStatus", a.OutputStatusText());

    out += "\n[Recorded]\n";
    for (const auto& item : a.Items) line(item.Name, item.Text);

    // Three fixed columns, then two for each channel. This is the 3 + 2 × channels cell count that
    // ParseIncident checks.
    out += "\n[Samples]\nTime,Offset [ms],Trip";
    for (int c : in.Channels) {
        const TTraceChannel& ch = TTraceJob::kChannelTable[static_cast<std::size_t>(c)];
        if (c == 0)
            out += std::string(",") + ch.Caption + " [Hz]," + ch.Caption + " raw";
        else
            out += std::string(",") + ch.Caption + " [" + ch.Unit + "]," + ch.Caption + " raw";
    }
    out += "\n";
    for (std::size_t i = 0; i < in.Samples.size(); ++i) {
        const TIncident::TSample& s = in.Samples[i];
        out += IsoLocalTime(s.WallMs) + "," + std::to_string(s.OffsetMs) + "," +
               (static_cast<int>(i) == in.TripIndex ? "trip" : "");
        for (std::size_t k = 0; k < in.Channels.size(); ++k) {
            const int c = in.Channels[k];
            // A sample with fewer raw values than channels is written with gaps for the rest, and
            // any value at or above kGap becomes two empty cells.
            const int v = k < s.Raw.size() ? s.Raw[k] : TTraceJob::kGap;
            if (v >= TTraceJob::kGap) {
                out += ",,";
            } else if (c == 0) {
                // Channel 0's first cell comes from FrequencyCentiHz, not from the raw value, so
                // 5000 is written as "50.00". A missing frequency leaves that cell empty while the
                // raw cell is still written.
                out += "," + (s.FrequencyCentiHz >= TTraceJob::kGap ? std::string() : Fixed2(s.FrequencyCentiHz / 100.0)) +
                       "," + std::to_string(v);
            } else {
                out += "," + Fixed2(v / TTraceJob::kChannelTable[static_cast<std::size_t>(c)].Divisor) + "," +
                       std::to_string(v);
            }
        }
        out += "\n";
    }
    return out;
}

bool ParseIncident(const std::string& text, TIncident& out, std::string* error, bool headerOnly) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The output is reset first so that nothing from an earlier use survives. On failure it may
    // still hold whatever was read up to that point.
    out = TIncident();
    std::istringstream in(text);
    std::string line;
    // A prefix test, so a first line that starts with the marker and has more text after it is
    // still accepted.
    if (!std::getline(in, line) || line.rfind(kFirstLine, 0) != 0) return fail("not a Vantel incident");
    std::string section;
    bool header = false, csvHeader = false;
    long long declared = -1;
    auto number = [&](const std::string& v, long long& n) { return ToInt(v, n); };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with # are skipped only outside [Samples]. Inside it,
        // blank lines are skipped below, and a # line counts as a row.
        if (section != "Samples" && (line.empty() || line[0] == '#')) continue;
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // A header-only read stops here, so no sample row and no later section is looked at.
            if (section == "Samples" && headerOnly) break;
            continue;
        }
        if (section == "Samples") {
            if (line.empty()) continue;
            // The first non-empty line of [Samples] is the CSV column header and is skipped
            // without checking it.
            if (!csvHeader) {
                csvHeader = true;
                continue;
            }
            const auto cells = Split(line, ',');
            // The expected count uses the channels that survived parsing, so an incident with
            // channels 0 and 3 needs exactly 7 cells per row.
            if (cells.size() != 3 + 2 * out.Channels.size()) return fail("a sample row has the wrong number of cells");
            TIncident::TSample s;
            long long n = 0;
            if (!number(cells[1], n)) return fail("a sample row has no offset");
            s.OffsetMs = n;
            // The Time column is ignored. The absolute time is rebuilt from TripMs plus the
            // offset, e.g. trip 1000000 and offset -250 give 999750.
            s.WallMs = out.TripWallMs + n;
            s.FrequencyCentiHz = TTraceJob::kGap;
            for (std::size_t k = 0; k < out.Channels.size(); ++k) {
                // Only the raw cell supplies the value. The display cell is read only for channel
                // 0, where "49.99" is turned into 4999 centihertz.
                const std::string& raw = cells[3 + 2 * k + 1];
                if (raw.empty()) {
                    s.Raw.push_back(TTraceJob::kGap);
                    continue;
                }
                if (!number(raw, n)) return fail("a sample has a value that is no number");
                s.Raw.push_back(static_cast<int>(n));
                if (out.Channels[k] == 0 && !cells[3 + 2 * k].empty())
                    s.FrequencyCentiHz = static_cast<int>(std::lround(std::strtod(cells[3 + 2 * k].c_str(), nullptr) * 100));
            }
            // A row marked "trip" replaces the TripIndex from the header; if several rows are
            // marked, the last one wins.
            if (cells[2] == "trip") out.TripIndex = static_cast<int>(out.Samples.size());
            out.Samples.push_back(std::move(s));
            continue;
        }
        // The key ends at the first "=", so a value may itself contain "=". Lines without one are
        // skipped.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), v = line.substr(eq + 1);
        long long n = 0;
        if (section == "Incident") {
            // Any key=value line in [Incident] counts as a header, even an unknown key. A number
            // that does not parse leaves its field at the default and raises no error.
            header = true;
            if (key == "Station" && number(v, n)) out.Station = static_cast<int>(n);
            else if (key == "Model") out.Model = v;
            else if (key == "Type" && number(v, n)) out.InvType = static_cast<int>(n);
            else if (key == "Capacity" && number(v, n)) out.Capacity = static_cast<int>(n);
            else if (key == "Rom" && number(v, n)) out.RomVer = static_cast<int>(n);
            else if (key == "TripTime") out.TripTime = v;
            else if (key == "TripMs" && number(v, n)) out.TripWallMs = n;
            else if (key == "PeriodMs" && number(v, n)) out.PeriodMs = static_cast<int>(n);
            else if (key == "PreMs" && number(v, n)) out.PreMs = static_cast<int>(n);
            else if (key == "PostMs" && number(v, n)) out.PostMs = static_cast<int>(n);
            else if (key == "Samples" && number(v, n)) declared = n;
            else if (key == "TripIndex" && number(v, n)) out.TripIndex = static_cast<int>(n);
            else if (key == "Cut") out.Cut = v == "1";
            else if (key == "Channels") {
                // Channel numbers that are not numbers or fall outside 0..kChannels-1 are dropped
                // without an error.
                for (const std::string& c : Split(v, ','))
                    if (number(c, n) && n >= 0 && n < TTraceJob::kChannels) out.Channels.push_back(static_cast<int>(n));
            }
        } else if (section == "Alarm") {
            TAlarmPrintData& a = out.Alarm;
            if (key == "Station") a.StationText = v;
            else if (key == "ModelText") a.ModelText = v;
            else if (key == "Recorded") a.Recorded = v == "1";
            else if (key == "Latest") a.Latest = AlarmOf(v);
            else if (key == "Previous") a.History[0] = AlarmOf(v);
            else if (key == "SecondPrevious") a.History[1] = AlarmOf(v);
            else if (key == "ThirdPrevious") a.History[2] = AlarmOf(v);
            else if (key == "InputStatus") a.InputShown = true;
            else if (key == "OutputStatus") a.OutputShown = true;
        } else if (section == "Recorded") {
            // Every line is kept in file order, duplicates included.
            out.Alarm.Items.push_back({key, v});
        }
    }
    // Only the station range 1..31 and a TripTime text are required; TripTime can come only from
    // its own key.
    if (!header || out.Station < 1 || out.Station > 31 || out.TripTime.empty()) return fail("the incident's header is incomplete");
    if (!headerOnly) {
        if (!csvHeader) return fail("the incident has no samples section");
        // The row count is checked only when the header declared one: Samples=120 with 119 rows
        // fails.
        if (declared >= 0 && declared != static_cast<long long>(out.Samples.size()))
            return fail("the incident's samples are incomplete");
    }
    return true;
}

bool ReadIncidentFile(const std::string& path, TIncident& out, std::string* error, bool headerOnly) {
    // Opened in binary mode, so CRLF files keep their \r, which the parser strips from each line.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    if (headerOnly) {
        // The header is the part before [Samples]: read no more than that.
        std::string line;
        while (std::getline(f, line) && line.rfind("[Samples]", 0) != 0) text += line + "\n";
    } else {
        std::ostringstream s;
        s << f.rdbuf();
        text = s.str();
    }
    std::string why;
    if (!ParseIncident(text, out, &why, headerOnly)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

std::string IncidentBaseName(const TIncident& in) {
    // Rounds down for times before the epoch: -1500 ms gives secs = (-1500 - 999) / 1000 = -2 and
    // ms = 500, so ms is always 0..999.
    const std::int64_t secs = in.TripWallMs >= 0 ? in.TripWallMs / 1000 : (in.TripWallMs - 999) / 1000;
    const int ms = static_cast<int>(in.TripWallMs - secs * 1000);
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[64];
    // The station is padded to two digits, so station 5 gives "station05-".
    std::snprintf(b, sizeof b, "station%02d-%04d%02d%02d-%02d%02d%02d.%03d", in.Station, tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return b;
}

std::string WriteIncident(const std::string& folder, const TIncident& incident, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An existing folder is not an error here; ec is set only when creating the folder fails.
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot make the folder " + folder + ": " + ec.message();
        return {};
    }
    const std::string base = (fs::path(folder) / IncidentBaseName(incident)).string();
    // A name no file has yet, with or without its plot beside it.
    std::string path;
    // Tries the base name, then base-2 up to base-999. A name is taken only when neither an
    // incident file nor a plot with that name exists.
    for (int n = 1; n < 1000 && path.empty(); ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        if (!fs::exists(candidate + kIncidentExtension, ec) && !fs::exists(candidate + ".png", ec)) path = candidate;
    }
    if (path.empty()) {
        if (error) *error = "no free incident name for " + base;
        return {};
    }
    path += kIncidentExtension;
    std::string why;
    if (!WriteFileAtomic(path, FormatIncident(incident), &why)) {
        if (error) *error = why;
        return {};
    }
    return path;
}

std::string DefaultIncidentFolder() {
    // XDG_DATA_HOME is used only when it starts with "/". Otherwise HOME is used, and "." when
    // HOME is unset or empty.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/vantel/incidents";
}

std::vector<TIncidentEntry> ListIncidents(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::vector<TIncidentEntry> out;
    std::error_code ec;
    // A folder that does not exist gives an empty list and leaves *error untouched.
    if (!fs::exists(folder, ec)) return out;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (error) *error = "cannot read the folder " + folder + ": " + ec.message();
        return out;
    }
    // If stepping through the folder fails, the listing ends early with the entries found so far
    // and no *error.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // The extension must match exactly, so ".INCIDENT" files are not listed.
        if (it->path().extension() != kIncidentExtension) continue;
        TIncidentEntry e;
        e.Path = it->path().string();
        // Files are read up to [Samples] only; any file whose header fails to parse is left out.
        if (ReadIncidentFile(e.Path, e.Incident, nullptr, true)) out.push_back(std::move(e));
    }
    // Equal trip times are ordered by path, so base comes before base-2 and the order does not
    // depend on the folder.
    std::sort(out.begin(), out.end(), [](const TIncidentEntry& a, const TIncidentEntry& b) {
        if (a.Incident.TripWallMs != b.Incident.TripWallMs) return a.Incident.TripWallMs < b.Incident.TripWallMs;
        return a.Path < b.Path;
    });
    return out;
}

std::string FindIncident(const std::string& folder, int station, const std::string& alarmCode) {
    // The list is sorted oldest first, so walking it backwards returns the newest match. The code
    // must match Latest.Code exactly.
    const auto all = ListIncidents(folder, nullptr);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->Incident.Station == station && it->Incident.Alarm.Latest.Code == alarmCode) return it->Path;
    return {};
}

}  // namespace vantel
