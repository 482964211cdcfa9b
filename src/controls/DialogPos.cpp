#include "controls/DialogPos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint CenteredPos(const QRect& owner, const QSize& dialog) {
    return QPoint(owner.left() + owner.width() / 2 - dialog.width() / 2,
                  owner.top() + owner.height() / 2 - dialog.height() / 2);
}

QPoint KeepInside(QPoint p, const QSize& frame, const QRect& available) {
    if (available.isEmpty()) return p;
    // Right and bottom edges first, then left and top: when the frame is
    // larger than the area its top-left corner wins.
    p.setX(std::min(p.x(), available.left() + available.width() - frame.width()));
    p.setY(std::min(p.y(), available.top() + available.height() - frame.height()));
    p.setX(std::max(p.x(), available.left()));
    p.setY(std::max(p.y(), available.top()));
    return p;
}

void CenterOver(QWidget* dialog, QWidget* owner) {
    if (!owner) owner = QApplication::activeWindow();
    if (!owner || owner == dialog) return;
    QWidget* top = owner->window();
    // Before it is first shown a dialog has no frame yet: the title bar the
    // window manager adds is not in its size, so allow for the owner's.
    QSize frame = dialog->frameGeometry().size();
    if (frame == dialog->size()) {
        const QSize margins = top->frameGeometry().size() - top->size();
        frame += margins.expandedTo(QSize(0, 0));
    }
    QPoint p = CenteredPos(top->frameGeometry(), frame);
    QScreen* screen = top->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) p = KeepInside(p, frame, screen->availableGeometry());
    dialog->move(p);
}
