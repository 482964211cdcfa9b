/*
 * Shows the inverter list window: a QTableWidget that mirrors the rows of a TInvListJob, which
 * holds the list's state and refresh rules. The constructor picks a link to the stations, a
 * TStationInvListLink when the host has inverters and otherwise a stub that sends and answers
 * nothing, builds the job on it and starts a refresh timer. Timer ticks, link responses and
 * operator actions go to the job and then through Settle, which asks any pending questions with
 * the link suspended while they are open. The job reports changes through OnChanged, and Mirror
 * copies its rows into the grid cell by cell. Window placement, visibility and column widths are
 * read from and written back to the host's settings.
 */
#include "transfer/InvForm1.h"

#include <algorithm>

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ViewHost.h"
#include "jobs/StationInvListLink.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Without a station set nothing is sent and nothing answers.
class TNoInvListLink : public TInvListLink {
public:
    void ReadMonitor(int, int, int) override {}
    int MonitorValue(int, int) const override { return 0; }
    std::string MonitorSign9(int) const override { return " "; }
    bool TimedOut(int) const override { return false; }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    void CancelRunningOperations() override {}
    void NewBatch() override {}
};

}  // namespace

TInvForm1::TInvForm1(TViewHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("InvForm1"));
    setWindowTitle(QStringLiteral("Inverter list"));
    if (TInverters1* inv = host_.Inverters()) {
        // The link's cancel request is routed to the host's CancelRunningOperations.
        auto link = std::make_unique<TStationInvListLink>(*inv, [this] { host_.CancelRunningOperations(); });
        // Each response goes to the job and then to Settle, so a question raised by a response is
        // asked at once.
        link->OnResponse = [this](std::uint32_t w, std::int32_t l) {
            job_->OnResponse(w, l);
            Settle();
        };
        link_ = std::move(link);
    } else {
        link_ = std::make_unique<TNoInvListLink>();
    }
    // The job keeps *link_, which is set on both branches above before this.
    job_ = std::make_unique<TInvListJob>(*host_.Sys(), *link_);
    job_->OnChanged = [this] { Mirror(); };
    job_->OnHideWindow = [this] { hide(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(0, TInvListJob::kColumns, this);
    grid_->setObjectName(QStringLiteral("InvGrid"));
    QStringList titles;
    for (int c = 0; c < TInvListJob::kColumns; ++c) titles << QString::fromLatin1(TInvListJob::ColumnTitle(c));
    grid_->setHorizontalHeaderLabels(titles);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setMinimumSectionSize(10);
    // 16 px rows with the program's font; one line of a larger one.
    grid_->verticalHeader()->setDefaultSectionSize(std::max(16, grid_->fontMetrics().height() + 2));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The status marks end in blanks: cut them off rather than replace the
    // text with an ellipsis in a narrow column.
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setCornerButtonEnabled(false);
    // Lets eventFilter turn Return and Enter on the grid into opening the current row.
    grid_->installEventFilter(this);
    layout->addWidget(grid_);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRow(row); });

    const TInvCellWidth& w = host_.Sys()->KorvanIniFile1.InvCellWidth;
    // The order must match the job's column order, the same columns StorePlacement writes back.
    const int widths[TInvListJob::kColumns] = {w.no, w.drive, w.fout, w.iout, w.status};
    // The stored widths, but never narrower than the column's caption.
    for (int c = 0; c < TInvListJob::kColumns; ++c)
        grid_->setColumnWidth(c, std::max(widths[c], grid_->horizontalHeader()->sectionSizeHint(c)));
    RestorePlacement();

    // Timer1: the refresh, every 800 ms; the job keeps the busy rule.
    timer_ = new QTimer(this);
    timer_->setInterval(TInvListJob::kRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        job_->RefreshTimer();
        Settle();
    });
    timer_->start();
    // The station list is built and the window registered before Mirror fills the grid with the
    // first rows.
    job_->RebuildStationList();
    host_.MonitorWindows().Register(this);
    Mirror();
}

TInvForm1::~TInvForm1() {
    host_.MonitorWindows().Unregister(this);
    // Cleared so the job cannot call back into a destroyed window.
    job_->OnChanged = nullptr;
    job_->OnHideWindow = nullptr;
}

void TInvForm1::SetTimerEnabled(bool on) { job_->SetTimerEnabled(on); }

void TInvForm1::StartOperation() {
    job_->StartOperation();
    Settle();
}

void TInvForm1::RebuildStationList() {
    job_->RebuildStationList();
    Settle();
}

bool TInvForm1::ShownAtStart() const { return host_.Sys()->KorvanIniFile1.InvWinInfo.ShowCmd != 0; }

