#pragma once
// The bodies of the "rechunk", "sentinel_classify" and "sentinel_cast" jobs
// and the column parse they share with "reconvert". Each works on the
// snapshot it is given and never touches a tab: safe on any thread.

#include <cstdint>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "engine/conversion_types.hpp"
#include "frame/column.hpp"
#include "numparse/classify.hpp"

namespace velmora::engine {

// Runs of small chunks (below kSmallChunkRows rows each, such as a load's
// short first batch or the chunks of a conversion) are merged into chunks of
// up to kMergedChunkRows rows; larger chunks are kept as they are, shared
// with the tab. Random access costs a search over the chunk list, so
// merging large chunks gains little, and copying them would double the
// table's memory while the tab still holds the original.
inline constexpr std::size_t kSmallChunkRows = std::size_t{1} << 16;
inline constexpr std::size_t kMergedChunkRows = std::size_t{1} << 20;
frame::Column merge_small_chunks(const frame::Column& column);

// The table with the small chunks of its columns merged; a table without
// data unchanged.
buffer::TableBuffer rechunk_job(buffer::TableBuffer table);

// The Numeric and Ambiguous classes of the table's text columns.
std::vector<numparse::ColumnClass> sentinel_classify_job(const buffer::TableBuffer& table,
                                                         std::uint8_t delimiter);

// Casts each queued text column to numbers, then reverts each listed column
// to text (by index, so duplicate names cannot pick the wrong one), then
// recomputes the value ranges. Missing columns, columns of the wrong type and
// indices past the table are skipped. For user casts (no target type), the
// cells that held text and became null are counted.
ConversionResult sentinel_cast_job(std::vector<PendingConversion> casts, buffer::TableBuffer table,
                                   std::vector<std::uint64_t> to_text);

// Int64 when every number of the text column is a whole int64 under
// `format`, else Float64.
frame::DataType number_target_type(const frame::Column& text, numparse::NumberFormat format);

// A text column read as numbers of `target` (Int64 or Float64): null for a
// null cell, a sentinel (exact bytes), a text that is not a number, and for
// Int64 a number that is not a whole int64. Integers are read exactly from
// the digits, never through a double. `*nulled` receives the count of cells
// that held text and became null. Runs of small chunks become one chunk, as
// rechunk_job merges them; bigger chunks keep their bounds and are parsed in
// parallel.
frame::Column parse_text_column(const frame::Column& text, const numparse::SentinelSet& sentinels,
                                numparse::NumberFormat format, frame::DataType target,
                                std::uint64_t* nulled);

}  // namespace velmora::engine
