/*
 * A Qt window that shows the alarm monitor of one station and lets the user pick the station and
 * print. A TAlarmJob holds all the alarm state and talks to the station through a TAlarmLink: a
 * TStationAlarmLink when the host has inverters, otherwise TNoAlarmLink. Timer ticks, link
 * responses, station picks and showing the window all feed the job and then call Settle, which
 * asks any pending question in a message box while the link is suspended. The job's OnChanged
 * calls Mirror, which copies the job's texts, colours and lamps into the widgets. The window's
 * position is kept in KorvanIniFile1.AlarmWinInfo.
 */
#include "operation/AlmForm1.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "controls/DriveControls.h"
#include "controls/ViewHost.h"
#include "jobs/Incident.h"
#include "operation/IncidentView.h"
#include "jobs/StationAlarmLink.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Without a station set nothing is sent and nothing answers.
class TNoAlarmLink : public TAlarmLink {
public:
    // Every monitor value reads as 0 and the sign of item 35 as a blank, so the job fills its
    // fields with nothing from a station.
    void ReadMonitor(int, int, int) override {}
    int MonitorValue(int, int) const override { return 0; }
    std::string MonitorSign35(int) const override { return " "; }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    void CancelRunningOperations() override {}
    void NewBatch() override {}
};

// A value field: black with lime text, one line of its font high.
QLabel* ValueField(QWidget* parent, const char* name) {
    auto* l = new TValueField(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(100);
    return l;
}

}  // namespace

TAlmForm1::TAlmForm1(TViewHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("AlmForm1"));
    setWindowTitle(QStringLiteral("Alarm monitor"));
    if (TInverters1* inv = host_.Inverters()) {
        // link_ is set before job_ is made, because TAlarmJob is constructed from *link_.
        auto link = std::make_unique<TStationAlarmLink>(*inv, [this] { host_.CancelRunningOperations(); });
        link->OnResponse = [this](std::uint32_t w, std::int32_t l) {
            // Each response goes to the job and may leave a question behind, which Settle then
            // asks.
            job_->OnResponse(w, l);
            Settle();
        };
        link_ = std::move(link);
    } else {
        link_ = std::make_unique<TNoAlarmLink>();
    }
    job_ = std::make_unique<TAlarmJob>(*host_.Sys(), *link_);
    // Mirror returns while cmbInvNo_ is null, so a change reported before Build is skipped, and
    // the Mirror at the end of the constructor catches up.
    job_->OnChanged = [this] { Mirror(); };
    job_->OnHideWindow = [this] { hide(); };
    Build();
    RestorePlacement();
    timer_ = new QTimer(this);
    timer_->setInterval(TAlarmJob::kTickMs);
    // On each tick clock_ gives the job the milliseconds since construction, and FindIncident uses
    // it to time its rescans.
    clock_.start();
    connect(timer_, &QTimer::timeout, this, [this] {
        job_->Tick(clock_.elapsed());
        Settle();
    });
    timer_->start();
    host_.MonitorWindows().Register(this);
    Mirror();
}

TAlmForm1::~TAlmForm1() {
    host_.MonitorWindows().Unregister(this);
    // The job is destroyed after this body, so its callbacks are cleared to keep it from calling
    // back into the window.
    job_->OnChanged = nullptr;
    job_->OnHideWindow = nullptr;
}

