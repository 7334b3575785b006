/*
 * Fills one fixed block at a write count and hands bytes out from a read count. Space that Consume
 * frees only becomes usable again once every stored byte has been consumed.
 */
#include "net/WSockbuf.h"

#include <algorithm>
#include <cstring>

// The block is not cleared: only bytes that were appended are ever read.
TBuffer::TBuffer(int ASize)
    : FBuf(new char[ASize > 0 ? ASize : kDefaultSize]), FBufSize(ASize > 0 ? ASize : kDefaultSize) {}

int TBuffer::Append(const void* Data, int Len) {
  // With a 1514-byte block holding 1500 bytes, appending 100 takes 14; a negative Len takes
  // nothing.
  const int n = std::clamp(Len, 0, FBufSize - FWrCount);
  if (n > 0) std::memcpy(FBuf.get() + FWrCount, Data, static_cast<std::size_t>(n));
  FWrCount += n;
  return n;
}

const char* TBuffer::Peek(int& Len) const {
  Len = FWrCount - FRdCount;
  return FBuf.get() + FRdCount;
}

int TBuffer::Consume(int N) {
  const int n = std::clamp(N, 0, FWrCount - FRdCount);
  FRdCount += n;
  if (FRdCount >= FWrCount) FRdCount = FWrCount = 0;
  return n;
}
