#pragma once
// The program-wide message box on Qt: no icon, English button texts, modal
// to the owner window, the five button sets and their return codes.
#include "model/MessageService.h"

class QWidget;

class TQtMessageService : public TMessageService {
public:
    int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                       const std::string& caption) override;
    // Text as shown: the "\n\r" part separator becomes a line break.
    static std::string DisplayText(const std::string& text);
};
