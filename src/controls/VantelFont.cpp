/*
 * Builds the program font at pointSize: Arial if installed, else Liberation Sans, checked once.
 */
#include "controls/VantelFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont VantelFont(int pointSize) {
    static const bool arial = QFontDatabase::families().contains(QStringLiteral("Arial"));
    return QFont(arial ? QStringLiteral("Arial") : QStringLiteral("Liberation Sans"), pointSize);
}
