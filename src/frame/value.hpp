#pragma once
// One cell read as a typed value, and the layer's standard display text.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::frame {

// monostate = null. A string_view points into column data and lives as long
// as any Column sharing that chunk.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string_view>;

inline bool is_null(const Value& v) {
  return std::holds_alternative<std::monostate>(v);
}

// Display text of a float: whole numbers below 999999 in magnitude get one
// decimal (3.0); otherwise the shortest round-trip text when it has at most 9
// characters (whole numbers then in shortest exponent form, 1e6); otherwise 6
// fixed decimals with trailing zeros removed when 1e-6 <= |v| <= 999999; else
// exponent form with 4 decimals (1.2346e8). NaN is "NaN", infinities "inf"/"-inf".
std::string display_float(double v);

// The standard display text: "" for null, texts unchanged, "true"/"false",
// integers as plain digits, floats by display_float.
std::string display_text(const Value& v);

// Shortest text that reads back as exactly v, positional (never an exponent).
// Used where the text must preserve the value, unlike display_float.
std::string round_trip_float(double v);

// The shortest text that reads back as exactly v, with an exponent when that
// is shorter (1e20, 5e-7); NaN and infinities as display_float writes them.
std::string shortest_float(double v);

// The text of a float that leaves the program: the display's text where it
// reads back as exactly v, else shortest_float.
std::string exact_float(double v);

// display_text with floats by exact_float: the text of a cell that leaves
// the program (a copy) or that a search matches against, which must stand
// for the very value the file holds, never the grid's rounded display.
std::string exact_text(const Value& v);

}  // namespace velmora::frame
