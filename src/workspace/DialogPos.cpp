/*
 * Positions a dialog at the centre of its owner's top-level window. For example, an owner frame at
 * (100,50) sized 800x600 and a 300x200 dialog give (100+400-150, 50+300-100) = (350,250).
 */
#include "workspace/DialogPos.h"

#include <QApplication>
#include <QWidget>

QPoint CenteredPos(const QRect& owner, const QSize& dialog) {
    return QPoint(owner.left() + owner.width() / 2 - dialog.width() / 2,
                  owner.top() + owner.height() / 2 - dialog.height() / 2);
}

void CenterOver(QWidget* dialog, QWidget* owner, bool keepOnScreen) {
    if (!owner) owner = QApplication::activeWindow();
    if (!owner || owner == dialog) return;
    QWidget* top = owner->window();
    QPoint p = CenteredPos(top->frameGeometry(), dialog->frameGeometry().size());
    if (keepOnScreen) {
        p.setX(std::max(p.x(), 0));
        p.setY(std::max(p.y(), 0));
    }
    dialog->move(p);
}
