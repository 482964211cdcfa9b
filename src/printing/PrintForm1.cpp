/*
 * Builds and runs the print dialog: one tab per print kind, with each tab's controls held in
 * pages_ by kind, plus parameter-only item and column controls kept as members. Options are loaded
 * from the settings object into the controls once, at construction. PageInfo reads them back as
 * print-setting records, and they are written to the settings only after OK prints successfully.
 * Printing and preview both start with PrepareGrid, which fills job_ from the selected tab;
 * printing then runs a grid printer on the dialog's own QPrinter, while the preview reads job_
 * through Job().
 */
#include "printing/PrintForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/DialogPos.h"
#include "controls/ViewHost.h"
#include "model/ParamEditorCore.h"
#include "printing/PreView1.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Indexed by TPrintKind, so the same control on each tab gets its own object name, for example
// "PrmPageCount" and "CompPageCount".
constexpr const char* kPrefix[3] = {"Prm", "Comp", "Alm"};
}  // namespace

// With no parent given, the host's widget becomes the parent; both may be null.
TPrintForm1::TPrintForm1(TViewHost* host, TKorvanIniFile* settings, TPrintSource source, TPrintKind page,
                         QWidget* parent)
    : QDialog(parent ? parent : (host ? host->HostWidget() : nullptr)),
      host_(host),
      settings_(settings),
      source_(std::move(source)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PrintForm1"));
    setWindowTitle(QStringLiteral("Print"));
    // Our margins are drawn by the grid printer: the whole sheet is ours.
    printer_->setFullPage(true);
    // Without any installed printer the list goes into a PDF file, so that
    // printing is never impossible.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) printer_->setOutputFormat(QPrinter::PdfFormat);

    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    const char* captions[3] = {"Parameter list", "Parameter comparison", "Alarm monitor"};
    // Tabs are added in kind order, so a tab's index equals static_cast<int>(kind); SelectedKind
    // and SelectPage rely on this.
    for (int k = 0; k < 3; ++k) {
        auto* tab = new QWidget(tabs_);
        BuildPage(static_cast<TPrintKind>(k), tab);
        tabs_->addTab(tab, QString::fromLatin1(captions[k]));
    }
    top->addWidget(tabs_);

    auto* bottom = new QHBoxLayout;
    printerName_ = new QLabel(this);
    printerName_->setObjectName(QStringLiteral("PrinterName"));
    printerName_->setFrameShape(QFrame::Panel);
    printerName_->setFrameShadow(QFrame::Sunken);
    bottom->addWidget(printerName_, 1);
    auto button = [this, bottom](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    btnPrintSet_ = button("BtnPrintSet", "Printer setting");
    btnOK_ = button("BtnOK", "OK");
    btnCancel_ = button("BtnCANCEL", "Cancel");
    btnPreview_ = button("BtnPreview", "Preview");
    btnOK_->setDefault(true);
    top->addLayout(bottom);
    connect(btnPrintSet_, &QPushButton::clicked, this, &TPrintForm1::BtnPrintSetClick);
    connect(btnOK_, &QPushButton::clicked, this, &TPrintForm1::BtnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPreview_, &QPushButton::clicked, this, &TPrintForm1::BtnPreviewClick);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 opens the help topic of whichever tab is current, and does so only when there is a host.
    connect(help, &QShortcut::activated, this, [this] {
        if (host_) host_->ShowHelpTopic(HelpContext());
    });

    // This default opens a save dialog in the data folder when settings exist. An empty result
    // cancels printing in EnsureOutput.
    PdfChooser = [this] {
        const QString folder = settings_ ? Q(settings_->FolderInfo.DataFolder) : QString();
        return QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF file"), folder,
                                            QStringLiteral("PDF file (*.pdf)"));
    };

    // Order matters here. The controls already exist, LoadOptions sets the parameter range index,
    // and only then can RefreshRangeLists fill cmbFunc_ for that range.
    LoadOptions();
    RefreshRangeLists();
    ShowPrinterName();
    SelectPage(page);
    // The dialog is sized and centred only over a host; without one, Qt's default placement
    // stands.
    if (QWidget* over = host_ ? host_->HostWidget() : nullptr) {
        adjustSize();
        CenterOver(this, over);
    }
}

