#pragma once
// The width statistics and first fit of a table of very many columns, made
// on a job: sampling the head and fitting hundreds of thousands of columns
// maps tens of megabytes, which on the main thread costs frames of 100 ms
// and more. The frame draws with the widths it has (the minimum widths
// before the first fit) until the job's result is moved in, a frame or two
// later. Narrower tables keep building them within the frame.
//
// The functions run on the main thread; the job body touches only what it
// was handed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "core/job.hpp"
#include "core/repaint.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_state/layout_cache.hpp"

namespace velmora::grid {

// Below this many columns the statistics and the fit cost a frame a few
// milliseconds and stay synchronous.
inline constexpr std::size_t kWidthJobMinColumns = 32768;

struct WidthJobInputs {
  const buffer::TableBuffer* table = nullptr;
  std::uint64_t data_version = 0;  // of `table`
  // The tab's head sample of this data version (null when it has none). A
  // job lends it while it runs and hands it back with its result.
  std::vector<WidthSample>* head = nullptr;
  std::uint64_t head_rows = 0;
  FitParams fit;  // what the job's first fit is made with
  // Run on the job: the widget's column list for `columns` data columns,
  // touched there; may be empty.
  std::function<std::shared_ptr<void>(std::size_t columns)> widget_columns;
  JobSpawner* spawner = nullptr;
  RepaintHandle repaint;
  std::size_t min_columns = kWidthJobMinColumns;
};

enum class StatisticsState : std::uint8_t { Ready, Pending };

// The statistics step of a frame. Statistics and a fit made for another
// data version are dropped first (drop_statistics_of_other_data). Below
// `min_columns` columns, without a spawner, without the table's data or when
// no job can be started: as ensure_width_statistics, at once. Otherwise the
// cache's job is polled; a result that still describes the table (same data
// version and column count, no statistics set meanwhile) becomes the cache's
// statistics and, with the measures it was made at, the fitted widths; a job
// is started when statistics are missing and none runs. Pending while
// statistics are missing and a job runs.
StatisticsState ensure_width_statistics_in_background(GridLayoutCache& cache,
                                                      std::optional<FittedWidths>& fitted,
                                                      const WidthJobInputs& in);

// The job's body: the statistics of `table`'s first rows, from `head`
// when `head_rows` > 0 (a sample that head_sample_fits the table), else
// sampled here, and their fit with `fit`. Nothing once `cancel` is raised.
std::optional<WidthJobResult> build_width_statistics(frame::Table table,
                                                     std::vector<WidthSample> head,
                                                     std::uint64_t head_rows, const FitParams& fit,
                                                     std::uint64_t data_version,
                                                     const std::atomic<bool>* cancel = nullptr);

}  // namespace velmora::grid
