/*
 * Hosts one parameter set in an MDI subwindow with two pages: a list grid and a comparison page.
 * TParamEditorCore holds the set, its grid rows and the saved flag. After each change this widget
 * copies the core's rows into the TStringGrid models through ShowGrid, SyncRow or
 * ShowComparisonRows. Value edits go through OpenChangeDialog, which updates the core, the list
 * row and every matching comparison row with one value text. Comparisons run TParamComp1 against a
 * connected station or a file. Closing asks to save while core_.Saved is false, and stores the
 * maximised state and column widths in the settings.
 */
#include "workspace/MDIChild.h"

#include <QApplication>
#include <algorithm>
#include <map>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "link/Inverters1.h"
#include "link/KorvanInverter.h"
#include "model/SysData1.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/ParamChg1.h"
#include "transfer/ParamComp1.h"
#include "model/CompareSets.h"
#include "transfer/TransferView.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// What the editor's logic reports is shown as the main window's box.
void Tell(TWorkspaceHost* main, QWidget* owner, const TUserMessage& message) {
    // An empty message shows no box.
    if (!message.Empty()) main->ShowMessageBox(owner, message.Text, TMsgButtons::OK, message.Caption);
}
}  // namespace

TMDIChild::TMDIChild(TWorkspaceHost* main, QWidget* parent)
    : QWidget(parent), main_(main), core_(main->Sys()) {
    setObjectName(QStringLiteral("MDIChild"));
    // SysMode is copied from the settings here, and again before the core's fill, open, bind,
    // definition and range calls, so a changed setting reaches the core.
    core_.SysMode = main->Sys()->KorvanIniFile1.SysMode;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // The selected tab is yellow, the others transparent.
    pages_->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: transparent; padding: 2px 8px 2px 2px; min-height: 17px; "
        "border: 1px solid #a0a0a0; border-bottom: none; }"
        "QTabBar::tab:selected { background: yellow; }"));
    layout->addWidget(pages_);

    // List page
    auto* tabList = new QWidget(pages_);
    tabList->setObjectName(QStringLiteral("TabList"));
    auto* listLayout = new QVBoxLayout(tabList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 4, 4, 2);
    cmbRange_ = new QComboBox(tabList);
    cmbRange_->setObjectName(QStringLiteral("CmbRange"));
    cmbRange_->setToolTip(QStringLiteral("Display method"));
    // The items follow kRangeNames, so the combo index is the range number that SetRange and
    // SyncSelectors use.
    for (const char* r : TParamEditorCore::kRangeNames) cmbRange_->addItem(QString::fromLatin1(r));
    cmbRange_->setMinimumWidth(150);
    cmbFunc_ = new QComboBox(tabList);
    cmbFunc_->setObjectName(QStringLiteral("CmbFunc"));
    cmbFunc_->setToolTip(QStringLiteral("Display function"));
    cmbFunc_->setMaxVisibleItems(10);
    cmbFunc_->setMinimumWidth(220);
    top->addWidget(cmbRange_);
    top->addWidget(cmbFunc_);
    top->addStretch();
    listLayout->addLayout(top);
    paramGrid_ = new TStringGrid(7, TParamEditorCore::colData, TParamEditorCore::colChange, tabList);
    paramGrid_->setObjectName(QStringLiteral("ParamGrid"));
    listLayout->addWidget(paramGrid_);
    pages_->addTab(tabList, QStringLiteral("List"));

    // Comparison page (its run comes with the comparison dialog).
    auto* tabComp = new QWidget(pages_);
    tabComp->setObjectName(QStringLiteral("TabComp"));
    auto* compLayout = new QVBoxLayout(tabComp);
    auto* box = new QGroupBox(QStringLiteral("Verify destination"), tabComp);
    // One line per destination, so the file name has the width it needs.
    auto* boxLayout = new QGridLayout(box);
    radioInv_ = new QRadioButton(QStringLiteral("Inverter"), box);
    radioInv_->setObjectName(QStringLiteral("RadioInv"));
    radioInv_->setChecked(true);
    cmbInvNo_ = new QComboBox(box);
    cmbInvNo_->setObjectName(QStringLiteral("CmbInvNo"));
    cmbInvNo_->setMinimumWidth(200);
    radioFile_ = new QRadioButton(QStringLiteral("File"), box);
    radioFile_->setObjectName(QStringLiteral("RadioButton2"));
    edFile_ = new QLineEdit(box);
    edFile_->setObjectName(QStringLiteral("EdFile"));
    auto* browse = new QPushButton(QStringLiteral("Browse"), box);
    browse->setObjectName(QStringLiteral("BtnFileSelect"));
    boxLayout->addWidget(radioInv_, 0, 0);
    boxLayout->addWidget(cmbInvNo_, 0, 1);
    boxLayout->addWidget(radioFile_, 1, 0);
    boxLayout->addWidget(edFile_, 1, 1, 1, 2);
    boxLayout->addWidget(browse, 1, 3);
    boxLayout->setColumnStretch(2, 1);
    compLayout->addWidget(box);
    // The comparison grid has four visible columns and a fifth, hidden below, that holds "1" for
    // rows edited since the comparison.
    compGrid_ = new TStringGrid(5, 2, 4, tabComp);
    compGrid_->setObjectName(QStringLiteral("CompGrid"));
    compGrid_->Model()->SetHeader({QStringLiteral("Code"), QStringLiteral("Name"),
                                   QStringLiteral("Verify source"),
                                   QStringLiteral("Verify destination"), QString()});
    compLayout->addWidget(compGrid_, 1);
    lblNotCompared_ = new QLabel(tabComp);
    lblNotCompared_->setObjectName(QStringLiteral("LblNotCompared"));
    lblNotCompared_->setWordWrap(true);
    lblNotCompared_->hide();
    compLayout->addWidget(lblNotCompared_);
    btnCompStart_ = new QPushButton(QStringLiteral("&Start to verify"), tabComp);
    btnCompStart_->setObjectName(QStringLiteral("BtnCompStart"));
    compLayout->addWidget(btnCompStart_, 0, Qt::AlignRight);
    pages_->addTab(tabComp, QStringLiteral("Parameter comparison"));

    pnlInvName_ = new QLabel(this);
    pnlInvName_->setObjectName(QStringLiteral("PnlInvName"));
    pnlInvName_->hide();
    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(false);
    // There are three status panels; only the last one (index 2) stretches with the bar.
    const int widths[3] = {64, 150, 50};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(statusBar1_);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(widths[i]);
        statusBar1_->addWidget(l, i == 2 ? 1 : 0);
        panels_[static_cast<size_t>(i)] = l;
    }
    layout->addWidget(statusBar1_);

    // Creation: help context, selectors at item 0, widths from the settings.
    helpContext_ = 10009;
    core_.Saved = false;
    const TKorvanIniFile& ini = main->Sys()->KorvanIniFile1;
    const TParamCellWidth& w = ini.ParamCellWidth;
    paramGrid_->Model()->SetHeader({});
    // The stored widths are in grid column order 0..5: change, code, name, range, default, data.
    // StoreWidths writes them back in the same order.
    const int pw[6] = {w.change, w.code, w.name, w.range, w.init, w.data};
    for (int c = 0; c < 6; ++c) paramGrid_->SetColWidth(c, pw[c]);
    // The change column stays hidden; it holds the "1" edit mark that OpenChangeDialog sets.
    paramGrid_->setColumnHidden(TParamEditorCore::colChange, true);
    const TParamCompCellWidth& cw = ini.ParamcompCellWidth;
    const int cws[4] = {cw.code, cw.name, cw.comp, cw.compto};
    for (int c = 0; c < 4; ++c) compGrid_->SetColWidth(c, cws[c]);
    compGrid_->setColumnHidden(4, true);
    SetStatusPanel(0, QString());

    // syncing_ is set while SyncSelectors changes the combos in code, so those changes do not run
    // CmbRangeChange or CmbFuncChange again.
    connect(cmbRange_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!syncing_) CmbRangeChange();
    });
    connect(cmbFunc_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!syncing_) CmbFuncChange();
    });
    // Hints show in the main window's status bar too.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setStatusTip(w->toolTip());

    connect(paramGrid_, &TStringGrid::GridKeyPressed, this, [this](QKeyEvent* e) { ParamGridKeyDown(e); });
    connect(paramGrid_, &TStringGrid::DataRowDoubleClicked, this, [this](int) { OpenChangeDialog(QString()); });
    connect(compGrid_, &TStringGrid::DataRowDoubleClicked, this, [this](int) { OpenChangeDialog(QString()); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
        helpContext_ = i == 1 ? 10010 : 10009;
        // On the comparison page, focus goes to the start button only when it is enabled.
        if (i == 1 && btnCompStart_->isEnabled()) btnCompStart_->setFocus();
    });
    connect(btnCompStart_, &QPushButton::clicked, this, [this] { BtnCompStartClick(); });
    connect(browse, &QPushButton::clicked, this, [this] { BtnFileSelectClick(); });
    // toggled fires for radioInv_ both when it becomes checked and when File is chosen.
    // CompareTarget therefore follows the chosen destination: the station text or the file field's
    // text.
    connect(radioInv_, &QRadioButton::toggled, this, [this](bool on) {
        main_->CompareTarget = S(on ? cmbInvNo_->currentText() : edFile_->text());
    });
    connect(cmbInvNo_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (radioInv_->isChecked()) main_->CompareTarget = S(t);
    });
}

