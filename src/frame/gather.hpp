#pragma once
// Gathering rows by index: the values of rows[0], rows[1], ... as a new
// column of one chunk (several for more text than one chunk can address).

#include <cstdint>
#include <span>

#include "core/result.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::frame {

// InvalidArgument when an index is not below col.size(). Runs in parallel
// for long index lists.
Result<Column> gather(const Column& col, std::span<const std::uint32_t> rows);

// Every column gathered at the same rows; names kept.
Result<Table> gather(const Table& table, std::span<const std::uint32_t> rows);

}  // namespace velmora::frame
