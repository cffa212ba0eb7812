/*
 * Carries out one deferred panel action on the application record: the filter editor, the
 * aggregate sets or the update notice. A restart is handed back as an intent instead, and the
 * other actions return None.
 */
#include "app_model/ui_action.hpp"

#include <algorithm>
#include <utility>

#include "app_model/tabs.hpp"
#include "panel_logic/filter_editor.hpp"

namespace velmora::app {

void push_recent_agg_set(std::vector<std::vector<agg::AggFn>>& recent,
                         std::vector<agg::AggFn> fns) {
  // Removing before inserting moves a repeated set to the front: pushing B onto {A, B, C} gives
  // {B, A, C}, and pushing D then gives {D, B, A}. The erase must also precede the move, since it
  // compares with fns.
  std::erase(recent, fns);
  recent.insert(recent.begin(), std::move(fns));
  if (recent.size() > kMaxRecentAggSets) recent.resize(kMaxRecentAggSets);
}

UiIntent apply_ui_action(AppState& app, UiAction action) {
  if (std::holds_alternative<ui_action::OpenFilterEditor>(action)) {
    ui::open_filter_editor(app.filter_panel, active_tab(app), std::nullopt);
  } else if (auto* edit = std::get_if<ui_action::EditFilter>(&action)) {
    ui::open_filter_editor(app.filter_panel, active_tab(app), edit->index);
  } else if (std::holds_alternative<ui_action::RestartToUpdate>(action)) {
    return UiIntent::RestartToUpdate;
  } else if (auto* set = std::get_if<ui_action::SetCustomAggregates>(&action)) {
    app.custom_aggregates = std::move(set->fns);
  } else if (auto* push = std::get_if<ui_action::PushRecentAggSet>(&action)) {
    push_recent_agg_set(app.prefs.recent_agg_sets, std::move(push->fns));
  } else if (auto* dismiss = std::get_if<ui_action::DismissUpdateNotice>(&action)) {
    app.dismissed_update_notice = std::move(dismiss->text);
  }
  return UiIntent::None;
}

}  // namespace velmora::app
