#pragma once
// Fonts as the window layouts give them: a Windows family at a size in pixels,
// which the layout files cannot hold. Where the family is missing, fontconfig
// substitutes one of the same kind.

#include <QFont>
#include <QString>

namespace controls {

enum FontStyle { Plain = 0, Bold = 1, Italic = 2, Underline = 4 };

// style: FontStyle values or-ed together.
QFont PixelFont(const QString& family, int pixels, int style = Plain);

}  // namespace controls
