#pragma once
// Where a dialog appears: centred over its owner's window (left = owner left
// + owner width / 2 - dialog width / 2, halves rounded toward zero, likewise
// for the top), then moved so that it lies wholly inside the available area
// of the screen that shows the owner. A dialog taller or wider than that
// area keeps its top-left corner on it: the title bar stays in reach.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

QPoint CenteredPos(const QRect& owner, const QSize& dialog);
// The top-left corner that puts a frame of the given size at `wanted`, or
// the nearest place wholly inside `available`.
QPoint KeepInside(QPoint wanted, const QSize& frame, const QRect& available);
// Centres `dialog` over `owner` (the active window when owner is null) on
// the owner's screen.
void CenterOver(QWidget* dialog, QWidget* owner);