void TAlmForm1::Build() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(3);
    QFont small = font();
    // The whole window uses a font ten percent smaller than its default.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);

    auto* head = new QHBoxLayout;
    cmbInvNo_ = new QComboBox(this);
    cmbInvNo_->setObjectName(QStringLiteral("CmbInvNo"));
    cmbInvNo_->setToolTip(QStringLiteral("Select monitor Drive"));
    cmbInvNo_->setMinimumWidth(300);
    btnPrint_ = new QPushButton(QStringLiteral("Print"), this);
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setToolTip(QStringLiteral("Print alarm monitor information"));
    auto* factors = new QPushButton(QStringLiteral("Alarm factors"), this);
    factors->setObjectName(QStringLiteral("BtnFactor"));
    factors->hide();  // the inverters keep no factors to show
    btnTrend_ = new QPushButton(QStringLiteral("Trend around this trip"), this);
    btnTrend_->setObjectName(QStringLiteral("BtnTrend"));
    btnTrend_->setToolTip(QStringLiteral("The trend the flight recorder kept around this alarm"));
    // It is shown only while FindIncident has found an incident file for the current station and
    // alarm.
    btnTrend_->hide();
    head->addWidget(cmbInvNo_, 1);
    head->addWidget(btnTrend_);
    head->addWidget(btnPrint_);
    head->addWidget(factors);
    top->addLayout(head);
    connect(cmbInvNo_, &QComboBox::activated, this, [this](int i) {
        job_->SelectStation(i);
        Settle();
    });
    connect(btnPrint_, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnTrend_, &QPushButton::clicked, this, [this] {
        if (incidentPath_.isEmpty()) return;
        // The incident view is created on the first click and reused after that.
        if (!incidentView_) incidentView_ = new TIncidentView(this);
        incidentView_->Open(incidentPath_);
        incidentView_->show();
        incidentView_->raise();
    });

    // The latest alarm: code and name.
    auto* latest = new QHBoxLayout;
    nowCode_ = ValueField(this, "AlarmNowCode");
    nowCode_->setToolTip(QStringLiteral("Latest alarm code"));
    nowCode_->setAlignment(Qt::AlignCenter);
    nowCode_->setFixedHeight(28);
    nowCode_->setMinimumWidth(80);
    QFont big = nowCode_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    nowCode_->setFont(big);
    nowText_ = ValueField(this, "AlarmNowText");
    nowText_->setToolTip(QStringLiteral("Alarm name"));
    nowText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nowText_->setFixedHeight(28);
    latest->addWidget(nowCode_);
    latest->addWidget(nowText_, 1);
    top->addLayout(latest);

    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    // Each field's caption and value widget are kept in labels_ and fields_ under its TAlarmField,
    // which Mirror walks by index.
    auto group = [&](const char* title, std::initializer_list<TAlarmField> rows) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        auto* l = new QGridLayout(g);
        l->setContentsMargins(4, 2, 4, 2);
        l->setVerticalSpacing(1);
        int r = 0;
        for (TAlarmField f : rows) {
            labels_[f] = new QLabel(QString::fromLatin1(TAlarmJob::FieldCaption(f)), g);
            fields_[f] = ValueField(g, TAlarmJob::FieldName(f));
            l->addWidget(labels_[f], r, 0);
            l->addWidget(fields_[f], r, 1);
            ++r;
        }
        return g;
    };
    grid->addWidget(group("Operating data at alarm", {AlmRealFrq, AlmRealTrq, AlmRealTrqCurrent, AlmRealMotor,
                                                      AlmRealCurrent, AlmRealVolt}),
                    0, 0);
    grid->addWidget(group("Operating status at alarm", {AlmDrvCondition, AlmTime, AlmMidCurrent, AlmInvTemp,
                                                        AlmFinTemp}),
                    0, 1);
    grid->addWidget(group("Command monitor at alarm", {AlmCmdFrq, AlmCmdTrq, AlmCmdTrqCurrent, AlmCmdMagnetic}),
                    1, 0);
    QGroupBox* history = group("Alarm history", {Alarm1Text, Alarm2Text, Alarm3Text});
    for (TAlarmField f : {Alarm1Text, Alarm2Text, Alarm3Text}) {
        fields_[f]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fields_[f]->setMinimumWidth(200);
    }
    grid->addWidget(history, 1, 1);
    fields_[AlmDrvCondition]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The drive condition gets a fixed-width font so that its characters stay in columns.
    QFont mono = fields_[AlmDrvCondition]->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    fields_[AlmDrvCondition]->setFont(mono);

    inputGroup_ = new QGroupBox(QStringLiteral("Input status at alarm"), this);
    auto* il = new QGridLayout(inputGroup_);
    il->setContentsMargins(4, 2, 4, 2);
    il->setSpacing(2);
    // All 16 lamps of each group are created here; PlaceLamps decides which are shown and where.
    for (int b = 0; b < 16; ++b)
        inLamps_[b] = new TLamp(QString::fromLatin1(TAlarmJob::InputLampCaption(b)), inputGroup_);
    outputGroup_ = new QGroupBox(QStringLiteral("Output status at alarm"), this);
    auto* ol = new QGridLayout(outputGroup_);
    ol->setContentsMargins(4, 2, 4, 2);
    ol->setSpacing(2);
    for (int i = 0; i < 16; ++i)
        outLamps_[i] = new TLamp(QString::fromLatin1(TAlarmJob::OutputLampCaption(i)), outputGroup_);
    grid->addWidget(inputGroup_, 2, 0);
    grid->addWidget(outputGroup_, 2, 1);
    top->addLayout(grid, 1);
    PlaceLamps();
}

