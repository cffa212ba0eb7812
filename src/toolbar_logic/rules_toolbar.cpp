/*
 * Decides which tabs a toolbar click reaches and how the buttons look. pane_targets reduces the
 * split state to an active and perhaps another tab index, and the other functions take these
 * targets along with the tabs. The active tab alone decides what a click means; the result is then
 * mostly written to both targets. Turning the rules on closes the search and opening the search
 * hides the rules, so the two replace each other.
 */
#include "toolbar_logic/rules_toolbar.hpp"

#include <algorithm>

namespace velmora::ui {
namespace {

// Calls f for the active tab first and skips an index past the end. The comparison keeps a tab
// that is both targets from being handed over twice.
template <class F>
void for_each_target(std::span<engine::TabDocument> tabs, const PaneTargets& panes, F&& f) {
  if (panes.active && *panes.active < tabs.size()) f(tabs[*panes.active]);
  if (panes.other && *panes.other < tabs.size() && panes.other != panes.active)
    f(tabs[*panes.other]);
}

// A missing index and one past the end both give null, so callers need a single test.
const engine::TabDocument* active_of(std::span<const engine::TabDocument> tabs,
                                     const PaneTargets& panes) {
  if (!panes.active || *panes.active >= tabs.size()) return nullptr;
  return &tabs[*panes.active];
}

}  // namespace

PaneTargets pane_targets(bool is_split, std::uint8_t focused, std::uint64_t pane0,
                         std::uint64_t pane1, std::size_t tab_count) {
  PaneTargets out;
  if (tab_count == 0) return out;
  const std::uint64_t pane = is_split && focused == 1 ? pane1 : pane0;
  // Clamped before narrowing: pane 7 with three tabs gives tab 2.
  out.active = static_cast<std::size_t>(std::min<std::uint64_t>(pane, tab_count - 1));
  // Tests the unclamped panes, so a pane index that had to be clamped never brings in a second
  // tab.
  if (is_split && pane0 < tab_count && pane1 < tab_count && pane0 != pane1)
    out.other = static_cast<std::size_t>(focused == 1 ? pane0 : pane1);
  return out;
}

RuleButtonLook rule_button_look(std::size_t count, bool open, bool hovered) {
  return RuleButtonLook{count > 0 || open || hovered, open};
}

// Counts whole lists, whether or not a rule is enabled.
std::size_t rule_count(const view::ViewSpec& view, RuleButton button) {
  switch (button) {
    case RuleButton::Filter:
      return view.filters.size();
    case RuleButton::GroupBy:
      return view.group_by.size();
    case RuleButton::OrderBy:
      return view.sorts.size();
  }
  return 0;
}

bool show_rules_highlighted(std::span<const engine::TabDocument> tabs, const PaneTargets& panes,
                            bool hovered) {
  const engine::TabDocument* tab = active_of(tabs, panes);
  return hovered || (tab && tab->show_rules);
}

void toggle_show_rules(std::span<engine::TabDocument> tabs, const PaneTargets& panes) {
  const engine::TabDocument* tab = active_of(tabs, panes);
  if (!tab) return;
  // One value is taken from the active tab and given to both, rather than flipping each: active
  // off and other on ends with both on.
  const bool value = !tab->show_rules;
  for_each_target(tabs, panes, [&](engine::TabDocument& t) {
    t.show_rules = value;
    t.grid.search.open = false;
  });
}

bool search_button_active(std::span<const engine::TabDocument> tabs, const PaneTargets& panes,
                          grid::SearchMode mode) {
  const engine::TabDocument* tab = active_of(tabs, panes);
  return tab && tab->grid.search.open && tab->grid.search.mode == mode;
}

// Only the active tab's search opens; the other pane just loses its rules. The early return also
// guards the direct index below it.
void open_search_on(std::span<engine::TabDocument> tabs, const PaneTargets& panes,
                    grid::SearchMode mode) {
  if (!active_of(tabs, panes)) return;
  grid::SearchSpec& s = tabs[*panes.active].grid.search;
  s.open = true;
  s.focus_request = true;
  s.mode = mode;
  for_each_target(tabs, panes, [](engine::TabDocument& t) { t.show_rules = false; });
}

void search_button_click(std::span<engine::TabDocument> tabs, const PaneTargets& panes,
                         grid::SearchMode mode) {
  // A click counts as closing only when the mode matches too: with Find open, the Find button
  // closes the search in both panes, while the Go to row button switches the active tab's mode and
  // keeps it open.
  if (search_button_active(tabs, panes, mode)) {
    for_each_target(tabs, panes, [](engine::TabDocument& t) {
      t.show_rules = false;
      t.grid.search.open = false;
    });
    return;
  }
  open_search_on(tabs, panes, mode);
}

std::string search_button_hover(grid::SearchMode mode, ShortcutStyle style) {
  if (mode == grid::SearchMode::Goto)
    return hover_with_shortcut("Go to row", format_shortcut(kCommand, Key::G, style));
  return hover_with_shortcut("Find", format_shortcut(kCommand, Key::F, style));
}

}  // namespace velmora::ui