TMDIChild::~TMDIChild() {
    // A closed window stored its state while it still had it (closeEvent):
    // by now the frame has been taken out of the area and is no longer
    // maximised.
    if (main_ && !closing_) main_->Sys()->KorvanIniFile1.MDIWinInfo = IsMaximized();
}

// Returns null while the widget is not inside a QMdiSubWindow; IsMaximized then reads false.
QMdiSubWindow* TMDIChild::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

bool TMDIChild::IsMaximized() const {
    const QMdiSubWindow* s = SubWindow();
    return s ? s->isMaximized() : false;
}

QString TMDIChild::StatusPanel(int i) const {
    // Indexes outside 0..2 read an empty string here and are ignored by SetStatusPanel.
    return i >= 0 && i < 3 ? panels_[static_cast<size_t>(i)]->text() : QString();
}

void TMDIChild::SetStatusPanel(int i, const QString& text) {
    if (i >= 0 && i < 3) panels_[static_cast<size_t>(i)]->setText(text);
}

void TMDIChild::FillStationCombo() {
    // Station list of the comparison page: every connected station.
    cmbInvNo_->clear();
    // Each item carries the station index as its data, and BtnCompStartClick passes that index as
    // StationNo.
    for (const TSysData1::TStationEntry& e : main_->Sys()->ConnectedStations()) cmbInvNo_->addItem(Q(e.text), e.index);
    // The first station is selected, or none (-1) when no station is connected.
    cmbInvNo_->setCurrentIndex(cmbInvNo_->count() > 0 ? 0 : -1);
}

