// The engine against real servers on loopback (pyftpdlib with a user and
// anonymously, vsftpd anonymously), in active and in passive mode, every file
// compared byte for byte.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

#include "FtpTestClient.h"
#include "RealServerFiles.h"
#include "LocalFaults.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

namespace {

enum class Peer { PyftpdlibUser, PyftpdlibAnonymous, Vsftpd };
enum class Mode { Active, Passive };

// Maps a Peer to the prefix that ParamName puts before the mode in each instantiation's name.
std::string PeerName(Peer peer) {
  switch (peer) {
    case Peer::PyftpdlibUser: return "PyftpdlibUser";
    case Peer::PyftpdlibAnonymous: return "PyftpdlibAnonymous";
    case Peer::Vsftpd: return "Vsftpd";
  }
  return "";
}

// Gives each (Peer, Mode) pair a test name. For example, (Vsftpd, Passive) gives "VsftpdPassive".
// The six combinations yield six distinct names, which gtest requires.
std::string ParamName(const ::testing::TestParamInfo<std::tuple<Peer, Mode>>& info) {
  return PeerName(std::get<Peer>(info.param)) + (std::get<Mode>(info.param) == Mode::Passive ? "Passive" : "Active");
}

// The server and local used throughout are not declared here, so they come from RealServerFiles
// along with Remote, Local, Contents, RandomBytes and WriteLocal. Each instantiation starts its
// own server in SetUp.
class FtpRealServer : public ::testing::TestWithParam<std::tuple<Peer, Mode>>, public RealServerFiles {
 protected:
  // Order matters: the server must be up before its port and credentials reach the client. The
  // connection comes before Cwd and TypeSet. A failed ASSERT ends SetUp, and gtest then skips the
  // test body.
  void SetUp() override {
    switch (std::get<Peer>(GetParam())) {
      case Peer::PyftpdlibUser: server = std::make_unique<peers::PyFtpdServer>(); break;
      case Peer::PyftpdlibAnonymous:
        server = std::make_unique<peers::PyFtpdServer>(peers::PyFtpdServer::Login::Anonymous);
        break;
      case Peer::Vsftpd: server = std::make_unique<peers::VsftpdServer>(); break;
    }
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(local.isValid());
    c.UseServer(server->Port(), server->UserName(), server->Password());
    // Thirty seconds leaves room for the 5 MiB and larger transfers on a loaded machine.
    c->SetTimeout(30);
    c->SetPassive(Passive());
    ASSERT_TRUE(c->Connect()) << c->ErrorMessage();
    // The tests work in the server's writable folder, which may be "/" itself (see
    // DirectoriesAndFileCommands).
    c->SetHostDirName(server->WritableDir());
    ASSERT_TRUE(c->Cwd()) << c->ErrorMessage();
    // Sets the transfer type once for every test. ListingsIntoAFileAndNames switches to ASCII and
    // has to call TypeSet again.
    ASSERT_TRUE(c->TypeSet()) << c->ErrorMessage();
  }

  // Log lines that begin "> " are commands the client sent. In passive mode no PORT may appear,
  // and in active mode no EPSV. So every data connection of the test went the mode's way.
  void TearDown() override {
    // Each data connection was made the mode's way.
    for (const std::string& line : c.log)
      EXPECT_FALSE(line.starts_with(Passive() ? "> PORT" : "> EPSV")) << line;
  }

  bool Passive() const { return std::get<Mode>(GetParam()) == Mode::Passive; }

  // Writes straight into the server's folder on disk, not over FTP, so a download has something to
  // fetch. WritableDir is a server path with a leading "/". Dropping that character turns "/pub"
  // into "pub/old.txt", while "/" leaves just "old.txt".
  void PutRemote(const QString& name, const QByteArray& bytes) {
    QString folder = QString::fromStdString(server->WritableDir()).mid(1);  // relative to the root
    ASSERT_TRUE(server->WriteFile(folder.isEmpty() ? name : folder + "/" + name, bytes));
  }

