/*
 * Turns 8-bit text into a QString by trying UTF-8 first and falling back to Latin-1 for the whole
 * text. Lower-casing and case-blind comparison both go through that decoding.
 */
#include "platform/AnsiText.h"

#include <QStringDecoder>

namespace platform {

namespace {

struct Decoded {
  QString text;
  bool utf8 = true;
};

Decoded Decode(std::string_view text) {
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(bytes);
  // One invalid sequence, such as a lone 0xE9 byte, makes the whole text Latin-1, not only that
  // byte.
  if (utf8.hasError()) return {QString::fromLatin1(bytes), false};
  return {decoded, true};
}

}  // namespace

QString FromAnsi(std::string_view text) { return Decode(text).text; }

std::string AnsiLowerCase(std::string_view text) {
  const Decoded decoded = Decode(text);
  const QString lower = decoded.text.toLower();
  // Latin-1 letters lower-case to Latin-1 letters.
  return decoded.utf8 ? lower.toStdString() : lower.toLatin1().toStdString();
}

bool SameText(std::string_view a, std::string_view b) {
  return FromAnsi(a).compare(FromAnsi(b), Qt::CaseInsensitive) == 0;
}

}  // namespace platform
