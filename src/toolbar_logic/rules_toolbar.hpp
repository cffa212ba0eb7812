#pragma once
// The rules toolbar's decisions: which of its buttons show their rule
// colour and accent bar, the "Show Column Rules" toggle and the two search
// buttons acting on one tab or on both panes' tabs. The drawing code passes
// the tab list and the panes it computed from the split view. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/tab_document.hpp"
#include "toolbar_logic/shortcut_text.hpp"

namespace velmora::ui {

// The tabs a per-tab toggle applies to: the active tab and, in split view
// with both pane indices valid, the other pane's tab (never the same one).
struct PaneTargets {
  std::optional<std::size_t> active;
  std::optional<std::size_t> other;
  bool operator==(const PaneTargets&) const = default;
};

// From the split view's fields: the focused pane's index (split) or pane 0's,
// clamped to the last tab; `other` only while split and both indices are valid.
PaneTargets pane_targets(bool is_split, std::uint8_t focused, std::uint64_t pane0,
                         std::uint64_t pane1, std::size_t tab_count);

// How Filter, Group by and Order by look: the rule colour while the tab has
// such a rule (enabled or not), the menu or panel is open or it is hovered;
// the accent bar only while open.
struct RuleButtonLook {
  bool rule_colour = false;
  bool accent_bar = false;
  bool operator==(const RuleButtonLook&) const = default;
};
RuleButtonLook rule_button_look(std::size_t rule_count, bool open, bool hovered);

enum class RuleButton : std::uint8_t { Filter, GroupBy, OrderBy };
std::size_t rule_count(const view::ViewSpec& view, RuleButton button);

// What a click on "Filter" does: close the open panel, or open it (the
// caller rebuilds the edit rows from the active tab, clears the selected
// row, sets the flag and picks the Builder tab).
enum class FilterButtonClick : std::uint8_t { Close, Open };
inline FilterButtonClick filter_button_click(bool panel_open) {
  return panel_open ? FilterButtonClick::Close : FilterButtonClick::Open;
}

// "Show Column Rules": highlighted while hovered or the active tab shows rules.
bool show_rules_highlighted(std::span<const engine::TabDocument> tabs, const PaneTargets& panes,
                            bool hovered);
// A click: every target tab gets the negation of the active tab's flag and
// its search bar closed.
void toggle_show_rules(std::span<engine::TabDocument> tabs, const PaneTargets& panes);

// A search button is active while the active tab's bar is open in its mode.
bool search_button_active(std::span<const engine::TabDocument> tabs, const PaneTargets& panes,
                          grid::SearchMode mode);
// Opens the active tab's search bar in `mode` with a focus request and hides
// the rules bar of every target tab. Nothing without a tab.
void open_search_on(std::span<engine::TabDocument> tabs, const PaneTargets& panes,
                    grid::SearchMode mode);
// A click on "Go to row" or "Find": an active button closes the bar and
// hides the rules bar on every target; otherwise the bar opens in its mode
// (switching an open bar from the other mode).
void search_button_click(std::span<engine::TabDocument> tabs, const PaneTargets& panes,
                         grid::SearchMode mode);

// "Go to row  (Ctrl+G)", "Find  (Ctrl+F)".
std::string search_button_hover(grid::SearchMode mode, ShortcutStyle style);

// The seven items from the right end of the row leftwards.
struct RulesToolbarItem {
  std::uint32_t glyph = 0;       // 0: the separator
  std::string_view label;        // button text or hover text
  std::string_view placeholder;  // the label the disabled placeholder names
};
inline constexpr RulesToolbarItem kRulesToolbarItems[] = {
    {0xE0DC, "Filter", "Filter"},
    {0xE58A, "Group by", "Group by"},
    {0xE047, "Order by", "Order by"},
    {0, "", ""},
    {0xE14B, "Show Column Rules", "Rules"},
    {0xE459, "Go to row", "Go to row"},
    {0xE151, "Find", "Find"},
};

}  // namespace velmora::ui
