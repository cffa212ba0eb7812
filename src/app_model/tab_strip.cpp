/*
 * Works out how a tab looks in the strip, then turns clicks into changes of the tab list and split
 * view. record_tab_clicks gathers the tabs' clicks into one TabStripOutcome, and
 * apply_tab_strip_outcome carries out a single action from it. Duplicating and closing go through
 * the tab operations, which shift the pane indices before the split is changed further.
 */
#include "app_model/tab_strip.hpp"

#include <algorithm>

#include "app_model/tabs.hpp"
#include "core/unicode.hpp"

namespace velmora::app {

TabRole tab_role(const SplitView& split, std::size_t index) {
  if (!split.is_split) return index == split.panes[0] ? TabRole::Focused : TabRole::Hidden;
  if (index == split.panes[split.focused ? 1 : 0]) return TabRole::Focused;
  if (index == split.panes[0] || index == split.panes[1]) return TabRole::OtherPane;
  return TabRole::Hidden;
}

float tab_marker_width(grid::WatchBanner banner) {
  return banner == grid::WatchBanner::None ? 0.0f : 12.0f;
}

float tab_width(float title_width, grid::WatchBanner banner) {
  // A title 100 wide gives 142 without the marker and 154 with it.
  return title_width + 12.0f + tab_marker_width(banner) + 8.0f + 14.0f + 8.0f;
}

float tab_width(const engine::TabDocument& tab, const ui::Measurer& measure) {
  const float title =
      tab.title.empty() ? 0.0f : measure(ui::TextFamily::Proportional, kTabTitleSize, tab.title);
  return tab_width(title, tab.watch_banner);
}

std::optional<std::string> tab_tooltip(const engine::TabDocument& tab) {
  if (tab.path.empty()) return std::nullopt;
  std::string text = lossy_utf8(tab.path.native());
  switch (tab.watch_banner) {
    case grid::WatchBanner::None:
      break;
    case grid::WatchBanner::Changed:
      text += " \u2014 changed on disk";
      break;
    case grid::WatchBanner::Deleted:
      text += " \u2014 deleted";
      break;
  }
  return text;
}

void record_tab_clicks(TabStripOutcome& out, std::size_t index, const TabClicks& clicks,
                       bool command_held) {
  // Clicks recorded from earlier tabs stay in the outcome, but the context action takes precedence
  // when it is applied.
  if (clicks.context != TabContextAction::None) {
    out.context = {clicks.context, index};
    return;
  }
  if (clicks.close_button || clicks.middle) {
    out.close = index;
  } else if (clicks.main) {
    (command_held ? out.command_click : out.plain_click) = index;
  }
}

// In split view the copy replaces the unfocused pane's tab and takes the focus: panes {0, 3} with
// focus on the right and copy 5 become {5, 3} with focus on the left.
void split_with_copy(SplitView& split, std::size_t source, std::size_t copy) {
  if (!split.is_split) {
    split.is_split = true;
    split.panes = {source, copy};
    split.focused = 1;
  } else if (split.focused == 1) {
    split.panes[0] = copy;
    split.focused = 0;
  } else {
    split.panes[1] = copy;
    split.focused = 1;
  }
}

void command_click_tab(SplitView& split, std::size_t target) {
  if (!split.is_split) {
    // Command-clicking the active tab leaves single view as it is.
    if (target == split.panes[0]) return;
    split.panes[1] = target;
    split.focused = 1;
    split.is_split = true;
    return;
  }
  // A tab already shown just receives the focus; putting it into the other pane would show the
  // same tab twice.
  if (target == split.panes[0]) {
    split.focused = 0;
  } else if (target == split.panes[1]) {
    split.focused = 1;
  } else if (split.focused == 1) {
    split.panes[0] = target;
    split.focused = 0;
  } else {
    split.panes[1] = target;
    split.focused = 1;
  }
}

void apply_tab_strip_outcome(AppState& app, const TabStripOutcome& outcome) {
  const std::size_t count = app.tabs.size();
  if (outcome.context) {
    const auto [action, i] = *outcome.context;
    switch (action) {
      case TabContextAction::Close:
        close_tab(app, i);
        return;
      case TabContextAction::Duplicate:
        // The panes are read after the copy went in: it shifts those above i.
        if (const auto n = duplicate_tab(app, i)) show_single(app.split, *n);
        return;
      case TabContextAction::Split:
        // The copy goes in right after i, so i still names the source and *n is i + 1.
        if (const auto n = duplicate_tab(app, i)) split_with_copy(app.split, i, *n);
        return;
      // No context action was chosen, so the other outcomes are still considered.
      case TabContextAction::None:
        break;
    }
  }
  if (outcome.close) {
    close_tab(app, *outcome.close);
    return;
  }
  if (outcome.command_click) {
    if (*outcome.command_click < count) command_click_tab(app.split, *outcome.command_click);
    return;
  }
  if (outcome.plain_click && *outcome.plain_click < count) {
    show_single(app.split, *outcome.plain_click);  // the focused-pane byte stays
  }
}

}  // namespace velmora::app
