#pragma once
// Places dialogs over their owner: left = owner left + owner width / 2 -
// dialog width / 2 (halves rounded toward zero), likewise for the top.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

QPoint CenteredPos(const QRect& owner, const QSize& dialog);
// Centres `dialog` over `owner` (the main window when owner is null); with
// keepOnScreen the dialog is not placed above or left of the screen edge.
void CenterOver(QWidget* dialog, QWidget* owner, bool keepOnScreen = false);
