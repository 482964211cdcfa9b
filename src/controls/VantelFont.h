#pragma once
#include <QFont>

// The font the windows use: Arial 8 pt where installed, else Liberation Sans.
QFont VantelFont(int pointSize = 8);
