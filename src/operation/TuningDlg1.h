#pragma once
// The tuning progress dialog ("Autotuning"): a thin modal Qt view over
// TTuningJob. It shows the job's message and bar, ticks the job every 100 ms,
// asks its questions through the view host and closes when the job does.
#include <QDialog>
#include <QElapsedTimer>
#include <memory>

#include "jobs/TuningJob.h"

class TViewHost;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TTuningDlg1 : public QDialog {
    Q_OBJECT
public:
    // link delivers its replies to OnResponse.
    TTuningDlg1(TViewHost& host, TTuningLink& link, const TTuningRequest& request, QWidget* parent = nullptr);
    ~TTuningDlg1() override;

    TTuningJob& Job() { return *job_; }
    void OnResponse(std::uint32_t wParam, std::int32_t lParam);
    QLabel* LblMessage() const { return lblMessage_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* BtnCancel() const { return btnCancel_; }
    // The main window's cancel of all running operations: as the Cancel
    // button, while the run is still going.
    void CancelFromHost();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void reject() override;

private:
    void Mirror();
    void Settle();

    TViewHost& host_;
    TTuningLink& link_;
    std::unique_ptr<TTuningJob> job_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    bool settling_ = false;
    QLabel* lblMessage_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