TPrintForm1::~TPrintForm1() = default;

void TPrintForm1::BuildPage(TPrintKind kind, QWidget* tab) {
    TPageControls& c = Page(kind);
    const QString prefix = QString::fromLatin1(kPrefix[static_cast<int>(kind)]);
    // Prefixes a control's name with this tab's prefix so the names differ between tabs.
    auto named = [&prefix](QWidget* w, const char* name) {
        w->setObjectName(prefix + QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QGridLayout(tab);

    auto* area = new QGroupBox(kind == TPrintKind::Param ? QStringLiteral("Print area") : QStringLiteral("Printing item"), tab);
    auto* areaLayout = new QVBoxLayout(area);
    c.Range = new QComboBox(area);
    named(c.Range, "PrintRange");
    // Only the parameter page gets the four range names and the function list; changing the range
    // refills that list.
    if (kind == TPrintKind::Param) {
        for (const char* n : kPrintRangeNames) c.Range->addItem(QString::fromLatin1(n));
        cmbFunc_ = new QComboBox(area);
        cmbFunc_->setObjectName(QStringLiteral("CmbFunc"));
        areaLayout->addWidget(c.Range);
        areaLayout->addWidget(cmbFunc_);
        connect(c.Range, &QComboBox::currentIndexChanged, this, [this] { PrmPrintRangeChange(); });
    } else {
        // The other pages have a single entry, so their range index is always 0.
        c.Range->addItem(kind == TPrintKind::Comp ? QStringLiteral("All parameters") : QStringLiteral("All items"));
        areaLayout->addWidget(c.Range);
    }
    layout->addWidget(area, 0, 0);

    auto* copies = new QGroupBox(QStringLiteral("Number of copies"), tab);
    auto* copiesLayout = new QHBoxLayout(copies);
    c.Count = new QSpinBox(copies);
    named(c.Count, "PageCount");
    // Zero is allowed. PrintCopies then prepares the job, prints nothing and still reports
    // success.
    c.Count->setRange(0, 99);
    copiesLayout->addWidget(c.Count);
    layout->addWidget(copies, 0, 1);

    // On the parameter page, the items and columns row pushes the font group to row 2 and the
    // header to row 3; the other pages use rows 1 and 2.
    int row = 1;
    if (kind == TPrintKind::Param) {
        auto* items = new QGroupBox(QStringLiteral("Printing item"), tab);
        auto* il = new QVBoxLayout(items);
        auto check = [items, il](const char* name, const char* caption) {
            auto* b = new QCheckBox(QString::fromLatin1(caption), items);
            b->setObjectName(QString::fromLatin1(name));
            il->addWidget(b);
            return b;
        };
        prmParamName_ = check("PrmParamName", "Parameter name");
        prmChgRange_ = check("PrmChgRange", "Setting range");
        prmDefaultValue_ = check("PrmDefaultValue", "Default");
        prmChgCircum_ = check("PrmChgCircum", "Status of change");
        layout->addWidget(items, row, 0);

        auto* cols = new QGroupBox(QStringLiteral("Columm number"), tab);
        auto* cl = new QVBoxLayout(cols);
        prmColumnAuto_ = new QRadioButton(QStringLiteral("Auto"), cols);
        prmColumnAuto_->setObjectName(QStringLiteral("PrmColumnAuto"));
        prmColumnSel_ = new QRadioButton(QStringLiteral("Select"), cols);
        prmColumnSel_->setObjectName(QStringLiteral("PrmColumnSel"));
        prmColumnCount_ = new QSpinBox(cols);
        prmColumnCount_->setObjectName(QStringLiteral("PrmColumnCount"));
        prmColumnCount_->setRange(1, 3);
        cl->addWidget(prmColumnAuto_);
        cl->addWidget(prmColumnSel_);
        cl->addWidget(prmColumnCount_);
        // The count can be edited only while Select is on; LoadOptions sets the first state
        // directly.
        connect(prmColumnSel_, &QRadioButton::toggled, prmColumnCount_, &QWidget::setEnabled);
        layout->addWidget(cols, row, 1);
        ++row;
    }

    auto* font = new QGroupBox(QStringLiteral("Font"), tab);
    auto* fl = new QHBoxLayout(font);
    c.FontName = new QLabel(font);
    named(c.FontName, "FontName");
    c.FontSize = new QLabel(font);
    named(c.FontSize, "FontSize");
    c.BtnFont = new QPushButton(QStringLiteral("Select"), font);
    named(c.BtnFont, "BtnFont");
    c.BtnFont->setAutoDefault(false);
    fl->addWidget(c.FontName, 1);
    fl->addWidget(c.FontSize);
    fl->addWidget(new QLabel(QStringLiteral("Point"), font));
    fl->addWidget(c.BtnFont);
    // The kind is captured by value, so each tab's button edits only its own page's font.
    connect(c.BtnFont, &QPushButton::clicked, this, [this, kind] { SelectFont(kind); });
    layout->addWidget(font, row, 0, 1, 2);
    ++row;

    auto* header = new QGroupBox(QStringLiteral("Header"), tab);
    auto* hl = new QGridLayout(header);
    auto hcheck = [&](const char* name, const char* caption, int col) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), header);
        named(b, name);
        hl->addWidget(b, 0, col);
        return b;
    };
    c.HeadComm = hcheck("HeadComm", "Comment", 0);
    c.HeadDate = hcheck("HeadDate", "Date", 1);
    c.HeadTime = hcheck("HeadTime", "Time", 2);
    c.HeadPage = hcheck("HeadPage", "Page number", 3);
    hl->addWidget(new QLabel(QStringLiteral("Comment :"), header), 1, 0);
    c.HeadComment = new QLineEdit(header);
    named(c.HeadComment, "HeadComment");
    hl->addWidget(c.HeadComment, 1, 1, 1, 3);
    layout->addWidget(header, row, 0, 1, 2);
}

