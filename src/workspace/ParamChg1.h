#pragma once
// The change parameter dialog: shows one code's name, range, default and
// attribute, takes the new value in an entry with the code's decimals (or a
// list of named values) and, in system mode, reads or writes the code on one
// station. All rules are in TParamChgLogic.
#include <QDialog>
#include <memory>

#include "jobs/ParamChgLogic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TDecimalEdit;
class TKorvanSerFile;
class TWorkspaceHost;
class TStationChgLink;

class TParamChg1 : public QDialog {
    Q_OBJECT
public:
    TParamChg1(TWorkspaceHost* main, QWidget* parent, const TChgDefinition& def, int raw,
               TTypedStart typed, int storedRaw);
    ~TParamChg1() override;

    // The model's series file, for the text list of a list-mode code.
    void SetSeriesFile(const TKorvanSerFile* ser);
    void SetPanels(const QString& range, const QString& deflt);
    void SetStatusText(const QString& text) { statusText_ = text; }
    QString StatusText() const { return statusText_; }

    TParamChgLogic& Logic() { return logic_; }
    // The named child controls, for whoever drives the dialog from outside.
    TDecimalEdit* SpinData() const { return spinData_; }
    QComboBox* CmbRegist() const { return cmbRegist_; }
    QComboBox* CmbInvNo() const { return cmbInvNo_; }
    QComboBox* CmbPattern() const { return cmbPattern_; }
    QCheckBox* ChkRepeat() const { return chkRepeat_; }
    QPushButton* BtnRead() const { return btnRead_; }
    QPushButton* BtnWrite() const { return btnWrite_; }
    QSlider* TrkData() const { return trkData_; }
    QLabel* PnlRange() const { return pnlRange_; }
    QLabel* PnlDefault() const { return pnlDefault_; }
    QLabel* PnlElement() const { return pnlElement_; }
    QLabel* PnlName() const { return pnlName_; }

    void BtnOKClick();
    void BtnReadClick();
    void BtnWriteClick();
    // A station reply for this dialog (WM_INV_RESPONSE's result code).
    void InvResponse(int result);
    // Builds the controls' state from the logic (done when shown).
    void FormShow();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowEntry();
    void PullEntry();
    // Asks what the logic stopped at, holding the link where it says so.
    void AskQuestions();
    int ChosenStation() const;

    TWorkspaceHost* main_;
    TParamChgLogic logic_;
    std::unique_ptr<TStationChgLink> stationLink_;
    QString statusText_;
    bool shownOnce_ = false;
    QLabel* pnlName_;
    QLabel* pnlRange_;
    QLabel* pnlDefault_;
    QLabel* pnlElement_;
    TDecimalEdit* spinData_;
    QComboBox* cmbRegist_;
    QLabel* lblUnit_;
    QComboBox* cmbPattern_;
    QSlider* trkData_;
    QComboBox* cmbInvNo_;
    QCheckBox* chkRepeat_;
    QPushButton* btnRead_;
    QPushButton* btnWrite_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    bool updating_ = false;
};
