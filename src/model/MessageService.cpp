/*
 * Routes every message box through one replaceable global service. MessageService uses the
 * installed service, or the stderr one when none is set. The stderr service prints the caption and
 * text and answers with the result of the first button. The scripted service records each call and
 * replays queued answers.
 */
#include "model/MessageService.h"

#include <atomic>
#include <cstdio>

namespace {
TStderrMessageService gDefaultService;
std::atomic<TMessageService*> gService{nullptr};
}  // namespace

// Maps each button set to the result of its leftmost button; this answer is used when nobody can
// be asked.
int FirstButton(TMsgButtons buttons) {
    switch (buttons) {
    case TMsgButtons::OK:
    case TMsgButtons::OKCancel: return mrOK;
    case TMsgButtons::YesNo:
    case TMsgButtons::YesNoCancel: return mrYes;
    case TMsgButtons::AbortRetryIgnore: return mrAbort;
    }
    return mrOK;
}

int TStderrMessageService::ShowMessageBox(void*, const std::string& text, TMsgButtons buttons,
                                          const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return FirstButton(buttons);
}

int TScriptedMessageService::ShowMessageBox(void* owner, const std::string& text,
                                            TMsgButtons buttons, const std::string& caption) {
    Shown.push_back({owner, text, buttons, caption});
    // Once the queued answers run out, each call answers as if the first button were pressed.
    if (Answers.empty()) return FirstButton(buttons);
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

TMessageService& MessageService() {
    TMessageService* s = gService.load();
    return s ? *s : gDefaultService;
}

// Returns the previous service so the caller can put it back; passing nullptr restores the stderr
// default.
TMessageService* SetMessageService(TMessageService* service) { return gService.exchange(service); }

int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                   const std::string& caption) {
    return MessageService().ShowMessageBox(owner, text, buttons, caption);
}

int ShowUserMessage(void* owner, const TUserMessage& message) {
    // An empty message shows nothing and returns mrNone, which is not the result of any button.
    if (message.Empty()) return mrNone;
    return ShowMessageBox(owner, message.Text, TMsgButtons::OK, message.Caption);
}
