/*
 * Turns one cell text into a double, an int64 or both: the text is scanned once into a Shape, and
 * values come only from that Shape. The cell variants rule out absent cells and sentinels first,
 * then use the plain parsers.
 */
#include "numparse/parse_number.hpp"

#include "numparse/number_shape.hpp"

namespace velmora::numparse {

namespace {

bool is_sentinel(std::string_view cell, const SentinelSet& sentinels) {
  // This absl build has its own string_view type.
  return !sentinels.empty() && sentinels.contains(absl::string_view(cell.data(), cell.size()));
}

}  // namespace

std::optional<ParsedNumber> parse_number_exact(std::string_view text, NumberFormat format) {
  auto shape = detail::scan(text, format);
  if (!shape) return std::nullopt;
  // Both values come from the digits: 9007199254740993 stays exact as integer while the double
  // rounds to 9007199254740992.
  return ParsedNumber{detail::to_double(*shape, format), detail::exact_integer(*shape, format)};
}

std::optional<double> parse_number(std::string_view text, NumberFormat format) {
  auto shape = detail::scan(text, format);
  if (!shape) return std::nullopt;
  return detail::to_double(*shape, format);
}

std::optional<std::int64_t> parse_integer(std::string_view text, NumberFormat format) {
  auto shape = detail::scan(text, format);
  if (!shape) return std::nullopt;
  // With a decimal point, 5.00 gives 5, but 5.01 and 9223372036854775808 give nothing although the
  // scan accepts them.
  return detail::exact_integer(*shape, format);
}

bool check_number(std::string_view text, NumberFormat format, bool* whole_int64) {
  auto shape = detail::scan(text, format);
  // A rejected text leaves *whole_int64 unwritten, so read it only after true.
  if (!shape) return false;
  *whole_int64 = detail::fits_int64(*shape, format);
  return true;
}

std::optional<double> parse_cell_with_sentinels(std::optional<std::string_view> cell,
                                                const SentinelSet& sentinels, NumberFormat format) {
  // Sentinels are tested before parsing, so a numeric one such as -999 counts as missing, while "
  // -999" does not match it and parses.
  if (!cell || is_sentinel(*cell, sentinels)) return std::nullopt;
  return parse_number(*cell, format);
}

std::optional<std::int64_t> parse_integer_cell_with_sentinels(std::optional<std::string_view> cell,
                                                              const SentinelSet& sentinels,
                                                              NumberFormat format) {
  if (!cell || is_sentinel(*cell, sentinels)) return std::nullopt;
  return parse_integer(*cell, format);
}

}  // namespace velmora::numparse
