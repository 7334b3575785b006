#include "platform/AnsiText.h"

#include <QStringDecoder>

namespace platform {

QString FromAnsi(std::string_view text) {
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

bool SameText(std::string_view a, std::string_view b) {
  return FromAnsi(a).compare(FromAnsi(b), Qt::CaseInsensitive) == 0;
}

}  // namespace platform
