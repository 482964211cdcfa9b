/*
 * Presents the change journal in a non-modal dialog. TJournalTableModel holds the entries read
 * from TJournal, a QSortFilterProxyModel sorts them by the UserRole values the model supplies, and
 * a QTableView shows them with its columns reordered only visually. Refresh builds a
 * TJournalFilter from the controls, reads the matching entries anew, and records that filter and
 * the highest entry id. While the dialog is shown, a one-second timer calls FollowNewEntries,
 * which asks for entries past that id under the same filter and appends them. Export writes the
 * proxy's rows, in model column order, through TAtomicFile.
 */
#include "workspace/JournalForm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/TextFit.h"
#include "controls/ViewHost.h"
#include "model/AtomicFile.h"
#include "model/CommaText.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// This is the model's column order. It must stay in step with the 16 names of Headers(), which
// headerData and the export index by these values.
enum TColumn {
    colTime, colUser, colHost, colProgram, colVersion, colStation, colType, colCapacity, colRom, colCode,
    colOldRaw, colOld, colNewRaw, colNew, colSource, colResult, colCount
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "1 entry", "2 entries".
QString Entries(std::size_t n) {
    return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n);
}

// How often an open window looks for entries other writes added.
constexpr int kFollowMs = 1000;

}  // namespace

const std::vector<const char*>& TJournalTableModel::Headers() {
    // The field names of `vantel-cli journal`.
    static const std::vector<const char*> names = {"time", "user", "host", "program", "version", "station",
                                                   "type", "capacity", "rom", "code", "old_raw", "old",
                                                   "new_raw", "new", "source", "result"};
    return names;
}

void TJournalTableModel::SetEntries(std::vector<TJournalEntry> entries) {
    // A full reset makes views drop their selection and scroll position; Refresh uses it because
    // the filters may have changed every row.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void TJournalTableModel::AddEntries(std::vector<TJournalEntry> entries) {
    if (entries.empty()) return;
    const int first = rowCount();
    // New rows are inserted after the current last row. For example, with 5 rows and 3 new
    // entries, rows 5..7 are announced, so views keep their selection and scroll position instead
    // of resetting.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    for (TJournalEntry& e : entries) entries_.push_back(std::move(e));
    endInsertRows();
}

QString TJournalTableModel::CellText(const TJournalEntry& e, int column) {
    switch (column) {
        case colTime: return Q(e.Time);
        case colUser: return Q(e.User);
        case colHost: return Q(e.Host);
        case colProgram: return Q(e.Program);
        case colVersion: return Q(e.Version);
        case colStation: return QString::number(e.Station);
        case colType: return QString::number(e.InvType);
        case colCapacity: return QString::number(e.Capacity);
        case colRom: return QString::number(e.RomVer);
        case colCode: return Q(e.Code);
        // An entry without an old raw value shows an empty cell.
        case colOldRaw: return e.OldRaw ? QString::number(*e.OldRaw) : QString();
        case colOld: return Q(e.OldText);
        case colNewRaw: return QString::number(e.NewRaw);
        case colNew: return Q(e.NewText);
        // A station's title with no comment left a blank at the end of
        // sources written before that was mended.
        case colSource: return Q(e.Source).trimmed();
        case colResult: return Q(TJournal::ResultText(e));
    }
    return {};
}

int TJournalTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TJournalTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TJournalTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TJournalEntry& e = Entry(index.row());
    if (role == Qt::DisplayRole) return CellText(e, index.column());
    if (role != Qt::UserRole) return {};
    // Sorting: numbers as numbers, the time by the moment, not its text.
    switch (index.column()) {
        case colTime: return QVariant::fromValue<qlonglong>(e.TimeMs);
        case colStation: return e.Station;
        case colType: return e.InvType;
        case colCapacity: return e.Capacity;
        case colRom: return e.RomVer;
        // A missing old raw value sorts as INT_MIN, so in ascending order empty cells come before
        // every present value.
        case colOldRaw: return e.OldRaw ? QVariant(*e.OldRaw) : QVariant(std::numeric_limits<int>::min());
        case colNewRaw: return e.NewRaw;
        // All other columns sort by their shown text.
        default: return CellText(e, index.column());
    }
}

QVariant TJournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers within 0..colCount-1 have text; the vertical header is
    // hidden anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= colCount) return {};
    return QString::fromLatin1(Headers()[static_cast<std::size_t>(section)]);
}

