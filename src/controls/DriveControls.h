#pragma once
// Controls of the drive window: a bar meter with its value as text, a lamp
// (a terminal's state as a coloured caption) and the frequency entry with
// its spin buttons. They show what they are given; the drive job decides
// values, ranges and colours.
#include <QColor>
#include <QLabel>
#include <QWidget>

#include "controls/DecimalEdit.h"

class QToolButton;

// A value field of the monitor windows: lime text on black in a sunken
// panel, one line of its own font high (whatever font it is given later).
class TValueField : public QLabel {
public:
    explicit TValueField(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int LineHeight() const;
};

// A horizontal bar from Minimum to Maximum with a text written over it. The
// bar's scale is its own (a frequency meter's full scale is the maximum
// frequency, a torque meter's 200 %); the text says the value in its unit,
// as the window gives it.
class TBarMeter : public QWidget {
    Q_OBJECT
public:
    explicit TBarMeter(QWidget* parent = nullptr);
    void SetRange(int minimum, int maximum);
    void SetValue(int value);  // clamped to the range
    int Value() const { return value_; }
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    void SetBarColour(const QColor& c);
    void SetText(const QString& text);
    QString Text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0, max_ = 100, value_ = 0;
    QString text_;
    QColor bar_{0, 255, 0};
};

// A terminal lamp: its caption on a panel, aqua with black text when on,
// grey with silver text when off.
class TLamp : public QWidget {
    Q_OBJECT
public:
    explicit TLamp(const QString& caption, QWidget* parent = nullptr);
    void SetOn(bool on);
    bool On() const { return on_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    QColor Background() const;
    QColor TextColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    bool on_ = false;
};

// The frequency entry: an edit with an insert/overwrite mode that takes
// digits, "." and editing keys only, Up/Down (with Shift) as steps, and a
// spin button pair. Each step of a spin button (a click, or each repeat
// while it is held) is reported as SpinStep, and the mouse coming up after
// the button's last step as SpinReleased, so a release always follows the
// step it ends.
class TFreqEntry : public QWidget {
    Q_OBJECT
public:
    explicit TFreqEntry(QWidget* parent = nullptr);
    TOverwriteLineEdit* Edit() const { return edit_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    void SetText(const QString& text);  // without raising TextEdited
    void SetTextColour(const QColor& c);
    QColor TextColour() const { return colour_; }

signals:
    void Typed();                          // a digit, ".", backspace or delete
    void TextEdited(const QString& text);
    void Step(int direction, bool shift);  // arrow keys
    void InsertToggled(bool overwrite);
    void ReturnPressed();
    void FocusIn();
    void FocusOut();
    void SpinStep(int direction);
    void SpinReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOverwriteLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    QColor colour_{Qt::black};
};
