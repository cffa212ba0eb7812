/*
 * Builds a pill's text from the column's name, the operator's symbol and whichever operand the
 * rule's variant holds.
 */
#include "compute/filter_caption.hpp"

#include <fmt/format.h>
#include <cmath>

#include "frame/value.hpp"

namespace velmora::compute {

std::string filter_number_text(double v) {
  // The magnitude test fails for infinities and NaN, so the cast only sees values that an int64
  // can hold: 3.0 gives "3", while 2.5 and 1e15 go on to round_trip_float.
  if (std::fabs(v) < 1e15 && std::trunc(v) == v) {
    return fmt::format("{}", static_cast<std::int64_t>(v));
  }
  return frame::round_trip_float(v);
}

std::string filter_rule_caption(const buffer::TableBuffer& buffer, const view::FilterRule& rule) {
  const std::string_view name =
      rule.col < buffer.names.size() ? std::string_view(buffer.names[rule.col]) : "";
  const std::string_view symbol = view::filter_op_symbol(rule.op);
  std::string value;
  if (const double* v = std::get_if<double>(&rule.value)) {
    value = filter_number_text(*v);
  } else if (const std::string* s = std::get_if<std::string>(&rule.value)) {
    value = fmt::format("\"{}\"", *s);
  } else if (const view::FilterRange* r = std::get_if<view::FilterRange>(&rule.value)) {
    value = fmt::format("{}..{}", filter_number_text(r->lo), filter_number_text(r->hi));
  } else {
    // No operand alternative matched, so the caption ends at the symbol without a trailing space.
    return fmt::format("{} {}", name, symbol);
  }
  return fmt::format("{} {} {}", name, symbol, value);
}

}  // namespace velmora::compute