void TMDIChild::FormShow() {
    FillStationCombo();
    main_->ActiveStationNo = core_.StationNo;
    main_->CompareTarget = S(radioInv_->isChecked() ? cmbInvNo_->currentText() : edFile_->text());
    // Comparing is enabled only when the main window reports that reading is.
    btnCompStart_->setEnabled(main_->ReadEnabled());
    paramGrid_->setFocus();
}

void TMDIChild::BtnCompStartClick() {
    // The button is disabled, and processEvents lets that show before the comparison dialog runs.
    btnCompStart_->setEnabled(false);
    QApplication::processEvents();
    // Monitor windows are minimised and their timers stopped for the whole run. Both are restored
    // at the end, whether or not a comparison ran.
    main_->MinimizeMonitorWindows(true);
    main_->SetMonitorTimers(false);

    TParamComp1 dlg(main_, this);
    dlg.WithStation = radioInv_->isChecked();
    // An empty station combo gives -1, and the check below then skips the dialog.
    if (dlg.WithStation) dlg.StationNo = cmbInvNo_->currentIndex() >= 0 ? cmbInvNo_->currentData().toInt() : -1;
    else dlg.FileName = S(edFile_->text());
    dlg.SrcDat = core_.Dat;
    // The whole definition: codes this set lacks are named, not passed over.
    dlg.SrcCfg = core_.ComparisonCfg();

    // The grid keeps only its header until the comparison is done.
    core_.SetComparisonRows({});
    ShowComparisonRows();
    compareDone_ = false;
    notCompared_.clear();
    lblNotCompared_->clear();
    lblNotCompared_->hide();
    const bool station = dlg.WithStation;
    // The dialog runs for a file, or for a station only when one was chosen. Otherwise the grid
    // stays empty, with only the header set below.
    if (!station || dlg.StationNo >= 0) {
        if (dlg.exec() == QDialog::Accepted) {
            const TCompareJob& job = dlg.Job();
            // The value-text lists of this set's series file, split once each.
            std::map<int, std::vector<std::string>> lists;
            const auto ser = core_.SerFile();
            // Caches each list's split. The first call for n splits the series file's list and
            // stores it; later calls return the stored vector. The lambda captures lists and ser
            // by reference, so it is valid only within this block.
            const vantel::TTextListFn listFn = [&lists, &ser](int n) {
                auto it = lists.find(n);
                if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser.get(), n)).first;
                return &it->second;
            };
            // A code one side lacks is shown with the other side's value.
            core_.SetComparisonRows(vantel::ListedRows(job.Result(), listFn));
            ShowComparisonRows();
            if (station) {
                main_->CompareTarget = S(cmbInvNo_->currentText());
                // The station's model as detection stored it; when it stored
                // none, as the station told it (items 23..25) in this run.
                const auto k = static_cast<std::size_t>(dlg.StationNo);
                const TConnectInfo& ci = main_->Sys()->KorvanIniFile1.ConnectInfo;
                CompareModelName.clear();
                // An InvType of 0 means detection stored no model for this station.
                if (ci.InvType[k] != 0) {
                    CompareModelName = main_->Sys()->FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]);
                } else if (TKorvanInverter* st = main_->Inverters() ? main_->Inverters()->GetStation(dlg.StationNo)
                                                                    : nullptr) {
                    // All three monitor items must be valid; otherwise CompareModelName stays
                    // empty.
                    if (st->MonitorState(23) == TKorvanInverter::msValid && st->MonitorState(24) == TKorvanInverter::msValid &&
                        st->MonitorState(25) == TKorvanInverter::msValid)
                        CompareModelName = main_->Sys()->FormatInvTypeName(
                            static_cast<std::uint16_t>(st->GetMonitorValue(23)),
                            static_cast<std::uint16_t>(st->GetMonitorValue(24)),
                            static_cast<std::uint16_t>(st->GetMonitorValue(25)));
                }
                main_->CompareModelName = CompareModelName;
            } else {
                main_->CompareTarget = S(edFile_->text());
                // For a file, the model comes from the destination's management record.
                const TManagement& m = job.Destination().Management;
                CompareModelName = main_->Sys()->FormatInvTypeName(m.InvType, m.Capacity, m.RomVer);
                main_->CompareModelName = CompareModelName;
            }
            // Codes that could not be compared are no differences: they are
            // named apart, under the grid.
            std::vector<std::string> notCompared = job.Result().NotCompared;
            for (const std::string& c : job.NotReturned())
                if (std::find(notCompared.begin(), notCompared.end(), c) == notCompared.end())
                    notCompared.push_back(c);
            compareDone_ = true;
            notCompared_ = notCompared;
            if (!notCompared.empty()) {
                lblNotCompared_->setText(
                    QStringLiteral("Not compared, missing on one side (%1): ").arg(notCompared.size()) +
                    Q(vantel::transfer::JoinCodes(notCompared)));
                lblNotCompared_->show();
            }
        }
    }

    QStringList header;
    // The header is set after every click, including when the dialog was cancelled or skipped. The
    // extra empty name is for the hidden edit-mark column.
    for (const char* h : vantel::kCompareHeader) header << QString::fromLatin1(h);
    header << QString();
    compGrid_->Model()->SetHeader(header);
    // Row 0 is the header, so row 1 is the first data row; it is selected only if it exists.
    if (compGrid_->RowCount() > 1) compGrid_->SetRow(1);
    main_->SetMonitorTimers(true);
    main_->MinimizeMonitorWindows(false);
    if (QWidget* host = main_->HostWidget()) host->activateWindow();
    btnCompStart_->setEnabled(main_->ReadEnabled());
}

