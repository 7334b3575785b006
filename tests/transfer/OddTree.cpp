#include "tests/transfer/OddTree.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "ftp/Ftpcli.h"
#include "transfer/ListingParser.h"

namespace listing_test {

namespace {

enum class Kind { File, Folder, Link };

struct Item {
  const char* name;
  Kind kind;
  const char* target;  // of a link
  long long size;      // of a file
  bool from1999;       // else from this year
  const char* expectedName;
  bool expectedDir;
};

constexpr long long kBeyond4GiB = (1LL << 32) + 1;

constexpr Item kItems[] = {
    {"plain.txt",           Kind::File,   "",          5,           false, "plain.txt",                 false},
    {"old.txt",             Kind::File,   "",          3,           true,  "old.txt",                   false},
    {"read me.txt",         Kind::File,   "",          11,          false, "read me.txt",               false},
    {"two  blanks.txt",     Kind::File,   "",          0,           false, "two  blanks.txt",           false},
    // A name's leading blanks are not kept: the name starts after the date's blanks.
    {" leading blank.txt",  Kind::File,   "",          7,           false, "leading blank.txt",         false},
    {"trailing blank ",     Kind::File,   "",          1,           false, "trailing blank ",           false},
    {"arrow -> inside.txt", Kind::File,   "",          2,           false, "arrow -> inside.txt",       false},
    {"big.bin",             Kind::File,   "",          kBeyond4GiB, false, "big.bin",                   false},
    {"café.txt",            Kind::File,   "",          4,           true,  "café.txt",                  false},
    {"日本語.txt",          Kind::File,   "",          9,           false, "日本語.txt",                false},
    {"sub",                 Kind::Folder, "",          0,           false, "sub",                       true},
    {"sub dir",             Kind::Folder, "",          0,           false, "sub dir",                   true},
    {"old dir",             Kind::Folder, "",          0,           true,  "old dir",                   true},
    {"folder -> inside",    Kind::Folder, "",          0,           false, "folder -> inside",          true},
    {"Ωmega",               Kind::Folder, "",          0,           false, "Ωmega",                     true},
    // A link without "." is a folder shown without its target; with one, a file shown whole.
    {"dirlink",             Kind::Link,   "sub",       0,           false, "dirlink",                   true},
    {"filelink.txt",        Kind::Link,   "plain.txt", 0,           true,  "filelink.txt -> plain.txt", false},
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 12:30 UTC on a day of the last month whose number has two digits, so that
// servers that pad days with a blank and those that pad with a zero agree.
std::time_t RecentTime() {
  std::time_t t = std::time(nullptr) - 20 * 86400;
  std::tm parts{};
  for (gmtime_r(&t, &parts); parts.tm_mday < 10; gmtime_r(&t, &parts)) t -= 86400;
  parts.tm_hour = 12;
  parts.tm_min = 30;
  parts.tm_sec = 0;
  return timegm(&parts);
}

std::time_t TimeIn1999() {
  std::tm parts{};
  parts.tm_year = 99;
  parts.tm_mon = 2;
  parts.tm_mday = 14;
  parts.tm_hour = 12;
  parts.tm_min = 30;
  return timegm(&parts);
}

// Both servers show times in UTC: the time of day within six months, else the year.
std::string DateText(std::time_t t, bool old) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  if (old)
    std::snprintf(text, sizeof text, "%s %d %d", kMonths[parts.tm_mon], parts.tm_mday, parts.tm_year + 1900);
  else
    std::snprintf(text, sizeof text, "%s %d %02d:%02d", kMonths[parts.tm_mon], parts.tm_mday, parts.tm_hour,
                  parts.tm_min);
  return text;
}

::testing::AssertionResult Failed(const std::string& what, const std::string& path) {
  return ::testing::AssertionFailure() << what << " " << path << ": " << std::strerror(errno);
}

::testing::AssertionResult Create(const Item& item, const std::string& path) {
  switch (item.kind) {
    case Kind::Folder:
      if (mkdir(path.c_str(), 0755) != 0) return Failed("cannot create the folder", path);
      break;
    case Kind::Link:
      if (symlink(item.target, path.c_str()) != 0) return Failed("cannot create the link", path);
      break;
    case Kind::File: {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return Failed("cannot create", path);
      // A file of zeros; the large one stays sparse.
      const bool sized = ftruncate(fd, item.size) == 0;
      close(fd);
      if (!sized) return Failed("cannot size", path);
      break;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult BuildOddTree(const QString& root, std::vector<ExpectedEntry>& expected) {
  const std::string folder = QFile::encodeName(root).toStdString() + "/" + kOddFolder;
  if (mkdir(folder.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0)
    return Failed("cannot create the folder", folder);
  for (const Item& item : kItems) {
    if (auto created = Create(item, folder + "/" + item.name); !created) return created;
  }
  // Times last, when no entry changes any more.
  const std::time_t recent = RecentTime(), old = TimeIn1999();
  expected.clear();
  for (const Item& item : kItems) {
    const std::string path = folder + "/" + item.name;
    const std::time_t when = item.from1999 ? old : recent;
    const timespec times[2] = {{when, 0}, {when, 0}};
    struct stat status {};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Failed("cannot date", path);
    if (lstat(path.c_str(), &status) != 0) return Failed("cannot stat", path);
    const std::string shown = item.kind == Kind::Link ? std::string(item.name) + " -> " + item.target : item.name;
    expected.push_back({shown, item.expectedName, std::to_string(status.st_size), DateText(when, item.from1999),
                        item.expectedDir});
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ListOddTree(const peers::RealFtpServer& server, std::vector<std::string>& lines) {
  QTemporaryDir local;
  if (!local.isValid()) return ::testing::AssertionFailure() << "no temporary folder";
  TFtpClient client(nullptr);
  client.SetHostName("127.0.0.1");
  client.SetPort(std::to_string(server.Port()));
  client.SetUserName(server.UserName());
  client.SetPassWord(server.Password());
  client.SetTimeout(30);
  // A blocking call can return true while its request failed: OnRequestDone tells.
  std::uint16_t requestError = 0;
  client.OnRequestDone = [&](QObject*, TFtpRequest, std::uint16_t error) { requestError = error; };
  const auto step = [&](bool (TFtpClient::*operation)(), const char* what) {
    requestError = 0;
    return (client.*operation)() && requestError == 0
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << what << " failed (" << requestError << "): " << client.ErrorMessage();
  };
  const std::string listing = local.filePath("ftpdir.txt").toStdString();
  if (auto done = step(&TFtpClient::Connect, "log-in"); !done) return done;
  client.SetHostDirName(std::string("/") + kOddFolder);
  client.SetBinary(false);
  client.SetHostFileName("");
  client.SetLocalFileName(listing);
  for (const auto& [operation, what] : {std::pair{&TFtpClient::Cwd, "CWD"}, std::pair{&TFtpClient::TypeSet, "TYPE A"},
                                        std::pair{&TFtpClient::Dir, "LIST"}, std::pair{&TFtpClient::Quit, "QUIT"}}) {
    if (auto done = step(operation, what); !done) return done;
  }
  QFile file(QString::fromStdString(listing));
  if (!file.open(QIODevice::ReadOnly)) return ::testing::AssertionFailure() << "no listing file " << listing;
  const QByteArray text = file.readAll();
  lines.clear();
  for (const std::string_view line : transfer::SplitListingLines({text.constData(), std::size_t(text.size())}))
    lines.emplace_back(line);
  return ::testing::AssertionSuccess();
}

const ExpectedEntry* EntryOfLine(std::string_view line, const std::vector<ExpectedEntry>& entries) {
  const ExpectedEntry* found = nullptr;
  for (const ExpectedEntry& entry : entries) {
    const std::string ending = " " + entry.shown;
    if (line.ends_with(ending) && (!found || entry.shown.size() > found->shown.size())) found = &entry;
  }
  return found;
}

}  // namespace listing_test
