/*
 * Gives a wide table its column statistics and first fit without holding up the frame that asks
 * for them. Each frame first drops what belongs to other data, then polls the one job slot in the
 * cache and either takes a result, starts a job or builds the statistics at once. The job gets
 * copies of its inputs plus a head sample moved out of the tab's record, which travels back inside
 * the result. A result carries the data version and column count it was made from, and these are
 * checked before the cache changes.
 */
#include "grid_model/width_job.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "compute/width_sampling.hpp"
#include "core/background_drop.hpp"
#include "core/cancel.hpp"
#include "view/visible_order.hpp"

namespace velmora::grid {
namespace {

// A NaN never equals itself, so a measure recorded as NaN would differ from every later one; zero
// is stored instead.
float finite_or_zero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

// Once statistics exist, this path stays open only while the cache's job counts as running, so
// that its result is still collected and the lent head can return.
bool use_job(const GridLayoutCache& cache, const WidthJobInputs& in) {
  const buffer::TableBuffer& t = *in.table;
  // Without the table's data the names alone would have to be copied for
  // the job; there is nothing to sample then either.
  return in.spawner != nullptr && t.column_count() >= in.min_columns && t.frame &&
         t.frame->width() == t.names.size() && (cache.width_job.running() || !cache.statistics);
}

// Capacity decides, not size: a list of capacity 0 takes the job's 40000 elements, while an equal
// or larger one stays. The smaller list ends up in the result and is released with it.
template <class T>
void adopt_list(std::vector<T>& into, std::vector<T>& from) {
  if (from.capacity() > into.capacity()) std::swap(into, from);
}

// The job's touched lists replace smaller ones of the layout and the widget.
void adopt_storage(GridLayoutCache& cache, WidthJobResult& r) {
  ColumnLayout& l = cache.columns;
  adopt_list(l.widths, r.widths);
  adopt_list(l.wrap, r.wrap);
  adopt_list(l.key_widths, r.key_widths);
  adopt_list(l.key_wrap, r.key_wrap);
  if (r.widget_columns) {
    // Assigning over the old spare list would let go of it on this thread, so it is handed off
    // first.
    drop_in_background(std::move(cache.width_job.spare_columns));
    cache.width_job.spare_columns = std::move(r.widget_columns);
  }
  adopt_list(cache.width_job.spare_edges, r.edges);
}

// Moves a current result in; hands the lent head sample back to the tab when
// its record still waits for it.
void take_result(GridLayoutCache& cache, std::optional<FittedWidths>& fitted,
                 const WidthJobInputs& in, WidthJobResult r) {
  // A record that was refilled meanwhile, or that counts another number of rows, keeps what it
  // has.
  if (in.head != nullptr && in.head->empty() && in.head_rows == r.head_rows)
    *in.head = std::move(r.head);
  const bool current = r.data_version == in.data_version && r.columns == in.table->column_count() &&
                       !cache.statistics;
  if (current) {
    cache.statistics = std::move(r.statistics);
    if (fitted) drop_in_background(std::move(*fitted));
    fitted = std::move(r.fitted);
    // These are the measures the job fitted with, which can differ from this frame's if the window
    // changed while it ran.
    cache.width_at_fit = r.width;
    cache.text_scale_at_fit = r.text_scale;
    cache.pixels_per_point_at_fit = r.pixels_per_point;
    cache.scroll_bar_at_fit = r.scroll_bar;
    cache.compact_at_fit = r.compact_numbers;
    cache.ch_at_fit = r.ch;
    cache.fit_serial = view::next_cache_serial();
    adopt_storage(cache, r);
  }
  // Whatever was not moved out, including a whole outdated result, is freed away from the frame.
  drop_in_background(std::move(r));
}

bool start_job(GridLayoutCache& cache, const WidthJobInputs& in) {
  const buffer::TableBuffer& t = *in.table;
  // Lent only when it is what the statistics would sample; the job samples
  // the head itself otherwise.
  auto lent = std::make_shared<std::vector<WidthSample>>();
  std::uint64_t lent_rows = 0;
  if (in.head != nullptr && head_sample_fits(t, SampledHead{*in.head, in.head_rows})) {
    *lent = std::move(*in.head);
    // A moved-from vector has no specified content; take_result relies on finding this one empty
    // before it puts the sample back.
    in.head->clear();
    lent_rows = in.head_rows;
  }
  // The closure holds its own table, fit and version, so the job never reads the cache or the
  // inputs of a frame that has passed.
  const bool started = spawn_job(
      cache.width_job.slot, std::string(),
      [table = *t.frame, lent, lent_rows, fit = in.fit, version = in.data_version,
       widget = in.widget_columns](const std::atomic<bool>& cancel) mutable {
        std::optional<WidthJobResult> r = build_width_statistics(std::move(table), std::move(*lent),
                                                                 lent_rows, fit, version, &cancel);
        if (r && widget) r->widget_columns = widget(r->columns);
        return r;
      },
      *in.spawner, in.repaint);
  // The shared pointer keeps the sample reachable here after the closure was given away, so a
  // failed start loses nothing.
  if (!started && lent_rows > 0) *in.head = std::move(*lent);
  return started;
}

}  // namespace

std::optional<WidthJobResult> build_width_statistics(frame::Table table,
                                                     std::vector<WidthSample> head,
                                                     std::uint64_t head_rows, const FitParams& fit,
                                                     std::uint64_t data_version,
                                                     const std::atomic<bool>* cancel) {
  buffer::TableBuffer b;
  // The names are read before the table is moved into the buffer below.
  b.names = table.names();
  b.ranges = std::vector<buffer::ColumnRange>(b.names.size());
  b.frame = std::move(table);
  WidthJobResult r;
  r.data_version = data_version;
  r.columns = b.names.size();
  if (head_rows > 0) {
    r.statistics = column_width_profiles(b, head);
  } else {
    r.statistics = column_width_profiles(b, compute::sample_grid_head(b, cancel).samples);
  }
  // Checked after the sampling, so that profiles from a sampling cut short never become a result.
  if (is_cancelled(cancel)) return std::nullopt;
  fit_columns_into(r.fitted, r.statistics, fit);
  r.width = finite_or_zero(fit.available_width);
  r.text_scale = finite_scale(fit.scale);
  r.pixels_per_point = finite_scale(fit.pixels_per_point);
  r.scroll_bar = std::max(finite_or_zero(fit.scroll_bar), 0.0f);
  r.compact_numbers = fit.compact_numbers;
  r.ch = fit_digit_width(fit);
  r.head = std::move(head);
  r.head_rows = head_rows;
  // Touched here (resized, then emptied where the frame appends).
  const std::size_t n = r.columns;
  r.widths.resize(n);
  r.wrap.resize(n);
  r.key_widths.resize(n);
  r.key_wrap.resize(n);
  // The gutter and n data columns make n + 1 widget columns, which have n + 2 edges: 40000 columns
  // need 40002.
  r.edges.resize(n + 2);
  return r;
}

StatisticsState ensure_width_statistics_in_background(GridLayoutCache& cache,
                                                      std::optional<FittedWidths>& fitted,
                                                      const WidthJobInputs& in) {
  // Must come before use_job, which would take statistics of other data as a reason not to start a
  // job.
  drop_statistics_of_other_data(cache, fitted, in.data_version);
  if (use_job(cache, in)) {
    JobPoll<WidthJobResult> poll = poll_job_result(cache.width_job.slot);
    if (poll.state == JobState::Pending) return StatisticsState::Pending;
    if (poll.state == JobState::Ready) take_result(cache, fitted, in, std::move(*poll.value));
    // A job that died is not tried again: this frame builds them instead.
    if (poll.state != JobState::Died) {
      // Still missing after an outdated result was thrown away; the replacement job then starts in
      // this same frame.
      if (cache.statistics) return StatisticsState::Ready;
      if (start_job(cache, in)) return StatisticsState::Pending;
    }
  }
  // By now start_job has given back any head it took, so a failed start can still use the sample
  // here.
  std::optional<SampledHead> head;
  if (in.head != nullptr) head = SampledHead{*in.head, in.head_rows};
  ensure_width_statistics(cache, *in.table, head);
  return StatisticsState::Ready;
}

}  // namespace velmora::grid
