#pragma once
// Row order of a table under sort keys: one stable multi-column arg-sort,
// nulls first in every key, NaN above every number. Runs on the compute
// worker over a read-only snapshot; the arg-sort uses the TBB pool.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/sort.hpp"
#include "frame/table.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

// The arg-sort inputs for `keys` (most significant first), sharing the
// table's column data; nullopt when a key names a column the table lacks.
// `enabled` is not looked at.
std::optional<std::vector<frame::SortColumn>> sort_key_columns(const frame::Table& table,
                                                               std::span<const view::SortKey> keys);

// Empty when the buffer has no data. The identity order of the table's height
// when there are no keys, when a key's column does not exist (even if earlier
// keys are valid) and when the sort fails. Callers pass the enabled keys.
std::vector<std::uint32_t> sorted_row_order(const buffer::TableBuffer& table,
                                            std::span<const view::SortKey> keys);

}  // namespace velmora::compute
