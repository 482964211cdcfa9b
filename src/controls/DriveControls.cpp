/*
 * Widgets of the drive window. A value field, a bar meter and a lamp each paint only what they
 * were last given, and repaint or resize only when a setter changes something. TFreqEntry joins an
 * overwrite line edit with two spin arrows and filters the edit's events. The filter turns arrow
 * keys, Return and focus changes into signals, and drops any character that
 * TDriveJob::EntryKeyAccepted refuses. The spin arrows report each auto-repeated click as SpinStep
 * and the mouse coming up as SpinReleased.
 */
#include "controls/DriveControls.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "jobs/DriveJob.h"

TValueField::TValueField(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0, 255, 0));
    setPalette(p);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// At least 16 pixels: font height plus both frame widths plus one, so a font 13 high with a
// 1-pixel frame gives exactly 16.
int TValueField::LineHeight() const { return std::max(16, fontMetrics().height() + 2 * frameWidth() + 1); }

QSize TValueField::sizeHint() const { return {QLabel::sizeHint().width(), LineHeight()}; }

QSize TValueField::minimumSizeHint() const { return {QLabel::minimumSizeHint().width(), LineHeight()}; }

TBarMeter::TBarMeter(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TBarMeter::SetRange(int minimum, int maximum) {
    min_ = minimum;
    // The maximum is kept above the minimum so paintEvent never divides by zero: SetRange(50, 50)
    // gives 50..51. The current value is then clamped again to the new range.
    max_ = std::max(minimum + 1, maximum);
    SetValue(value_);
}

void TBarMeter::SetValue(int value) {
    const int v = std::clamp(value, min_, max_);
    if (v == value_) return;
    value_ = v;
    update();
}

void TBarMeter::SetBarColour(const QColor& c) {
    bar_ = c;
    update();
}

void TBarMeter::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

QSize TBarMeter::sizeHint() const { return {160, fontMetrics().height() + 4}; }

QSize TBarMeter::minimumSizeHint() const { return {120, sizeHint().height()}; }

void TBarMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Qt::black);
    // The product is taken in long long so that width times span cannot overflow int; width 159
    // over 0..100 at value 50 gives 79 pixels.
    const int w = static_cast<int>(static_cast<long long>(r.width()) * (value_ - min_) / (max_ - min_));
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), isEnabled() ? bar_ : QColor(Qt::darkGray));
    p.setPen(Qt::gray);
    p.drawRect(r);
    // Black over the bar, white over the rest, so every character reads.
    const QRect filled(r.left(), r.top(), w, r.height() + 1);
    // The two clip rectangles meet at the bar's end, so the same centred text is drawn twice and a
    // character crossing that edge is half black and half white.
    p.setClipRect(filled);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text_);
    p.setClipRect(QRect(r.left() + w, r.top(), r.width() - w + 1, r.height() + 1));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text_);
}

TLamp::TLamp(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    // As high as its text, and never narrower than its whole caption.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TLamp::SetOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void TLamp::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    // The tool tip shows the whole caption when paintEvent has to elide it.
    setToolTip(caption);
    // The size hint depends on the caption, so the layout has to ask again.
    updateGeometry();
    update();
}

QColor TLamp::Background() const { return on_ ? QColor(0, 255, 255) : QColor(128, 128, 128); }
QColor TLamp::TextColour() const { return on_ ? QColor(Qt::black) : QColor(192, 192, 192); }

QSize TLamp::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Caption width plus 8, never under 30: a caption 40 wide asks for 48.
    return {std::max(30, fm.horizontalAdvance(caption_.trimmed()) + 8), fm.height() + 4};
}

QSize TLamp::minimumSizeHint() const { return sizeHint(); }

void TLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Background());
    p.setPen(QColor(64, 64, 64));
    p.drawRect(r);
    p.setPen(TextColour());
    // Elided to fit when the layout gives the lamp less than its hint.
    p.drawText(r.adjusted(3, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(caption_.trimmed(), Qt::ElideRight, r.width() - 4));
}

namespace {

// A spin arrow that reports the mouse coming up once the button has done
// its click: QAbstractButton emits released() before clicked(), so a
// release handler on the signal would run before the step it ends.
class TSpinArrow final : public QToolButton {
public:
    using QToolButton::QToolButton;
    std::function<void()> OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class runs first and emits clicked, the last step, so OnMouseUp always follows
        // it; only the left button ends a step.
        QToolButton::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && OnMouseUp) OnMouseUp();
    }
};

}  // namespace

TFreqEntry::TFreqEntry(QWidget* parent)
    : QWidget(parent), edit_(new TOverwriteLineEdit(this)), up_(new TSpinArrow(this)), down_(new TSpinArrow(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit_, 1);
    auto* spin = new QVBoxLayout;
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        // While an arrow is held, auto-repeat emits clicked again and again, and each repeat
        // becomes one SpinStep.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        // Arrows never take focus, so clicking them leaves the edit focused and raises no
        // FocusOut.
        b->setFocusPolicy(Qt::NoFocus);
        spin->addWidget(b);
    }
    row->addLayout(spin);
    edit_->setAlignment(Qt::AlignRight);
    // The filter sees every key before the edit does; returning true there keeps it from the edit.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, &TFreqEntry::TextEdited);
    connect(edit_, &TOverwriteLineEdit::OverWriteToggled, this, &TFreqEntry::InsertToggled);
    connect(up_, &QToolButton::clicked, this, [this] { emit SpinStep(1); });
    connect(down_, &QToolButton::clicked, this, [this] { emit SpinStep(-1); });
    // The cast holds because both buttons were built as TSpinArrow in the initialiser list.
    for (QToolButton* b : {up_, down_}) static_cast<TSpinArrow*>(b)->OnMouseUp = [this] { emit SpinReleased(); };
}

void TFreqEntry::SetText(const QString& text) {
    // setText would move the caret to the end, so text that is already shown is left alone.
    if (edit_->text() != text) edit_->setText(text);
}

void TFreqEntry::SetTextColour(const QColor& c) {
    if (c == colour_) return;
    colour_ = c;
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, c);
    edit_->setPalette(pal);
}

bool TFreqEntry::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object go to the base class unchanged.
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn: emit FocusIn(); break;
        case QEvent::FocusOut: emit FocusOut(); break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool shift = k->modifiers() & Qt::ShiftModifier;
            switch (k->key()) {
                // Arrow steps are consumed, so the edit never sees Up or Down.
                case Qt::Key_Up: emit Step(1, shift); return true;
                case Qt::Key_Down: emit Step(-1, shift); return true;
                case Qt::Key_Return:
                case Qt::Key_Enter: emit ReturnPressed(); return true;
                case Qt::Key_Escape: return false;  // the window's: it hides
                case Qt::Key_Backspace:
                // Typed is raised, but the key still reaches the edit so the deletion happens.
                case Qt::Key_Delete: emit Typed(); return false;
                default: break;
            }
            // Ctrl and Alt combinations pass untouched, so the edit's own shortcuts keep working.
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
            const QString t = k->text();
            // A single ASCII character is dropped when the drive job refuses it, and only digits
            // and "." count as Typed. Any other non-empty text is dropped, while keys with no
            // text, such as Left or Home, reach the edit.
            if (t.size() == 1 && t[0].unicode() < 128) {
                const char c = static_cast<char>(t[0].unicode());
                if (!TDriveJob::EntryKeyAccepted(c)) return true;  // dropped
                if ((c >= '0' && c <= '9') || c == '.') emit Typed();
            } else if (!t.isEmpty()) {
                return true;
            }
            break;
        }
        default: break;
    }
    return false;
}