TJournalForm::TJournalForm(TViewHost* host, std::string path, QWidget* parent)
    : QDialog(parent), host_(host), path_(std::move(path)) {
    setObjectName(QStringLiteral("JournalForm"));
    setWindowTitle(QStringLiteral("Change journal"));
    setModal(false);

    station_ = new QSpinBox(this);
    station_->setObjectName(QStringLiteral("Station"));
    // 0 is the minimum, which the spin box shows as "all" through its special value text; Refresh
    // sets no station filter for it.
    station_->setRange(0, 31);
    station_->setSpecialValueText(QStringLiteral("all"));
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("Code"));
    // A code is at most three characters long.
    code_->setMaxLength(3);
    code_->setPlaceholderText(QStringLiteral("F07"));
    since_ = new QLineEdit(this);
    since_->setObjectName(QStringLiteral("Since"));
    since_->setPlaceholderText(QStringLiteral("YYYY-MM-DD[THH:MM]"));
    until_ = new QLineEdit(this);
    until_->setObjectName(QStringLiteral("Until"));
    until_->setPlaceholderText(QStringLiteral("YYYY-MM-DD[THH:MM]"));
    refresh_ = new QPushButton(QStringLiteral("&Refresh"), this);
    refresh_->setObjectName(QStringLiteral("BtnRefresh"));
    export_ = new QPushButton(QStringLiteral("&Export…"), this);
    export_->setObjectName(QStringLiteral("BtnExport"));

    // The filters never narrower than what they take: a code, a date and
    // time (their hints show the form), in the window's font.
    code_->setMinimumWidth(LineEditWidthFor(code_, QStringLiteral("WWW")));
    // Each date field's minimum width fits its own placeholder text.
    for (QLineEdit* e : {since_, until_}) e->setMinimumWidth(LineEditWidthFor(e, e->placeholderText()));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Station"), this));
    filters->addWidget(station_);
    filters->addWidget(new QLabel(QStringLiteral("Code"), this));
    filters->addWidget(code_);
    filters->addWidget(new QLabel(QStringLiteral("Since"), this));
    filters->addWidget(since_);
    filters->addWidget(new QLabel(QStringLiteral("Until"), this));
    filters->addWidget(until_);
    filters->addWidget(refresh_);
    filters->addStretch(1);
    filters->addWidget(export_);

    model_ = new TJournalTableModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // The proxy sorts by data(..., Qt::UserRole), that is by numbers and TimeMs rather than by
    // text.
    sorted_->setSortRole(Qt::UserRole);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("Entries"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // Oldest entries come first.
    table_->sortByColumn(colTime, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Fixed row heights: a table of ten thousand entries is laid out at once.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    // What was changed, from what to what, first; who and with which
    // program after it. Only the view's order: the model and the export
    // keep vantel-cli's field order.
    {
        QHeaderView* h = table_->horizontalHeader();
        int to = 0;
        // Each listed logical column moves to the next visual slot. visualIndex is looked up anew
        // each time because every move shifts the others. Columns not listed keep their relative
        // order after these nine.
        for (int c : {colTime, colStation, colCode, colOld, colNew, colResult, colSource, colUser, colHost})
            h->moveSection(h->visualIndex(c), to++);
    }

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLine"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    resize(1000, 480);

    connect(refresh_, &QPushButton::clicked, this, [this] { Refresh(); });
    // Pressing Return in any text filter reads anew, just as the Refresh button does.
    for (QLineEdit* e : {code_, since_, until_}) connect(e, &QLineEdit::returnPressed, this, [this] { Refresh(); });
    connect(export_, &QPushButton::clicked, this, [this] { ExportClick(); });
    follow_ = new QTimer(this);
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, [this] { FollowNewEntries(); });
}

TJournalForm::~TJournalForm() = default;

void TJournalForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every show reads the journal anew, so a window reopened later starts from the journal's
    // current contents. The follow timer runs only while the window is shown.
    Refresh();
    follow_->start();
}

void TJournalForm::hideEvent(QHideEvent* e) {
    follow_->stop();
    QDialog::hideEvent(e);
}

TJournal* TJournalForm::Journal() {
    // The journal is opened lazily: a new TJournal is made after Refresh resets journal_ or when
    // the old one is not open, but only if the file exists.
    if (!journal_ || !journal_->IsOpen()) {
        // A journal nobody has written yet has no entries; showing it does not make it.
        if (!QFileInfo::exists(QString::fromStdString(path_))) return nullptr;
        journal_ = std::make_unique<TJournal>(path_);
    }
    return journal_.get();
}

void TJournalForm::ShowCount(const std::string& error) {
    status_->setText(error.empty() ? Entries(static_cast<std::size_t>(model_->rowCount())) : Q(error));
}

