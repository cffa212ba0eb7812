#pragma once
// The rules bar: which pills it shows for a tab's group, sort and filter
// rules, how wide they are, which run of them fits, how they are painted,
// and what a click, removal or drop on a pill does to the tab's view.
// The drawing code builds the items, draws the visible run, collects each
// pill's events and hands them to apply_rules_pill_events. Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui_action/ui_action.hpp"
#include "engine/tab_document.hpp"
#include "style/measurer.hpp"
#include "style/style.hpp"

namespace velmora::ui {

enum class RulesItemKind : std::uint8_t { Group, Sort, Filter, Separator, AddFilter };

struct RulesItem {
  RulesItemKind kind = RulesItemKind::Separator;
  std::size_t index = 0;  // within its rule list (pills only)
  friend bool operator==(const RulesItem&, const RulesItem&) = default;
};

// Group pills, a separator, sort pills, a separator, filter pills and the
// "+ Filter" chip; each separator only between two non-empty runs. Empty
// when the view has no rule at all (the bar shows kRulesHint instead).
std::vector<RulesItem> rules_bar_items(const view::ViewSpec& view);

inline constexpr std::string_view kRulesCaption = "RULES";
inline constexpr std::string_view kRulesHint =
    "click a column header to select \u00b7 the sort arrow orders \u00b7 or add a filter";
inline constexpr std::string_view kAddFilterLabel = "+ Filter";
inline constexpr std::string_view kRulesCloseHover = "Close the Rules bar";
inline constexpr std::string_view kPillDragHover = "Drag to reorder";
inline constexpr std::string_view kPillRemoveHover = "Remove rule";

// Glyphs of the icon font.
namespace rules_glyph {
inline constexpr char32_t kGroup = 0xE58A;
inline constexpr char32_t kFilter = 0xE0DC;
inline constexpr char32_t kSortDesc = 0xE06D;
inline constexpr char32_t kSortAsc = 0xE070;
inline constexpr char32_t kEditFilter = 0xE1F9;
inline constexpr char32_t kGrip = 0xE0EB;
inline constexpr char32_t kRemove = 0xE1B2;
inline constexpr char32_t kLeft = 0xE06E;
inline constexpr char32_t kRight = 0xE06F;
}  // namespace rules_glyph

// What one pill shows.
struct RulesPill {
  RulesItemKind kind = RulesItemKind::Group;
  std::size_t index = 0;
  std::string_view widget_id;        // "vl_group_pill", "vl_sort_pill", "vl_filter_pill"
  std::size_t base_color = 0;        // Palette index of G
  std::optional<char32_t> icon;      // leading icon
  std::optional<std::size_t> badge;  // 1-based position
  std::optional<char32_t> second;    // second glyph
  std::string_view second_hover;     // "Toggle sort direction" or "Edit filter"
  std::string label;                 // column name, or the filter's caption
  bool enabled = true;
  std::string_view toggle_hover;  // "Click to disable/enable this rule"
};
// The pill of a group, sort or filter item (its index must be in its list).
RulesPill rules_pill(const engine::TabDocument& tab, RulesItem item);

// The drag payload type of a kind's pills: a payload is dropped only on a
// pill of its own kind, so a filter pill dropped on a group pill moves nothing.
std::string_view rules_payload_type(RulesItemKind kind);

std::string glyph_text(char32_t glyph);

// Widths of a pill's areas, left to right; their sum is the pill's width.
struct RulesPillAreas {
  float drag = 15.0f;
  float toggle = 0.0f;  // 5, badge 18, icon + 4, label, 5
  float second = 0.0f;  // 17 when there is a second glyph
  float remove = 20.0f;
  float width() const { return drag + toggle + second + remove; }
};
RulesPillAreas rules_pill_areas(const Measurer& measure, bool badge, std::optional<char32_t> icon,
                                std::string_view label, bool second_glyph);
// The estimated width of a group or filter pill (equal to its areas' sum).
float rules_pill_width(const Measurer& measure, bool badge, std::optional<char32_t> icon,
                       std::string_view label, bool second_glyph);
// Every item's width: pills as above, a separator 1, the chip its text + 16.
std::vector<float> rules_item_widths(const Measurer& measure, const engine::TabDocument& tab,
                                     std::span<const RulesItem> items);

// The arrow strips of an overflowing bar, each this wide.
inline constexpr float kRulesArrowWidth = 14.0f;

// The run of items drawn this frame: all of them when they fit (no arrows),
// else [first, end) between the two arrows.
struct RulesRun {
  std::size_t first = 0;
  std::size_t end = 0;
  bool arrows = false;
  bool left_enabled = false;   // first > 0
  bool right_enabled = false;  // end < n
  friend bool operator==(const RulesRun&, const RulesRun&) = default;
};
// Fits the widths into `bar_width` with `gap` between items and stores the
// first item shown in `rules_offset` (0 when everything fits).
RulesRun fit_rules_items(std::span<const float> widths, float bar_width, float gap,
                         std::uint64_t& rules_offset);
// Arrow clicks: one item per click.
void rules_scroll_left(const RulesRun& run, std::uint64_t& rules_offset);
void rules_scroll_right(const RulesRun& run, std::size_t items, std::uint64_t& rules_offset);

// The pill's colours, enabled at full strength, disabled at H = 0.4.
struct RulesPillColors {
  Rgba body_fill;
  Rgba body_outline;
  Rgba strip_fill;
  Rgba strip_line;
  Rgba grip;
  Rgba text;  // G made legible against Palette colour 2
  Rgba area_hover;
  Rgba badge_fill;
  Rgba badge_text;
  Rgba icon;
  Rgba label;
  Rgba second;
  Rgba remove;
  friend bool operator==(const RulesPillColors&, const RulesPillColors&) = default;
};
// Opacity `base` of 255 times H, the fraction dropped (34 disabled gives 13).
std::uint8_t rules_opacity(std::uint8_t base, bool enabled);
RulesPillColors rules_pill_colors(const Palette& palette, std::size_t base_color, bool enabled,
                                  bool strip_active);

// What one pill reported this frame.
struct RulesPillEvent {
  RulesItemKind kind = RulesItemKind::Group;
  std::size_t index = 0;
  bool toggle = false;
  bool second = false;
  bool remove = false;                 // remove area, or a middle click on the pill
  std::optional<std::size_t> dropped;  // source index of a same-kind payload
};

// Applies this frame's pill events to the tab's rules. Per kind the last
// pill that reported an event wins; indices are checked against the lists as
// they are at that moment, and an out-of-range one changes nothing. Group
// changes empty the collapsed set; every rule change raises view_changed.
// A sort's second glyph flips the key at the pill's own index (so duplicate
// keys for one column each keep their own direction). Returns what the shell
// runs after the row was drawn: EditFilter for a filter's second glyph, else None.
app::UiAction apply_rules_pill_events(engine::TabDocument& tab,
                                      std::span<const RulesPillEvent> events);

}  // namespace velmora::ui
