#pragma once
// The window's part around the editor's logic, for the model tests: what the
// editor reports is shown as a box (scripted here), and the codes the grid
// shows.
#include <string>
#include <vector>

#include "model/MessageService.h"
#include "model/ParamEditorCore.h"

namespace edtest {

// The codes of the grid's data rows, top to bottom.
inline std::vector<std::string> ShownCodes(const TParamEditorCore& core) {
    std::vector<std::string> codes;
    for (std::size_t r = 1; r < core.Grid().size(); ++r) codes.push_back(core.Grid()[r][1]);
    return codes;
}

// Base of a fixture: the message the editor leaves in message_ is shown by
// Shown, as the window would, and lands in boxes_.
struct TEditorCaller {
    template <class R>
    R Shown(R result) {
        ShowUserMessage(nullptr, message_);
        message_ = TUserMessage();
        return result;
    }
    TUserMessage message_;
    TScriptedMessageService boxes_;
    TMessageServiceScope scope_{boxes_};
};

}  // namespace edtest
