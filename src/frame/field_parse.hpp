#pragma once
// The number grammar of the data layer, shared by the CSV reader's type
// inference, the lenient text casts and the load worker's repair check, so
// that all of them agree on which texts are numbers.
//
// Integer: [+-]? digits, exactly representable in 64 bits (never via double).
// Float:   [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
//          or [+-]? (inf | infinity | nan), any letter case.
// No surrounding white space is accepted; callers trim where their rules say so.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::frame {

std::optional<std::int64_t> parse_int64(std::string_view s);
// [+-]? digits, of any length: an integer whether or not 64 bits hold it.
bool is_integer_text(std::string_view s);
// Correctly rounded; values beyond the double range become ±inf.
std::optional<double> parse_float64(std::string_view s);

}  // namespace velmora::frame