void TInvForm1::Mirror() {
    // Guards against re-entry while rows are being copied and skips calls made before the grid
    // exists.
    if (mirroring_ || !grid_) return;
    mirroring_ = true;
    const auto& rows = job_->Rows();
    if (grid_->rowCount() != static_cast<int>(rows.size())) grid_->setRowCount(static_cast<int>(rows.size()));
    // The status marks line up in a fixed-pitch font.
    static const QFont fixed = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return f;
    }();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < TInvListJob::kColumns; ++c) {
            const QString text = Q(rows[static_cast<std::size_t>(r)].Text[static_cast<std::size_t>(c)]);
            QTableWidgetItem* item = grid_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // Only the status column uses the fixed-pitch font; other cells keep the grid's
                // font.
                if (c == TInvListJob::ColStatus) item->setFont(fixed);
                grid_->setItem(r, c, item);
            }
            // Text is set only when it changed, so unchanged cells are not touched on each
            // refresh.
            if (item->text() != text) item->setText(text);
        }
    }
    mirroring_ = false;
}

void TInvForm1::Settle() {
    // The guard stops a response or tick during an open message box from starting a second round
    // of questions.
    if (settling_ || !job_->NeedsDecision()) return;
    settling_ = true;
    SettleDecisions(
        *job_, [this](bool hold) { link_->SetSuspend(hold); },
        [this](const TDecision& q) { return host_.ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
    settling_ = false;
    Mirror();
}

void TInvForm1::OpenRow(int row) {
    switch (job_->WindowForRow(row)) {
        case TInvListJob::TOpen::Drive: host_.ShowStationWindow(TStationWindow::Drive, row); break;
        case TInvListJob::TOpen::Alarm: host_.ShowStationWindow(TStationWindow::Alarm, row); break;
        case TInvListJob::TOpen::None: break;
    }
}

void TInvForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    shownOnce_ = true;
    // A repeated show event, such as one after the window was restored, does not show the job
    // again.
    if (job_->Visible()) return;
    ShowDemoMark(host_.Sys()->KorvanIniFile1.DemoMode);
    job_->Show();
    emit VisibilityChanged(true);
    Settle();
}

void TInvForm1::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A spontaneous hide comes from minimising, which keeps the job visible.
    if (e->spontaneous()) return;  // minimised, not hidden
    if (job_->Visible()) job_->Hide();
    emit VisibilityChanged(false);
}

void TInvForm1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        job_->Escape();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TInvForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex i = grid_->currentIndex();
            // Return and Enter open the current row like a double-click and are consumed even when
            // no row is current.
            if (i.isValid()) OpenRow(i.row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TInvForm1::SetMinimized(bool minimise) {
    if (minimise) {
        // The state is saved so that un-minimising restores maximised or normal as it was; a
        // hidden window is neither minimised nor restored.
        stateBeforeMinimise_ = windowState();
        if (isVisible()) showMinimized();
    } else if (isVisible()) {
        setWindowState(stateBeforeMinimise_);
    }
}

void TInvForm1::CloseWindow() {
    StorePlacement();
    hide();
}

void TInvForm1::ShowDemoMark(bool demo) { setWindowTitle(Q(vantel::DemoCaption("Inverter list", demo))); }

void TInvForm1::RestorePlacement() {
    const TWindowInfo& w = host_.Sys()->KorvanIniFile1.InvWinInfo;
    // The stored rectangle is used only when it has positive width and height; otherwise the
    // default placement stays.
    if (w.PosRight > w.PosLeft && w.PosBottom > w.PosTop) {
        move(w.PosLeft, w.PosTop);
        resize(w.PosRight - w.PosLeft, w.PosBottom - w.PosTop);
    }
}

void TInvForm1::StorePlacement() {
    TKorvanIniFile& ini = host_.Sys()->KorvanIniFile1;
    TWindowInfo& w = ini.InvWinInfo;
    // Never shown in this run (so not shown at the start either): the
    // settings keep what they were read with, its hidden state included.
    if (!shownOnce_) return;
    // 0 is hidden, 2 minimised and 1 shown; ShownAtStart treats any non-zero value as shown.
    w.ShowCmd = !isVisible() ? 0 : isMinimized() ? 2 : 1;
    const QRect g = frameGeometry();
    w.PosLeft = g.left();
    w.PosTop = g.top();
    // Right and bottom are the frame's top-left corner plus the window's width and height.
    w.PosRight = g.left() + width();
    w.PosBottom = g.top() + height();
    TInvCellWidth& cw = ini.InvCellWidth;
    cw.no = grid_->columnWidth(TInvListJob::ColNo);
    cw.drive = grid_->columnWidth(TInvListJob::ColInverter);
    cw.fout = grid_->columnWidth(TInvListJob::ColFrequency);
    cw.iout = grid_->columnWidth(TInvListJob::ColCurrent);
    cw.status = grid_->columnWidth(TInvListJob::ColStatus);
}
