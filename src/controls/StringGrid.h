#pragma once
// A string grid in the manner of the editor's lists: row 0 is the header
// (shown as the view's fixed header row), data rows are 1.., every cell is a
// text. The view keeps the "current column" pinned to one column and paints
// the selection only in that column, with changed values in red.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QString>
#include <vector>

class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStringGridModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Grid-style access: row 0 is the header.
    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void SetHeader(const QStringList& header);
    // Replace every data row at once (one model reset: fast for large fills).
    void SetRows(std::vector<std::vector<QString>> rows);
    void Clear();
    int Columns() const { return columns_; }

private:
    int columns_;
    QStringList header_;
    std::vector<std::vector<QString>> rows_;
};

class TStringGrid;

// Draws the cells by the editor's rules: the selection shows only in the
// data column, a changed value (mark column == "1") is drawn red.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridDelegate(TStringGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TStringGrid* grid_;
};

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    TStringGrid(int columns, int dataColumn, int markColumn, QWidget* parent = nullptr);

    TStringGridModel* Model() const { return model_; }
    int DataColumn() const { return dataColumn_; }
    int MarkColumn() const { return markColumn_; }

    // Grid-style rows: 0 header, 1.. data. Row() is 0 when nothing is current.
    int Row() const;
    void SetRow(int row);
    int TopRow() const;
    void SetTopRow(int row);
    int RowCount() const { return model_->RowCount(); }
    QString Cell(int col, int row) const { return model_->Cell(col, row); }
    void SetCell(int col, int row, const QString& text) { model_->SetCell(col, row, text); }

    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int w) { setColumnWidth(col, w); }
    // Width that shows the widest cell of the column whole.
    int ContentWidth(int col) const { return sizeHintForColumn(col); }

signals:
    void GridKeyPressed(QKeyEvent* event);
    void DataRowDoubleClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PinColumn();
    TStringGridModel* model_;
    int dataColumn_;
    int markColumn_;
};
