#pragma once
// Drives the change dialog's job as the dialog does: every question it stops
// at is asked through the installed message service (the tests' scripted
// one), with the link held where the question says so.
#include <string>

#include "jobs/Job.h"
#include "jobs/ParamChgLogic.h"

inline void Settle(TParamChgLogic& logic) {
    SettleDecisions(
        logic,
        [&logic](bool hold) {
            if (logic.Link) logic.Link->SetSuspend(hold);
        },
        [](const TDecision& q) { return ShowMessageBox(nullptr, q.Text, q.Buttons, q.Caption); });
}

// OK: true when the dialog closes.
inline bool Ok(TParamChgLogic& logic) {
    logic.Ok();
    Settle(logic);
    return logic.Closing();
}

inline void Reply(TParamChgLogic& logic, int result) {
    logic.OnResponse(0, result);
    Settle(logic);
}

inline void Write(TParamChgLogic& logic, int invNo, const std::string& stationText) {
    logic.WriteClick(invNo, stationText);
    Settle(logic);
}
