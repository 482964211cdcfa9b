#pragma once
// The comparison progress dialog: a message line, a progress bar and
// Cancel. Shown modally by the editor window with the set to compare and the
// destination (a station or a data file); it starts its work once it is on
// screen, mirrors TCompareJob and closes with OK when the comparison is
// done, with Cancel on any error or when cancelled.
#include <QDialog>
#include <memory>
#include <string>

#include "jobs/CompareJob.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TViewHost;
class TStationTransferLink;

class TParamComp1 : public QDialog {
    Q_OBJECT
public:
    explicit TParamComp1(TViewHost* host, QWidget* parent = nullptr);
    ~TParamComp1() override;

    // Inputs, set before the dialog is shown.
    bool WithStation = true;
    int StationNo = 0;
    std::string FileName;
    TKorvanDatFile SrcDat;
    TKorvanCfgFile SrcCfg;

    TCompareJob& Job() { return *job_; }
    QLabel* LblText() const { return lblText_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* BtnCancel() const { return btnCancel_; }

    void BtnCancelClick();
    void CancelFromHost();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void StartWork();
    void Response(std::uint32_t wParam, std::int32_t lParam);
    void AfterJob();
    void Mirror();

    TViewHost* host_;
    std::unique_ptr<TStationTransferLink> link_;
    std::unique_ptr<TCompareJob> job_;
    bool settling_ = false;
    bool closing_ = false;
    QLabel* lblText_;
    QProgressBar* bar_;
    QPushButton* btnCancel_;
};