// currentIndex is -1 when no tab is current; std::max maps that case to Param.
TPrintKind TPrintForm1::SelectedKind() const { return static_cast<TPrintKind>(std::max(0, tabs_->currentIndex())); }

void TPrintForm1::SelectPage(TPrintKind kind) { tabs_->setCurrentIndex(static_cast<int>(kind)); }

// The three pages get consecutive contexts: Param 10017, Comp 10018, Alarm 10019.
int TPrintForm1::HelpContext() const { return 10017 + static_cast<int>(SelectedKind()); }

void TPrintForm1::LoadOptions() {
    // Without a settings object, all three pages show this default-constructed record.
    static const TPrintInfo kDefaults;
    for (int k = 0; k < 3; ++k) {
        const auto kind = static_cast<TPrintKind>(k);
        const TPrintInfo& i = !settings_ ? kDefaults
                              : kind == TPrintKind::Param ? settings_->ParamPrintInfo
                              : kind == TPrintKind::Comp  ? settings_->CompPrintInfo
                                                          : settings_->AlarmPrintInfo;
        TPageControls& c = Page(kind);
        // Clamped to the list: a stored 5 on the parameter page (four entries) shows entry 3, and
        // any stored value shows entry 0 on the other pages.
        c.Range->setCurrentIndex(std::clamp(i.PrintRange, 0, c.Range->count() - 1));
        c.Count->setValue(i.PrintCount);
        c.Font = QFont(Q(i.FontKind));
        // At least 1 point, so a stored size of zero or less never reaches setPointSize.
        c.Font.setPointSize(std::max(1, i.FontSize));
        ShowFont(kind);
        c.HeadComm->setChecked(i.HeaderCommOn);
        c.HeadDate->setChecked(i.HeaderDateOn);
        c.HeadTime->setChecked(i.HeaderTimeOn);
        c.HeadPage->setChecked(i.HeaderPageOn);
        c.HeadComment->setText(Q(i.HeaderComment));
        if (kind == TPrintKind::Param) {
            prmParamName_->setChecked(i.ItemParamOn);
            prmChgRange_->setChecked(i.ItemRangeOn);
            prmDefaultValue_->setChecked(i.ItemDefaultOn);
            prmChgCircum_->setChecked(i.ItemChange);
            // Both radio buttons are set explicitly, so the stored choice shows whatever state the
            // group was in.
            prmColumnAuto_->setChecked(i.ColumnAuto);
            prmColumnSel_->setChecked(!i.ColumnAuto);
            // A stored 0 shows 1, and a stored 4 shows 3.
            prmColumnCount_->setValue(std::clamp(i.ColumnCount, 1, 3));
            prmColumnCount_->setEnabled(!i.ColumnAuto);
        }
    }
}