void TJournalForm::Refresh() {
    TJournalFilter filter;
    // Station 0 means every station, so no station filter is set for it.
    if (station_->value() > 0) filter.Station = station_->value();
    const std::string code = code_->text().trimmed().toStdString();
    if (!code.empty()) filter.Code = code;
    // Since and until are parsed the same way. The third tuple element goes to ParseTime as its
    // end flag, and it is true only for until.
    for (auto [edit, bound, end] : {std::tuple{since_, &filter.SinceMs, false}, std::tuple{until_, &filter.UntilMs, true}}) {
        const std::string text = edit->text().trimmed().toStdString();
        if (text.empty()) continue;
        *bound = TJournal::ParseTime(text, end);
        // An unreadable date stops here. The table, applied_ and lastId_ keep their earlier
        // values, and the field holding the bad text gets focus.
        if (!*bound) {
            status_->setText(QStringLiteral("\"%1\" is not a date: YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS] or a time as the table shows it").arg(Q(text)));
            edit->setFocus();
            return;
        }
    }
    std::string error;
    std::vector<TJournalEntry> entries;
    journal_.reset();  // opened anew: a journal replaced meanwhile is read as it is now
    // With no journal file yet, entries stay empty and the status line reads "0 entries".
    if (TJournal* j = Journal()) entries = j->List(filter, &error);
    applied_ = filter;
    // lastId_ becomes the highest id read, or 0 when nothing was read; FollowNewEntries continues
    // from this point.
    lastId_ = 0;
    for (const TJournalEntry& e : entries) lastId_ = std::max(lastId_, e.Id);
    model_->SetEntries(std::move(entries));
    // Widths from the rows in view (a view of ten thousand rows measures
    // only those), so the time and the values are read whole.
    for (int c : {colTime, colStation, colCode, colOld, colNew, colResult}) table_->resizeColumnToContents(c);
    ShowCount(error);
}

void TJournalForm::FollowNewEntries() {
    TJournal* j = Journal();
    if (!j) return;
    // Uses the filters of the last successful Refresh, not the fields' current text. AfterId
    // limits the result to entries newer than the last one read.
    TJournalFilter filter = applied_;
    filter.AfterId = lastId_;
    std::string error;
    std::vector<TJournalEntry> added = j->List(filter, &error);
    // A read error shows in the status line but keeps the rows and lastId_, so the next tick asks
    // again from the same point.
    if (!error.empty()) {
        ShowCount(error);
        return;
    }
    if (added.empty()) return;
    for (const TJournalEntry& e : added) lastId_ = std::max(lastId_, e.Id);
    // Added rows keep the selection and the place the user scrolled to.
    model_->AddEntries(std::move(added));
    ShowCount({});
}

bool TJournalForm::ExportTo(const QString& file) {
    std::string text;
    const auto& headers = TJournalTableModel::Headers();
    // The header line is the 16 field names joined by commas, ending in CR LF like every row.
    for (std::size_t c = 0; c < headers.size(); ++c) text += (c ? "," : "") + std::string(headers[c]);
    text += "\r\n";
    // Rows are written in the proxy's order, so the file follows the table's current sort; each
    // proxy row is mapped back to its model entry.
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        const TJournalEntry& e = model_->Entry(sorted_->mapToSource(sorted_->index(r, 0)).row());
        // Cells follow the model's column order, not the visual order, and each passes through
        // QuoteCommaItem.
        for (int c = 0; c < colCount; ++c)
            text += (c ? "," : "") + vantel::QuoteCommaItem(TJournalTableModel::CellText(e, c).toStdString());
        text += "\r\n";
    }
    vantel::TAtomicFile out;
    // Open, Write and Commit run in order and stop at the first failure; the reason from Error()
    // goes to the status line.
    if (!out.Open(file.toStdString()) || !out.Write(text) || !out.Commit()) {
        status_->setText(Q(out.Error()));
        return false;
    }
    status_->setText(QStringLiteral("%1 exported to %2").arg(Entries(static_cast<std::size_t>(sorted_->rowCount())), file));
    return true;
}

void TJournalForm::ExportClick() {
    // When ExportChooser is set, it replaces the save dialog.
    const QString file = ExportChooser ? ExportChooser()
                                       : QFileDialog::getSaveFileName(this, QStringLiteral("Export the change journal"),
                                                                      QString(), QStringLiteral("CSV file (*.csv)"));
    if (file.isEmpty()) return;
    // A name without a suffix gets ".csv" added: "may" becomes "may.csv", while "may.txt" is kept
    // as given.
    ExportTo(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".csv") : file);
}
