#pragma once
// The Width menu's and the row-height panel's decisions: the scope line,
// whether the full-table width sample is current, and what a width choice
// does (apply now, or queue a fit until a sample arrives). Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "grid_model/width_mode.hpp"
#include "grid_state/layout_cache.hpp"

namespace velmora::ui {

// "No table open", "No columns yet", then the scope: "Applies to the
// selected column", "Applies to {} selected columns" (a selection is
// present), "Applies to all columns". `columns` is what
// whole_column_selection_state gives.
std::string width_menu_scope_line(const engine::TabDocument* tab, std::size_t columns);
// False while the menu can only show its label (no tab, no data yet).
bool width_menu_has_choices(const engine::TabDocument* tab);

// The latest sample describes the table's current rows and data.
bool width_sample_current(const engine::TabDocument& tab);

// Rebuilds the width statistics from a full-table sample (the grid's
// column_width_profiles); injected so this layer does not own the fit.
using WidthStatsBuilder = std::function<grid::ColumnWidthStats(const buffer::TableBuffer&,
                                                               std::span<const grid::WidthSample>)>;

// Where a fit that must wait for a sample goes: the toolbar's menu queues it
// on the tab itself; the grid's header menu posts it to the grid, and the job
// pump moves it into the same queue on the next frame.
enum class WaitingFit : std::uint8_t { TabQueue, GridRequests };

struct WidthChoiceInputs {
  float ch = 0.0f;     // digit width at the table-text scale
  float scale = 1.0f;  // table-text scale
  Instant now{};
  WidthStatsBuilder rebuild_stats;  // may be empty: statistics left as they are
  WaitingFit waiting_fit = WaitingFit::TabQueue;
  // "Auto" without a selection refits every automatic column (the toolbar's
  // menu); the header menu's "Auto" only clears its column's override.
  bool auto_refits_all = true;
  float auto_wrap_aspect = 8.0f;
  float fit_wrap_aspect = 1.0f;
};

// A click on "Auto", "Fit to data" or "Minimum" for the listed columns.
// Fit without a current sample waits for one (queued on the tab, stamping
// the wait only when nothing was queued or running; or posted to the grid);
// otherwise the mode is applied at once.
void apply_width_choice(engine::TabDocument& tab, std::span<const std::uint64_t> columns,
                        grid::WidthMode mode, const WidthChoiceInputs& in);

// The three width choices in menu order; index 3 means none was clicked.
inline constexpr grid::WidthMode kWidthChoiceModes[] = {
    grid::WidthMode::Auto, grid::WidthMode::FitToData, grid::WidthMode::Minimum};
inline constexpr int kNoWidthChoice = 3;

// The row-height panel's rows.
inline bool row_height_auto_selected(std::uint8_t row_lines) {
  return row_lines == 0;
}
inline bool row_height_fit_selected(std::uint8_t row_lines) {
  return row_lines == 255;
}

}  // namespace velmora::ui
