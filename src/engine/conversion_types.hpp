#pragma once
// The records of the column conversion jobs: what is queued, what a
// classification leaves to apply, and what a cast or re-read sends back.
// Plain values; the queues live in the tab (main thread), the results are
// built on the job's thread and moved to the main thread whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/width_sampling.hpp"
#include "frame/types.hpp"
#include "numparse/classify.hpp"
#include "numparse/number_format.hpp"
#include "numparse/parse_number.hpp"
#include "view/col_type.hpp"

namespace velmora::engine {

// One queued text-to-number cast. A classification fills target_type and
// sentinels; a user request leaves both empty and the job picks Int64 when
// every value is a whole int64, else Float64.
struct PendingConversion {
  std::optional<frame::DataType> target_type;
  numparse::SentinelSet sentinels;
  std::uint64_t column = 0;
  numparse::NumberFormat format;
};

// A classification made ready for the tab on the job's thread, as if no
// column had a type override: the tab's thread then only moves the lists in
// (a wide table's are megabytes of fresh pages) and takes out the columns
// an override claims.
struct PreparedClassification {
  std::vector<numparse::ColumnClass> classes;  // as the classifier gave them
  std::vector<std::uint64_t> ambiguous;        // the Ambiguous columns, in class order
  // The Numeric columns whose failing texts are all null placeholders, in
  // class order: their casts, and their names and indices for the notice.
  std::vector<PendingConversion> casts;
  std::vector<std::string> cast_names;
  std::vector<std::uint64_t> cast_columns;
};

// One queued number-format change of a numeric column, with the column's
// type override from before the request so a failed re-read can put it back.
struct PendingReconvert {
  std::uint64_t column = 0;
  numparse::NumberFormat format;
  std::optional<view::ColTypeOverride> previous_type;
  // Set by the number format panel: the tab's choice before this format,
  // which a re-read that changed nothing puts back.
  std::optional<numparse::NumberFormat> previous_choice;
};

// Cells a conversion turned to null that held text before.
struct NulledCells {
  std::uint64_t column = 0;
  std::uint64_t count = 0;
};

// A request (by position in the job's list) the job could not carry out.
struct FailedColumn {
  std::size_t request = 0;
  std::string reason;
};

// What "sentinel_cast" and "reconvert" send back: the changed copy of the
// table, the user-visible losses, and (reconvert only) the columns left
// unchanged because the file could not be read again.
struct ConversionResult {
  buffer::TableBuffer table;
  std::vector<NulledCells> nulled;
  std::vector<FailedColumn> failed;
  // The grid's width sample of the new table's first rows, taken on the
  // job's thread, so the first draw after the swap does not sample them.
  std::optional<compute::HeadSample> head;
};

// A token that stands for a missing value: after trimming white space and
// upper-casing ASCII letters, one of - * . ? NA N/A NAN NULL NONE.
bool is_null_like(std::string_view token);

}  // namespace velmora::engine
