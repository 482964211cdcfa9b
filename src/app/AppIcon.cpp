#include "app/AppIcon.h"

#include <QString>

// The resource lives in a static library: nothing references its
// initialiser, so it is registered here by hand.
static void InitIconResource() { Q_INIT_RESOURCE(vantel_icon); }

QIcon VantelAppIcon() {
    InitIconResource();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantel-%1.png").arg(size), QSize(size, size));
    return icon;
}
