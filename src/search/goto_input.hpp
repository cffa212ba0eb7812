#pragma once
// The go-to grammar of the search bar: a row number, a relative move, a
// percentage, row:column, or a column given by name or by :number. Pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "grid_state/grid_state.hpp"

namespace velmora::search {

// The target of `text` (row a 0-based display position, column a data
// column), or none when the text fits no rule. `row_count` is the number of
// display rows; relative moves start from `current`. `names` are the
// table's column names by data index, `visible` the display order.
std::optional<grid::GotoRequest> parse_goto_input(std::string_view text, std::uint64_t row_count,
                                                  std::uint64_t current,
                                                  std::span<const std::string> names,
                                                  std::span<const std::size_t> visible);

// A 1-based display position ("3", "+3") or the first visible column whose
// name equals the trimmed text ignoring ASCII letter case, else the first
// hidden one in data order (the caller selects nothing in it but still goes
// to the row). A number never falls back to a name.
std::optional<std::size_t> find_goto_column(std::span<const std::size_t> visible,
                                            std::span<const std::string> names,
                                            std::string_view text);

}  // namespace velmora::search
