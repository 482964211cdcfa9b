#pragma once
// The one way in which model code and window-free logic ask the user
// something. The GUI installs a Qt implementation, tests a scripted one; the
// default prints caption and text to stderr and answers with the first button
// of the set (the CLI has nobody to ask).
#include <deque>
#include <string>
#include <vector>

#include "model/UserMessage.h"

enum class TMsgButtons { OK, OKCancel, YesNo, YesNoCancel, AbortRetryIgnore };

// Answers, with the values the windows compare against.
enum TMsgResult : int {
    mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7
};

class TMessageService {
public:
    virtual ~TMessageService() = default;
    virtual int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                               const std::string& caption) = 0;
};

// Caption and text to stderr; answers the first button of the set.
class TStderrMessageService : public TMessageService {
public:
    int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                       const std::string& caption) override;
};

// For tests: records every box and answers from a queue (the first button of
// the set once the queue is empty).
class TScriptedMessageService : public TMessageService {
public:
    struct TShownBox {
        void* Owner;
        std::string Text;
        TMsgButtons Buttons;
        std::string Caption;
    };
    std::deque<int> Answers;
    std::vector<TShownBox> Shown;
    int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                       const std::string& caption) override;
};

// The first button of a set (what Enter would choose).
int FirstButton(TMsgButtons buttons);

// The installed service (the stderr one unless another was installed).
TMessageService& MessageService();
// Installs service (not owned; nullptr restores the default). Returns the
// previously installed one (nullptr when that was the default).
TMessageService* SetMessageService(TMessageService* service);

// Shows a box through the installed service.
int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                   const std::string& caption);

// Shows a message the model reported as an OK box (nothing when it is
// empty); answers mrNone then.
int ShowUserMessage(void* owner, const TUserMessage& message);

// Installs a service for the lifetime of a scope (tests).
class TMessageServiceScope {
public:
    explicit TMessageServiceScope(TMessageService& service)
        : previous_(SetMessageService(&service)) {}
    ~TMessageServiceScope() { SetMessageService(previous_); }
    TMessageServiceScope(const TMessageServiceScope&) = delete;
    TMessageServiceScope& operator=(const TMessageServiceScope&) = delete;

private:
    TMessageService* previous_;
};
