#pragma once
// One chunk of a socket's send chain: a fixed block that is filled at its end
// and handed to the platform from its front.

#include <memory>

class TBuffer {
 public:
  // One Ethernet frame: the chunk of a socket that is not created for bulk data.
  static constexpr int kDefaultSize = 1514;

  // A size of 0 or less gives the default size.
  explicit TBuffer(int ASize);

  // Copies what fits behind the stored bytes; returns the count taken (0 when full).
  int Append(const void* Data, int Len);
  // The bytes not yet handed on, and their count (0 when there are none).
  const char* Peek(int& Len) const;
  // Marks up to N unread bytes as handed on; returns the count marked. Once
  // nothing is left unread the whole block is free again.
  int Consume(int N);

  int Size() const { return FBufSize; }

 private:
  std::unique_ptr<char[]> FBuf;
  int FBufSize;
  int FWrCount = 0;
  int FRdCount = 0;
};
