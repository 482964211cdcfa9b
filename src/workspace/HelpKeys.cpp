/*
 * Maps a top-level window to a help topic number by its Qt class name. It also serves as an event
 * filter that turns an unmodified F1 in such windows into a call of the show callback. The drive
 * window's topic depends on its selected tab. Classes not listed give 0, and F1 then passes on
 * untouched.
 */
#include "workspace/HelpKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>
#include <cstring>

namespace {
// The drive window's pages have topics of their own.
int DrivePageTopic(const QWidget* window) {
    // The first tab widget whose current tab text matches one of these names decides the topic. A
    // page with any other name moves on to the next tab widget.
    for (const QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // '&' marks mnemonic letters in tab texts, so "&Maintenance" compares as "Maintenance".
        const QString page = tabs->tabText(tabs->currentIndex()).remove(QLatin1Char('&'));
        if (page == QStringLiteral("Maintenance")) return 10003;
        if (page == QStringLiteral("Real time trending")) return 10026;
        if (page == QStringLiteral("Autotuning")) return 10033;
        if (page == QStringLiteral("Operation mode")) return 10002;
    }
    // Returned when no tab widget shows one of the named pages.
    return 10002;
}
}  // namespace

int HelpTopicOfWindow(const QWidget* window) {
    if (!window) return 0;
    const char* name = window->metaObject()->className();
    struct TTopic {
        const char* ClassName;
        int Topic;
    };
    static const TTopic kTopics[] = {
        {"TInvForm1", 10001},  {"TAlmForm1", 10004},  {"TInvSearch1", 10005},   {"TCommMonitor", 10006},
        {"TDebugForm", 10006}, {"TPreView1", 10020},  {"TAboutBox", 10021},     {"TTuningDlg1", 10033},
        {"TReportDlg", 10040}, {"TJournalForm", 10041}, {"TIncidentView", 10042},
    };
    if (std::strcmp(name, "TDrvForm1") == 0) return DrivePageTopic(window);
    for (const TTopic& t : kTopics)
        if (std::strcmp(name, t.ClassName) == 0) return t.Topic;
    return 0;
}

THelpKeyFilter::THelpKeyFilter(std::function<void(int)> show, QObject* parent)
    : QObject(parent), show_(std::move(show)) {}

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only key presses and shortcut overrides sent to widgets are examined; every other event goes
    // on as usual.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    const int topic = HelpTopicOfWindow(static_cast<QWidget*>(watched)->window());
    // With no topic, F1 is left to the window and its shortcuts.
    if (topic == 0) return false;
    if (type == QEvent::ShortcutOverride) {
        // The main window's own F1 (a window shortcut of its, which Qt also
        // matches in the windows it owns) would open the main window's page:
        // the key goes to this window instead.
        key->accept();
        return true;
    }
    // Reached on the key press that follows the accepted shortcut override.
    show_(topic);
    return true;
}