  // operator-> reaches the TFtpClient. log and ends record the dialogue and each request that
  // ended.
  FtpTestClient c;
};

}  // namespace

TEST_P(FtpRealServer, DirectoriesAndFileCommands) {
  EXPECT_TRUE(c->Pwd());
  EXPECT_EQ(c->DirResult(), server->WritableDir());
  c->SetHostFileName("made");
  // Async calls return at once. WaitEnds(size + 1) waits for exactly this request to end, and
  // ends.back().error == 0 means it succeeded.
  c->MkdAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c.ends.back().error, 0) << c->LastResponse();
  // Checked on the server's disk, not by the client's own report.
  EXPECT_TRUE(QDir(Remote("made")).exists());
  c->SetHostDirName("made");
  ASSERT_TRUE(c->Cwd());
  EXPECT_TRUE(c->Pwd());
  // Joining "/" with "/made" would give "//made", so the root counts as empty: "/" gives "/made"
  // and "/pub" gives "/pub/made".
  EXPECT_EQ(c->DirResult(), (server->WritableDir() == "/" ? "" : server->WritableDir()) + "/made");
  // Back to the parent, so that RMD, still using host name "made", removes the folder from where
  // it was made.
  c->CDupAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  c->RmdAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c.ends.back().error, 0) << c->LastResponse();
  EXPECT_FALSE(QDir(Remote("made")).exists());

  PutRemote("old.txt", "12345");
  c->SetHostFileName("old.txt");
  EXPECT_TRUE(c->Size());
  EXPECT_EQ(c->SizeResult(), 5);
  // For a rename the local file name field holds the new remote name: old.txt becomes new.txt.
  c->SetLocalFileName("new.txt");
  c->RenAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c.ends.back().error, 0) << c->LastResponse();
  EXPECT_EQ(Contents(Remote("new.txt")), "12345");
  c->SetHostFileName("new.txt");
  EXPECT_TRUE(c->Dele()) << c->LastResponse();
  EXPECT_FALSE(QFile::exists(Remote("new.txt")));
  // A second DELE of the same name fails because the server has nothing left to delete.
  EXPECT_FALSE(c->Dele()) << "gone";

  c->SystAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c->StatusCode(), 215);
  // QUOTE sends the local file name field as a raw command. Here it is NOOP, which the server
  // answers with 200.
  c->SetLocalFileName("NOOP");
  c->QuoteAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c.ends.back().error, 0);
  EXPECT_EQ(c->StatusCode(), 200);
  EXPECT_TRUE(c->Quit());
  EXPECT_FALSE(c->ControlConnected());
}

TEST_P(FtpRealServer, BlockingFolderAndRenameCallsSucceedAndFailAsTheServerSays) {
  // Names with blanks travel whole.
  c->SetHostFileName("new folder");
  EXPECT_TRUE(c->Mkd()) << c->LastResponse();
  EXPECT_TRUE(QDir(Remote("new folder")).exists());
  // The second MKD fails, and StatusCode keeps the server's 550.
  EXPECT_FALSE(c->Mkd()) << "made already";
  EXPECT_EQ(c->StatusCode(), 550);

  // The path goes through PutRemote's folder prefix, so the file lands inside the new folder.
  PutRemote("new folder/inside.txt", "x");
  EXPECT_FALSE(c->Rmd()) << "not empty";
  EXPECT_EQ(c->StatusCode(), 550);
  EXPECT_TRUE(QFile::exists(Remote("new folder/inside.txt")));

  // Ren takes the host name as source and the local name as target. Renaming the folder carries
  // its content with it, as the next check shows.
  c->SetLocalFileName("renamed folder");
  EXPECT_TRUE(c->Ren()) << c->LastResponse();
  EXPECT_EQ(Contents(Remote("renamed folder/inside.txt")), "x");
  c->SetHostFileName("renamed folder/inside.txt");
  EXPECT_TRUE(c->Dele()) << c->LastResponse();
  c->SetHostFileName("renamed folder");
  EXPECT_TRUE(c->Rmd()) << c->LastResponse();
  EXPECT_FALSE(QDir(Remote("renamed folder")).exists());

  c->SetHostFileName("missing.txt");
  c->SetLocalFileName("other.txt");
  // Renaming a missing file fails with 550 and creates nothing under the target name.
  EXPECT_FALSE(c->Ren()) << "nothing to rename";
  EXPECT_EQ(c->StatusCode(), 550);
  EXPECT_FALSE(QFile::exists(Remote("other.txt")));
  // After a failed request the client is idle again, with nothing left running.
  EXPECT_TRUE(c->Idle());
}

