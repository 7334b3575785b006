// kavo-get run as a program against a scripted server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "tests/support/FakeFtpServer.h"

TEST(KavoGet, ServerTextIsPrintedWithItsControlCharactersEscaped) {
  // An escape sequence that clears the screen, one that sets the window title,
  // and a C1 control (CSI in UTF-8).
  peers::FakeFtpServer server;
  server.Reply("220 \x1b[2J\x1b]0;owned\x07 Ready \xc2\x9b" "31m").Expect("USER anonymous").Reply("331 Password")
      .ExpectPrefix("PASS ").Reply("230 In \xc3\xa9t\xc3\xa9").Expect("CWD /").Reply("250 Ok").Expect("TYPE I")
      .Reply("200 Ok").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Ok").Expect("RETR f.txt")
      .Reply("550 \x1b[31mNo such file").Expect("QUIT").Reply("221 Bye");
  server.Start();
  QTemporaryDir dir;
  QProcess kavoGet;
  kavoGet.start(QCoreApplication::applicationDirPath() + "/kavo-get",
                {QString("ftp://127.0.0.1:%1/f.txt").arg(server.Port()), dir.filePath("f.txt")});
  ASSERT_TRUE(kavoGet.waitForFinished(30000));
  const std::string out = kavoGet.readAllStandardOutput().toStdString();
  const std::string err = kavoGet.readAllStandardError().toStdString();
  EXPECT_EQ(kavoGet.exitCode(), 2);
  EXPECT_NE(out.find("< 220 \\x1b[2J\\x1b]0;owned\\x07 Ready \\x9b31m\n"), std::string::npos) << out;
  EXPECT_NE(out.find("< 230 In \xc3\xa9t\xc3\xa9\n"), std::string::npos) << "other text stays as it is";
  EXPECT_EQ(err, "kavo-get: download failed: 550 \\x1b[31mNo such file\n");
  for (const std::string& text : {out, err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST(KavoGet, PassiveBeforeTheUrlMakesTheClientConnectForTheData) {
  peers::FakeFtpServer server;
  const std::string epsv = "229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)";
  server.Reply("220 Ready").Expect("USER anonymous").Reply("331 Password").ExpectPrefix("PASS ").Reply("230 In")
      .Expect("CWD /").Reply("250 Ok").Expect("TYPE I").Reply("200 Ok").Expect("EPSV").Reply(epsv)
      .Expect("RETR f.txt").Reply("150 Opening").AcceptData().SendData("passive data").CloseData()
      .Reply("226 Done").Expect("QUIT").Reply("221 Bye");
  server.Start();
  QTemporaryDir dir;
  QProcess kavoGet;
  kavoGet.start(QCoreApplication::applicationDirPath() + "/kavo-get",
                {"--passive", QString("ftp://127.0.0.1:%1/f.txt").arg(server.Port()), dir.filePath("f.txt")});
  ASSERT_TRUE(kavoGet.waitForFinished(30000));
  EXPECT_EQ(kavoGet.exitCode(), 0) << kavoGet.readAllStandardError().toStdString();
  QFile file(dir.filePath("f.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "passive data");
  ASSERT_TRUE(server.WaitDone());
}
