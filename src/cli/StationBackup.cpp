/*
 * Backs up one station through a read-all job run on the session's link, with the link's responses
 * routed to the job. The outcome picks one of three paths: interrupted, failed (with a reason and
 * exit status), or a model identified. On the last path the set is bound to an editor core and
 * saved as ADDRESS_MODEL.prm in the folder. The result carries the file, the model and the codes
 * read.
 */
#include "StationBackup.h"

#include "LinkSession.h"
#include "TransferCommon.h"

#include "jobs/ReadAllJob.h"
#include "jobs/TransferLink.h"
#include "link/Inverters1.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace vantel::cli {

StationBackupResult BackupStation(LinkSession& session, int invNo, const std::string& folder, bool system) {
    StationBackupResult r;
    TSysData1& sys = session.Sys();
    TStationTransferLink link(session.Inverters(), {});
    TReadAllJob job(sys, link);
    link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
    // invNo counts from 0 and addresses from 1, so invNo 8 is shown as "09".
    const std::string address = Address(invNo + 1);
    job.StartRead(invNo);
    const auto end = session.Run(
        job,
        [&](const TDecision& d) {
            // A time-out while the model is still being read means the station never answered.
            // Every decision is answered mrOK.
            if (d.Kind == TDecisionKind::TimedOut && job.ModelPhase()) r.silent = true;
            return static_cast<int>(mrOK);
        },
        [&] {
            return "station " + address + ": " +
                   (job.ModelPhase() ? std::string("reading model")
                                     : std::to_string(job.Position()) + "/" + std::to_string(job.Total()) + " codes");
        });
    // An interrupt exits with status 1 and no other reason.
    if (end == LinkSession::TEnd::Interrupted) {
        r.interrupted = true;
        r.why = "interrupted";
        r.status = 1;
        return r;
    }
    if (end == LinkSession::TEnd::PortFailed || job.Phase() != TJob::TPhase::Done) {
        r.why = Describe(job.Outcome());
        // Describe is empty for None and Done, so the reason falls back to what the session
        // reported.
        if (r.why.empty()) r.why = end == LinkSession::TEnd::PortFailed ? "the port failed" : "the read stopped";
        r.portFailed = end == LinkSession::TEnd::PortFailed || job.Outcome().Is(TJobResult::TKind::PortFailed);
        // A port failure or a job that never produced a result gives status 1; otherwise the job's
        // own result maps to the status.
        r.status = r.portFailed || job.Outcome().Is(TJobResult::TKind::None) ? 1 : StatusOf(job.Outcome());
        return r;
    }
    const auto& m = job.Dat().Management;
    r.model = sys.FormatInvTypeName(m.InvType, m.Capacity, m.RomVer);
    r.type = m.InvType;
    r.capacity = m.Capacity;
    r.rom = m.RomVer;
    std::string name = folder;
    if (!name.empty() && name.back() != '/') name += '/';
    // For example, folder "bak", invNo 8 and model name M give "bak/09_M.prm". An empty folder
    // gives a path relative to the working directory.
    name += address + "_" + sys.BuildModelName(m.InvType, m.Capacity, m.RomVer) + ".prm";

    TParamEditorCore core(&sys);
    core.SysMode = system;
    TUserMessage message;
    core.BindToReadData(job.Cfg(), job.Dat(), &message);
    std::string error;
    if (!core.SaveDataFile(name, &error, &message)) {
        // The save's own error text wins; the editor message is used only when that error is
        // empty.
        r.why = name + ": " + (error.empty() ? message.Text : error);
        r.status = 1;
        return r;
    }
    r.ok = true;
    r.file = name;
    r.codes = job.Dat().Parameter.size();
    r.lines = job.Dat().Parameter;
    r.leftOut = job.LeftOut();
    return r;
}

}  // namespace vantel::cli
