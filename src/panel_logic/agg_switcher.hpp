#pragma once
// The aggregate group switcher and the per-slot function picker, without
// drawing: where an anchored popup opens, the switcher's rows and detail
// line, the functions the picker offers, and what a choice in either writes.
// Pure functions of the tab and the preferences; main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agg/agg_group.hpp"
#include "ui_action/ui_action.hpp"
#include "engine/tab_document.hpp"

namespace velmora::ui {

inline constexpr float kAggSwitcherWidth = 260.0f;
inline constexpr float kAggPickerWidth = 150.0f;
inline constexpr float kPopupAnchorGap = 5.0f;
inline constexpr float kPopupMinX = 8.0f;

// A popup of `width` anchored to `anchor` inside the window's content rect:
// it opens downwards (y is its top) when there is at least as much room
// below the anchor as above, else upwards (y is its bottom); its right edge
// lines up with the anchor's, but it never starts left of x = 8.
struct PopupPlacement {
  float x = 0;
  float y = 0;
  bool upwards = false;
  bool operator==(const PopupPlacement&) const = default;
};
PopupPlacement anchored_popup(const Rect& anchor, const Rect& content, float width);

// The code headers of `fns` joined with " · " ("SUM · AVG · COUNT · UNIQ").
std::string agg_codes_joined(std::span<const agg::AggFn> fns);

// The switcher's rows: the five presets, then one per recent custom set.
struct AggSwitcherRow {
  agg::AggGroupChoice choice;  // what a click chooses
  std::string id;              // the row's id text
  std::string label;
  bool selected = false;
  bool recent = false;  // drawn after a separator
};
// `current` is the choice resolved for the selection (none: Number).
std::vector<AggSwitcherRow> agg_switcher_rows(const std::optional<agg::AggGroupChoice>& current,
                                              std::span<const std::vector<agg::AggFn>> recent);

// The detail line: the hovered preset row's codes, "—" otherwise.
std::string agg_switcher_detail(const std::vector<AggSwitcherRow>& rows,
                                std::optional<std::size_t> hovered_row);

// A switcher choice: applies it to the selection (nothing is stored without
// one) and closes the switcher. Returns PushRecentAggSet with the custom set
// being left (it replaces any action of the bar this frame); None when the
// choice in effect was a preset.
app::UiAction choose_agg_switcher_row(engine::TabDocument& tab, const agg::AggGroupChoice& chosen);

// The picker's slot, if it is still among the slots drawn this frame; a
// slot no longer drawn closes the picker.
std::optional<std::uint64_t> agg_picker_open_slot(grid::GridState& g,
                                                  std::span<const std::uint64_t> drawn_slots);

// The function the slot shows now (none past the end of the list).
std::optional<agg::AggFn> agg_slot_current_fn(const engine::TabDocument& tab, std::uint64_t slot);

// The functions offered for the selection, in function order: all sixteen
// for numeric and text columns together, all but MINLEN and MAXLEN for
// numeric ones, COUNT, NULL, UNIQ, MINLEN and MAXLEN for text ones, none
// without a selection (or past the visible columns).
std::vector<agg::AggFn> agg_offered_fns(const engine::TabDocument& tab);

// A picker choice: the choice in effect with `fn` at the slot's position
// becomes the selection's custom list, and the picker closes.
void choose_agg_picker_fn(engine::TabDocument& tab, std::uint64_t slot, agg::AggFn fn);

}  // namespace velmora::ui
