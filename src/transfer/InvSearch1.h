#pragma once
// The detection dialog ("Auto Inverter detection"): a label, a progress bar
// over the 31 addresses and Cancel. A thin view over TDetectJob; it starts
// probing once it is shown and closes with OK when every address was asked,
// with Cancel when the user stops it. The environment settings dialog takes
// the result from Job().
#include <QDialog>
#include <memory>

#include "jobs/DetectJob.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TViewHost;

class TInvSearch1 : public QDialog {
    Q_OBJECT
public:
    explicit TInvSearch1(TViewHost* host, QWidget* parent = nullptr);
    ~TInvSearch1() override;

    // Null when the program runs without a station set.
    TDetectJob* Job() { return job_.get(); }

    QLabel* LblText() const { return lblText_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* BtnCancel() const { return btnCancel_; }

    void BtnCancelClick();
    // The probing stopped because sending is held (the port cannot be opened).
    bool LinkHeld = false;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void StartProbing();
    void Mirror();

    TViewHost* host_;
    std::unique_ptr<TDetectJob> job_;
    bool started_ = false;
    QLabel* lblText_;
    QProgressBar* bar_;
    QPushButton* btnCancel_;
    class QTimer* heldTimer_ = nullptr;
};