TPrintInfo TPrintForm1::PageInfo(TPrintKind kind) const {
    // Starts from the stored record, so fields this dialog does not show keep their values;
    // without settings, a default record is used.
    TPrintInfo i;
    if (settings_)
        i = kind == TPrintKind::Param ? settings_->ParamPrintInfo
            : kind == TPrintKind::Comp ? settings_->CompPrintInfo
                                       : settings_->AlarmPrintInfo;
    // pages_ is indexed directly because Page is not const.
    const TPageControls& c = pages_[static_cast<std::size_t>(kind)];
    i.PrintRange = c.Range->currentIndex();
    i.PrintCount = c.Count->value();
    i.FontKind = c.Font.family().toStdString();
    i.FontSize = c.Font.pointSize();
    i.HeaderCommOn = c.HeadComm->isChecked();
    i.HeaderDateOn = c.HeadDate->isChecked();
    i.HeaderTimeOn = c.HeadTime->isChecked();
    i.HeaderPageOn = c.HeadPage->isChecked();
    i.HeaderComment = c.HeadComment->text().toStdString();
    // The parameter-only fields are taken from the controls only for Param; the other kinds keep
    // their stored values.
    if (kind == TPrintKind::Param) {
        i.ItemParamOn = prmParamName_->isChecked();
        i.ItemRangeOn = prmChgRange_->isChecked();
        i.ItemDefaultOn = prmDefaultValue_->isChecked();
        i.ItemChange = prmChgCircum_->isChecked();
        i.ColumnAuto = prmColumnAuto_->isChecked();
        i.ColumnCount = prmColumnCount_->value();
    }
    return i;
}

void TPrintForm1::StoreOptions() {
    // Nothing is stored when there is no settings object.
    if (!settings_) return;
    settings_->ParamPrintInfo = PageInfo(TPrintKind::Param);
    settings_->CompPrintInfo = PageInfo(TPrintKind::Comp);
    settings_->AlarmPrintInfo = PageInfo(TPrintKind::Alarm);
}

void TPrintForm1::RefreshRangeLists() { PrmPrintRangeChange(); }

void TPrintForm1::PrmPrintRangeChange() {
    const int range = Page(TPrintKind::Param).Range->currentIndex();
    // System mode comes from the editor when there is one, otherwise from the settings; it is
    // false when there is neither.
    const bool sys = source_.Editor ? source_.Editor->SysMode : (settings_ && settings_->SysMode);
    const std::vector<std::string> items = PrintGroupItems(source_.Editor, range, sys);
    cmbFunc_->clear();
    for (const std::string& s : items) cmbFunc_->addItem(Q(s));
    // The list is visible only for group and word ranges. For the other ranges PrintGroupItems
    // returns nothing, so the combo is empty and hidden, and PrepareGrid passes index -1.
    cmbFunc_->setVisible(range == prGroup || range == prWord);
    // The first entry is selected, so a group or word print always has a target when the list has
    // any entries.
    if (cmbFunc_->count() > 0) cmbFunc_->setCurrentIndex(0);
}

void TPrintForm1::ShowPrinterName() {
    // For PDF output the label reads "PDF file " followed by the file name, which stays empty
    // until EnsureOutput has asked for one.
    printerName_->setText(printer_->outputFormat() == QPrinter::PdfFormat
                              ? QStringLiteral("PDF file ") + printer_->outputFileName()
                              : printer_->printerName());
}

void TPrintForm1::ShowFont(TPrintKind kind) {
    TPageControls& c = Page(kind);
    c.FontName->setText(c.Font.family());
    c.FontSize->setText(QString::number(c.Font.pointSize()));
}

