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
#include <QVBoxLayout>

#include "controls/TextFit.h"
#include "controls/ViewHost.h"
#include "model/AtomicFile.h"

#include <limits>
#include <tuple>

namespace {

enum TColumn {
    colTime, colUser, colHost, colProgram, colVersion, colStation, colType, colCapacity, colRom, colCode,
    colOldRaw, colOld, colNewRaw, colNew, colSource, colResult, colCount
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A CSV field as vantel-cli writes it: quoted when it holds a comma, a
// quote, a blank or a control character, inner quotes doubled.
std::string CsvField(const std::string& s) {
    bool quote = false;
    for (const unsigned char c : s)
        if (c == ',' || c == '"' || c == ' ' || c < 0x20 || c == 0x7f) quote = true;
    if (!quote) return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

const std::vector<const char*>& TJournalTableModel::Headers() {
    // The field names of `vantel-cli journal`.
    static const std::vector<const char*> names = {"time", "user", "host", "program", "version", "station",
                                                   "type", "capacity", "rom", "code", "old_raw", "old",
                                                   "new_raw", "new", "source", "result"};
    return names;
}

void TJournalTableModel::SetEntries(std::vector<TJournalEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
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
        case colOldRaw: return e.OldRaw ? QString::number(*e.OldRaw) : QString();
        case colOld: return Q(e.OldText);
        case colNewRaw: return QString::number(e.NewRaw);
        case colNew: return Q(e.NewText);
        case colSource: return Q(e.Source);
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
        case colOldRaw: return e.OldRaw ? QVariant(*e.OldRaw) : QVariant(std::numeric_limits<int>::min());
        case colNewRaw: return e.NewRaw;
        default: return CellText(e, index.column());
    }
}

QVariant TJournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
    station_->setRange(0, 31);
    station_->setSpecialValueText(QStringLiteral("all"));
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("Code"));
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
    sorted_->setSortRole(Qt::UserRole);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("Entries"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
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
    for (QLineEdit* e : {code_, since_, until_}) connect(e, &QLineEdit::returnPressed, this, [this] { Refresh(); });
    connect(export_, &QPushButton::clicked, this, [this] { ExportClick(); });
}

TJournalForm::~TJournalForm() = default;

void TJournalForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Refresh();
}

void TJournalForm::Refresh() {
    TJournalFilter filter;
    if (station_->value() > 0) filter.Station = station_->value();
    const std::string code = code_->text().trimmed().toStdString();
    if (!code.empty()) filter.Code = code;
    for (auto [edit, bound, dayEnd] : {std::tuple{since_, &filter.SinceMs, false}, std::tuple{until_, &filter.UntilMs, true}}) {
        const std::string text = edit->text().trimmed().toStdString();
        if (text.empty()) continue;
        *bound = TJournal::ParseTime(text, dayEnd);
        if (!*bound) {
            status_->setText(QStringLiteral("\"%1\" is not a date: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]").arg(Q(text)));
            edit->setFocus();
            return;
        }
    }
    std::string error;
    std::vector<TJournalEntry> entries;
    // A journal nobody has written yet has no entries; showing it does not make it.
    if (QFileInfo::exists(QString::fromStdString(path_))) entries = TJournal(path_).List(filter, &error);
    const std::size_t n = entries.size();
    model_->SetEntries(std::move(entries));
    // Widths from the rows in view (a view of ten thousand rows measures
    // only those), so the time and the values are read whole.
    for (int c : {colTime, colStation, colCode, colOld, colNew, colResult}) table_->resizeColumnToContents(c);
    status_->setText(error.empty() ? QStringLiteral("%1 entries").arg(n) : Q(error));
}

bool TJournalForm::ExportTo(const QString& file) {
    std::string text;
    const auto& headers = TJournalTableModel::Headers();
    for (std::size_t c = 0; c < headers.size(); ++c) text += (c ? "," : "") + std::string(headers[c]);
    text += "\r\n";
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        const TJournalEntry& e = model_->Entry(sorted_->mapToSource(sorted_->index(r, 0)).row());
        for (int c = 0; c < colCount; ++c)
            text += (c ? "," : "") + CsvField(TJournalTableModel::CellText(e, c).toStdString());
        text += "\r\n";
    }
    vantel::TAtomicFile out;
    if (!out.Open(file.toStdString()) || !out.Write(text) || !out.Commit()) {
        status_->setText(Q(out.Error()));
        return false;
    }
    status_->setText(QStringLiteral("%1 entries exported to %2").arg(sorted_->rowCount()).arg(file));
    return true;
}

void TJournalForm::ExportClick() {
    const QString file = ExportChooser ? ExportChooser()
                                       : QFileDialog::getSaveFileName(this, QStringLiteral("Export the change journal"),
                                                                      QString(), QStringLiteral("CSV file (*.csv)"));
    if (file.isEmpty()) return;
    ExportTo(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".csv") : file);
}
