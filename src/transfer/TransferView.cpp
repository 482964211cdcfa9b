/*
 * Helpers shared by the transfer dialogs: centring over the host window, settling a job's open
 * questions through the host's message box, building the station link, and joining code lists for
 * messages.
 */
#include "transfer/TransferView.h"

#include <QWidget>

#include "controls/DialogPos.h"
#include "controls/ViewHost.h"
#include "jobs/TransferLink.h"

namespace vantel::transfer {

void CenterOverHost(QWidget* dialog, TViewHost* host) {
    if (QWidget* owner = host ? host->HostWidget() : nullptr) CenterOver(dialog, owner);
}

int Settle(TJob& job, TViewHost* host, QWidget* owner, TStationTransferLink* link) {
    return SettleDecisions(
        job,
        [link](bool hold) {
            if (link) link->SetSuspend(hold);
        },
        [host, owner](const TDecision& q) { return host->ShowMessageBox(owner, q.Text, q.Buttons, q.Caption); });
}

std::unique_ptr<TStationTransferLink> MakeLink(TViewHost* host) {
    if (!host || !host->Inverters()) return nullptr;
    return std::make_unique<TStationTransferLink>(*host->Inverters(), TStationTransferLink::THandler{});
}

std::string JoinCodes(const std::vector<std::string>& codes, std::size_t limit) {
    std::string out;
    // For example, codes A, B, C with limit 2 give "A, B, ..."; an empty list gives an empty
    // string.
    for (std::size_t i = 0; i < codes.size() && i < limit; ++i) {
        if (i) out += ", ";
        out += codes[i];
    }
    if (codes.size() > limit) out += ", ...";
    return out;
}

}  // namespace vantel::transfer
