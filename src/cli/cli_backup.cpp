// vantel-cli backup: every station's whole set into a folder, one data file
// per station named by its address and model. Without --stations the line
// is searched first, address by address, as the detection window does.
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "StationBackup.h"
#include "TransferCommon.h"

#include "jobs/DetectJob.h"
#include "link/Inverters1.h"
#include "model/IniFile.h"
#include "model/MessageService.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

struct BackupOptions : LinkOptions {
    std::string folder;
    std::string stations;
    bool system = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

// Checks the options, makes the folder and opens the link, then backs up each address in turn.
// With no station list it first runs a detection and uses the stations that answered. Every
// station gets one record whether it succeeded or failed. The exit status is the highest status
// any station produced, unless the output itself cannot be written.
int RunBackup(const BackupOptions& o) {
    CheckLinkOptions(o);
    std::vector<int> addresses;
    // An empty --stations means the line is searched. Otherwise ParseStations fills addresses with
    // 1-based station numbers, or fails on a malformed list.
    if (!o.stations.empty() && !ParseStations(o.stations, addresses))
        throw CliUsageError("bad station list \"" + o.stations + "\" (stations 1..31, e.g. 1,3-5)");
    // The folder is made before the session opens, so a folder that cannot be made ends the run
    // before any traffic on the link.
    if (!MakeDataFolder(o.folder, "backup")) return kExitUsage;
    LinkSession session(o, o.system, o.quiet);
    if (!session.Open()) return kExitUsage;

    if (addresses.empty()) {
        TDetectJob detect(session.Inverters(), session.Retry(), session.ReplyTimeMs());
        detect.Start();
        // Every question the detection raises is answered OK. The progress line adds 1 to
        // Current() because it is a zero-based station index, while Position() counts the 31
        // addresses searched so far.
        const auto end = session.Run(detect, [](const TDecision&) { return mrOK; },
                                     [&] {
                                         return "detecting: address " + Address(detect.Current() + 1) + " (" +
                                                std::to_string(detect.Position()) + "/31)";
                                     });
        // A detection that ends early or is not Done stops the backup. An empty description of the
        // outcome is reported as a port failure.
        if (end != LinkSession::TEnd::Finished || detect.Phase() != TJob::TPhase::Done) {
            std::fprintf(stderr, "vantel-cli backup: %s\n",
                         end == LinkSession::TEnd::Interrupted ? "interrupted"
                                                               : Describe(detect.Outcome()).empty()
                                                                     ? "the port failed"
                                                                     : Describe(detect.Outcome()).c_str());
            return kExitUsage;
        }
        // The found stations are zero-based, so they are turned into addresses here and the loop
        // below treats searched and listed stations alike.
        for (const TDetectJob::TFound& f : detect.Result()) addresses.push_back(f.InvNo + 1);
        if (addresses.empty()) {
            std::fprintf(stderr, "vantel-cli backup: no station answered\n");
            TellNoAnswer("backup");
            return kExitTimeOut;
        }
    }

    RecordWriter out(stdout, o.format,
                     {{"station", true}, {"model"}, {"type", true}, {"capacity", true}, {"rom", true}, {"file"},
                      {"codes", true}, {"failure"}});
    // Statuses are combined with std::max. For example, one station refused (2) and another timed
    // out (3): the run exits with 3.
    int status = kExitOk;
    bool quietNoAnswer = false;  // the causes are said once
    for (int a : addresses) {
        // The station index passed on is zero-based: address 5 becomes index 4.
        const StationBackupResult r = BackupStation(session, a - 1, o.folder, o.system);
        if (r.ok) {
            out.Row({Address(a), r.model, std::to_string(r.type), std::to_string(r.capacity), std::to_string(r.rom),
                     r.file, std::to_string(r.codes), ""});
            if (!r.leftOut.empty()) {
                // The file is kept, but it is not the station's whole set.
                std::fprintf(stderr, "station %s: %zu codes left out (the station refused to read them): %s\n",
                             Address(a).c_str(), r.leftOut.size(), JoinCodes(r.leftOut).c_str());
                status = std::max(status, kExitRefused);
            }
        } else {
            // A failed station still gets a record, with empty model and file, 0 codes and the
            // reason in the failure column.
            out.Row({Address(a), "", "", "", "", "", "0", r.why});
            status = std::max(status, r.status);
            // Only the first silent station triggers the no-answer hint, however many stations
            // stay silent.
            if (r.silent && !quietNoAnswer) {
                quietNoAnswer = true;
                TellNoAnswer("backup");
            }
        }
        // After an interruption or a port failure, the remaining stations are not tried. The
        // records already written are still closed by Finish below.
        if (r.interrupted || r.portFailed) break;
    }
    // An output that cannot be finished overrides every station's status.
    if (!out.Finish()) return kExitUsage;
    return status;
}

CliAction SetupBackup(CLI::App& cmd) {
    auto o = std::make_shared<BackupOptions>();
    cmd.add_option("DIR", o->folder, "folder the data files go to (made when missing)")->required();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--stations", o->stations, "these stations (default: every station that answers)")
        ->type_name("1,3-5");
    cmd.add_flag("--system", o->system, "system mode: manufacturer codes too");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Records: station, model, type, capacity, rom, file, codes, failure (one per\n"
               "station; a failed station's model and file are empty). Files are named\n"
               "NN_MODEL.prm; a station that fails leaves no file, the others are kept.");
    return [o] { return RunBackup(*o); };
}

const std::string kBackupUsage =
    std::string("backup LINK DIR [--stations 1,3-5] [--system] [--quiet] [--csv|--json]\n") + kLinkUsage;
const CliRegistrar kRegisterBackup({"backup", "read every station's set into a folder", kBackupUsage.c_str(),
                                    SetupBackup});

}  // namespace