void TMDIChild::ShowComparisonRows() {
    // Comparison row i becomes grid row i + 1, below the header; the fifth cell is "1" for rows
    // marked as edited.
    std::vector<std::vector<QString>> rows;
    for (const TParamEditorCore::TShownCompareRow& s : core_.ComparisonRows()) {
        const vantel::TCompareRow& r = s.Row;
        rows.push_back({Q(r.Code), Q(r.Name), Q(r.Source), Q(r.Destination),
                        s.Edited ? QStringLiteral("1") : QString()});
    }
    compGrid_->Model()->SetRows(std::move(rows));
}

std::string TMDIChild::CurrentCode() const { return core_.CodeAt(paramGrid_->Row()); }

int TMDIChild::ListColumnsWidth() const {
    int width = 0;
    for (int c = 0; c < 6; ++c) width += paramGrid_->ColWidth(c);
    return width;
}

void TMDIChild::SetCompareEnabled(bool on) { btnCompStart_->setEnabled(on); }

void TMDIChild::BtnFileSelectClick() {
    const QString file = main_->ChooseFile(false, Q(main_->Sys()->KorvanIniFile1.FolderInfo.DataFolder));
    if (!file.isEmpty()) edFile_->setText(file);
}

void TMDIChild::ShowGrid() {
    // The core's row 0 is skipped and the header comes from kGridHeader instead; cells are
    // converted from UTF-8.
    const auto& grid = core_.Grid();
    std::vector<std::vector<QString>> rows;
    rows.reserve(grid.size());
    for (size_t r = 1; r < grid.size(); ++r) {
        std::vector<QString> cells;
        cells.reserve(TParamEditorCore::colCount);
        for (const std::string& c : grid[r]) cells.push_back(QString::fromUtf8(c.data(), static_cast<int>(c.size())));
        rows.push_back(std::move(cells));
    }
    QStringList header;
    for (const char* h : TParamEditorCore::kGridHeader) header << QString::fromLatin1(h);
    // Updates are off while the header, rows and column widths change, so the grid repaints once.
    paramGrid_->setUpdatesEnabled(false);
    paramGrid_->Model()->SetHeader(header);
    paramGrid_->Model()->SetRows(std::move(rows));
    FitValueColumns();
    paramGrid_->setUpdatesEnabled(true);
    if (paramGrid_->RowCount() > 1) paramGrid_->SetRow(1);
}

