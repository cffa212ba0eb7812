#pragma once
// Lenient UTF-8 decoding for display: text from data files may hold any
// bytes, and every byte must show as something. Invalid or truncated
// sequences, overlongs and surrogates decode to U+FFFD, one per bad byte.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/unicode.hpp"

namespace velmora::kit {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the scalar at `pos` and moves `pos` past it. `pos` < text.size().
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// Scalar count as decode_utf8 sees it (bad bytes count one each).
std::size_t decoded_length(std::string_view text);

// Appends the UTF-8 form of `c` (U+FFFD for values that are not scalars).
using velmora::append_utf8;

// The first `n` scalars of `text` (all of it when shorter), as bytes.
std::string_view utf8_prefix(std::string_view text, std::size_t n);

}  // namespace velmora::kit
