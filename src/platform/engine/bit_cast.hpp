#pragma once
// std::bit_cast, also where the standard library does not offer it yet (the web build's libc++).
#include <type_traits>

namespace bm::engine {

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "BitCast needs trivially copyable types");
  return __builtin_bit_cast(To, from);
}

}  // namespace bm::engine