void TMDIChild::FitValueColumns() {
    // The stored widths were set for one font; the values must be read
    // whole in any: the range, default and data columns widen to their
    // widest text (never narrower than stored), and a window that is not
    // maximised widens with them as far as the frame allows.
    int grown = 0;
    for (int c : {TParamEditorCore::colRange, TParamEditorCore::colDefault, TParamEditorCore::colData}) {
        const int need = std::max(paramGrid_->ContentWidth(c), paramGrid_->horizontalHeader()->sectionSizeHint(c));
        if (need > paramGrid_->ColWidth(c)) {
            grown += need - paramGrid_->ColWidth(c);
            paramGrid_->SetColWidth(c, need);
        }
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Nothing is widened for a maximised window or one outside an MDI area.
    if (!sub || sub->isMaximized() || !sub->mdiArea()) return;
    // The columns' total against the room the grid shows them in.
    int columns = 0;
    for (int c = 0; c < TParamEditorCore::colCount; ++c)
        if (!paramGrid_->isColumnHidden(c)) columns += paramGrid_->ColWidth(c);
    // For example, visible columns 600 wide, a 17-pixel scroll bar and a 560-pixel viewport give
    // short_ = 57. A 640-pixel frame with 900 pixels of room then grows to min(900, 697) = 697.
    // Widened columns alone (grown > 0 with short_ <= 0) leave the frame as it is.
    const int short_ = columns + paramGrid_->verticalScrollBar()->sizeHint().width() - paramGrid_->viewport()->width();
    if (short_ <= 0 && grown == 0) return;
    // The room runs from the frame's left edge to the right edge of the area's viewport, so the
    // frame never grows past that edge.
    const int room = sub->mdiArea()->viewport()->width() - sub->x();
    const int width = std::min(room, sub->width() + std::max(0, short_));
    if (width > sub->width()) sub->resize(width, sub->height());
}

void TMDIChild::SyncSelectors() {
    syncing_ = true;
    cmbRange_->setCurrentIndex(core_.Range());
    cmbFunc_->clear();
    for (const std::string& g : core_.GroupItems()) cmbFunc_->addItem(Q(g));
    cmbFunc_->setCurrentIndex(core_.GroupIndex());
    // The function selector is hidden in the changed-only range.
    cmbFunc_->setVisible(core_.Range() != TParamEditorCore::rangeChanged);
    syncing_ = false;
}

void TMDIChild::FillParameterGrid() {
    core_.SysMode = main_->Sys()->KorvanIniFile1.SysMode;
    TUserMessage message;
    core_.FillParameterGrid(&message);
    Tell(main_, this, message);
    ShowFilled();
}

void TMDIChild::ShowFilled() {
    const QString name = Q(core_.ModelDisplayName());
    pnlInvName_->setText(name);
    main_->ActiveModelName = S(name);
    SetStatusPanel(1, name);
    // Panel 2 shows the window title only while the set is bound to a station, that is while
    // StationNo is not -1.
    SetStatusPanel(2, core_.StationNo != -1 ? windowTitle() : QString());
    // The selectors are synced here only in the all-parameters range.
    if (core_.Range() == TParamEditorCore::rangeAll) SyncSelectors();
    ShowGrid();
}

bool TMDIChild::OpenParameterFile(const QString& fileName) {
    main_->SetPanelText(3, QStringLiteral("Reading parameter from file"));
    core_.SysMode = main_->Sys()->KorvanIniFile1.SysMode;
    TUserMessage message;
    // On any result other than Ok, the message is shown, the status text cleared and the subwindow
    // closed.
    const auto result = core_.OpenParameterFile(S(fileName), &message);
    Tell(main_, this, message);
    if (result != TParamEditorCore::TOpenResult::Ok) {
        main_->SetPanelText(3, QString());
        if (QMdiSubWindow* s = SubWindow()) {
            core_.Saved = true;  // nothing to ask: the window closes at once
            s->close();
        }
        return false;
    }
    ShowFilled();  // the set was filled as it was opened
    main_->SetPanelText(3, QString());
    return true;
}

namespace {
// "F03,600" lines as code and value.
void AddValues(std::map<std::string, int, std::less<>>& values, const TKorvanDatFile& dat,
               const std::vector<std::string>* only = nullptr) {
    // Lines without a comma are skipped, and a code seen again overwrites its earlier value. With
    // only set, codes not in the list are passed over. A line "F03,600" stores under "F03"
    // whatever ItemInt reads from "600".
    for (const std::string& line : dat.Parameter) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const std::string code = line.substr(0, comma);
        if (only && std::find(only->begin(), only->end(), code) == only->end()) continue;
        values[code] = vantel::ItemInt(std::string_view(line).substr(comma + 1));
    }
}
}  // namespace

void TMDIChild::NoteWritten(const TKorvanDatFile& dat, const std::vector<std::string>& codes) {
    // Merges only the given codes into readValues_; values of all other codes stay as they were.
    AddValues(readValues_, dat, &codes);
}

