#pragma once
// A flight-recorder incident on the screen: its plot (channels around the
// trip, the trip marked) drawn from the file's samples, and the file's path.
// Opened from the alarm window's "Trend around this trip".
#include <QWidget>

class QLabel;

class QKeyEvent;

class TIncidentView : public QWidget {
    Q_OBJECT
public:
    explicit TIncidentView(QWidget* parent = nullptr);
    // Reads and shows the incident at path; false (the reason shown in the
    // window) when it cannot be read.
    bool Open(const QString& path);
    QLabel* Plot() const { return plot_; }
    QLabel* PathLabel() const { return path_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* plot_ = nullptr;
    QLabel* path_ = nullptr;
};
