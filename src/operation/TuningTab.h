#pragma once
// The drive window's "Autotuning" page: a thin view over the drive job's
// TTuningPage. Start tuning hands the job a routine that runs the modal
// tuning dialog; the window that holds the page supplies it.
#include <QWidget>
#include <array>
#include <functional>

#include "jobs/DriveJob.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TTuningTab : public QWidget {
    Q_OBJECT
public:
    TTuningTab(TDriveJob& job, QWidget* parent = nullptr);

    // Runs the dialog for a request; true on success.
    std::function<bool(const TTuningRequest&)> RunDialog;
    // Settles the job's questions (the holder's message boxes).
    std::function<void()> Settle;

    void Mirror();
    QPushButton* TuningStart() const { return start_; }
    QRadioButton* Turn(int i) const { return turn_[i]; }
    QRadioButton* Item(int i) const { return item_[i]; }
    QRadioButton* Motor(int i) const { return motor_[i]; }
    QLabel* Before(int i) const { return before_[i]; }
    QLabel* After(int i) const { return after_[i]; }

private:
    TDriveJob& job_;
    QPlainTextEdit* memo_ = nullptr;
    std::array<QRadioButton*, 3> turn_{};
    std::array<QRadioButton*, 2> item_{};
    std::array<QRadioButton*, 2> motor_{};
    std::array<QLabel*, TTuningPage::kFields> before_{};
    std::array<QLabel*, 3> after_{};
    QPushButton* start_ = nullptr;
    bool mirroring_ = false;
};
