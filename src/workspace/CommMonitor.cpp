/*
 * Builds the monitor window and keeps its two views in step with the engine's traffic. AddLine
 * hands each frame to the TCommMonitorText model, queues the line it builds and, while Decode is
 * checked, feeds the exchange decoder. A single-shot timer then calls FlushLines, which empties or
 * appends to the memo, expires overdue requests and refreshes the statistics label. The radio
 * buttons, check box and edit write straight into the text model's HexMode, FilterLetter,
 * FilterText and FilterChecked fields, so a change affects only lines added after it.
 * CheckDecodeClick rebuilds the decoder each time the decoded view is switched on.
 */
#include "workspace/CommMonitor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "model/MessageService.h"
#include "model/SysData1.h"

namespace {
// How long built lines may wait before they reach the memo.
constexpr int kFlushMs = 100;
// A request the decoded view has seen no reply to for this long has timed
// out, whatever the master still waits (its own time-out is not on the line).
constexpr int kDecodeTimeOutMs = 2000;

// Every memo is read-only, unwrapped and monospace, with undo switched off so that appended text
// does not pile up an undo history.
QPlainTextEdit* Memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(QFont(QStringLiteral("Monospace"), 9));
    m->document()->setUndoRedoEnabled(false);
    return m;
}
}  // namespace

