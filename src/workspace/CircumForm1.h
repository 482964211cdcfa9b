#pragma once
// The environment settings dialog ("Environment setting"): the serial link,
// the stations in use with their comments, the default folders, demo mode,
// and, in its second mode, the parameter definition of the active editor
// window. The controls mirror a TCircumSettings working copy; Apply stores it
// into the settings object and pushes it into the link. Created once by the
// main window and shown modally in one of the two modes.
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "jobs/CircumSettings.h"
#include "jobs/ParamEnvironment.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TOverwriteLineEdit;
class TViewHost;

// The comment entry ("Inout inverter comment"): a label and one edit, OK and
// Cancel, centred over its owner.
class TCenterInputBox1 : public QDialog {
    Q_OBJECT
public:
    TCenterInputBox1(const QString& caption, const QString& label, const QString& text, QWidget* parent);
    QLineEdit* Edit() const { return edit_; }
    QLabel* Label() const { return label_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* label_;
    QLineEdit* edit_;
};

class TCircumForm1 : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Operation, Parameter };
    enum TPage { pgCommunication, pgConnect, pgFolder, pgOthers, pgParameter };

    TCircumForm1(TViewHost* host, QWidget* parent = nullptr);
    ~TCircumForm1() override;

    // Operation environment: the four setting pages, Communication active,
    // Apply enabled. Parameter environment: only the Parameter page, Apply
    // disabled.
    void SetMode(TMode mode);
    TMode Mode() const { return mode_; }

    // Fills every control from the settings object (also on every show).
    void LoadFromSettings();
    // "&Apply": false when the port could not be opened (the box was shown
    // and nothing but the port was touched).
    bool ApplySettings();

    // The parameter environment: the page shows env; after the run, the
    // user's choice (definition, capacity) in env's terms.
    void ShowParameterPage(const TParamEnvironment& env);
    TParamEnvironment ParameterPage() const;

    // What Apply pushes beyond the settings object; the main window sets them.
    std::function<void()> OnRebuildStationLists;
    // The monitor windows may be opened (true) or not.
    std::function<void(bool anyConnected)> OnConnectionRule;
    // Apply opened the port and sending goes on.
    std::function<void()> OnLinkResumed;
    // The folder picker (tests replace it): caption, start folder; "" when
    // cancelled.
    std::function<QString(const QString& caption, const QString& start)> FolderChooser;

    TCircumSettings& Work() { return work_; }
    int HelpContext() const { return helpContext_; }
    int EditTag() const { return editTag_; }

    // Events of the Part's controls.
    void FormShow();
    void BtnOKClick();
    void BtnCANCELClick();
    void BtnApplyClick() { ApplySettings(); }
    void BtnChangeClick();
    void BtnAutoSearchClick();
    void BtnSearchClick();
    void ClearAllChecks();

    // Controls, by page.
    QTabWidget* PageControl1() const { return pages_; }
    QComboBox* PortNo() const { return portNo_; }
    QLineEdit* PortDevice() const { return portDevice_; }
    QLabel* PortNote() const { return portNote_; }
    QComboBox* Baudrate() const { return baudrate_; }
    QComboBox* ByteSize() const { return byteSize_; }
    QComboBox* StopBit() const { return stopBit_; }
    QComboBox* Parity() const { return parity_; }
    QComboBox* AnsInterval() const { return ansInterval_; }
    QComboBox* Retry() const { return retry_; }
    QRadioButton* Hi() const { return hi_; }
    QRadioButton* Lo() const { return lo_; }
    QListWidget* ChkListConnect() const { return chkListConnect_; }
    QCheckBox* ChkAll() const { return chkAll_; }
    QPushButton* BtnChange() const { return btnChange_; }
    QPushButton* BtnAutoSearch() const { return btnAutoSearch_; }
    TOverwriteLineEdit* DataFolder() const { return folders_[0]; }
    TOverwriteLineEdit* ProgramFolder() const { return folders_[1]; }
    TOverwriteLineEdit* LogFolder() const { return folders_[2]; }
    QPushButton* BtnSearch() const { return btnSearch_; }
    QCheckBox* ChkRealData() const { return chkRealData_; }
    QCheckBox* DemoCheck() const { return demoCheck_; }
    QCheckBox* LogCheck() const { return logCheck_; }
    QLineEdit* LogFile() const { return logFile_; }
    QLabel* PnlInvName() const { return pnlInvName_; }
    QComboBox* CmbBoxParaCap() const { return cmbBoxParaCap_; }
    QRadioButton* RadioStandard() const { return radioStandard_; }
    QRadioButton* RadioButton1() const { return radioButton1_; }
    QComboBox* CmbParamDef() const { return cmbParamDef_; }
    QListWidget* FileListBox() const { return fileListBox_; }
    QPushButton* BtnOK() const { return btnOK_; }
    QPushButton* BtnCANCEL() const { return btnCancel_; }
    QPushButton* BtnApply() const { return btnApply_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildCommunicationPage();
    QWidget* BuildConnectPage();
    QWidget* BuildFolderPage();
    QWidget* BuildOthersPage();
    QWidget* BuildParameterPage();
    // The working copy from and to the controls.
    void ReadControls();
    void FillStationItems();
    void UpdateStationItem(int invNo);
    // The device the chosen port leads to, and what a network port cannot set.
    void ShowPortDevice();
    // The device field into the working copy's port devices.
    void TakeTypedDevice();
    void PageControl1Change(int index);
    void SetEditModeOfFolders(bool overwrite);

    TViewHost* host_;
    TCircumSettings work_;
    TParamEnvironment paramEnv_;
    std::unique_ptr<TCircumLink> link_;
    TMode mode_ = TMode::Operation;
    int helpContext_ = 10012;
    int editTag_ = -1;
    bool filling_ = false;

    QTabWidget* pages_ = nullptr;
    std::array<QWidget*, 5> page_{};
    QComboBox* portNo_ = nullptr;
    QLineEdit* portDevice_ = nullptr;
    QLabel* portNote_ = nullptr;
    QComboBox* baudrate_ = nullptr;
    QComboBox* byteSize_ = nullptr;
    QComboBox* stopBit_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* ansInterval_ = nullptr;
    QComboBox* retry_ = nullptr;
    QGroupBox* rs485Group_ = nullptr;
    QRadioButton* hi_ = nullptr;
    QRadioButton* lo_ = nullptr;
    QListWidget* chkListConnect_ = nullptr;
    QCheckBox* chkAll_ = nullptr;
    QPushButton* btnChange_ = nullptr;
    QPushButton* btnAutoSearch_ = nullptr;
    std::array<TOverwriteLineEdit*, 3> folders_{};
    QPushButton* btnSearch_ = nullptr;
    QCheckBox* chkRealData_ = nullptr;
    QCheckBox* demoCheck_ = nullptr;
    QCheckBox* logCheck_ = nullptr;
    QLineEdit* logFile_ = nullptr;
    QLabel* pnlInvName_ = nullptr;
    QComboBox* cmbBoxParaCap_ = nullptr;
    QRadioButton* radioStandard_ = nullptr;
    QRadioButton* radioButton1_ = nullptr;
    QComboBox* cmbParamDef_ = nullptr;
    QListWidget* fileListBox_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnApply_ = nullptr;
};
