/*
 * Cuts what the provider holds into nonempty pieces, drawing each piece's length before its bytes.
 */
#include "fuzz/Pieces.h"

#include <utility>

namespace fuzzinput {

std::vector<std::string> Pieces(FuzzedDataProvider& in) {
  std::vector<std::string> pieces;
  while (in.remaining_bytes() > 0 && pieces.size() < 16) {
    std::string piece = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 300));
    // Drawing the length can use up the last bytes, which leaves the piece empty.
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace fuzzinput
