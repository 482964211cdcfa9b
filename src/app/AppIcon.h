#pragma once
// The program's own icon (the one the desktop file names), built from the
// PNG sizes compiled into the program, so the window icon needs no icon
// theme and no SVG support.
#include <QIcon>

QIcon VantelAppIcon();
