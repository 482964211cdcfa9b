#include "controls/DecimalEdit.h"

#include <QKeyEvent>
#include <cmath>

void TOverwriteLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        overWrite_ = !overWrite_;
        emit OverWriteToggled(overWrite_);
        event->accept();
        return;
    }
    const QString t = event->text();
    if (overWrite_ && !hasSelectedText() && t.size() == 1 && t[0].isPrint() &&
        cursorPosition() < text().size()) {
        // Replace the character under the caret instead of inserting.
        setSelection(cursorPosition(), 1);
    }
    QLineEdit::keyPressEvent(event);
}

namespace {
int Decimals(TDisplayMode m) {
    switch (m) {
        case TDisplayMode::P10000: return 4;
        case TDisplayMode::P1000: return 3;
        case TDisplayMode::P100: return 2;
        case TDisplayMode::P10: return 1;
        default: return 0;
    }
}
bool IsHex(TDisplayMode m) {
    return m == TDisplayMode::F2 || m == TDisplayMode::F3 || m == TDisplayMode::F4;
}
}  // namespace

QString TDecimalEdit::FormatIn(long long value, TDisplayMode mode) {
    if (IsHex(mode)) {
        const int width = mode == TDisplayMode::F2 ? 2 : mode == TDisplayMode::F3 ? 3 : 4;
        return QString::number(static_cast<qulonglong>(value < 0 ? 0 : value), 16)
            .toUpper()
            .rightJustified(width, QLatin1Char('0'));
    }
    if (mode == TDisplayMode::PP10) return QString::number(value * 10);
    const int d = Decimals(mode);
    if (d == 0) return QString::number(value);
    long long div = 1;
    for (int i = 0; i < d; ++i) div *= 10;
    const bool neg = value < 0;
    const unsigned long long a = static_cast<unsigned long long>(neg ? -value : value);
    QString s = QString::number(a / static_cast<unsigned long long>(div)) + QLatin1Char('.') +
                QString::number(a % static_cast<unsigned long long>(div))
                    .rightJustified(d, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}

bool TDecimalEdit::ParseIn(const QString& text, TDisplayMode mode, long long* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    if (IsHex(mode)) {
        const qulonglong v = t.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull) return false;
        *value = static_cast<long long>(v);
        return true;
    }
    // Only digits, one optional sign and one optional point are numbers here.
    int points = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            if (i != 0) return false;
        } else if (c == QLatin1Char('.')) {
            if (++points > 1) return false;
        } else if (!c.isDigit()) {
            return false;
        }
    }
    const double x = t.toDouble(&ok);
    if (!ok || !std::isfinite(x) || std::fabs(x) > 1e15) return false;
    double scaled = x;
    if (mode == TDisplayMode::PP10) scaled = x / 10.0;
    else
        for (int i = 0; i < Decimals(mode); ++i) scaled *= 10.0;
    *value = std::llround(scaled);
    return true;
}

TDecimalEdit::TDecimalEdit(QWidget* parent)
    : QAbstractSpinBox(parent), edit_(new TOverwriteLineEdit(this)) {
    setLineEdit(edit_);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        long long v;
        if (ParseIn(t, mode_, &v)) {
            value_ = v;
            emit ValueEdited(v);
        }
    });
    SetValue(0);
}

void TDecimalEdit::SetMode(TDisplayMode mode) {
    mode_ = mode;
    edit_->setText(FormatIn(value_, mode_));
}

long long TDecimalEdit::Value() const {
    long long v;
    return ParseIn(edit_->text(), mode_, &v) ? v : value_;
}

void TDecimalEdit::SetValue(long long v) {
    value_ = v;
    edit_->setText(FormatIn(v, mode_));
}

void TDecimalEdit::SetRawText(const QString& text) {
    edit_->setText(text);
    long long v;
    if (ParseIn(text, mode_, &v)) value_ = v;
}

void TDecimalEdit::stepBy(int steps) {
    long long v = Value() + steps * increment_;
    if (v < lo_) v = lo_;
    if (v > hi_) v = hi_;
    SetValue(v);
    emit ValueEdited(v);
}

QAbstractSpinBox::StepEnabled TDecimalEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void TDecimalEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit EnterPressed();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}
