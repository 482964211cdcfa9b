#pragma once
// The communication monitor ("Simple monitor"): every frame the engine sends
// and every 16-character chunk it receives, as text or hexadecimal bytes,
// replies indented under their request, with an optional filter; Save
// writes what it shows to Monitor.txt. Beside that view, off until asked
// for, a decoded view: one line per exchange and the link's statistics.
//
// Frames come in on the UI thread in the middle of the engine's exchange,
// which waits for them; so AddLine only builds the line, and the text
// controls are brought up to date in one batch a few times a second.
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "link/CommMonitorText.h"
#include "link/ExchangeDecoder.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TSysData1;

class TCommMonitor : public QWidget {
    Q_OBJECT
public:
    // Hidden at first; sys gives the folder of Monitor.txt and the model
    // files of the decoded view.
    explicit TCommMonitor(TSysData1* sys, QWidget* parent = nullptr);
    ~TCommMonitor() override;

    // TR 0 a frame sent, 1 a chunk received; whether shown or not.
    void AddLine(int TR, const std::string& msg);
    // Brings the text controls up to date now (the batch's timer does it
    // otherwise).
    void FlushLines();

    void RadioButtonASCIIClick();
    void RadioButtonHEXClick();
    void CheckBox1Click();
    void ButtonClearClick();
    // Writes the monitor's lines to Monitor.txt in the program's folder,
    // replacing it whole or not at all; false (and a warning box) when it
    // could not be written.
    bool ButtonSaveClick();
    void ButtonEndClick() { hide(); }
    void CheckDecodeClick();

    // Where Save writes.
    QString MonitorFileName() const;
    const TCommMonitorText& Text() const { return text_; }
    const vantel::TExchangeDecoder& Decoder() const { return decoder_; }

    QPlainTextEdit* MemoMonitor() const { return memo_; }
    QPlainTextEdit* MemoDecoded() const { return decoded_; }
    QLabel* LblStatistics() const { return stats_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyFilterControls();
    void Decode(const vantel::TLinePiece& piece);
    void AddExchanges(const std::vector<vantel::TExchange>& exchanges);

    TSysData1* sys_;
    TCommMonitorText text_;
    vantel::TExchangeDecoder decoder_;
    QElapsedTimer clock_;
    qint64 wallStartMs_ = 0;

    // Lines built but not yet in the memo; the memo is emptied first when
    // the 900-line rule cleared the text meanwhile.
    QStringList pendingLines_;
    bool pendingClear_ = false;
    QStringList pendingDecoded_;
    bool statsChanged_ = false;
    QTimer* flushTimer_;

    QPlainTextEdit* memo_;
    QPlainTextEdit* decoded_;
    QLabel* stats_;
    QWidget* decodePanel_;
    QCheckBox* checkBox1_;
    std::array<QRadioButton*, 4> letters_{};
    QLineEdit* edit1_;
    QCheckBox* checkDecode_;
    QRadioButton* ascii_;
    QRadioButton* hex_;
};
