#pragma once
// Unicode helpers over UTF-8 text. Inputs are assumed valid UTF-8 unless a
// function says otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text);

// Number of Unicode scalar values (counts bytes that are not continuation bytes).
std::size_t scalar_count(std::string_view text);

// Full (context-sensitive, length-changing) lower-casing in the root locale.
std::string to_lower_full(std::string_view text);

// Appends the UTF-8 form of `c`; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t c);

struct Utf8Check {
  bool valid = true;
  std::size_t error_offset = 0;  // first invalid byte when !valid
  // Length of an incomplete but so far valid sequence at the very end (0-3).
  // Such a tail is not an error: the rest of the character may follow.
  std::size_t incomplete_tail = 0;
};

// Validates UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
Utf8Check check_utf8(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
  Utf8Check c = check_utf8(bytes);
  return c.valid && c.incomplete_tail == 0;
}

// `bytes` as valid UTF-8 for showing: each invalid sequence (a bad lead byte
// and the continuation bytes after it, or a cut-off tail) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace velmora