void TMDIChild::BindToReadData(const TKorvanCfgFile& cfg, const TKorvanDatFile& dat) {
    // A fresh read replaces every value kept from earlier reads or writes.
    readValues_.clear();
    AddValues(readValues_, dat);
    main_->SetPanelText(3, QStringLiteral("Read all parameters from inverter"));
    core_.SysMode = main_->Sys()->KorvanIniFile1.SysMode;
    TUserMessage message;
    core_.BindToReadData(cfg, dat, &message);
    Tell(main_, this, message);
    // Data just read counts as unsaved, so closing the window asks whether to save it.
    core_.Saved = false;
    ShowFilled();
    main_->SetPanelText(3, QString());
}

bool TMDIChild::ChangeParameterDefinition(const QString& name, bool standard) {
    main_->SetPanelText(3, QStringLiteral("Updating parameter"));
    core_.SysMode = main_->Sys()->KorvanIniFile1.SysMode;
    TUserMessage message;
    const bool ok = core_.ChangeParameterDefinition(S(name), standard, &message);
    Tell(main_, this, message);
    if (ok) ShowFilled();
    main_->SetPanelText(3, QString());
    return ok;
}

void TMDIChild::CmbRangeChange() {
    core_.SysMode = main_->Sys()->KorvanIniFile1.SysMode;
    TUserMessage message;
    core_.SetRange(cmbRange_->currentIndex(), &message);  // refills the set's rows
    Tell(main_, this, message);
    // The selectors follow the range the core now has before the grid is shown again.
    SyncSelectors();
    main_->SetPanelText(3, Q(core_.UpdatingStatusText()));
    ShowFilled();
    main_->SetPanelText(3, QString());
}

void TMDIChild::CmbFuncChange() {
    if (core_.Range() == TParamEditorCore::rangeAll) {
        // In the all range, choosing a group only scrolls: the group's row becomes both current
        // and top, and a row outside 1..RowCount-1 falls back to row 1. Other ranges refill the
        // grid with the group's rows, below.
        const int row = core_.SetGroupIndex(cmbFunc_->currentIndex());
        const int target = row >= 1 && row < paramGrid_->RowCount() ? row : 1;
        paramGrid_->SetRow(target);
        paramGrid_->SetTopRow(target);
        return;
    }
    main_->SetPanelText(3, Q(core_.UpdatingStatusText()));
    TUserMessage message;
    core_.SetGroupIndex(cmbFunc_->currentIndex(), &message);
    Tell(main_, this, message);
    ShowGrid();
    main_->SetPanelText(3, QString());
}

void TMDIChild::SyncRow(int row) {
    // The header row 0, and rows the core does not have, are ignored.
    if (row < 1 || row >= static_cast<int>(core_.Grid().size())) return;
    const auto& g = core_.Grid()[static_cast<size_t>(row)];
    for (int c = 0; c < TParamEditorCore::colCount; ++c) paramGrid_->SetCell(c, row, Q(g[static_cast<size_t>(c)]));
}

void TMDIChild::UpdateRow(const std::string& code) {
    // The timers are stopped for the update and then put back as they were, not forced on.
    const bool timers = main_->MonitorTimersOn();
    main_->SetMonitorTimers(false);
    const int row = paramGrid_->Row();
    core_.UpdateRow(code, row);
    SyncRow(row);
    main_->SetMonitorTimers(timers);
}

void TMDIChild::PasteValue(const std::string& code, int value) {
    core_.SetData(code, value);
    core_.RebuildLookup();
    // SetData marked the row changed; UpdateRow clears the mark of rows that
    // are not compared with their default, as the grid does.
    UpdateRow(code);
}

void TMDIChild::ParamGridKeyDown(QKeyEvent* e) {
    // The keypad flag is dropped, so keypad digits and Enter act like the main keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_C) {
        main_->CopyItemClick();
        e->accept();
        return;
    }
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_V) {
        main_->PasteItemClick();
        e->accept();
        return;
    }
    // Enter opens the dialog whatever the modifiers. After this check, any Ctrl, Alt or Meta
    // modifier ends the handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OpenChangeDialog(QString());
        e->accept();
        return;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    if (e->key() == Qt::Key_Minus) {
        OpenChangeDialog(QStringLiteral("-"));
        e->accept();
        return;
    }
    // A digit opens the dialog with that digit already typed; Shift is allowed.
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) {
        OpenChangeDialog(QString(QChar('0' + (e->key() - Qt::Key_0))));
        e->accept();
        return;
    }
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
        // Letters A to F count only without a modifier. The key's own text is passed when it has
        // one, and OpenChangeDialog upper-cases it.
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_F && mods == Qt::NoModifier) {
            OpenChangeDialog(e->text().isEmpty() ? QString(QChar('A' + (e->key() - Qt::Key_A))) : e->text());
            e->accept();
        }
    }
}