TEST_P(FtpRealServer, DownloadsOfEverySizeArrive) {
  // Empty, one byte, one below, at and above 2048, and 5 MiB + 123 = 5243003 bytes. Seeding with
  // the size makes each file's content repeatable and distinct.
  for (const qint64 size : {0LL, 1LL, 2047LL, 2048LL, 2049LL, 5LL * 1024 * 1024 + 123}) {
    const QString name = QString("f%1.bin").arg(size);
    const QByteArray bytes = RandomBytes(size, static_cast<unsigned>(size));
    PutRemote(name, bytes);
    c->SetHostFileName(name.toStdString());
    c->SetLocalFileName(Local(name.toUtf8().constData()));
    EXPECT_TRUE(c->Get()) << size << ": " << c->ErrorMessage();
    EXPECT_EQ(Contents(local.filePath(name)), bytes) << size;
    // ByteCount is the number of bytes the last transfer moved: 0 for the empty file, 5243003 for
    // the largest.
    EXPECT_EQ(c->ByteCount(), size);
  }
  // A download of a missing file fails with 550 and leaves no local file behind.
  c->SetHostFileName("missing.bin");
  c->SetLocalFileName(Local("missing.bin"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c->StatusCode(), 550);
  EXPECT_FALSE(QFile::exists(local.filePath("missing.bin")));

  // A download over a file that exists replaces it whole.
  const QByteArray replacement = RandomBytes(300000, 5);
  // f1.bin held one byte. The new download of 300000 bytes must replace it, not be appended to it.
  PutRemote("f1.bin", replacement);
  c->SetHostFileName("f1.bin");
  c->SetLocalFileName(Local("f1.bin"));
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Contents(local.filePath("f1.bin")), replacement);
  // The six files are f0, f1, f2047, f2048, f2049 and f5243003. The failed download added none,
  // and the replacement wrote over f1.bin rather than beside it.
  EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 6) << "one file of each size, no copy beside them";
}

TEST_P(FtpRealServer, ADownloadIntoAFullDiskFailsAtOnceAndTheSessionGoesOn) {
  // 4 MiB, far beyond the 100000 bytes the limit below allows.
  const QByteArray bytes = RandomBytes(4 * 1024 * 1024, 6);
  PutRemote("big.bin", bytes);
  c->SetHostFileName("big.bin");
  c->SetLocalFileName(Local("big.bin"));
  {
    // The block scopes diskFull, so the limit is gone before the checks and the Pwd that follow.
    FileSizeLimit diskFull(100000);
    EXPECT_FALSE(c->Get());
  }
  // The request ends with the client's own failure code rather than a server reply code such as
  // 530.
  EXPECT_EQ(c.ends.back().error, TCustomFtpCli::kClientFailure);
  EXPECT_EQ(c->ErrorMessage(), "Error writing local file " + Local("big.bin") + ": File too large");
  // The first 100000 bytes stay on disk, so a RestGet can go on from there.
  EXPECT_EQ(Contents(local.filePath("big.bin")), bytes.left(100000)) << "what arrived stays, for a resume";
  EXPECT_TRUE(c->Pwd()) << "the session goes on";
}

