#pragma once
// What the status bar's aggregate section shows this frame: the group in
// effect, one slot per function with its value, and how the slots fit the
// row (shorter headers, then shorter numbers, then a scrolled window).
// Pure functions of the tab; main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agg/agg_group.hpp"
#include "agg/agg_value.hpp"
#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "style/measurer.hpp"

namespace velmora::ui {

// How long results may be missing before the slots show spinners.
inline constexpr Nanos kAggSpinnerDelay = engine::kAggWaitShownDelay;

// The choice in effect (absent without a selection) and its functions
// (General's without a selection).
struct AggResolution {
  std::optional<agg::AggGroupChoice> choice;
  std::vector<agg::AggFn> fns;
};
AggResolution resolve_agg_group(const engine::TabDocument& tab);

struct AggSlotValue {
  enum class Kind : std::uint8_t { Missing, Pending, Text };
  Kind kind = Kind::Missing;
  std::string text;                      // Text only
  std::optional<std::string> full_text;  // Number values only: what a click copies
  std::optional<double> number;          // Number values only: rewritten when fitting
  friend bool operator==(const AggSlotValue&, const AggSlotValue&) = default;
};

struct AggSlot {
  agg::AggFn fn = agg::AggFn::Sum;
  AggSlotValue value;
};

// The profile of the single selected column, when the selection spans one
// visible column and the grid has fitted a profile for it.
std::optional<grid::NumericShape> agg_selection_profile(const engine::TabDocument& tab);

// One slot per function of `fns`, valued from the tab's result lists.
std::vector<AggSlot> agg_slot_values(const engine::TabDocument& tab,
                                     std::span<const agg::AggFn> fns, Instant now);

// The text a click on the value copies: the full text when there is one.
std::optional<std::string> agg_slot_copy_text(const AggSlotValue& v);

struct AggFitInput {
  float available = 0;  // width left in the row (never below 0)
  float spacing = 0;    // the row's horizontal item spacing g
  std::uint64_t offset = 0;
};

// Fixed geometry of the section.
inline constexpr float kAggHeaderSize = 11.0f;
inline constexpr float kAggValueSize = 11.5f;
inline constexpr float kAggHeaderGap = 4.0f;
inline constexpr float kAggSpinnerWidth = 13.0f;
inline constexpr float kAggArrowWidth = 14.0f;

struct AggLayout {
  std::vector<std::uint8_t> levels;  // header level per slot
  std::vector<std::string> texts;    // shown value text per slot ("—" when missing)
  std::vector<float> widths;         // slot widths
  bool scrolled = false;             // stage 3: arrows and a window of slots
  std::size_t first = 0;             // slots [first, end) are drawn
  std::size_t end = 0;
  std::uint64_t offset = 0;   // the new agg_slot_offset
  bool left_enabled = false;  // stage 3 arrows
  bool right_enabled = false;
};

// Fits `slots` into the row. An empty list draws nothing and resets the offset.
AggLayout fit_agg_slots(const std::vector<AggSlot>& slots,
                        const std::optional<grid::NumericShape>& profile, AggFitInput in,
                        const Measurer& measure);

// The scroll arrows' new offsets.
inline std::uint64_t agg_offset_after_left(std::uint64_t o) {
  return o > 0 ? o - 1 : 0;
}
std::uint64_t agg_offset_after_right(std::uint64_t o, std::size_t n);

// The group button's width, the same for every label.
float agg_group_button_width(const Measurer& measure);

// The width reserve of the chips the status bar draws before the section.
float agg_width_reserve(const engine::TabDocument& tab, const std::optional<std::string>& auto_note,
                        float spacing, const Measurer& measure);

// Clicks: the group button toggles the switcher and closes the picker; a
// header toggles the picker on its slot and closes the switcher.
void agg_click_group_button(grid::GridState& g);
void agg_click_header(grid::GridState& g, std::uint64_t slot);

// Stores `choice` for every data column of the selection and raises the
// aggregate-choice flag; nothing without a selection or past the visible columns.
void apply_agg_choice(engine::TabDocument& tab, const agg::AggGroupChoice& choice);

}  // namespace velmora::ui
