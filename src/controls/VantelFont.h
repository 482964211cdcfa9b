#pragma once
#include <QFont>

// The program's font: Arial 8 pt where installed, else Liberation Sans. It is
// the application font; the windows take it from there (none sets its own),
// so a larger application font makes every window larger with it.
QFont VantelFont(int pointSize = 8);
