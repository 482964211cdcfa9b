/*
 * Backs a read-only Qt table with a string model addressed grid-style: row 0 is the header and
 * data rows start at 1, so grid row r is model row r-1. TStringGrid owns the model and installs
 * TGridDelegate, which asks the grid for its data and mark columns and reads each row's mark cell
 * through the model. The key and mouse handlers end by calling PinColumn, which moves the current
 * index back into the data column without touching the selection, so Row() and the delegate see
 * the data column as current.
 */
#include "controls/StringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

TStringGridModel::TStringGridModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

int TStringGridModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows; a valid parent gets 0, as a flat table needs.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    // Only display and edit roles carry text; any other role gets an empty variant, so the view
    // falls back to its defaults.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const auto& row = rows_[static_cast<size_t>(index.row())];
    // A row may be shorter than columns_, and its missing trailing cells read as empty; a 2-cell
    // row in a 4-column model shows blanks in columns 2 and 3.
    return index.column() < static_cast<int>(row.size()) ? row[static_cast<size_t>(index.column())]
                                                         : QString();
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Header entries past the end of the list read as empty; the vertical header carries no text.
    if (o == Qt::Horizontal) return section < header_.size() ? header_[section] : QString();
    return {};
}

QString TStringGridModel::Cell(int col, int row) const {
    if (col < 0 || col >= columns_) return {};
    // Row 0 reads the header list, and row n reads rows_[n-1], so valid rows run from 0 to
    // rows_.size().
    if (row == 0) return col < header_.size() ? header_[col] : QString();
    if (row < 0 || row > static_cast<int>(rows_.size())) return {};
    const auto& r = rows_[static_cast<size_t>(row - 1)];
    return col < static_cast<int>(r.size()) ? r[static_cast<size_t>(col)] : QString();
}

void TStringGridModel::SetCell(int col, int row, const QString& text) {
    if (col < 0 || col >= columns_) return;
    if (row == 0) {
        while (header_.size() <= col) header_.append(QString());
        header_[col] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    // SetCell only overwrites rows that already exist; new rows come only through SetRows.
    if (row < 0 || row > static_cast<int>(rows_.size())) return;
    auto& r = rows_[static_cast<size_t>(row - 1)];
    // A short row is widened to columns_ before the write, so the index is in range.
    if (static_cast<int>(r.size()) < columns_) r.resize(static_cast<size_t>(columns_));
    r[static_cast<size_t>(col)] = text;
    // Grid row 1 is model row 0, hence row - 1.
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i);
}

void TStringGridModel::SetHeader(const QStringList& header) {
    header_ = header;
    // Refreshes every header section, because the new list may differ in any of them.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void TStringGridModel::SetRows(std::vector<std::vector<QString>> rows) {
    // The reset around the swap makes attached views drop their indexes and read everything again,
    // instead of getting one signal per row.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TStringGridModel::Clear() { SetRows({}); }

TGridDelegate::TGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    // The mark cell is read with grid numbering (model row + 1); only the exact text "1" counts as
    // changed.
    const bool changed =
        grid_->Model()->Cell(grid_->MarkColumn(), index.row() + 1) == QLatin1String("1");
    const QString text = index.data().toString();
    QColor back = Qt::white;
    QColor fore = Qt::black;
    // Only the data column shows the highlight or the red text; the other columns stay black on
    // white whether selected or not.
    if (index.column() == grid_->DataColumn()) {
        if (selected) {
            back = option.palette.color(QPalette::Active, QPalette::Highlight);
            fore = changed ? Qt::red : Qt::white;
        } else {
            fore = changed ? Qt::red : Qt::black;
        }
    }
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setPen(fore);
    painter->setFont(option.font);
    // Insets the text 2 px from the left and 1 px from the right edge of the cell.
    const QRect r = option.rect.adjusted(2, 0, -1, 0);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

TStringGrid::TStringGrid(int columns, int dataColumn, int markColumn, QWidget* parent)
    : QTableView(parent),
      model_(new TStringGridModel(columns, this)),
      dataColumn_(dataColumn),
      markColumn_(markColumn) {
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
    // Whole-row, single selection with editing off: the grid only displays, and callers get keys
    // and double-clicks through its signals.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed 16 px height that the user cannot resize.
    verticalHeader()->setDefaultSectionSize(16);
    verticalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    setShowGrid(true);
}

int TStringGrid::Row() const {
    const QModelIndex i = currentIndex();
    // Converts to grid numbering: model row 0 gives 1, and no current index gives 0.
    return i.isValid() ? i.row() + 1 : 0;
}

void TStringGrid::SetRow(int row) {
    // Accepts only existing data rows, 1 to RowCount() - 1; the header row and anything past the
    // end are ignored.
    if (row < 1 || row >= RowCount()) return;
    setCurrentIndex(model_->index(row - 1, dataColumn_));
}

int TStringGrid::TopRow() const {
    const int r = rowAt(0);
    // rowAt(0) is -1 when no row lies at the top edge, which gives 0.
    return r < 0 ? 0 : r + 1;
}

void TStringGrid::SetTopRow(int row) {
    if (row < 1 || row >= RowCount()) return;
    scrollTo(model_->index(row - 1, dataColumn_), QAbstractItemView::PositionAtTop);
}

void TStringGrid::PinColumn() {
    const QModelIndex i = currentIndex();
    // NoUpdate moves only the current index, so the row selection made by the base handler stays
    // as it is.
    if (i.isValid() && i.column() != dataColumn_)
        selectionModel()->setCurrentIndex(model_->index(i.row(), dataColumn_),
                                          QItemSelectionModel::NoUpdate);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    // Left and right are swallowed: the current column stays on the data.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->accept();
        return;
    }
    // Handlers of GridKeyPressed accept the keys they take.
    event->ignore();
    emit GridKeyPressed(event);
    // A handler that accepted the key has consumed it, so neither base navigation nor pinning
    // runs.
    if (event->isAccepted()) return;
    // Accepted again because it was ignored for the signal, before the default navigation handles
    // it.
    event->accept();
    QTableView::keyPressEvent(event);
    // Base navigation can move the current index to another column, so it is pinned back.
    PinColumn();
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    PinColumn();
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    PinColumn();
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    PinColumn();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Reports the grid row (model row + 1) and does not call the base handler, so a double-click
    // never starts default handling.
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid()) emit DataRowDoubleClicked(i.row() + 1);
    event->accept();
}