void TMDIChild::OpenChangeDialog(const QString& initialText) {
    const bool list = pages_->currentIndex() == 0;
    const bool comp = pages_->currentIndex() == 1;
    if (!list && !comp) return;
    TStringGrid* grid = list ? paramGrid_ : compGrid_;
    const int row = grid->Row();
    if (row < 1) return;
    // The code is in column 1 of the list grid and column 0 of the comparison grid; rows below 1
    // are the header.
    const std::string code = S(grid->Cell(list ? 1 : 0, row));
    // The lookup is rebuilt first, so the definition and the stored value match the current set. A
    // code without a definition opens nothing.
    core_.RebuildLookup();
    const int defRow = core_.FindDefinitionRow(code);
    if (defRow < 0) return;
    const TChgDefinition def = TChgDefinition::FromRow(core_.Cfg.Row(static_cast<size_t>(defRow)));
    const int stored = core_.LookupData(code);

    int raw = stored;
    TTypedStart typed = TTypedStart::None;
    // The typed text sets the dialog's starting value. "-" starts at -1, and a number starts at
    // its value. A single letter A-F starts at 10-15 ("c" gives 12), but only for hex display
    // formats. Any other text opens nothing.
    if (initialText == QStringLiteral("-")) {
        raw = -1;
        typed = TTypedStart::Minus;
    } else if (!initialText.isEmpty()) {
        bool isNumber = false;
        const int n = initialText.toInt(&isNumber, 10);
        if (isNumber) {
            raw = n;
            typed = TTypedStart::Digit;
        } else {
            const QChar c = initialText[0].toUpper();
            if (initialText.size() != 1 || c < QLatin1Char('A') || c > QLatin1Char('F')) return;
            // A letter starts a hexadecimal entry only for codes shown in hex.
            if (def.DispFormat != 5 && def.DispFormat != 6) return;
            typed = TTypedStart::Hex;
            raw = c.unicode() - 'A' + 10;
        }
    }

    TParamChg1 dlg(main_, this, def, raw, typed, stored);
    dlg.SetSeriesFile(core_.SerFile().get());
    dlg.SetStatusText(StatusPanel(2));
    // The range and default panels use the editor's own formatting.
    const std::string unit = def.Unit;
    const std::string range =
        vantel::RangeText(core_.FormatValue(def.Minimum, def.DataType, true, def.Scale, def.DispFormat),
                          core_.FormatValue(def.Maximum, def.DataType, true, def.Scale, def.DispFormat),
                          unit, def.SpecialA, def.SpecialB);
    std::string deflt;
    // A default is shown only for codes compared with their default (CompareFlag 1). A default
    // whose decimal text equals SpecialA or SpecialB is shown bare, without formatting or unit.
    if (def.CompareFlag == 1) {
        const std::string d = std::to_string(def.Default);
        deflt = (d == def.SpecialA || d == def.SpecialB)
                    ? d
                    : core_.FormatValue(def.Default, def.DataType, false, def.Scale, def.DispFormat) + unit;
    }
    dlg.SetPanels(Q(range), Q(deflt));
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok) {
        const int result = dlg.Logic().Result();
        SetStatusPanel(0, QStringLiteral("Edit"));
        // On accept, the definition is marked changed and the value stored before the lookup is
        // rebuilt. The list row and the comparison rows are then updated from the same value text.
        core_.MarkDefinitionChanged(defRow);
        core_.SetData(code, result);
        core_.RebuildLookup();
        const std::string rs = std::to_string(result);
        const std::string valueText =
            (rs == def.SpecialA || rs == def.SpecialB)
                ? rs
                : core_.FormatValue(result, def.DataType, false, def.Scale, def.DispFormat) + unit;
        const int prow = core_.FindGridRow(code);
        if (prow > 0) {
            core_.UpdateRow(code, prow);
            core_.SetCell(prow, TParamEditorCore::colData, valueText);
            core_.SetCell(prow, TParamEditorCore::colChange, "1");
            // Rows not compared with a default keep their edit and default cells empty.
            if (def.CompareFlag != 1) {
                core_.SetCell(prow, TParamEditorCore::colEdit, std::string());
                core_.SetCell(prow, TParamEditorCore::colDefault, std::string());
            }
            SyncRow(prow);
        }
        // Each comparison row of this code gets the new value in its source column, plus the
        // hidden edit mark.
        for (int i : core_.NoteEditInComparison(code, valueText)) {
            compGrid_->SetCell(2, i + 1, Q(valueText));
            compGrid_->SetCell(4, i + 1, QStringLiteral("1"));
        }
        core_.Saved = false;
    }
    // Panel 2 takes the dialog's status text even when the dialog was cancelled.
    SetStatusPanel(2, dlg.StatusText());
}

