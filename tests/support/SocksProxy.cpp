#include "tests/support/SocksProxy.h"

namespace peers {

SocksProxy::SocksProxy(QString name, QString program, Login login)
    : RealServer(std::move(name), std::move(program)), login_(login) {}

QByteArray SocksProxy::Hello() const { return QByteArray("\x05\x01\x00", 3); }

std::optional<::testing::AssertionResult> SocksProxy::JudgeAnswer(QTcpSocket& client) const {
  if (client.bytesAvailable() < 2) return std::nullopt;
  const QByteArray reply = client.read(2);
  // A proxy that wants a password refuses the offer with 5, 255; that is an answer too.
  if (reply[0] == 5) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "it answered a SOCKS 5 greeting with 0x" << reply.toHex().toStdString();
}

}  // namespace peers
