#pragma once
// The print dialog: three pages (parameter list, parameter comparison, alarm
// monitor) with the print area, copies, items, column blocks, font and page
// header of each; it prepares the chosen list and prints it, or shows it in
// the preview. Every option lives in the three print-setting records of the
// settings object and is stored there when the dialog closes with OK.
#include <QDialog>
#include <QFont>
#include <array>
#include <functional>
#include <memory>

#include "model/KorvanIniFile.h"
#include "printing/PrintLists.h"

class TViewHost;
class TPreView1;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TPrintForm1 : public QDialog {
    Q_OBJECT
public:
    // host: the main window (message boxes, help, placing); null in tests,
    // where boxes go to the installed message service. settings: the
    // settings object the options come from and go to.
    TPrintForm1(TViewHost* host, TKorvanIniFile* settings, TPrintSource source,
                TPrintKind page = TPrintKind::Param, QWidget* parent = nullptr);
    ~TPrintForm1() override;

    // The controls of one page.
    struct TPageControls {
        QComboBox* Range = nullptr;
        QSpinBox* Count = nullptr;
        QFont Font;
        QLabel* FontName = nullptr;
        QLabel* FontSize = nullptr;
        QPushButton* BtnFont = nullptr;
        QCheckBox* HeadComm = nullptr;
        QCheckBox* HeadDate = nullptr;
        QCheckBox* HeadTime = nullptr;
        QCheckBox* HeadPage = nullptr;
        QLineEdit* HeadComment = nullptr;
    };
    TPageControls& Page(TPrintKind kind) { return pages_[static_cast<std::size_t>(kind)]; }
    QTabWidget* Pages() const { return tabs_; }
    TPrintKind SelectedKind() const;
    void SelectPage(TPrintKind kind);
    QComboBox* CmbFunc() const { return cmbFunc_; }
    QCheckBox* PrmParamName() const { return prmParamName_; }
    QCheckBox* PrmChgRange() const { return prmChgRange_; }
    QCheckBox* PrmDefaultValue() const { return prmDefaultValue_; }
    QCheckBox* PrmChgCircum() const { return prmChgCircum_; }
    QRadioButton* PrmColumnAuto() const { return prmColumnAuto_; }
    QRadioButton* PrmColumnSel() const { return prmColumnSel_; }
    QSpinBox* PrmColumnCount() const { return prmColumnCount_; }
    QPushButton* BtnOK() const { return btnOK_; }
    QPushButton* BtnPreview() const { return btnPreview_; }
    QPushButton* BtnPrintSet() const { return btnPrintSet_; }
    QLabel* PrinterName() const { return printerName_; }
    QPrinter* Printer() const { return printer_.get(); }
    int HelpContext() const;

    // The options of a page as a print-setting record (the stored colours
    // and name flag kept).
    TPrintInfo PageInfo(TPrintKind kind) const;
    // Fills the print job for the selected page; false (after the box) when
    // there is nothing to print.
    bool PrepareGrid();
    const TPrintJob& Job() const { return job_; }
    // Prepares, then prints the selected page's number of copies. False when
    // nothing could be prepared or no output file was chosen.
    bool PrintCopies();
    // Every option of the three pages into the settings object.
    void StoreOptions();

    void BtnOKClick();
    void BtnPreviewClick();
    void BtnPrintSetClick();
    // The preview is shown modally; tests look at it here before it runs.
    std::function<void(TPreView1&)> OnPreviewShown;
    // Asks for the PDF file to print into when the printer prints to a file
    // and has none yet ("" cancels); tests replace it.
    std::function<QString()> PdfChooser;

private:
    void BuildPage(TPrintKind kind, QWidget* tab);
    void LoadOptions();
    void RefreshRangeLists();
    void PrmPrintRangeChange();
    void ShowPrinterName();
    void SelectFont(TPrintKind kind);
    void ShowFont(TPrintKind kind);
    int Box(const std::string& text, const std::string& caption);
    bool EnsureOutput();

    TViewHost* host_;
    TKorvanIniFile* settings_;
    TPrintSource source_;
    std::unique_ptr<QPrinter> printer_;
    TPrintJob job_;
    std::array<TPageControls, 3> pages_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* cmbFunc_ = nullptr;
    QCheckBox *prmParamName_ = nullptr, *prmChgRange_ = nullptr, *prmDefaultValue_ = nullptr,
              *prmChgCircum_ = nullptr;
    QRadioButton *prmColumnAuto_ = nullptr, *prmColumnSel_ = nullptr;
    QSpinBox* prmColumnCount_ = nullptr;
    QLabel* printerName_ = nullptr;
    QPushButton *btnPrintSet_ = nullptr, *btnOK_ = nullptr, *btnCancel_ = nullptr, *btnPreview_ = nullptr;
};
