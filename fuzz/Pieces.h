#pragma once
// The pieces in which a fuzz target hands a server's bytes to the code under
// test, as a connection delivers them.

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzzinput {

// Up to 16 pieces of 1 to 300 bytes, from what the provider holds.
std::vector<std::string> Pieces(FuzzedDataProvider& in);

}  // namespace fuzzinput
