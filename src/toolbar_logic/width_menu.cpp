/*
 * Turns a width choice into either an immediate change of the tab's view or a waiting fit request,
 * depending on whether the latest width sample still matches the table. The menu's texts and its
 * enabled state are read from the same tab, which is null when no table is open. A waiting request
 * owns a copy of the column list, so the caller's span may end with the click.
 */
#include "toolbar_logic/width_menu.hpp"

#include <fmt/format.h>

namespace velmora::ui {

std::string width_menu_scope_line(const engine::TabDocument* tab, std::size_t columns) {
  if (!tab) return "No table open";
  if (!tab->buffer.has_data()) return "No columns yet";
  if (!tab->grid.selection) return "Applies to all columns";
  if (columns == 1) return "Applies to the selected column";
  return fmt::format("Applies to {} selected columns", columns);
}

bool width_menu_has_choices(const engine::TabDocument* tab) {
  return tab && tab->buffer.has_data();
}

bool width_sample_current(const engine::TabDocument& tab) {
  const auto& s = tab.latest_width_sample;
  return s && s->data_version == tab.data_version && s->row_count == tab.buffer.row_count();
}

void apply_width_choice(engine::TabDocument& tab, std::span<const std::uint64_t> columns,
                        grid::WidthMode mode, const WidthChoiceInputs& in) {
  const bool current = width_sample_current(tab);
  // Only a fit has to wait; the other modes go on without a current sample and pass none.
  if (mode == grid::WidthMode::FitToData && !current) {
    grid::WidthFitRequest request{std::vector<std::uint64_t>(columns.begin(), columns.end()),
                                  in.auto_wrap_aspect, in.fit_wrap_aspect, in.ch, in.scale};
    if (in.waiting_fit == WaitingFit::GridRequests) {
      tab.grid.pending_fit_requests.push_back(std::move(request));
    } else {
      // Read before the push, which makes the queue non-empty; a second fit behind a waiting one
      // thus keeps the first one's start time.
      const bool idle = tab.width_fit_queue.empty() && tab.width_fit_slot.empty();
      tab.width_fit_queue.push_back(std::move(request));
      if (idle) tab.width_fit_started = in.now;
    }
  } else {
    std::optional<std::span<const grid::WidthSample>> samples;
    if (current) samples = std::span<const grid::WidthSample>(tab.latest_width_sample->samples);
    grid::apply_width_mode(tab.view, grid::WidthInputs{tab.buffer, samples}, columns, mode, in.ch,
                           in.scale, in.auto_wrap_aspect, in.fit_wrap_aspect);
  }
  if (mode == grid::WidthMode::Auto && in.auto_refits_all && !tab.grid.selection) {
    if (tab.buffer.has_data() && current && in.rebuild_stats) {
      tab.layout_cache.statistics = in.rebuild_stats(tab.buffer, tab.latest_width_sample->samples);
    }
    tab.widths_outdated = false;
    tab.fitted_widths.reset();
  }
}

}  // namespace velmora::ui
