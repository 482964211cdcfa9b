#pragma once
// The change journal window: the journal's entries with the filters of
// `vantel-cli journal` (station, code, since, until), in a table sorted by
// any column, and "Export…" of the rows shown to a CSV file. A thin view
// over TJournal: the entries are read when the window opens and on Refresh,
// and while it is shown the entries other writes add (this program's or a
// vantel-cli run's) join the table as they come.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Journal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class TViewHost;

// The entries as rows; one column per field of `vantel-cli journal`.
class TJournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    static const std::vector<const char*>& Headers();
    void SetEntries(std::vector<TJournalEntry> entries);
    void AddEntries(std::vector<TJournalEntry> entries);
    const TJournalEntry& Entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    // The text of a cell as the table shows it (and the export writes it).
    static QString CellText(const TJournalEntry& e, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TJournalEntry> entries_;
};

class TJournalForm : public QDialog {
    Q_OBJECT
public:
    // path: the journal file (TJournal::DefaultPath() in the program).
    TJournalForm(TViewHost* host, std::string path, QWidget* parent = nullptr);
    ~TJournalForm() override;

    // Reads the entries that match the filters anew.
    void Refresh();
    // Adds the entries written since the last read that match the filters
    // of that read (not half-typed ones); run by a timer while shown.
    void FollowNewEntries();
    // Writes the rows as shown (filtered and sorted) to file as CSV, whole or
    // not at all; false with the reason in the status line.
    bool ExportTo(const QString& file);
    void ExportClick();
    // Chooses the export file (tests replace it); empty: nothing exported.
    std::function<QString()> ExportChooser;

    // The controls, for tests.
    QSpinBox* Station() const { return station_; }  // 0: every station
    QLineEdit* Code() const { return code_; }
    QLineEdit* Since() const { return since_; }
    QLineEdit* Until() const { return until_; }
    QTableView* Table() const { return table_; }
    QLabel* StatusLine() const { return status_; }
    QPushButton* RefreshButton() const { return refresh_; }
    QPushButton* ExportButton() const { return export_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // The journal, opened once it exists (showing the window does not make it).
    TJournal* Journal();
    void ShowCount(const std::string& error);

    TViewHost* host_;
    std::string path_;
    std::unique_ptr<TJournal> journal_;
    TJournalFilter applied_;       // the filters of the last read
    std::int64_t lastId_ = 0;      // the newest entry read
    class QTimer* follow_ = nullptr;
    TJournalTableModel* model_;
    QSortFilterProxyModel* sorted_;
    QSpinBox* station_;
    QLineEdit* code_;
    QLineEdit* since_;
    QLineEdit* until_;
    QTableView* table_;
    QLabel* status_;
    QPushButton* refresh_;
    QPushButton* export_;
};