bool TMDIChild::SaveParameterFile(const QString& fileName) {
    // The set is unbound from its station before any check runs.
    core_.StationNo = -1;
    main_->SetPanelText(3, QStringLiteral("Saving parameter to file"));
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        main_->ShowMessageBox(this, S(folder) + " does not exist", TMsgButtons::OK, "Warning");
        main_->SetPanelText(3, QString());
        return false;
    }
    // Replacing an existing file asks first, unless its name equals the window title plus ".prm",
    // compared without regard to case.
    if (info.exists() &&
        (windowTitle() + QStringLiteral(".prm")).compare(fileName, Qt::CaseInsensitive) != 0) {
        if (main_->ShowMessageBox(this, S(fileName) + " already exists" + "\n\r" + "Do you want to replace?",
                                  TMsgButtons::OKCancel, "Warning") != mrOK) {
            main_->SetPanelText(3, QString());
            return false;
        }
    }
    // Names that IsTextExportName does not accept are saved as data files. After such a save, the
    // title becomes the file name, comparison edit marks are cleared in both core and grid, and
    // the list is filled anew.
    if (!TParamEditorCore::IsTextExportName(S(fileName))) {
        std::string error;
        TUserMessage message;
        const bool saved = core_.SaveDataFile(S(fileName), &error, &message);
        Tell(main_, this, message);
        if (!saved) {
            main_->ShowMessageBox(this, S(fileName) + " could not be saved" + "\n\r" + error,
                                  TMsgButtons::OK, "Error");
            main_->SetPanelText(3, QString());
            return false;
        }
        setWindowTitle(fileName);
        core_.ClearComparisonMarks();
        for (int r = 1; r < compGrid_->RowCount(); ++r) compGrid_->SetCell(4, r, QString());
        FillParameterGrid();
        SetStatusPanel(0, QString());
    } else {
        // The grid as shown (header and the filtered rows), comma text + CR LF.
        std::string error;
        if (!core_.ExportTextFile(S(fileName), &error)) {
            main_->ShowMessageBox(this, S(fileName) + " could not be saved" + "\n\r" + error,
                                  TMsgButtons::OK, "Error");
            main_->SetPanelText(3, QString());
            return false;
        }
    }
    main_->SetPanelText(3, QString());
    return true;
}

void TMDIChild::StoreWidths() {
    TKorvanIniFile& ini = main_->Sys()->KorvanIniFile1;
    TParamCellWidth& w = ini.ParamCellWidth;
    // The widths are written in the same column order the constructor read them in.
    w.change = paramGrid_->ColWidth(0);
    w.code = paramGrid_->ColWidth(1);
    w.name = paramGrid_->ColWidth(2);
    w.range = paramGrid_->ColWidth(3);
    w.init = paramGrid_->ColWidth(4);
    w.data = paramGrid_->ColWidth(5);
    TParamCompCellWidth& cw = ini.ParamcompCellWidth;
    cw.code = compGrid_->ColWidth(0);
    cw.name = compGrid_->ColWidth(1);
    cw.comp = compGrid_->ColWidth(2);
    cw.compto = compGrid_->ColWidth(3);
}

bool TMDIChild::FormCloseQuery() {
    bool close = true;
    if (!core_.Saved) {
        const int answer = main_->ShowMessageBox(
            this, S(windowTitle()) + "\n\r" + "Unsaved job parameter " + "\n\r" + "Do you want to save?",
            TMsgButtons::YesNoCancel, "information");
        // Yes requires a file name that no other window has open and a save that succeeds. No
        // closes without saving. Cancel, or any other answer, keeps the window.
        if (answer == mrYes) {
            const QString file = main_->ChooseFile(true, Q(main_->Sys()->KorvanIniFile1.FolderInfo.DataFolder));
            if (file.isEmpty()) {
                // Asked to save but no name given: keep the window (and the
                // edits) rather than dropping them.
                close = false;
            } else {
                if (main_->IsOpenedByAnother(this, file)) {
                    main_->ShowMessageBox(this, "Can not save to opened file", TMsgButtons::OK, "Warning");
                    close = false;
                } else {
                    // A save that failed (or was not confirmed) keeps the window.
                    close = SaveParameterFile(file);
                }
            }
        } else if (answer != mrNo) {
            close = false;
        }
    }
    // Widths are stored on every query, including when the close is refused.
    StoreWidths();
    return close;
}

void TMDIChild::closeEvent(QCloseEvent* e) {
    const bool maximized = IsMaximized();  // read before the close changes it
    // closing_ lets a repeated close through without asking again. Only the first accepted close
    // stores the maximised state read before it.
    if (closing_ || FormCloseQuery()) {
        if (!closing_) main_->Sys()->KorvanIniFile1.MDIWinInfo = maximized;
        closing_ = true;
        e->accept();
    } else {
        e->ignore();
    }
}
