/*
 * Shows a modal Qt message box built from one of the button sets and returns the code of the
 * clicked button. DisplayText first strips carriage returns from the text and turns the "\n\r"
 * separator into one line break.
 */
#include "workspace/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "controls/DialogPos.h"

std::string TQtMessageService::DisplayText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: "a\n\rb" becomes "a\nb"; a lone '\r' anywhere is dropped, and a trailing '\n'
        // is kept.
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
            out += '\n';
            ++i;
        } else if (text[i] != '\r') {
            out += text[i];
        }
    }
    return out;
}

int TQtMessageService::ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                                      const std::string& caption) {
    QWidget* parent = static_cast<QWidget*>(owner);
    // With no owner the box is parented to the active window, which may itself be null; centring
    // is then skipped.
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(DisplayText(text)));
    box.setTextFormat(Qt::PlainText);
    struct B { const char* text; QMessageBox::ButtonRole role; int code; };
    std::vector<B> set;
    switch (buttons) {
        case TMsgButtons::OKCancel:
            set = {{"OK", QMessageBox::AcceptRole, mrOK}, {"Cancel", QMessageBox::RejectRole, mrCancel}};
            break;
        case TMsgButtons::YesNo:
            // The ampersands make Alt+Y and Alt+N mnemonics; the OK and Cancel texts have none.
            set = {{"&Yes", QMessageBox::YesRole, mrYes}, {"&No", QMessageBox::NoRole, mrNo}};
            break;
        case TMsgButtons::YesNoCancel:
            set = {{"&Yes", QMessageBox::YesRole, mrYes},
                   {"&No", QMessageBox::NoRole, mrNo},
                   {"Cancel", QMessageBox::RejectRole, mrCancel}};
            break;
        case TMsgButtons::AbortRetryIgnore:
            set = {{"&Abort", QMessageBox::RejectRole, mrAbort},
                   {"&Retry", QMessageBox::AcceptRole, mrRetry},
                   {"&Ignore", QMessageBox::DestructiveRole, mrIgnore}};
            break;
        default:
            set = {{"OK", QMessageBox::AcceptRole, mrOK}};
    }
    std::vector<std::pair<QAbstractButton*, int>> made;
    // addButton makes the box own each new button; the pairs keep every pointer with its code, so
    // the click can be matched after exec.
    for (const B& b : set) made.emplace_back(box.addButton(QString::fromLatin1(b.text), b.role), b.code);
    // The first button of each set is the default, so Enter gives OK or Yes, or Abort in
    // AbortRetryIgnore.
    box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    // Esc gives Cancel where the set has it, else the last button.
    box.setEscapeButton(made.back().first);
    box.adjustSize();
    if (parent) CenterOver(&box, parent);
    box.exec();
    for (const auto& [button, code] : made)
        if (box.clickedButton() == button) return code;
    // If clickedButton matches no button of the set, the last button's code is returned, the same
    // as Esc.
    return made.back().second;
}
