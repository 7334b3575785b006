#pragma once
// Helpers for checking the listing parser line by line.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/ListingParser.h"

// The parser run on a heap copy of exactly the line's bytes, with no
// terminator behind it, so that the ASan build sees any read past the line.
inline std::optional<transfer::ListingEntry> ParseExactCopy(std::string_view line) {
  const std::unique_ptr<char[]> bytes(new char[line.size()]);
  if (!line.empty()) std::memcpy(bytes.get(), line.data(), line.size());
  return transfer::ParseListingLine({bytes.get(), line.size()});
}

// One text for an entry or its absence, so that a failure shows all four values.
inline std::string Describe(const std::optional<transfer::ListingEntry>& e) {
  if (!e) return "no entry";
  return std::string(e->isDir ? "dir" : "file") + " name=[" + e->name + "] size=[" + e->size + "] date=[" +
         e->date + "]";
}
