/*
 * Paints each tool bar icon into a 24x24 pixmap with QPainter and wraps it in a QIcon. The Read
 * and Write icons share the Chip and Arrow helpers and differ only in the arrow's direction and
 * colour. Every other TGlyph case is drawn inline with rectangles, polygons, ellipses or a path.
 */
#include "workspace/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Draws a 2-pixel vertical line from y1 to y2 with its arrowhead at y2. d is -4 when the arrow
// points down (y2 > y1), so both wings end 4 pixels above the tip; d is +4 when the arrow points
// up.
void Arrow(QPainter& p, int x, int y1, int y2, QColor c) {
    p.setPen(QPen(c, 2));
    p.drawLine(x, y1, x, y2);
    const int d = y2 > y1 ? -4 : 4;
    p.drawLine(x, y2, x - 4, y2 + d);
    p.drawLine(x, y2, x + 4, y2 + d);
}

void Chip(QPainter& p) {
    // A small inverter: a grey box with a display.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(3, 3, 11, 17);
    p.setBrush(QColor(40, 120, 60));
    p.drawRect(5, 5, 7, 4);
}
}  // namespace

QIcon MakeGlyph(TGlyph kind) {
    QPixmap pm(24, 24);
    // The pixmap is filled transparent first, so only the drawn shapes show over the tool bar.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(40, 40, 40);
    switch (kind) {
        case TGlyph::Open:
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(2, 7, 18, 13);
            p.setBrush(QColor(250, 225, 130));
            p.drawPolygon(QPolygon({QPoint(5, 11), QPoint(22, 11), QPoint(19, 20), QPoint(2, 20)}));
            p.drawRect(2, 5, 7, 2);
            break;
        case TGlyph::Save:
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(60, 90, 170));
            p.drawRect(3, 3, 18, 18);
            p.setBrush(Qt::white);
            p.drawRect(6, 3, 12, 7);
            p.setBrush(QColor(180, 180, 180));
            p.drawRect(7, 14, 10, 7);
            break;
        case TGlyph::Read:
            Chip(p);
            // The Read arrow points down (4 to 20) in blue; the Write arrow below points up (20 to
            // 4) in orange.
            Arrow(p, 19, 4, 20, QColor(20, 120, 200));
            break;
        case TGlyph::Write:
            Chip(p);
            Arrow(p, 19, 20, 4, QColor(200, 80, 20));
            break;
        case TGlyph::Edit:
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::white);
            p.drawRect(3, 3, 14, 18);
            p.setPen(QPen(QColor(150, 150, 150), 1));
            // Draws four ruled lines, at y = 7, 10, 13 and 16.
            for (int y = 7; y < 19; y += 3) p.drawLine(5, y, 15, y);
            p.setPen(QPen(QColor(200, 60, 40), 3));
            p.drawLine(21, 6, 12, 17);
            break;
        case TGlyph::Print:
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::white);
            p.drawRect(6, 2, 12, 8);
            p.setBrush(QColor(150, 150, 160));
            p.drawRect(2, 9, 20, 9);
            p.setBrush(Qt::white);
            p.drawRect(6, 15, 12, 7);
            break;
        case TGlyph::InvList:
            p.setPen(QPen(ink, 1));
            // Draws three rows 7 pixels apart, at y offsets 0, 7 and 14, each a small box with a
            // bar beside it.
            for (int i = 0; i < 3; ++i) {
                p.setBrush(QColor(200, 205, 215));
                p.drawRect(2, 3 + i * 7, 6, 5);
                p.setBrush(QColor(40, 140, 60));
                p.drawRect(10, 4 + i * 7, 12, 3);
            }
            break;
        case TGlyph::Drive:
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(120, 160, 210));
            p.drawEllipse(QPoint(12, 12), 9, 9);
            p.setBrush(Qt::white);
            p.drawEllipse(QPoint(12, 12), 3, 3);
            p.setPen(QPen(ink, 2));
            p.drawLine(12, 3, 12, 7);
            p.drawLine(12, 17, 12, 21);
            break;
        // This case has its own block because it declares a QPainterPath: a filled triangle, with
        // a white stroke and dot drawn over it.
        case TGlyph::Alarm: {
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(240, 70, 50));
            QPainterPath path;
            path.moveTo(12, 2);
            path.lineTo(22, 21);
            path.lineTo(2, 21);
            path.closeSubpath();
            p.drawPath(path);
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(12, 8, 12, 15);
            p.drawPoint(12, 18);
            break;
        }
    }
    // Painting ends before the pixmap is passed to the icon.
    p.end();
    return QIcon(pm);
}
