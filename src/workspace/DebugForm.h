#pragma once
// The debug window ("DebugForm"): how many commands wait in each station's
// queue, refreshed every 500 ms while its timer runs.
#include <QWidget>

class QListWidget;
class QTimer;
class TInverters1;

class TDebugForm : public QWidget {
    Q_OBJECT
public:
    // Hidden, its timer stopped. inverters may be null (no link): every
    // count reads 0 then.
    explicit TDebugForm(TInverters1* inverters, QWidget* parent = nullptr);

    void DebugTimer1Timer();
    // The counts are refreshed (on) or left as they are (off).
    void SetWatching(bool on);
    QTimer* DebugTimer1() const { return timer_; }
    QListWidget* DBList() const { return list_; }

private:
    TInverters1* inverters_;
    QListWidget* list_;
    QTimer* timer_;
};
