/*
 * Builds a QFont from a family, a pixel size and or-ed style bits; the style hint, picked by the
 * family's first word, steers substitution when that family is missing.
 */
#include "controls/PixelFont.h"

namespace controls {

QFont PixelFont(const QString& family, int pixels, int style) {
  QFont font(family);
  if (family.startsWith(QLatin1String("Times")))
    font.setStyleHint(QFont::Serif);
  else if (family.startsWith(QLatin1String("Courier")))
    font.setStyleHint(QFont::TypeWriter);
  else
    font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(style & Bold);
  font.setItalic(style & Italic);
  font.setUnderline(style & Underline);
  return font;
}

}  // namespace controls
