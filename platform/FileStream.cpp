#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Paths.h"

namespace platform {
namespace {

// One lock byte per kind of access an open has and per kind it denies.
enum LockByte : off_t { kReadAccess, kWriteAccess, kDenyRead, kDenyWrite };
constexpr off_t kLockBase = std::numeric_limits<off_t>::max() - 8;

flock LockOn(LockByte byte, short type) {
  flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  return fl;
}

// Shared locks need a descriptor open for reading.
void Announce(int fd, LockByte byte) {
  flock fl = LockOn(byte, F_RDLCK);
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

// Whether another open of the file holds the byte.
bool OthersHold(int fd, LockByte byte) {
  flock fl = LockOn(byte, F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

std::string Why(int error) { return std::strerror(error); }

// Gives the file the size. A file that has it already is left alone: on ext4
// truncating a file to nothing, even an empty one, marks it for writing back
// in full when it is closed, which a new file being written does not need.
bool Truncate(int fd, const struct stat& st, off_t size) { return st.st_size == size || ::ftruncate(fd, size) == 0; }

}  // namespace

FileStream::FileStream(std::string_view fileName, UINT mode) : fileName_(fileName) {
  const bool create = (mode & 0xFF00) == fmCreate;
  const UINT access = create ? fmOpenReadWrite : mode & 0x0F;
  const UINT share = mode & 0xF0;
  const std::string failure = std::string(create ? "Cannot create file \"" : "Cannot open file \"") + fileName_ + "\": ";
  if ((!create && (mode & 0xFF00)) || access > fmOpenReadWrite || share > fmShareDenyNone) throw EFileError(failure + "invalid open mode");
  const auto native = NativePath(fileName_);
  if (!native) throw EFileError(failure + "no drive holds this path");

  const bool wantsRead = access != fmOpenWrite, wantsWrite = access != fmOpenRead;
  // Non-blocking, so that opening a pipe never waits for its other end. A
  // file written is never reached through a link, which could make a name in
  // one folder grow or replace a file anywhere else; reading may follow one.
  const int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (wantsWrite ? O_NOFOLLOW : 0);
  if (create)
    fd_ = ::open(native->c_str(), O_RDWR | O_CREAT | common, 0666);
  else if (!wantsWrite)
    fd_ = ::open(native->c_str(), O_RDONLY | common);
  else
    fd_ = ::open(native->c_str(), O_RDWR | common);
  // Writing alone is enough where reading is not allowed.
  if (fd_ < 0 && errno == EACCES && access == fmOpenWrite) fd_ = ::open(native->c_str(), O_WRONLY | common);
  if (fd_ < 0) throw EFileError(failure + (errno == ELOOP && wantsWrite ? "it is a symbolic link" : Why(errno)));
  canRead_ = wantsRead;

  struct stat st;
  std::string refusal;
  if (::fstat(fd_, &st) != 0)
    refusal = Why(errno);
  else if (S_ISDIR(st.st_mode))
    refusal = "it is a folder";
  else if (!S_ISREG(st.st_mode))
    refusal = "it is not a regular file";
  if (refusal.empty()) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    const bool deniesRead = share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyRead;
    const bool deniesWrite = share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyWrite;
    // Announce first, then look at the others: of two opens racing, at worst both fail.
    if (wantsRead) Announce(fd_, kReadAccess);
    if (wantsWrite) Announce(fd_, kWriteAccess);
    if (deniesRead) Announce(fd_, kDenyRead);
    if (deniesWrite) Announce(fd_, kDenyWrite);
    if ((wantsRead && OthersHold(fd_, kDenyRead)) || (wantsWrite && OthersHold(fd_, kDenyWrite)) ||
        (deniesRead && OthersHold(fd_, kReadAccess)) || (deniesWrite && OthersHold(fd_, kWriteAccess)))
      refusal = "the file is in use by another open that does not share it";
  }
  // Truncating only after the share check, so a refused create changes nothing.
  if (refusal.empty() && create && !Truncate(fd_, st, 0)) refusal = Why(errno);
  if (!refusal.empty()) {
    ::close(fd_);
    throw EFileError(failure + refusal);
  }
}

FileStream::~FileStream() { ::close(fd_); }

std::int64_t FileStream::Read(void* buffer, std::int64_t count) {
  if (!canRead_ || count < 0) {
    lastErrorText_ = Why(EBADF);
    return -1;
  }
  ssize_t n;
  do n = ::read(fd_, buffer, static_cast<std::size_t>(count));
  while (n < 0 && errno == EINTR);
  if (n < 0) lastErrorText_ = Why(errno);
  return n;
}

std::int64_t FileStream::Write(const void* buffer, std::int64_t count) {
  if (count < 0) {
    lastErrorText_ = Why(EINVAL);
    return -1;
  }
  const char* p = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lastErrorText_ = Why(n < 0 ? errno : ENOSPC);
      return -1;
    }
    done += n;
  }
  return done;
}

std::int64_t FileStream::Seek(std::int64_t offset, int origin) {
  const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
  if (origin < soFromBeginning || origin > soFromEnd) return -1;
  return ::lseek(fd_, offset, whence);
}

std::int64_t FileStream::Position() { return Seek(0, soFromCurrent); }

std::int64_t FileStream::Size() const {
  struct stat st;
  return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool FileStream::SetSize(std::int64_t size) {
  struct stat st;
  return size >= 0 && ::fstat(fd_, &st) == 0 && Truncate(fd_, st, size) && Seek(size, soFromBeginning) == size;
}

}  // namespace platform
