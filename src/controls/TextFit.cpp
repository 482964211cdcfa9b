#include "controls/TextFit.h"

#include <QFontMetrics>
#include <QAbstractButton>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

int LineEditWidthFor(const QLineEdit* edit, const QString& text) {
    const QFontMetrics fm(edit->font());
    const QMargins m = edit->textMargins();
    // A line edit keeps 2 px of its own on each side of the text, and the
    // cursor needs one more.
    const int inner = fm.horizontalAdvance(text) + 2 * 2 + m.left() + m.right() + 1;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.rect.setSize(QSize(inner, fm.height()));
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, fm.height()), edit).width();
}

int ButtonWidthFor(const QAbstractButton* button, const QString& text) {
    // The caption and a few pixels each side: the drive window's buttons are
    // designed narrow, and the style's full button margins would not fit
    // its row.
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    return button->fontMetrics().horizontalAdvance(shown) + 2 * 4;
}
