#pragma once
// Widths that follow the font: a control sized in pixels for one font cuts
// its text in a larger one (another family, a larger point size, a scale
// factor). These give the width that shows a text whole in the control's
// own font and style.
#include <QString>

class QAbstractButton;
class QLineEdit;

// Width of `edit` that shows `text` whole inside its frame and margins.
int LineEditWidthFor(const QLineEdit* edit, const QString& text);
// Width of a narrow push button that shows caption `text` whole (its
// mnemonic marker not counted): the text and 4 px each side.
int ButtonWidthFor(const QAbstractButton* button, const QString& text);
