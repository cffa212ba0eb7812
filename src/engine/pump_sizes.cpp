// Steps 13 to 15 of the job pump: the line counts of wrapped rows
// ("heights"), the full width sample taken once a load has ended
// ("width_scan"), and the unlabelled width job that serves queued "Fit to
// data" requests one at a time. Main thread only.
//
// A job that cannot be started leaves its request where it was, so the next
// frame tries again. Emptying a slot abandons its job and raises its cancel
// flag; the job then sends nothing.

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "compute/width_sampling.hpp"
#include "core/job.hpp"
#include "engine/heights_job.hpp"
#include "engine/jobs.hpp"
#include "engine/pump_steps.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_model/width_mode.hpp"

namespace velmora::engine::pump {
namespace {

constexpr std::string_view kHeightsLabel = "heights";
constexpr std::string_view kWidthScanLabel = "width_scan";
// A text column counts as outdated once a new sample wants it this much
// wider; a numeric one as soon as a number would not fit at all.
constexpr float kOutdatedSlack = 2.0f;

// --- heights -------------------------------------------------------------

// Keeps the row that was at the top of the view there under the new heights.
void hold_scroll_position(TabDocument& tab) {
  grid::GridState& g = tab.grid;
  if (g.resizing_column) return;
  if (g.top_anchor) {
    g.restore_scroll = g.top_anchor;
  } else if (tab.table_viewport && !g.scroll_to_row) {
    // A scroll already asked for (a restored row, a key) is left to run.
    g.scroll_to_row = tab.table_viewport->shown_top_row();
    g.align_top = true;
  }
}

bool heights_up_to_date(const TabDocument& tab, const grid::WrapRequest& wrap) {
  const grid::RowHeightIndex& idx = tab.row_heights;
  return tab.heights_key == wrap && idx.built && idx.default_lines == 0 &&
         idx.row_count == tab.display_rows->size() && !tab.heights_wanted;
}

// --- width scan ----------------------------------------------------------

// The width in characters the sample asks for, as the automatic fit counts it.
float sampled_width(const grid::WidthSample& s, bool text) {
  if (text) {
    const float longest = static_cast<float>(s.max_len);
    return longest - static_cast<float>(s.p95_len) <= 10.0f ? longest
                                                            : static_cast<float>(s.p95_len);
  }
  std::uint64_t w = s.int_digits;
  if (s.negative) w += 1;
  if (s.int_digits >= 5) w += (s.int_digits - 1) / 3;  // thousands separators
  if (s.frac_digits > 0) w += s.frac_digits + 1;       // the point and the fraction
  return static_cast<float>(w);
}

bool has_width_override(const view::ViewSpec& v, std::size_t column) {
  return column < v.col_widths.size() && v.col_widths[column].has_value();
}

enum class Outdated { None, TextOnly, Number };

// Whether some automatically sized column would now be wider than it was
// fitted (text: by more than kOutdatedSlack characters), and whether a
// numeric one is among them. Without the fit's statistics nothing is known.
std::optional<Outdated> automatic_widths_outdated(const TabDocument& tab,
                                                  std::span<const grid::WidthSample> samples) {
  const std::optional<grid::ColumnWidthStats>& stats = tab.layout_cache.statistics;
  if (!stats) return std::nullopt;
  const std::size_t n = std::min(stats->profiles.size(), stats->shapes.size());
  constexpr std::uint8_t kTextKind = 2;
  Outdated found = Outdated::None;
  for (std::size_t i = 0; i < n && i < samples.size(); ++i) {
    if (has_width_override(tab.view, i)) continue;
    const bool text = stats->shapes[i].kind == kTextKind;
    const float w = sampled_width(samples[i], text);
    if (w > stats->profiles[i].width_chars + (text ? kOutdatedSlack : 0.0f)) {
      if (!text) return Outdated::Number;
      found = Outdated::TextOnly;
    }
  }
  return found;
}

// A cut number reads as another number ("9,999,…" for 9,999,999), so a
// current sample that finds a numeric column too narrow refits every
// automatic width from it at once. Text that grew is only flagged
// (widths_outdated): a cut text still shows its "…".
void check_automatic_widths(TabDocument& tab, std::span<const grid::WidthSample> samples,
                            bool sample_current) {
  const std::optional<Outdated> outdated = automatic_widths_outdated(tab, samples);
  if (!outdated) return;
  if (*outdated == Outdated::Number && sample_current && tab.buffer.has_data()) {
    tab.layout_cache.statistics = grid::column_width_profiles(tab.buffer, samples);
    tab.fitted_widths.reset();
    tab.widths_outdated = false;
    return;
  }
  tab.widths_outdated = *outdated != Outdated::None;
}

// A fitted width whose statistic moved is kept as a manual width of the same size.
void demote_stale_fits(view::ViewSpec& v, std::span<const grid::WidthSample> samples) {
  for (std::size_t i = 0; i < v.col_widths.size(); ++i) {
    std::optional<view::ColumnWidth>& w = v.col_widths[i];
    if (!w || w->source != view::WidthSource::Fit) continue;
    if (i >= samples.size() || w->at_stat != samples[i].max_len) {
      w->source = view::WidthSource::Manual;
    }
  }
}

void apply_width_scan(TabDocument& tab, compute::WidthScanResult r) {
  const bool current = r.data_version == tab.data_version && r.row_count == tab.buffer.row_count();
  check_automatic_widths(tab, r.samples, current);
  demote_stale_fits(tab.view, r.samples);
  tab.latest_width_sample = WidthSampleRecord{std::move(r.samples), r.row_count, r.data_version};
}

// --- width fits ----------------------------------------------------------

void take_fit_requests(TabDocument& tab) {
  std::vector<grid::WidthFitRequest> posted = std::exchange(tab.grid.pending_fit_requests, {});
  for (grid::WidthFitRequest& req : posted) {
    if (tab.width_fit_queue.empty() && tab.width_fit_slot.empty()) {
      tab.width_fit_started = tab.gui_context.now();
    }
    tab.width_fit_queue.push_back(std::move(req));
  }
}

void finish_fit(TabDocument& tab) {
  tab.width_fit_request.reset();
  if (tab.width_fit_queue.empty()) tab.width_fit_started.reset();
}

void apply_width_fit(TabDocument& tab, compute::WidthSampleResult r) {
  const WidthFitInFlight fit = std::move(*tab.width_fit_request);
  finish_fit(tab);
  tab.latest_width_sample =
      WidthSampleRecord{std::move(r.samples), fit.row_count, fit.data_version};
  // A conversion since the start changed what the sample describes.
  if (fit.data_version != tab.data_version) return;
  const grid::WidthFitRequest& req = fit.request;
  const std::span<const grid::WidthSample> samples = tab.latest_width_sample->samples;
  grid::apply_width_mode(tab.view, grid::WidthInputs{tab.buffer, samples}, req.columns,
                         grid::WidthMode::FitToData, req.ch, req.scale, req.auto_wrap_aspect,
                         req.fit_wrap_aspect);
}

void start_width_fit(TabDocument& tab) {
  WidthFitInFlight fit{std::move(tab.width_fit_queue.front()), tab.buffer.row_count(),
                       tab.data_version};
  tab.width_fit_queue.pop_front();
  compute::WidthSampleRequest req{buffer::clone_table_buffer(tab.buffer)};
  const bool started = spawn_job(
      tab.width_fit_slot, std::string(),
      [req = std::move(req)](const std::atomic<bool>& cancel) mutable {
        return compute::width_sample_job(std::move(req), cancel);
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
  if (started) {
    tab.width_fit_request = std::move(fit);
  } else {
    tab.width_fit_queue.push_front(std::move(fit.request));  // served first next frame
  }
}

}  // namespace

void run_heights_step(TabDocument& tab) {
  if (std::optional<HeightsResult> r = poll_job_result(tab.heights_slot, kHeightsLabel)) {
    hold_scroll_position(tab);
    apply_heights_result(tab.row_heights, std::move(*r));
  }
  const std::optional<grid::WrapRequest>& wrap = tab.grid.wrap_request;
  if (!wrap) {
    tab.heights_key.reset();
    tab.heights_wanted = false;
    tab.heights_slot.clear();
    return;
  }
  if (!tab.heights_slot.empty() || is_loading(tab.load_status)) return;
  if (heights_up_to_date(tab, *wrap)) return;

  std::optional<grid::WrapRequest> previous_key = std::exchange(tab.heights_key, *wrap);
  HeightsRequest req{buffer::clone_table_buffer(tab.buffer), tab.display_rows, wrap->columns,
                     wrap->max_lines};
  const bool started = spawn_job(
      tab.heights_slot, std::string(kHeightsLabel),
      [req = std::move(req)](const std::atomic<bool>& cancel) mutable {
        return heights_job(std::move(req), cancel);
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
  if (started) {
    tab.heights_wanted = false;
  } else {
    tab.heights_key = std::move(previous_key);
    tab.heights_wanted = true;
  }
}

void run_width_scan_step(TabDocument& tab) {
  if (std::optional<compute::WidthScanResult> r =
          poll_job_result(tab.width_scan_slot, kWidthScanLabel)) {
    apply_width_scan(tab, std::move(*r));
  }
  if (!tab.width_scan_wanted || !tab.width_scan_slot.empty() || is_loading(tab.load_status)) {
    return;
  }
  compute::WidthScanRequest req{buffer::clone_table_buffer(tab.buffer), tab.buffer.row_count(),
                                tab.data_version};
  tab.width_scan_wanted = !spawn_job(
      tab.width_scan_slot, std::string(kWidthScanLabel),
      [req = std::move(req)](const std::atomic<bool>& cancel) mutable {
        return compute::width_scan_job(std::move(req), cancel);
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
}

void run_width_fit_step(TabDocument& tab) {
  take_fit_requests(tab);
  // Unlabelled: a lost fit writes nothing; its request is dropped.
  if (std::optional<compute::WidthSampleResult> r = poll_job_result(tab.width_fit_slot, "")) {
    if (tab.width_fit_request) {
      apply_width_fit(tab, std::move(*r));
    } else {
      finish_fit(tab);
    }
  } else if (tab.width_fit_slot.empty() && tab.width_fit_request) {
    finish_fit(tab);
  }
  if (tab.width_fit_slot.empty() && !tab.width_fit_queue.empty()) start_width_fit(tab);
}

}  // namespace velmora::engine::pump

namespace velmora::engine {

void check_widths_against_scan(TabDocument& tab) {
  const std::optional<WidthSampleRecord>& scan = tab.latest_width_sample;
  if (!scan || scan->data_version != tab.data_version ||
      scan->row_count != tab.buffer.row_count()) {
    return;
  }
  pump::check_automatic_widths(tab, scan->samples, true);
}

}  // namespace velmora::engine
