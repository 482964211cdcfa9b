#pragma once
// Numeric entry with up/down buttons whose integer value is shown in one of
// several display modes: with 4..1 decimals, as a plain integer, as an
// integer times ten, or in hexadecimal. An Insert key toggles an overwrite
// mode (typed characters replace the one under the caret).
#include <QAbstractSpinBox>
#include <QLineEdit>

#include "model/ValueCodec.h"

using vantel::TDisplayMode;

class TOverwriteLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    bool OverWrite() const { return overWrite_; }
    void SetOverWrite(bool on) { overWrite_ = on; }

signals:
    void OverWriteToggled(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool overWrite_ = false;
};

class TDecimalEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TDecimalEdit(QWidget* parent = nullptr);

    // Text of an integer in a mode, and the integer a text stands for (false
    // when the text is not a number of that mode): the value codec's rules.
    static QString FormatIn(long long value, TDisplayMode mode);
    static bool ParseIn(const QString& text, TDisplayMode mode, long long* value);

    TDisplayMode Mode() const { return mode_; }
    void SetMode(TDisplayMode mode);
    long long Value() const;  // value of the current text (the last good one when unparsable)
    void SetValue(long long v);
    void SetIncrement(long long step) { increment_ = step < 1 ? 1 : step; }
    void SetBounds(long long lo, long long hi) { lo_ = lo; hi_ = hi; }
    void SetRawText(const QString& text);  // for typed starts ("-", one digit)
    TOverwriteLineEdit* Edit() const { return edit_; }

    void stepBy(int steps) override;

signals:
    void ValueEdited(long long value);
    void EnterPressed();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TOverwriteLineEdit* edit_;
    TDisplayMode mode_ = TDisplayMode::PP1;
    long long value_ = 0;
    long long increment_ = 1;
    long long lo_ = -2147483647;
    long long hi_ = 2147483647;
};
