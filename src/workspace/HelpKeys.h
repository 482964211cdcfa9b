#pragma once
// F1 in the windows that have no help key of their own (the monitor windows,
// the detection and tuning dialogs, the preview, the about box, the service
// windows, the report dialog, the change journal and the trip view): opens the page of the window, or of its active page.
// Windows that handle F1 themselves (the main window with its editor
// windows, the settings, transfer, change and print dialogs) are left alone.
#include <QObject>
#include <functional>

class QWidget;

// The help topic of a top-level window by its class (0 for none).
int HelpTopicOfWindow(const QWidget* window);

class THelpKeyFilter : public QObject {
public:
    // show opens a topic (the main window's ShowHelpTopic).
    explicit THelpKeyFilter(std::function<void(int)> show, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> show_;
};