TEST_P(FtpRealServer, ListingsIntoAFileAndNames) {
  PutRemote("alpha.txt", "a");
  PutRemote("beta.txt", "bb");
  // Listings in ASCII. The type only reaches the server through the TypeSet that follows.
  c->SetBinary(false);
  ASSERT_TRUE(c->TypeSet());
  // An empty host name lists the current folder.
  c->SetHostFileName("");
  c->SetLocalFileName(Local("ftpdir.txt"));
  ASSERT_TRUE(c->Dir()) << c->ErrorMessage();
  const QByteArray listing = Contents(local.filePath("ftpdir.txt"));
  EXPECT_TRUE(listing.contains("alpha.txt") && listing.contains("beta.txt")) << listing.constData();
  EXPECT_TRUE(listing.contains("\r\n")) << "ASCII listings end lines in CR LF";

  std::vector<std::string> names;
  // With the display flag set and no local file name, each name from LsAsync reaches OnDisplayFile
  // instead of a file, as the check below expects.
  c->SetDisplayFileFlag(true);
  c->SetLocalFileName("");
  c->OnDisplayFile = [&](QObject*, std::string& line) { names.push_back(line); };
  c->LsAsync();
  ASSERT_TRUE(c.WaitEnds(c.ends.size() + 1));
  EXPECT_EQ(c.ends.back().error, 0) << c->ErrorMessage();
  // Sorted so the check does not depend on the order the server lists in.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.txt", "beta.txt"}));
}

TEST_P(FtpRealServer, UploadsAppendsAndResumedDownloads) {
  const QByteArray first = RandomBytes(300000, 1), second = RandomBytes(4000, 2);
  ASSERT_TRUE(WriteLocal(Local("up.bin"), first));
  c->SetHostFileName("up.bin");
  c->SetLocalFileName(Local("up.bin"));
  ASSERT_TRUE(c->Put()) << c->ErrorMessage();
  // The server's copy may still be growing when Put returns, so the test polls for up to 3000 ms
  // until the size matches.
  ASSERT_TRUE(peers::WaitUntil([&] { return Contents(Remote("up.bin")).size() == first.size(); }, 3000));
  EXPECT_EQ(Contents(Remote("up.bin")), first);

  // Overwrites the local file with the second block. APPE then adds it, so the remote file becomes
  // first + second.
  ASSERT_TRUE(WriteLocal(Local("up.bin"), second));
  ASSERT_TRUE(c->Append()) << c->ErrorMessage();
  ASSERT_TRUE(peers::WaitUntil([&] { return Contents(Remote("up.bin")).size() == first.size() + second.size(); },
                               3000));
  EXPECT_EQ(Contents(Remote("up.bin")), first + second);

  // A partial local copy resumes where it ends.
  const QByteArray whole = RandomBytes(1000000, 3);
  PutRemote("resume.bin", whole);
  // The local copy holds 123457 bytes, so RestGet asks for REST 123457 and fetches only the
  // remaining 876543.
  ASSERT_TRUE(WriteLocal(Local("resume.bin"), whole.left(123457)));
  c->SetHostFileName("resume.bin");
  c->SetLocalFileName(Local("resume.bin"));
  ASSERT_TRUE(c->RestGet()) << c->ErrorMessage();
  EXPECT_TRUE(c.Logged("> REST 123457"));
  EXPECT_EQ(Contents(local.filePath("resume.bin")), whole);
}

