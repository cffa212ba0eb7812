#pragma once
// The text of a filter pill in the rules bar. Main thread.

#include <string>

#include "buffer/table_buffer.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

// Whole numbers below 1e15 in magnitude as plain integers (3, and 0 for -0);
// everything else as the shortest text that reads back as the same double,
// positional, never with an exponent (0.1, 1e20 as 1 and twenty zeros,
// 0.0000001), or "NaN", "inf", "-inf".
std::string filter_number_text(double v);

// "{name} {symbol} {value}": Num as its number text, Str between double
// quotes (unescaped), Range as "lo..hi"; None gives "{name} {symbol}". The
// name is empty when the rule's column is past the buffer's names.
std::string filter_rule_caption(const buffer::TableBuffer& buffer, const view::FilterRule& rule);

}  // namespace velmora::compute
