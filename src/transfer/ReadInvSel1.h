#pragma once
// The read dialog: the stations in use, a message line, a progress bar and
// OK / Cancel. It mirrors TReadAllJob, asks the job's questions through the
// main window's message box and feeds the station replies to the job. After
// OK the main window takes the set from Job() and opens it.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "jobs/ReadAllJob.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TViewHost;
class TStationTransferLink;

class TReadInvSel1 : public QDialog {
    Q_OBJECT
public:
    explicit TReadInvSel1(TViewHost* host, QWidget* parent = nullptr);
    ~TReadInvSel1() override;

    // Captions of the open editor windows: a station one of them shows is
    // not read again. Set before the dialog is shown.
    std::vector<std::string> EditorCaptions;

    // Null when the program runs without a station set (nothing can be read).
    TReadAllJob* Job() { return job_.get(); }
    int HelpContext() const { return 10007; }

    QListWidget* ListBoxInv() const { return listBoxInv_; }
    QLabel* LblMessage() const { return lblMessage_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* BtnOK() const { return btnOK_; }
    QPushButton* BtnCANCEL() const { return btnCancel_; }

    void FormShow();
    void BtnOKClick();
    void BtnCANCELClick();
    // The main window cancels the running operations after a link failure.
    void CancelFromHost();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Response(std::uint32_t wParam, std::int32_t lParam);
    // Asks what the job stopped at, mirrors it, closes when it finished.
    void AfterJob();
    void Mirror();
    void TellLeftOut();

    TViewHost* host_;
    std::unique_ptr<TStationTransferLink> link_;
    std::unique_ptr<TReadAllJob> job_;
    std::vector<int> rowStation_;  // station index of each list row
    bool settling_ = false;
    bool closing_ = false;
    QListWidget* listBoxInv_;
    QLabel* lblMessage_;
    QProgressBar* bar_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};
