#pragma once
// What the three transfer dialogs share: placing themselves over the main
// window, asking a job's open questions through the view host's message box
// with the link held where the question says so, and the link to the
// station set whose window handle feeds WM_INV_RESPONSE to the job.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Job.h"

class QWidget;
class TViewHost;
class TStationTransferLink;

namespace vantel::transfer {

// Moves dialog so that it sits centred over the host's main window.
void CenterOverHost(QWidget* dialog, TViewHost* host);

// Settles every question the job has open, one after another, in boxes
// owned by owner. Returns the last answer (mrNone when none was open).
int Settle(TJob& job, TViewHost* host, QWidget* owner, TStationTransferLink* link);

// A link through the host's station set (null when the program runs
// without one); its handler is set by the dialog that owns it.
std::unique_ptr<TStationTransferLink> MakeLink(TViewHost* host);

// "F03, F05, E20": codes joined for a message, at most `limit` of them
// followed by ", ..." when there are more.
std::string JoinCodes(const std::vector<std::string>& codes, std::size_t limit = 24);

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace vantel::transfer
