#pragma once
// The tool bar's glyphs, drawn in code.
#include <QIcon>

enum class TGlyph { Open, Save, Read, Write, Edit, Print, InvList, Drive, Alarm };
QIcon MakeGlyph(TGlyph kind);
