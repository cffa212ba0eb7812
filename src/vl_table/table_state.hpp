#pragma once
// The table's persisted state: the width of every column the user sized or
// the table measured, and the width available at the last show. Stored as
// compact RON, e.g. `(col_widths:{3:12.5},parent_width:Some(800.0))`.
// GUI-free.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vl_table/ids.hpp"

namespace vl_table {

struct TableState {
  std::map<Id, float> col_widths;  // keyed by column identity
  std::optional<float> parent_width;
  friend bool operator==(const TableState&, const TableState&) = default;
};

std::string table_state_to_ron(const TableState& state);

// Nothing when the text does not parse as a TableState. Unknown fields are
// skipped; a missing parent_width reads as none.
std::optional<TableState> table_state_from_ron(std::string_view text);

}  // namespace vl_table
