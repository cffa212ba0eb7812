#pragma once
// Scalar text forms of the writer: floats and escaped strings.

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::ron {

// The shortest significant digits that read back as the same value, laid out
// positionally (never an exponent), ".0" added when there is no fraction;
// "inf", "-inf", "NaN", "-NaN" (sign bit set), "-0.0".
void append_f64(std::string& out, double v);
void append_f32(std::string& out, float v);

// `"text"` with `\\ \" \' \t \n \r \0` escaped and every character that is
// not printable or that extends a grapheme written as `\u{hex}`. Fails when
// `text` is not valid UTF-8; nothing is appended then.
Result<void> append_quoted(std::string& out, std::string_view text);

// `'c'` escaped like a string character.
void append_char(std::string& out, char32_t c);

// `b"bytes"`: printable ASCII raw, the usual short escapes, `\xHH` otherwise.
void append_bytes(std::string& out, std::string_view bytes);

}  // namespace velmora::ron