TCommMonitor::TCommMonitor(TSysData1* sys, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), sys_(sys), flushTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CommMonitor"));
    setWindowTitle(QStringLiteral("Simple monitor"));
    // clock_ times the frames for the decoder in milliseconds since construction, and wallStartMs_
    // anchors that count to the wall clock: a start at 10:00:00.000 and an exchange at timeMs 1500
    // print as "10:00:01.500".
    clock_.start();
    wallStartMs_ = QDateTime::currentMSecsSinceEpoch();
    // Single-shot and started only when idle, in AddLine, so a burst of frames is flushed at most
    // 100 ms after its first frame instead of being put off by each new one.
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kFlushMs);
    connect(flushTimer_, &QTimer::timeout, this, &TCommMonitor::FlushLines);

    // Top panel: the filter, and the decoded view's switch.
    auto* top = new QHBoxLayout;
    checkBox1_ = new QCheckBox(QStringLiteral("Display designated data"), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(checkBox1_);
    auto* letterGroup = new QButtonGroup(this);
    const char* const letters[] = {"M", "P", "S", "F"};
    for (int i = 0; i < 4; ++i) {
        letters_[i] = new QRadioButton(QString::fromLatin1(letters[i]), this);
        letters_[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        letterGroup->addButton(letters_[i], i);
        top->addWidget(letters_[i]);
        // Only the button being turned on writes its first character; the group keeps one letter
        // checked at a time.
        connect(letters_[i], &QRadioButton::toggled, this, [this, i, letters](bool on) {
            if (on) text_.FilterLetter = letters[i][0];
        });
    }
    // The toggled connection already exists here, so checking M also sets the model's filter
    // letter to 'M'.
    letters_[0]->setChecked(true);
    edit1_ = new QLineEdit(QStringLiteral("1"), this);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setMaximumWidth(80);
    // The initial "1" is set before this connection, so it reaches the model only after the user
    // edits the field.
    connect(edit1_, &QLineEdit::textChanged, this, [this](const QString& t) { text_.FilterText = t.toStdString(); });
    top->addWidget(edit1_);
    top->addStretch(1);
    checkDecode_ = new QCheckBox(QStringLiteral("Decode"), this);
    checkDecode_->setObjectName(QStringLiteral("CheckDecode"));
    top->addWidget(checkDecode_);

    // The memo, and below it the decoded view while it is switched on.
    memo_ = Memo(this, "MemoMonitor");
    decodePanel_ = new QWidget(this);
    auto* dl = new QVBoxLayout(decodePanel_);
    dl->setContentsMargins(0, 0, 0, 0);
    decoded_ = Memo(decodePanel_, "MemoDecoded");
    // The decoded memo keeps at most 2000 lines and drops the oldest ones; the main memo has no
    // such limit here.
    decoded_->setMaximumBlockCount(2000);
    stats_ = new QLabel(decodePanel_);
    stats_->setObjectName(QStringLiteral("LblStatistics"));
    stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dl->addWidget(decoded_);
    dl->addWidget(stats_);
    // Hidden until CheckDecodeClick shows it.
    decodePanel_->hide();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(memo_);
    split->addWidget(decodePanel_);

    // Bottom panel: display mode and the buttons.
    auto* bottom = new QHBoxLayout;
    auto* mode = new QGroupBox(QStringLiteral("Display mode"), this);
    auto* ml = new QHBoxLayout(mode);
    ascii_ = new QRadioButton(QStringLiteral("Ascii"), mode);
    ascii_->setObjectName(QStringLiteral("RadioButtonASCII"));
    hex_ = new QRadioButton(QStringLiteral("Hexadecimal"), mode);
    hex_->setObjectName(QStringLiteral("RadioButtonHEX"));
    ascii_->setChecked(true);
    ml->addWidget(ascii_);
    ml->addWidget(hex_);
    bottom->addWidget(mode);
    bottom->addStretch(1);
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
        return b;
    };
    QPushButton* clear = button("ButtonClear", "Clear");
    QPushButton* save = button("ButtonSave", "Save");
    QPushButton* end = button("ButtonEnd", "Exit");
    end->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(ascii_, &QRadioButton::clicked, this, &TCommMonitor::RadioButtonASCIIClick);
    connect(hex_, &QRadioButton::clicked, this, &TCommMonitor::RadioButtonHEXClick);
    connect(checkBox1_, &QCheckBox::clicked, this, &TCommMonitor::CheckBox1Click);
    connect(checkDecode_, &QCheckBox::clicked, this, &TCommMonitor::CheckDecodeClick);
    connect(clear, &QPushButton::clicked, this, &TCommMonitor::ButtonClearClick);
    connect(save, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(end, &QPushButton::clicked, this, &TCommMonitor::ButtonEndClick);

    // The filter's letters and edit wait for the check box.
    for (QRadioButton* r : letters_) r->setEnabled(false);
    edit1_->setEnabled(false);
    resize(560, 360);
}

TCommMonitor::~TCommMonitor() = default;

void TCommMonitor::AddLine(int TR, const std::string& msg) {
    // If the model returns a line but its line count did not grow, it has emptied its text. The
    // queued lines are then dropped and the memo is cleared at the next flush; in that case the
    // returned line itself is not queued.
    const std::size_t before = text_.Lines().size();
    if (const auto line = text_.AddLine(TR, msg)) {
        if (text_.Lines().size() <= before) {  // the 900-line rule emptied it
            pendingLines_.clear();
            pendingClear_ = true;
        } else {
            pendingLines_.append(QString::fromLatin1(line->data(), static_cast<int>(line->size())));
        }
    }
    // Decoding depends only on the Decode box, not on the filter or the display mode. Each piece
    // is stamped with clock_'s elapsed milliseconds.
    if (checkDecode_->isChecked()) Decode(vantel::ClassifyMonitorFrame(TR, msg, clock_.elapsed()));
    // This also runs when the model returned no line, so a frame that only reaches the decoder
    // still gets a flush.
    if (!flushTimer_->isActive()) flushTimer_->start();
}

void TCommMonitor::Decode(const vantel::TLinePiece& piece) { AddExchanges(decoder_.Feed(piece)); }

// Each finished exchange becomes one text line with its wall-clock time, and the statistics label
// is marked for the next flush.
void TCommMonitor::AddExchanges(const std::vector<vantel::TExchange>& exchanges) {
    for (const vantel::TExchange& e : exchanges) {
        const QString time =
            QDateTime::fromMSecsSinceEpoch(wallStartMs_ + e.timeMs).toString(QStringLiteral("hh:mm:ss.zzz"));
        pendingDecoded_.append(QString::fromStdString(vantel::ExchangeLine(e, time.toStdString())));
        statsChanged_ = true;
    }
}

void TCommMonitor::FlushLines() {
    // A direct call stops a running timer, so no second, empty flush follows.
    flushTimer_->stop();
    // The memo is cleared before the queued lines are appended, so lines queued after the model
    // emptied its text survive.
    if (pendingClear_) memo_->clear();
    pendingClear_ = false;
    if (!pendingLines_.isEmpty()) memo_->appendPlainText(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
    // Requests left without a reply for longer than kDecodeTimeOutMs are reported on each flush,
    // and only while the view is on.
    if (checkDecode_->isChecked()) AddExchanges(decoder_.Expire(clock_.elapsed()));
    if (!pendingDecoded_.isEmpty()) decoded_->appendPlainText(pendingDecoded_.join(QLatin1Char('\n')));
    pendingDecoded_.clear();
    // The label is rewritten only when an exchange was added since the last flush or the last
    // switch-on.
    if (statsChanged_) stats_->setText(QString::fromStdString(decoder_.Statistics().Text()));
    statsChanged_ = false;
}

void TCommMonitor::ApplyFilterControls() {
    // The filter is offered only in ASCII mode: in hex the check box is greyed and the letters and
    // edit are off. FilterChecked still copies the box's state in either mode.
    const bool on = !text_.HexMode && checkBox1_->isChecked();
    checkBox1_->setEnabled(!text_.HexMode);
    for (QRadioButton* r : letters_) r->setEnabled(on);
    edit1_->setEnabled(on);
    text_.FilterChecked = checkBox1_->isChecked();
}

void TCommMonitor::RadioButtonASCIIClick() {
    ascii_->setChecked(true);
    text_.HexMode = false;
    ApplyFilterControls();
}

void TCommMonitor::RadioButtonHEXClick() {
    hex_->setChecked(true);
    text_.HexMode = true;
    ApplyFilterControls();
}

void TCommMonitor::CheckBox1Click() { ApplyFilterControls(); }

// Drops the model's lines and anything queued for the memo; the decoded view and its statistics
// are kept.
void TCommMonitor::ButtonClearClick() {
    text_.Clear();
    pendingLines_.clear();
    pendingClear_ = false;
    memo_->clear();
}

void TCommMonitor::CheckDecodeClick() {
    const bool on = checkDecode_->isChecked();
    decodePanel_->setVisible(on);
    // Switching off only hides the panel; the decoder keeps its state but gets no more pieces or
    // Expire calls, since both check the box.
    if (!on) return;
    // A fresh start: what went by while it was off is not half-counted.
    decoder_ = vantel::TExchangeDecoder();
    decoder_.TimeOutMs = kDecodeTimeOutMs;
    // Without sys_, LoadModel stays as a freshly built decoder leaves it.
    if (sys_) {
        TSysData1* sys = sys_;
        // Captures the raw TSysData1 pointer, so model lookups rely on that object outliving the
        // decoder.
        decoder_.LoadModel = [sys](std::uint16_t t, std::uint16_t c, std::uint16_t r) {
            return vantel::LoadStationModel(*sys, t, c, r);
        };
    }
    decoded_->clear();
    pendingDecoded_.clear();
    stats_->setText(QString::fromStdString(decoder_.Statistics().Text()));
}

QString TCommMonitor::MonitorFileName() const {
    // Without sys_, the executable's folder is used. WriteFolder's result is joined to the file
    // name as is, with no separator added.
    const QString folder = sys_ ? QString::fromStdString(sys_->WriteFolder())
                                : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return folder + QStringLiteral("Monitor.txt");
}

bool TCommMonitor::ButtonSaveClick() {
    // Written beside and renamed over the old file: a failed save leaves
    // the last good one.
    QSaveFile file(MonitorFileName());
    // Each line ends in CR LF. The loop stops at the first short write, and commit is skipped once
    // ok is false, which discards the temporary file.
    bool ok = file.open(QIODevice::WriteOnly);
    for (const std::string& line : text_.Lines()) {
        if (!ok) break;
        ok = file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size()) &&
             file.write("\r\n", 2) == 2;
    }
    ok = ok && file.commit();
    if (!ok) {
        ShowMessageBox(this, MonitorFileName().toStdString() + "\n\r" + "could not be saved: " +
                                 file.errorString().toStdString(),
                       TMsgButtons::OK, "Warning");
    }
    return ok;
}

void TCommMonitor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Each show puts the window's frame in the bottom-right corner of its screen: on a 1920x1080
    // screen at 0,0, a 580x400 frame moves to 1340,680.
    if (const QScreen* s = screen()) {
        const QRect g = s->geometry();
        const QSize outer = frameGeometry().size();
        move(g.x() + g.width() - outer.width(), g.y() + g.height() - outer.height());
    }
}
