/*
 * TOverwriteLineEdit adds an overwrite mode to a line edit: Insert flips it, and while it is on, a
 * typed character first selects the one under the caret so the base class replaces it.
 * TDecimalEdit puts that edit inside a spin box and keeps value_, the last value whose text parsed
 * in the current mode; the value codec does all formatting and parsing. Steps start from the
 * current text, add steps times the increment, clamp to the bounds, then rewrite the text and
 * report the value.
 */
#include "controls/DecimalEdit.h"

#include <QKeyEvent>

void TOverwriteLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        overWrite_ = !overWrite_;
        emit OverWriteToggled(overWrite_);
        event->accept();
        return;
    }
    const QString t = event->text();
    // A selection is already replaced by the base class, and at the end of the text there is
    // nothing under the caret, so both cases insert as usual.
    if (overWrite_ && !hasSelectedText() && t.size() == 1 && t[0].isPrint() &&
        cursorPosition() < text().size()) {
        // Replace the character under the caret instead of inserting.
        setSelection(cursorPosition(), 1);
    }
    QLineEdit::keyPressEvent(event);
}

QString TDecimalEdit::FormatIn(long long value, TDisplayMode mode) {
    return QString::fromStdString(vantel::FormatInMode(value, mode));
}

bool TDecimalEdit::ParseIn(const QString& text, TDisplayMode mode, long long* value) {
    return vantel::ParseInMode(text.toStdString(), mode, value);
}

TDecimalEdit::TDecimalEdit(QWidget* parent)
    : QAbstractSpinBox(parent), edit_(new TOverwriteLineEdit(this)) {
    setLineEdit(edit_);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    // textEdited comes only from the user, not from setText, so SetValue and SetMode never raise
    // ValueEdited; unparsable text such as a lone "-" leaves value_ unchanged.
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
    // For example, value 5, three steps and increment 10 give 35, then clamped to [lo_, hi_].
    long long v = Value() + steps * increment_;
    if (v < lo_) v = lo_;
    if (v > hi_) v = hi_;
    SetValue(v);
    // Emitted by hand because the setText in SetValue does not raise textEdited.
    emit ValueEdited(v);
}

QAbstractSpinBox::StepEnabled TDecimalEdit::stepEnabled() const {
    // Both arrows stay enabled; stepBy clamps at the bounds instead.
    return StepUpEnabled | StepDownEnabled;
}

void TDecimalEdit::keyPressEvent(QKeyEvent* event) {
    // Return and Enter become EnterPressed and are not passed to the base class, which gets every
    // other key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit EnterPressed();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}
