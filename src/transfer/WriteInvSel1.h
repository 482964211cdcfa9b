#pragma once
// The write dialog: the stations in use (several may be chosen), the write
// mode and the exclusion boxes, a message line, the source's name, a
// progress bar and OK / Cancel. It mirrors TWriteAllJob, asks the job's
// questions through the main window's message box and feeds the station
// replies to the job. The mode and the boxes are kept in the settings.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "jobs/WriteAllJob.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TViewHost;
class TStationTransferLink;

class TWriteInvSel1 : public QDialog {
    Q_OBJECT
public:
    explicit TWriteInvSel1(TViewHost* host, QWidget* parent = nullptr);
    ~TWriteInvSel1() override;

    // The set to write, set by the main window before the dialog is shown:
    // the model identification and data lines, the definition with its
    // exclusion lists, the codes the editor lists (mode "Download by list")
    // and the editor's station panel (the row pre-selected).
    TKorvanDatFile Dat;
    TKorvanCfgFile Cfg;
    std::vector<std::string> ListedCodes;
    std::string EditorStationPanel;
    // The file name the change journal names as the source of the write.
    std::string JournalFile;
    void SetParamName(const QString& name);

    // Null when the program runs without a station set.
    TWriteAllJob* Job() { return job_.get(); }
    // After OK: the title of the last selected row (the station written).
    const std::string& ResultTitle() const { return resultTitle_; }
    int HelpContext() const { return 10008; }

    QListWidget* ListBoxInv() const { return listBoxInv_; }
    QLabel* LblMessage() const { return lblMessage_; }
    QLabel* LblParamName() const { return lblParamName_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* BtnOK() const { return btnOK_; }
    QPushButton* BtnCANCEL() const { return btnCancel_; }
    QComboBox* CmbWriteMode() const { return cmbWriteMode_; }
    QCheckBox* ChkUsrParam() const { return chkUsrParam_; }
    QCheckBox* ChkUnshowParam() const { return chkUnshowParam_; }
    QCheckBox* ChkVoltage() const { return chkVoltage_; }
    QCheckBox* ChkMotor() const { return chkMotor_; }
    QCheckBox* Chkoption() const { return chkoption_; }
    QCheckBox* ChkMaker() const { return chkMaker_; }

    void FormShow();
    void BtnOKClick();
    void BtnCANCELClick();
    void CancelFromHost();
    // The boxes are enabled only in mode "Select and write parameter".
    void CmbWriteModeChange();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int result) override;

private:
    void Response(std::uint32_t wParam, std::int32_t lParam);
    void AfterJob();
    void Mirror();
    void BackToIdle();
    void TellReport();
    TWriteOptions OptionsFromControls() const;
    void StoreOptions();

    TViewHost* host_;
    std::unique_ptr<TStationTransferLink> link_;
    std::unique_ptr<TWriteAllJob> job_;
    std::vector<int> rowStation_;
    std::vector<std::string> rowTitle_;
    std::string resultTitle_;
    bool settling_ = false;
    bool closing_ = false;
    QListWidget* listBoxInv_;
    QLabel* lblMessage_;
    QLabel* lblParamName_;
    QProgressBar* bar_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    QComboBox* cmbWriteMode_;
    QCheckBox* chkUsrParam_;
    QCheckBox* chkUnshowParam_;
    QGroupBox* grpExclude_;
    QCheckBox* chkVoltage_;
    QCheckBox* chkMotor_;
    QCheckBox* chkoption_;
    QCheckBox* chkMaker_;
};