TEST_P(FtpRealServer, ResumeBeyondFourGibibytes) {
  // Sparse files on both sides: only the last MiB moves.
  constexpr qint64 kOffset = 4LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024;
  const QByteArray tail = RandomBytes(1024 * 1024, 4);
  // Creates the file empty, then writes the tail at kOffset. Everything before the tail is a hole,
  // so the file holds only 1 MiB of real data.
  PutRemote("huge.bin", "");
  {
    QFile remote(Remote("huge.bin"));
    ASSERT_TRUE(remote.open(QIODevice::ReadWrite));
    ASSERT_TRUE(remote.seek(kOffset));
    ASSERT_EQ(remote.write(tail), tail.size());
  }
  {
    QFile partial(local.filePath("huge.bin"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // The local copy is exactly kOffset long, which is where RestGet resumes.
    ASSERT_TRUE(partial.resize(kOffset));
  }
  c->SetHostFileName("huge.bin");
  EXPECT_TRUE(c->Size());
  // kOffset + 1048576 = 4832886784.
  EXPECT_EQ(c->SizeResult(), kOffset + tail.size());
  c->SetLocalFileName(Local("huge.bin"));
  ASSERT_TRUE(c->RestGet()) << c->ErrorMessage();
  EXPECT_TRUE(c.Logged("> REST " + std::to_string(kOffset)));
  // Only the 1 MiB tail moved.
  EXPECT_EQ(c->ByteCount(), tail.size());
  QFile result(local.filePath("huge.bin"));
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(result.size(), kOffset + tail.size());
  ASSERT_TRUE(result.seek(kOffset));
  EXPECT_EQ(result.readAll(), tail);
}

// This runs outside the parameterized suite, with pyftpdlib's password login only.
TEST(FtpRealServerLogin, WrongPasswordIsRefusedWith530) {
  peers::PyFtpdServer server;
  ASSERT_TRUE(server.Start());
  FtpTestClient c;
  c.UseServer(server.Port(), server.UserName(), "wrong password");
  EXPECT_FALSE(c->Connect());
  EXPECT_EQ(c->StatusCode(), 530);
  EXPECT_EQ(c->ErrorMessage().substr(0, 3), "530");
  ASSERT_TRUE(c.WaitEnds(1));
  // The blocking Connect is recorded as an ended ConnectAsync that carries the server's 530.
  EXPECT_EQ(c.ends[0].kind, TFtpRequest::ConnectAsync);
  EXPECT_EQ(c.ends[0].error, 530);
}

// Three peers times two modes gives six instantiations, named by ParamName.
INSTANTIATE_TEST_SUITE_P(Peers, FtpRealServer,
                         ::testing::Combine(::testing::Values(Peer::PyftpdlibUser, Peer::PyftpdlibAnonymous,
                                                              Peer::Vsftpd),
                                            ::testing::Values(Mode::Active, Mode::Passive)),
                         ParamName);

TEST(FtpSlowLink, AStoreThatTricklesOutIsProgressNotSilence) {
  // pyftpdlib reads at 4 KB/s, pausing up to 2 s at a time; the file takes
  // about 8 s, twice the Timeout, and no Timeout-long silence ever comes (the
  // Timeout is above the longest pause, which a busy machine stretches).
  peers::PyFtpdServer server(peers::PyFtpdServer::Login::Password, peers::PyFtpdServer::Pace::SlowStores);
  ASSERT_TRUE(server.Start());
  QTemporaryDir local;
  ASSERT_TRUE(local.isValid());
  const QByteArray bytes = RandomBytes(32 * 1024, 7);
  // No fixture here, so the static WriteLocal of RealServerFiles is used.
  ASSERT_TRUE(RealServerFiles::WriteLocal(local.filePath("slow.bin").toStdString(), bytes));
  FtpTestClient c;
  c.UseServer(server.Port(), server.UserName(), server.Password());
  // At 4 KB/s, 32 KiB take about 8 s, against a 4 s Timeout.
  c->SetTimeout(4);
  ASSERT_TRUE(c->Connect()) << c->ErrorMessage();
  ASSERT_TRUE(c->TypeSet()) << c->ErrorMessage();
  c->SetHostFileName("slow.bin");
  c->SetLocalFileName(local.filePath("slow.bin").toStdString());
  EXPECT_TRUE(c->Put()) << c->ErrorMessage();
  // No Cwd was made, so the store lands in the server's root folder.
  QFile stored(server.Root() + "/slow.bin");
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), bytes);
}