void TAlmForm1::PlaceLamps() {
    // All lamps are taken out of the layout first, so the visible ones can be packed six to a row
    // in the given order with no gaps. Hidden lamps keep no cell.
    auto place = [](QGroupBox* g, const std::vector<std::pair<TLamp*, bool>>& lamps) {
        auto* l = static_cast<QGridLayout*>(g->layout());
        for (const auto& [lamp, on] : lamps) l->removeWidget(lamp);
        int slot = 0;
        for (const auto& [lamp, on] : lamps) {
            lamp->setVisible(on);
            if (!on) continue;
            l->addWidget(lamp, slot / 6, slot % 6);
            ++slot;
        }
    };
    std::vector<std::pair<TLamp*, bool>> in, out;
    // Inputs are laid out from bit 2 through bit 14, then bits 0, 1 and 15. With every lamp
    // visible, bit 0 lands in slot 13, which is row 2, column 1.
    for (int bit : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 15})
        in.push_back({inLamps_[bit], job_->InputLampVisible(bit)});
    for (int i = 0; i < 16; ++i) out.push_back({outLamps_[i], job_->OutputLampVisible(i)});
    place(inputGroup_, in);
    place(outputGroup_, out);
}

void TAlmForm1::Mirror() {
    // mirroring_ keeps a call made during a pass from starting another pass.
    if (mirroring_ || !cmbInvNo_) return;
    mirroring_ = true;
    const TAlarmJob& j = *job_;
    // The list is refilled only when the job's station count differs, so a tick does not rebuild
    // it.
    if (cmbInvNo_->count() != static_cast<int>(j.Stations().size())) {
        cmbInvNo_->clear();
        for (const auto& e : j.Stations()) cmbInvNo_->addItem(Q(e.Text));
    }
    cmbInvNo_->setCurrentIndex(j.StationIndex());
    nowCode_->setText(Q(j.AlarmNowCode()));
    nowText_->setText(Q(j.AlarmNowText()));
    QPalette p = nowCode_->palette();
    // The code shows in red or black on white, whatever the field's own colours are.
    p.setColor(QPalette::WindowText, j.CodeColour() == TAlarmColour::Red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    p.setColor(QPalette::Window, QColor(255, 255, 255));
    nowCode_->setPalette(p);
    for (int i = 0; i < kAlarmFields; ++i) {
        const auto f = static_cast<TAlarmField>(i);
        fields_[f]->setText(Q(j.FieldText(f)));
        labels_[f]->setEnabled(j.LabelEnabled(f));
    }
    // The history fields carry their full text as hint.
    for (TAlarmField f : {Alarm1Text, Alarm2Text, Alarm3Text}) fields_[f]->setToolTip(Q(j.FieldText(f)));
    inputGroup_->setEnabled(j.InputStatusEnabled());
    outputGroup_->setEnabled(j.OutputStatusEnabled());
    // Input visibilities fill the low 16 bits of the mask and output visibilities the high 16. The
    // lamps are placed again only when the mask changes.
    unsigned shown = 0;
    for (int b = 0; b < 16; ++b)
        shown |= (j.InputLampVisible(b) ? 1u : 0u) << b | (j.OutputLampVisible(b) ? 1u : 0u) << (16 + b);
    if (shown != lampsShown_) {
        lampsShown_ = shown;
        PlaceLamps();
    }
    for (int b = 0; b < 16; ++b) {
        inLamps_[b]->SetOn(j.InputLamp(b));
        outLamps_[b]->SetOn(j.OutputLamp(b));
    }
    FindIncident();
    mirroring_ = false;
}

// The incidents are looked for when the station or the latest alarm changes
// and every few seconds (an incident is written a few seconds after the
// trip), not at every flash of the code field.
void TAlmForm1::FindIncident() {
    const TAlarmJob& j = *job_;
    const int station = j.CurrentInvNo() + 1;
    const std::string code = j.AlarmNowCode();
    const std::string key = std::to_string(station) + ":" + code;
    const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
    // A scan is skipped when the station and alarm are the same and the last scan was under 2 s
    // ago. A negative incidentScanMs_ forces a scan.
    if (key == incidentKey_ && incidentScanMs_ >= 0 && now - incidentScanMs_ < 2000) return;
    incidentKey_ = key;
    incidentScanMs_ = now;
    incidentPath_.clear();
    // Only a chosen station with a nonempty alarm code is searched for. Otherwise the path stays
    // empty and the trend button is hidden.
    if (station >= 1 && !code.empty())
        incidentPath_ = QString::fromStdString(vantel::FindIncident(vantel::DefaultIncidentFolder(), station, code));
    btnTrend_->setVisible(!incidentPath_.isEmpty());
}

void TAlmForm1::Settle() {
    // settling_ keeps a tick or response that arrives while a message box is open from starting a
    // second round of questions.
    if (settling_ || !job_->NeedsDecision()) {
        return;
    }
    settling_ = true;
    SettleDecisions(
        *job_, [this](bool hold) { link_->SetSuspend(hold); },
        [this](const TDecision& q) { return host_.ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
    settling_ = false;
    // The answers may have changed the job, so the window is refreshed.
    Mirror();
}

void TAlmForm1::PrintClick() {
    // The monitor timers are off while PrintRequested is emitted and are switched back on once the
    // emit returns.
    host_.SetMonitorTimers(false);
    emit PrintRequested(job_->Data());
    host_.SetMonitorTimers(true);
}

void TAlmForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    shownOnce_ = true;
    // A window the job already treats as shown, such as one restored from minimised, is left as it
    // is.
    if (job_->Visible()) return;
    ShowDemoMark(host_.Sys()->KorvanIniFile1.DemoMode);
    // When the job has stations, emptying the combo box makes its count differ, so the next Mirror
    // refills it.
    cmbInvNo_->clear();
    job_->Show();
    emit VisibilityChanged(true);
    Settle();
}

void TAlmForm1::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;  // minimised, not hidden
    // Only a hide the program itself asks for, as CloseWindow does, hides the job.
    if (job_->Visible()) job_->Hide();
    emit VisibilityChanged(false);
}

void TAlmForm1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        job_->Escape();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TAlmForm1::SetMinimized(bool minimise) {
    if (minimise) {
        // The state is remembered even while hidden, and it is restored only if the window is
        // visible.
        stateBeforeMinimise_ = windowState();
        if (isVisible()) showMinimized();
    } else if (isVisible()) {
        setWindowState(stateBeforeMinimise_);
    }
}

void TAlmForm1::CloseWindow() {
    // Never shown in this run: the settings keep what they were read with.
    if (shownOnce_) {
        StorePlacement();
        job_->Close();
    }
    // hide() goes through hideEvent, which calls Hide only if the job still reports itself
    // visible.
    hide();
}

void TAlmForm1::ShowDemoMark(bool demo) { setWindowTitle(Q(vantel::DemoCaption("Alarm monitor", demo))); }

void TAlmForm1::RestorePlacement() {
    const TWindowInfo& w = host_.Sys()->KorvanIniFile1.AlarmWinInfo;
    // Only the position is restored, and only from a stored rectangle with positive width and
    // height; the size stays as Build laid it out.
    if (w.PosRight > w.PosLeft && w.PosBottom > w.PosTop) move(w.PosLeft, w.PosTop);
}

void TAlmForm1::StorePlacement() {
    if (!shownOnce_) return;
    TWindowInfo& w = host_.Sys()->KorvanIniFile1.AlarmWinInfo;
    const QRect g = frameGeometry();
    w.PosLeft = g.left();
    w.PosTop = g.top();
    // Right and bottom add the widget's own width and height to the frame's top-left corner.
    w.PosRight = g.left() + width();
    w.PosBottom = g.top() + height();
    // ShowCmd is 2 when minimised and 1 otherwise, and it is left as stored while the window is
    // hidden.
    if (isVisible()) w.ShowCmd = isMinimized() ? 2 : 1;
}

void TAlmForm1::RebuildStationList() {
    // The list is refilled from the job when its number of entries differs,
    // so an emptied one always is.
    cmbInvNo_->clear();
    job_->RebuildStationList();
}

void TAlmForm1::OpenStation(int invNo) {
    // Opening a station can leave a question behind, which Settle then asks.
    job_->OpenStation(invNo);
    Settle();
}
