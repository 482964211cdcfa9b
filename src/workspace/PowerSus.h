#pragma once
// Suspend and resume notices of the desktop: logind's PrepareForSleep signal
// on the system bus (true before sleeping, false after waking). Without a
// system bus no notices arrive.
#include <QObject>
#include <functional>

class TPowerSus : public QObject {
    Q_OBJECT
public:
    explicit TPowerSus(QObject* parent = nullptr);

    std::function<void(QObject* sender)> OnSuspend;
    std::function<void(QObject* sender)> OnResume;

public slots:
    void PrepareForSleep(bool start);
};
