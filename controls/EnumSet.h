#pragma once
// A set of up to eight values of an enumeration in one byte: bit n stands for
// the value of ordinal n.

#include <cstdint>
#include <initializer_list>

namespace controls {

template <typename E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> values) {
    for (E value : values) bits_ |= Bit(value);
  }
  constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  static constexpr std::uint8_t Bit(E value) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(value)); }
  std::uint8_t bits_ = 0;
};

}  // namespace controls
