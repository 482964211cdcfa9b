#pragma once
// The parameter editor window: one parameter set in a grid, with the range
// and group selectors, editing through the change dialog, copy and paste,
// saving and text export. All value and row rules live in TParamEditorCore;
// this class only shows its rows and routes the user's actions.
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "controls/StringGrid.h"
#include "model/ParamEditorCore.h"

class TWorkspaceHost;
class QRadioButton;
class QLineEdit;
class QPushButton;
class QMdiSubWindow;

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(TWorkspaceHost* main, QWidget* parent = nullptr);
    ~TMDIChild() override;

    TParamEditorCore& Core() { return core_; }
    TStringGrid* ParamGrid() const { return paramGrid_; }
    TStringGrid* CompGrid() const { return compGrid_; }
    QComboBox* CmbRange() const { return cmbRange_; }
    QComboBox* CmbFunc() const { return cmbFunc_; }
    QTabWidget* Pages() const { return pages_; }
    QString DataFileName() const { return QString::fromStdString(core_.Dat.FileName); }
    QString StatusPanel(int i) const;
    void SetStatusPanel(int i, const QString& text);
    bool IsMaximized() const;
    int HelpContext() const { return helpContext_; }

    bool OpenParameterFile(const QString& fileName);
    void BindToReadData(const TKorvanCfgFile& cfg, const TKorvanDatFile& dat);
    // The values of the station this window was read from, as read (and as
    // written since from here): the change journal's old values. Empty for
    // a set opened from a file.
    const std::map<std::string, int, std::less<>>& ReadValues() const { return readValues_; }
    // The codes a write of dat to that station got through.
    void NoteWritten(const TKorvanDatFile& dat, const std::vector<std::string>& codes);
    // Switches to the standard definition of the set or to another
    // configuration file of the program folder (false: nothing changed).
    bool ChangeParameterDefinition(const QString& name, bool standard);
    QString ModelName() const { return pnlInvName_->text(); }
    std::string CompareModelName;  // set by a comparison with a file
    bool SaveParameterFile(const QString& fileName);
    void FillParameterGrid();
    void CmbRangeChange();
    void CmbFuncChange();
    // Opens the change dialog for the current row ("" no typed start).
    void OpenChangeDialog(const QString& initialText);
    // Paste: stores the value, refreshes the row of the current grid row.
    void PasteValue(const std::string& code, int value);
    void UpdateRow(const std::string& code);
    void FormShow();
    // Refills the comparison page's station list from the settings.
    void FillStationCombo();
    // The comparison page: compares the set with a station or a data file
    // and lists the differing codes in the compare grid.
    void BtnCompStartClick();
    // "Browse": picks the data file to compare with.
    void BtnFileSelectClick();
    QRadioButton* RadioInv() const { return radioInv_; }
    QRadioButton* RadioFile() const { return radioFile_; }
    QComboBox* CmbInvNo() const { return cmbInvNo_; }
    QLineEdit* EdFile() const { return edFile_; }
    QPushButton* BtnCompStart() const { return btnCompStart_; }
    // "Start to verify" on or off (the main window locks it while a trend
    // samples the line).
    void SetCompareEnabled(bool on);
    // The code of the list's current row; "" when no data row is current.
    std::string CurrentCode() const;
    // The width of the list's six shown columns together.
    int ListColumnsWidth() const;
    // The codes the last comparison could not compare (one side lacks them).
    QLabel* LblNotCompared() const { return lblNotCompared_; }
    // Whether the comparison page holds a result, and the codes it could not
    // compare (what printing lists besides the grid).
    bool CompareDone() const { return compareDone_; }
    const std::vector<std::string>& NotCompared() const { return notCompared_; }
    // The close query; true when the window may close.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowGrid();
    void FitValueColumns();
    void ShowFilled();  // shows the rows the set has just composed
    void ShowComparisonRows();  // the comparison page's grid from the set's comparison rows
    void SyncSelectors();
    void SyncRow(int row);
    void ParamGridKeyDown(QKeyEvent* e);
    void StoreWidths();
    QMdiSubWindow* SubWindow() const;

    TWorkspaceHost* main_;
    TParamEditorCore core_;
    QTabWidget* pages_;
    QComboBox* cmbRange_;
    QComboBox* cmbFunc_;
    TStringGrid* paramGrid_;
    TStringGrid* compGrid_;
    QRadioButton* radioInv_;
    QRadioButton* radioFile_;
    QComboBox* cmbInvNo_;
    QLineEdit* edFile_;
    QPushButton* btnCompStart_;
    QLabel* lblNotCompared_;
    bool compareDone_ = false;
    std::vector<std::string> notCompared_;
    QLabel* pnlInvName_;
    QStatusBar* statusBar1_;
    std::array<QLabel*, 3> panels_{};
    int helpContext_ = 10009;
    bool syncing_ = false;
    bool closing_ = false;
    std::map<std::string, int, std::less<>> readValues_;
};
