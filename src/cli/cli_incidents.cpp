// vantel-cli incidents: the flight recorder's incidents in a folder, oldest
// trip first: station, trip time, the latest alarm's code and name, file.
#include "Command.h"
#include "RecordWriter.h"

#include "jobs/Incident.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vantel::cli;

struct IncidentsOptions {
    std::optional<std::string> folder;
    RecordFormat format = RecordFormat::Text;
};

int RunIncidents(const IncidentsOptions& o) {
    const std::string folder = o.folder.value_or(vantel::DefaultIncidentFolder());
    std::string error;
    // No incident recorded yet: the default folder need not exist. A folder
    // named on the command line must.
    if (o.folder && !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "vantel-cli incidents: %s: no such folder\n", folder.c_str());
        return kExitUsage;
    }
    const auto list = vantel::ListIncidents(folder, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "vantel-cli incidents: %s\n", error.c_str());
        return kExitUsage;
    }
    RecordWriter out(stdout, o.format,
                     {{"station", true}, {"trip_time"}, {"alarm"}, {"alarm_name"}, {"file"}});
    for (const auto& e : list) {
        const TIncident& in = e.Incident;
        out.Row({std::to_string(in.Station), in.TripTime, in.Alarm.Latest.Code, in.Alarm.Latest.Name, e.Path});
    }
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupIncidents(CLI::App& cmd) {
    auto o = std::make_shared<IncidentsOptions>();
    cmd.add_option("DIR", o->folder, "folder of the incidents (default: the desktop program's)")->type_name("DIR");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Without DIR: $XDG_DATA_HOME/vantel/incidents, else ~/.local/share/vantel/incidents.\n"
               "Records: station, trip_time, alarm, alarm_name, file.");
    return [o] { return RunIncidents(*o); };
}

const CliRegistrar kRegisterIncidents({"incidents", "list the flight recorder's incidents in a folder",
                                       "incidents [DIR] [--csv|--json]", SetupIncidents});

}  // namespace
