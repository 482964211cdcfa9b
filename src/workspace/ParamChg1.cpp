/*
 * Wraps a TParamChgLogic in a Qt dialog: the constructor builds the panels, the data row, the
 * slider, the per-station box and OK/Cancel, then wires each control to the logic. Edits flow from
 * the entry, slider or list into the logic, and the logic pushes its state back through OnChanged,
 * with updating_ keeping those pushes from echoing back as edits. FormShow fills the controls
 * once, on the first show. OK, Read and Write pull the visible entry into the logic first, then
 * AskQuestions answers whatever the logic stopped at. Station replies reach InvResponse through a
 * link the dialog makes when the host has none.
 */
#include "workspace/ParamChg1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "controls/DecimalEdit.h"
#include "model/CommaText.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"
#include "controls/DialogPos.h"
#include "workspace/WorkspaceHost.h"
#include "jobs/StationChgLink.h"
#include "jobs/TransferStations.h"

namespace {
// QString::fromStdString reads the model's std::string texts as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds a sunken read-only info label. The object name lets outside code find each panel by name.
QLabel* Panel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumHeight(20);
    return l;
}
}  // namespace

// The logic gets the code definition, the current raw value, how editing began (a typed key or
// not) and the stored raw value that a refused entry falls back to.
TParamChg1::TParamChg1(TWorkspaceHost* main, QWidget* parent, const TChgDefinition& def, int raw,
                       TTypedStart typed, int storedRaw)
    : QDialog(parent), main_(main), logic_(def, raw, typed, storedRaw) {
    setObjectName(QStringLiteral("ParamChg1"));
    setWindowTitle(QStringLiteral("Change parameter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumWidth(640);
    // Only the height is fixed; the width may still grow when FormShow calls adjustSize.
    setFixedHeight(360);

    auto* layout = new QVBoxLayout(this);
    pnlName_ = Panel(this, "PnlName");
    QFont bold = font();
    bold.setBold(true);
    pnlName_->setFont(bold);
    pnlName_->setStyleSheet(QStringLiteral("color: navy;"));
    pnlName_->setText(Q(" " + def.Code + " : " + def.Name));
    pnlName_->setFixedHeight(26);
    layout->addWidget(pnlName_);

    auto* grid = new QGridLayout;
    pnlRange_ = Panel(this, "PnlRange");
    pnlDefault_ = Panel(this, "PnlDefault");
    pnlElement_ = Panel(this, "PnlElement");
    grid->addWidget(new QLabel(QStringLiteral("Setting range"), this), 0, 0);
    grid->addWidget(pnlRange_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Default"), this), 1, 0);
    grid->addWidget(pnlDefault_, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Attribute"), this), 2, 0);
    grid->addWidget(pnlElement_, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Data"), this), 3, 0);
    spinData_ = new TDecimalEdit(this);
    spinData_->setObjectName(QStringLiteral("SpinData"));
    cmbRegist_ = new QComboBox(this);
    cmbRegist_->setObjectName(QStringLiteral("CmbRegist"));
    cmbRegist_->setEditable(true);
    cmbRegist_->setInsertPolicy(QComboBox::NoInsert);
    lblUnit_ = new QLabel(this);
    lblUnit_->setObjectName(QStringLiteral("LblUnit"));
    cmbPattern_ = new QComboBox(this);
    cmbPattern_->setObjectName(QStringLiteral("CmbPattern"));
    cmbPattern_->setToolTip(QStringLiteral("Pattern operation information"));
    // The order of these entries is the pattern index the logic encodes: F1..F4 are 0..3 and
    // R1..R4 are 4..7, and the combo index goes to SetPattern unchanged.
    for (const char* p : {"F1", "F2", "F3", "F4", "R1", "R2", "R3", "R4"}) cmbPattern_->addItem(QString::fromLatin1(p));
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(cmbPattern_);
    dataRow->addWidget(spinData_, 1);
    dataRow->addWidget(cmbRegist_, 1);
    dataRow->addWidget(lblUnit_);
    grid->addLayout(dataRow, 3, 1, 1, 3);
    trkData_ = new QSlider(Qt::Horizontal, this);
    trkData_->setObjectName(QStringLiteral("TrkData"));
    trkData_->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(trkData_, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* box = new QGroupBox(QStringLiteral("Download to inverter individually"), this);
    auto* boxLayout = new QGridLayout(box);
    cmbInvNo_ = new QComboBox(box);
    cmbInvNo_->setObjectName(QStringLiteral("CmbInvNo"));
    cmbInvNo_->setToolTip(QStringLiteral("Select monitor/operation inverter"));
    chkRepeat_ = new QCheckBox(QStringLiteral("Re&peat"), box);
    chkRepeat_->setObjectName(QStringLiteral("ChkRepeat"));
    chkRepeat_->setToolTip(QStringLiteral("Repeat individual reading and writing"));
    btnRead_ = new QPushButton(QStringLiteral("&Reading from inverter individually"), box);
    btnRead_->setObjectName(QStringLiteral("BtnRead"));
    btnWrite_ = new QPushButton(QStringLiteral("&Download to inverter individually"), box);
    btnWrite_->setObjectName(QStringLiteral("BtnWrite"));
    boxLayout->addWidget(cmbInvNo_, 0, 0);
    boxLayout->addWidget(chkRepeat_, 0, 1);
    boxLayout->addWidget(btnRead_, 1, 0);
    boxLayout->addWidget(btnWrite_, 1, 1);
    layout->addWidget(box);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("BtnOK"));
    btnOK_->setToolTip(QStringLiteral("Complete editing"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setToolTip(QStringLiteral("Cancel editing"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);

    connect(btnOK_, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRead_, &QPushButton::clicked, this, [this] { BtnReadClick(); });
    connect(btnWrite_, &QPushButton::clicked, this, [this] { BtnWriteClick(); });
    // Enter in the numeric entry takes the same path as the OK button.
    connect(spinData_, &TDecimalEdit::EnterPressed, this, [this] { BtnOKClick(); });
    // A typed or stepped value goes to the logic as the entry's integer. The slider then follows
    // the logic's full edit value, not v, because a scaled mode multiplies v by its factor.
    // Setting updating_ stops the slider's valueChanged from feeding the position back in.
    connect(spinData_, &TDecimalEdit::ValueEdited, this, [this](long long v) {
        if (updating_) return;
        logic_.SetEntryInt(v);
        updating_ = true;
        trkData_->setValue(static_cast<int>(logic_.EditValue()));
        updating_ = false;
    });
    // Setting the edit value from the slider can switch the display mode and factor, so the entry
    // is redrawn from the logic rather than from v.
    connect(trkData_, &QSlider::valueChanged, this, [this](int v) {
        if (updating_) return;
        logic_.SetEditDisplay(v);
        ShowEntry();
    });
    connect(cmbPattern_, &QComboBox::currentIndexChanged, this, [this](int i) { logic_.SetPattern(i); });
    // Every text change goes to the logic, including the ones that happen while FormShow fills the
    // list.
    connect(cmbRegist_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { logic_.SetListText(t.toStdString()); });
    connect(chkRepeat_, &QCheckBox::toggled, this, [this](bool on) { logic_.Repeat = on; });
    // The host's status panel 1 shows the entry's insert or overwrite state while the dialog is
    // open.
    connect(spinData_->Edit(), &TOverwriteLineEdit::OverWriteToggled, this, [this](bool on) {
        main_->SetPanelText(1, on ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    });
    // F1: the dialog's own help topic (the main window's key does not reach
    // a modal dialog).
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { main_->ShowHelpTopic(10011); });
    // Hints go to the main window's status bar as well (see event()).
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setStatusTip(w->toolTip());

    // The host's own change link is used when it has one. Otherwise, when inverters exist, the
    // dialog owns a station link whose replies come to InvResponse and whose cancel calls the
    // host. With neither, no link is assigned here, and the logic's read and write send nothing.
    if (main_->ChgLink) {
        logic_.Link = main_->ChgLink;
    } else if (main_->Inverters()) {
        stationLink_ = std::make_unique<TStationChgLink>(
            *main_->Inverters(), [this](int result) { InvResponse(result); },
            [this] { main_->CancelRunningOperations(); });
        logic_.Link = stationLink_.get();
    }
    // The answer interval is passed with every read request.
    logic_.AnsInterval = main_->Sys()->KorvanIniFile1.TransmitInfo.AnsInterval;
    logic_.Journal = main_->Journal();
    logic_.JournalTarget = [this](int invNo) {
        return JournalTargetOf("change dialog", invNo, main_->Sys(), main_->Inverters());
    };
    // The station acknowledged: the status bar says so, as the dialog shows
    // nothing else for a write that went well.
    logic_.OnWritten = [this](int invNo, const std::string& code, const std::string& value) {
        main_->SetPanelText(3, QString::fromStdString(code + " written to inverter " + StationAddress(invNo) + ": " + value));
    };
    // Runs after each logic change. It mirrors Repeat, because the logic clears it on errors. It
    // enables all four buttons together from the logic's flag, which is off while a request is
    // being started or an error box waits. Then it redraws either the list selection or the
    // numeric entry.
    logic_.OnChanged = [this] {
        chkRepeat_->setChecked(logic_.Repeat);
        for (QPushButton* b : {btnRead_, btnWrite_, btnOK_, btnCancel_}) b->setEnabled(logic_.ButtonsEnabled());
        if (logic_.ListMode()) {
            updating_ = true;
            cmbRegist_->setCurrentIndex(logic_.ListIndex());
            if (logic_.ListIndex() < 0) cmbRegist_->setEditText(QString());
            updating_ = false;
        } else {
            ShowEntry();
        }
    };
}

// The callbacks capture this and touch widgets, so they are cleared before the station link is
// torn down. That way nothing fired during teardown reaches the dialog.
TParamChg1::~TParamChg1() {
    logic_.OnChanged = nullptr;
    logic_.OnWritten = nullptr;
    stationLink_.reset();
}

// Each journal lookup for list n splits the series file's text only once and then serves it from
// the shared map. std::map keeps element addresses stable on insertion, so returned pointers stay
// valid while the callback lives. In list mode a null file gives an empty list.
void TParamChg1::SetSeriesFile(const TKorvanSerFile* ser) {
    // The journal's value texts use the same lists as the editor's grid.
    auto lists = std::make_shared<std::map<int, std::vector<std::string>>>();
    logic_.JournalLists = [ser, lists](int n) {
        auto it = lists->find(n);
        if (it == lists->end()) it = lists->emplace(n, vantel::SplitTextList(ser, n)).first;
        return &it->second;
    };
    if (logic_.ListMode())
        logic_.SetList(ser ? vantel::SplitCommaText(ser->ShowChgText(logic_.Def().DispFormat))
                           : std::vector<std::string>());
}

void TParamChg1::SetPanels(const QString& range, const QString& deflt) {
    pnlRange_->setText(range);
    pnlDefault_->setText(deflt);
}

// Redraws the entry and slider from the logic. The position is clamped because the edit value can
// lie outside the definition's range, for example after an out-of-range value is typed.
void TParamChg1::ShowEntry() {
    updating_ = true;
    spinData_->SetMode(logic_.Mode());
    spinData_->SetValue(logic_.EntryInt());
    const auto s = logic_.Slider();
    trkData_->setValue(static_cast<int>(std::clamp(s.Position, s.Min, s.Max)));
    updating_ = false;
}

// The control may hold text that never raised ValueEdited, so it is read again here. Numeric text
// that does not parse in the entry's mode leaves the logic's value unchanged.
void TParamChg1::PullEntry() {
    if (logic_.ListMode()) {
        logic_.SetListText(cmbRegist_->currentText().toStdString());
        return;
    }
    long long v;
    if (TDecimalEdit::ParseIn(spinData_->Edit()->text(), spinData_->Mode(), &v)) logic_.SetEntryInt(v);
}

// Returns the station index that FormShow stored as item data, or -1 when there are no stations;
// with -1 the logic sends no request.
int TParamChg1::ChosenStation() const {
    return cmbInvNo_->currentIndex() >= 0 ? cmbInvNo_->currentData().toInt() : -1;
}

// Runs once, from the first showEvent. The overwrite state comes from the ini and is saved back in
// hideEvent. Read and Repeat appear only in system mode, while Write always shows.
void TParamChg1::FormShow() {
    TKorvanIniFile& ini = main_->Sys()->KorvanIniFile1;
    const TChgDefinition& def = logic_.Def();
    spinData_->Edit()->SetOverWrite(ini.OverWriteInfo.FuncData);
    main_->SetPanelText(1, ini.OverWriteInfo.FuncData ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    btnRead_->setVisible(ini.SysMode);
    chkRepeat_->setVisible(ini.SysMode);

    // Stations: every connected one; the one named in the editor's status
    // panel 2 is chosen, else the first.
    cmbInvNo_->clear();
    for (const TSysData1::TStationEntry& e : main_->Sys()->ConnectedStations()) cmbInvNo_->addItem(Q(e.text), e.index);
    int chosen = cmbInvNo_->count() > 0 ? 0 : -1;
    // An item is chosen when its first two characters equal the status text's first two; a status
    // text of "AB x" picks the item "AB ...". A shorter status text leaves the first item chosen.
    for (int i = 0; i < cmbInvNo_->count(); ++i)
        if (statusText_.size() >= 2 && cmbInvNo_->itemText(i).left(2) == statusText_.left(2)) {
            chosen = i;
            break;
        }
    cmbInvNo_->setCurrentIndex(chosen);

    pnlElement_->setText(Q(logic_.AttributeText()));
    cmbPattern_->setVisible(logic_.PatternVisible());
    // The constructor already sets a visible pattern to at least 0; max guards the combo against
    // -1.
    if (logic_.PatternVisible()) cmbPattern_->setCurrentIndex(std::max(0, logic_.Pattern()));
    const bool list = logic_.ListMode();
    spinData_->setVisible(!list);
    trkData_->setVisible(!list);
    cmbRegist_->setVisible(list);
    // The list text handler does not check updating_. The final SetListText makes the logic hold
    // exactly the text the combo shows after filling.
    if (list) {
        updating_ = true;
        cmbRegist_->clear();
        for (const std::string& e : logic_.ListEntries()) cmbRegist_->addItem(Q(e));
        cmbRegist_->setCurrentIndex(logic_.ListIndex());
        updating_ = false;
        logic_.SetListText(cmbRegist_->currentText().toStdString());
    } else {
        // A step below 1 in the definition steps the entry by 1.
        spinData_->SetIncrement(std::max(1, def.Step));
        spinData_->SetBounds(logic_.EditMin(), logic_.EditMax());
        const auto s = logic_.Slider();
        updating_ = true;
        // If the definition's maximum edit value is below its minimum, the slider becomes a
        // one-value range at the minimum.
        trkData_->setRange(static_cast<int>(s.Min), static_cast<int>(std::max(s.Min, s.Max)));
        trkData_->setSingleStep(static_cast<int>(std::max<long long>(1, s.Line)));
        trkData_->setPageStep(static_cast<int>(s.Page));
        trkData_->setTickInterval(static_cast<int>(s.Tick));
        trkData_->setValue(static_cast<int>(std::clamp(s.Position, s.Min, std::max(s.Min, s.Max))));
        spinData_->SetMode(logic_.Mode());
        // Raw text is set instead of a value, so that after a typed start the entry shows just the
        // typed key ("-", a hex digit or a digit) and further keys extend it.
        spinData_->SetRawText(Q(logic_.EntryText()));
        updating_ = false;
        spinData_->setFocus();
        if (logic_.SelectAllOnShow()) spinData_->Edit()->selectAll();
        else spinData_->Edit()->setCursorPosition(spinData_->Edit()->text().size());
    }
    lblUnit_->setText(Q(def.Unit));
    // The dialog resizes to fit whichever data row is shown, then centres over the host window.
    adjustSize();
    CenterOver(this, main_->HostWidget());
}

void TParamChg1::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Showing the dialog gives the entry the focus as if tabbed to, which
    // selects its whole text; after a typed start the caret belongs after
    // the typed text so that the next key extends it.
    if (visible && !logic_.ListMode() && !logic_.SelectAllOnShow()) {
        // This runs after QDialog::setVisible, which on the first show has already called
        // FormShow, so the text is in place before the caret is moved.
        QLineEdit* edit = spinData_->Edit();
        edit->deselect();
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    }
}

// Child status tips reach the dialog and are shown in host panel 3 instead of passing on. This
// includes the empty tip Qt sends when the mouse leaves, which clears the panel.
bool TParamChg1::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        main_->SetPanelText(3, static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

// Later shows keep the controls as they were rather than rebuilding them.
void TParamChg1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

// Turning Repeat off stops replies from resending requests for a hidden dialog. The entry's
// overwrite state is saved to the ini, and the host gets its own edit mode back.
void TParamChg1::hideEvent(QHideEvent* e) {
    chkRepeat_->setChecked(false);
    logic_.Repeat = false;
    main_->Sys()->KorvanIniFile1.OverWriteInfo.FuncData = spinData_->Edit()->OverWrite();
    main_->SetEditMode(main_->EditModeOverwrite());
    QDialog::hideEvent(e);
}

// Ok may stop at the range question without closing. The answer is given inside AskQuestions, and
// an OK answer sets the logic's closing flag, so Closing is read only afterwards. If the dialog
// stays open, the entry is redrawn with whatever the check left, such as a clamped value.
void TParamChg1::BtnOKClick() {
    PullEntry();
    logic_.Ok();
    AskQuestions();
    if (logic_.Closing()) {
        accept();
    } else {
        ShowEntry();
    }
}

// While a question is open, the link is suspended and then released through the first callback.
// The host's message box gives the answer.
void TParamChg1::AskQuestions() {
    SettleDecisions(
        logic_,
        [this](bool hold) {
            if (logic_.Link) logic_.Link->SetSuspend(hold);
        },
        [this](const TDecision& q) { return main_->ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
}

// Focus goes back to the entry so that typing can resume after a read.
void TParamChg1::BtnReadClick() {
    logic_.ReadClick(ChosenStation(), cmbInvNo_->currentText().toStdString());
    spinData_->setFocus();
}

void TParamChg1::BtnWriteClick() {
    PullEntry();
    logic_.WriteClick(ChosenStation(), cmbInvNo_->currentText().toStdString());
    AskQuestions();
}

// The first argument of OnResponse is unused there, so 0 is passed. Error boxes raised by the
// reply are asked right away.
void TParamChg1::InvResponse(int result) {
    logic_.OnResponse(0, result);
    AskQuestions();
}

// Ctrl+P and Ctrl+R work only when their controls are visible, that is, in system mode, while
// Ctrl+W always writes. Return in list mode goes to OK here; in numeric mode the entry's
// EnterPressed does that. Other keys fall through, so Escape still cancels.
void TParamChg1::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_P && chkRepeat_->isVisible()) {
        chkRepeat_->toggle();
        return;
    }
    if (ctrl && e->key() == Qt::Key_R && btnRead_->isVisible()) {
        BtnReadClick();
        return;
    }
    if (ctrl && e->key() == Qt::Key_W) {
        BtnWriteClick();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && logic_.ListMode()) {
        BtnOKClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
