#pragma once
// Which rows of a table pass a list of filter rules. Pure: reads the table
// (shared read-only) and the rules; runs on its caller's thread, either the
// compute worker or the main thread while a file loads.

#include <cstdint>
#include <span>
#include <vector>

#include "frame/table.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

// One byte per row for `height` rows (data order): 1 when the row passes
// every rule (AND in list order), else 0. `enabled` is not looked at: callers
// pass the enabled rules. A rule that cannot be evaluated (column out of
// range, a value kind that does not fit the operator, a text operator on a
// non-text column, a pattern that does not compile) removes every row; a
// null cell fails every operator but IsNull/IsNotNull. Numbers compare under
// a total order (NaN equals NaN and lies above +inf, -0 equals +0); text
// columns under a number rule take part through the lenient cast. Contains
// and NotContains are unanchored RE2 searches (linear time).
std::vector<std::uint8_t> filter_row_mask(const frame::Table& table,
                                          std::span<const view::FilterRule> rules,
                                          std::size_t height);

}  // namespace velmora::compute
