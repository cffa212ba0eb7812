#pragma once
// Width statistics of a table's columns: how long the values are when written
// as text, with the digit shape of numeric columns. The grid samples the
// first rows synchronously; the two width jobs sample every row.
//
// Text forms are those of frame::cast_to_string (integers as plain digits,
// floats as shortest round-trip positional text, booleans "true"/"false"),
// measured without building the text column: each value is written into a
// stack buffer by the same writer the cast uses.
//
// Thread affinity: the functions touch only their arguments and may run on
// any thread; the row passes run in parallel on the TBB pool. The job bodies
// run on their own short-lived job thread.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "grid_state/width_sample.hpp"

namespace velmora::compute {

using grid::WidthSample;

// Every row: the jobs' limit.
inline constexpr std::uint64_t kAllRows = std::numeric_limits<std::uint64_t>::max();

// The grid's row limit for its synchronous sample: 100000 cells spread over
// the columns (counted as at least 1), clamped to 100..10000 rows.
std::uint64_t grid_sample_row_limit(std::size_t column_count);

// One WidthSample per data column, in column order, from the first
// min(limit, rows) rows in data order. Empty without data or without
// columns; all zeros per column when no row is sampled. A raised `cancel`
// stops early (the partial list is then meaningless; callers drop it).
std::vector<WidthSample> sample_column_widths(const buffer::TableBuffer& buffer,
                                              std::uint64_t limit,
                                              const std::atomic<bool>* cancel = nullptr);

// The samples of a table's first `rows` rows, one per column.
struct HeadSample {
  std::vector<WidthSample> samples;
  std::uint64_t rows = 0;
};

// The grid's synchronous sample of `buffer`: its first grid_sample_row_limit(
// column count) rows, or all of them when fewer.
HeadSample sample_grid_head(const buffer::TableBuffer& buffer,
                            const std::atomic<bool>* cancel = nullptr);

// The grid's synchronous sample taken chunk by chunk as a load reads them, so
// the load worker takes it instead of the UI thread: after each add, sample()
// equals sample_column_widths(<the chunks added so far>, grid_sample_row_limit(
// column count)). A chunk whose column count or column types differ from
// the first's stops it (sample() is then empty for good). Not thread-safe;
// the worker owns it.
class HeadWidthSampler {
 public:
  HeadWidthSampler();
  ~HeadWidthSampler();
  HeadWidthSampler(HeadWidthSampler&&) noexcept;
  HeadWidthSampler& operator=(HeadWidthSampler&&) noexcept;

  // Takes the chunk's first rows up to the limit; nothing once full().
  void add(const frame::Table& chunk);
  // The limit is reached, or a chunk stopped it.
  bool full() const;
  // Empty before a row was taken and once stopped.
  std::optional<HeadSample> sample() const;

 private:
  struct Columns;
  std::unique_ptr<Columns> columns_;
  std::uint64_t limit_ = 0;
  std::uint64_t rows_ = 0;
  bool stopped_ = false;
};

// Nearest-rank percentile by selection: the element a full ascending sort
// would put at index min(n - 1, ceil(p * n) - 1) (0 when that is negative).
// Reorders `lengths` in place (no full sort). 0 for an empty list.
std::uint32_t length_percentile(std::span<std::uint32_t> lengths, double p);

// The 0-based rank index length_percentile selects for n >= 1 elements.
std::size_t percentile_rank_index(std::size_t n, double p);

// Characters of the text form of rows [0, out.size()) of `col` (0 for a
// null), written to `out`; out.size() must not exceed col.size(). Runs in
// parallel; a raised `cancel` leaves the rest of `out` unwritten.
void text_lengths(const frame::Column& col, std::span<std::uint32_t> out,
                  const std::atomic<bool>* cancel = nullptr);

// "width_scan": the full sample taken once a load has ended. The row count
// and data version are echoed so the pump can tell whether the samples still
// describe the tab's table.
struct WidthScanRequest {
  buffer::TableBuffer table;  // a clone: columns shared read-only
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
};

struct WidthScanResult {
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
  std::vector<WidthSample> samples;
};

// The unlabelled width job that serves one "Fit to data" request; the pump
// keeps the request, row count and data version beside its slot.
struct WidthSampleRequest {
  buffer::TableBuffer table;
};

struct WidthSampleResult {
  std::vector<WidthSample> samples;
};

// Job bodies for spawn_job: sample every row, release the snapshot, and
// return the result (nullopt once `cancel` is raised: the slot was dropped
// and nobody reads it). spawn_job sends it and asks for the repaint.
std::optional<WidthScanResult> width_scan_job(WidthScanRequest request,
                                              const std::atomic<bool>& cancel);
std::optional<WidthSampleResult> width_sample_job(WidthSampleRequest request,
                                                  const std::atomic<bool>& cancel);

}  // namespace velmora::compute
