#pragma once
// Running the deferred UI actions: the per-frame update applies each action a
// panel returned with apply_ui_action right after that panel. Main thread.

#include <cstdint>
#include <vector>

#include "agg/agg_fn.hpp"
#include "app_model/app_state.hpp"
#include "ui_action/ui_action.hpp"

namespace velmora::app {

inline constexpr std::size_t kMaxRecentAggSets = 3;

// What is left for the window layer after an action ran.
enum class UiIntent : std::uint8_t {
  None,
  // Store the preferences, then restart_to_update.
  RestartToUpdate,
};

// Opening the filter editor rebuilds its rows from the active tab's filter
// rules first, then selects the edited rule when it still exists.
UiIntent apply_ui_action(AppState& app, UiAction action);

// Puts `fns` first in the recent sets: equal sets (same functions in the same
// order) are removed, at most three are kept.
void push_recent_agg_set(std::vector<std::vector<agg::AggFn>>& recent, std::vector<agg::AggFn> fns);

}  // namespace velmora::app
