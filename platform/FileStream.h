#pragma once
// A file opened through the path layer for one transfer or one read, with the
// open modes and share modes of the system's file streams.
//
// Share modes work as on Windows between every program that uses this class:
// an open fails while another open conflicts with it (it asks for access that
// the other denies, or denies access that the other has). They are kept as
// advisory open-file-description locks on bytes far beyond any data, so they
// do not hinder programs that ignore them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// Open modes: fmCreate creates the file or truncates an existing one (for
// reading and writing); the others open an existing file without changing it.
constexpr UINT fmCreate = 0xFF00;
constexpr UINT fmOpenRead = 0x0000;
constexpr UINT fmOpenWrite = 0x0001;
constexpr UINT fmOpenReadWrite = 0x0002;
// Share modes, or'ed with an open mode. Compatibility mode shares nothing, as
// exclusive mode.
constexpr UINT fmShareCompat = 0x00;
constexpr UINT fmShareExclusive = 0x10;
constexpr UINT fmShareDenyWrite = 0x20;
constexpr UINT fmShareDenyRead = 0x30;
constexpr UINT fmShareDenyNone = 0x40;

constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// An open or create that failed; what() says which file and why.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileStream {
 public:
  // fileName in the system's form (platform/Paths.h). Only regular files open,
  // and an open for writing refuses a name that is a symbolic link.
  // Throws EFileError. A create that a share mode refuses leaves an existing
  // file untouched.
  FileStream(std::string_view fileName, UINT mode);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Bytes read (0 at the end), or -1 on failure or on a stream opened for writing only.
  std::int64_t Read(void* buffer, std::int64_t count);
  // Writes all count bytes: count, or -1 on failure.
  std::int64_t Write(const void* buffer, std::int64_t count);
  // The new position, or -1. Positions beyond the end are allowed; writing
  // there leaves a hole that reads as zeros.
  std::int64_t Seek(std::int64_t offset, int origin);
  std::int64_t Position();
  std::int64_t Size() const;
  // Cuts or extends the file to size bytes and moves the position there.
  bool SetSize(std::int64_t size);
  // Why the last Read or Write failed ("No space left on device").
  const std::string& LastErrorText() const { return lastErrorText_; }

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
  bool canRead_ = false;
  std::string lastErrorText_;
};

}  // namespace platform
