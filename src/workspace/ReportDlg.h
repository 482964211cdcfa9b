#pragma once
// File > Commissioning report: the stations of the station list to report
// on, the change journal's period and the PDF to write; "Make report" runs
// the report job over the program's station set and prints its data into
// the PDF through the printing subsystem, written whole or not at all. A
// thin view: the job reads, printing lays out, the dialog only shows.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TViewHost;
class TReportJob;

class TReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReportDlg(TViewHost* host, QWidget* parent = nullptr);
    ~TReportDlg() override;

    // The save dialog of "Browse…" (tests replace it); returns "" when
    // cancelled.
    std::function<QString(const QString& current)> ChoosePdf;
    // The change journal read ("" : the user's).
    std::string JournalPath;

    QListWidget* Stations() const { return stations_; }
    QLineEdit* Since() const { return since_; }
    QLineEdit* Until() const { return until_; }
    QLineEdit* Output() const { return output_; }
    QPushButton* MakeButton() const { return make_; }
    QPushButton* CloseButton() const { return close_; }
    QLabel* Message() const { return message_; }
    // The job of the run in progress or the last one (null before a run).
    TReportJob* Job() const { return job_.get(); }
    // The file of the last report written ("" none), and its pages.
    const QString& Written() const { return written_; }
    int Pages() const { return pages_; }

private:
    void Browse();
    void Make();
    void Tick();
    void Ended();
    void SetRunning(bool on);

    TViewHost* host_;
    QListWidget* stations_ = nullptr;
    QLineEdit* since_ = nullptr;
    QLineEdit* until_ = nullptr;
    QLineEdit* output_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* make_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* message_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<TReportJob> job_;
    QString written_;
    int pages_ = 0;
};