void TPrintForm1::SelectFont(TPrintKind kind) {
    bool ok = false;
    // Cancelling the font dialog leaves the page's font as it was.
    const QFont f = QFontDialog::getFont(&ok, Page(kind).Font, this);
    if (!ok) return;
    Page(kind).Font = f;
    ShowFont(kind);
}

int TPrintForm1::Box(const std::string& text, const std::string& caption) {
    // Uses the host's message box, or the installed message service when there is no host.
    return host_ ? host_->ShowMessageBox(this, text, TMsgButtons::OK, caption)
                 : ::ShowMessageBox(this, text, TMsgButtons::OK, caption);
}

bool TPrintForm1::PrepareGrid() {
    const TPrintKind kind = SelectedKind();
    const TPrintInfo info = PageInfo(kind);
    // The frame is measured at screen resolution on the printer's current page layout, the same
    // page size the preview lays out on.
    const TPageFrame frame = TPageFrame::Of(printer_->pageLayout(), ScreenDpi());
    // The comparison page prints the parameter page's comment.
    const std::string comment = kind == TPrintKind::Alarm ? info.HeaderComment
                                                          : PageInfo(TPrintKind::Param).HeaderComment;
    TUserMessage message;
    // The function list's index is -1 when the list is empty, and ParamGrid treats that as no
    // group. On failure job_ may be partly filled, so callers stop at a false result.
    if (!PreparePrintJob(kind, source_, info, cmbFunc_->currentIndex(), comment, frame, job_, &message)) {
        Box(message.Text, message.Caption);
        return false;
    }
    return true;
}

bool TPrintForm1::EnsureOutput() {
    // Printing to a real printer, or to a PDF that already has a file, needs no question.
    if (printer_->outputFormat() != QPrinter::PdfFormat || !printer_->outputFileName().isEmpty()) return true;
    const QString file = PdfChooser ? PdfChooser() : QString();
    if (file.isEmpty()) return false;
    // The file stays set on the printer, so later prints from this dialog reuse it without asking.
    printer_->setOutputFileName(file);
    ShowPrinterName();
    return true;
}

bool TPrintForm1::PrintCopies() {
    if (!PrepareGrid()) return false;
    // The header's date and time show the moment of printing.
    job_.When = QDateTime::currentDateTime();
    const int copies = job_.Info.PrintCount;
    // A zero count counts as success without any output, so OK still stores the options and
    // closes. The check comes before EnsureOutput, so no file is asked for.
    if (copies <= 0) return true;
    if (!EnsureOutput()) return false;
    TGridPrinter gp;
    // False uses the frame's own left margin rather than the preview's 15 px.
    job_.Setup(gp, false);
    gp.SetGrid(&job_.Grid);
    printer_->setDocName(QString::fromStdString(job_.Title));
    std::string error;
    // A negative result is a failure, with its text in error.
    if (gp.Print(*printer_, copies, &error) < 0) {
        Box(error, "Error");
        return false;
    }
    return true;
}

void TPrintForm1::BtnOKClick() {
    // Options are stored and the dialog closes only after printing succeeds. A failure, or a
    // cancelled PDF choice, leaves the dialog open and the settings unchanged.
    if (!PrintCopies()) return;
    StoreOptions();
    accept();
}

void TPrintForm1::BtnPreviewClick() {
    // The job must be ready before the preview is built, because its constructor takes the layout
    // and page count from job_ through Job().
    if (!PrepareGrid()) return;
    job_.When = QDateTime::currentDateTime();
    TPreView1 preview(this);
    // The hook takes the place of exec so a test can inspect the preview without a modal loop. The
    // preview is destroyed when this method returns.
    if (OnPreviewShown) OnPreviewShown(preview);
    else preview.exec();
}

void TPrintForm1::BtnPrintSetClick() {
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(QStringLiteral("Printer setting"));
    // Full-page mode is set again after the dialog is accepted, because the grid printer draws the
    // margins itself. The name is refreshed even when the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted) printer_->setFullPage(true);
    ShowPrinterName();
}
