/*
 * Subscribes to logind's PrepareForSleep signal on the system bus and turns its flag into the
 * OnSuspend or OnResume callback; each callback fires only when it has been assigned.
 */
#include "workspace/PowerSus.h"

#include <QDBusConnection>

TPowerSus::TPowerSus(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        // The slot is named by its old-style SLOT signature, so PrepareForSleep must stay a
        // declared slot that takes one bool.
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this,
                    SLOT(PrepareForSleep(bool)));
    }
}

void TPowerSus::PrepareForSleep(bool start) {
    if (start) {
        if (OnSuspend) OnSuspend(this);
    } else if (OnResume) {
        OnResume(this);
    }
}
