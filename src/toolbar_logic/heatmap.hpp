#pragma once
// The heat-map split button and options panel: which numeric columns an
// action applies to, writing the panel's settings into the tab's heat
// HeatSpec entries, the recent custom scales and the swatch colours. Main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tab_document.hpp"
#include "style/color.hpp"
#include "style/style.hpp"
#include "toolbar_logic/format_toolbar.hpp"
#include "view/heat_spec.hpp"

namespace velmora::ui {

struct CustomScale {
  view::Rgb low, mid, high;
  bool operator==(const CustomScale&) const = default;
};

inline constexpr std::size_t kMaxRecentScales = 5;

// The options the user picks; lives for the run, never saved.
struct HeatPanelState {
  std::vector<CustomScale> recent_scales;  // newest first
  std::string min_text, max_text, mid_text;
  bool options_open = false;
  bool custom_open = false;
  view::HeatMode scale_mode = view::HeatMode::Linear;
  view::HeatColor scale_color = view::HeatColor::Accent;
  view::Rgb custom_min{0x2A, 0x6F, 0xDB};
  view::Rgb custom_mid{0xF2, 0xF2, 0xEC};
  view::Rgb custom_max{0xD9, 0x40, 0x40};
  // Counts the writes of heat-maps made here, so cached scope answers know
  // when to look at the heat list again.
  std::uint64_t heat_edits = 0;
};

// Numeric columns at the selected display positions for a multi-cell
// selection, else every numeric column (hidden ones too) in data order.
std::vector<std::uint64_t> heatmap_scope_columns(const engine::TabDocument* tab);

// What the split button and the panel's scope line show of the scope: its
// size, whether some scope column has a heat-map (the button is active),
// and the table's count of numeric columns.
struct HeatScopeFacts {
  std::size_t size = 0;                // columns in the scope
  std::size_t numeric = 0;             // numeric columns of the whole table
  bool active = false;                 // some scope column has a heat-map
  std::optional<std::uint64_t> first;  // the first scope column
  bool operator==(const HeatScopeFacts&) const = default;
};
HeatScopeFacts heat_scope_facts(const engine::TabDocument* tab);

// heat_scope_facts kept while the scope's key and the heat list hold: the
// toolbar shows them every frame, and over a very wide table the walk over
// every column's type and heat-map costs a visible part of a frame. The heat
// list changes only here (counted in heat_edits) or when a view replaces
// it wholesale (another list, and the view change starts a new compute
// generation).
class HeatScopeCache {
 public:
  const HeatScopeFacts& get(const engine::TabDocument* tab, std::uint64_t heat_edits);
  std::uint64_t builds() const { return builds_; }

 private:
  PanelScopeKey key_;
  const void* heat_list_ = nullptr;
  std::size_t heat_size_ = 0;
  std::uint64_t heat_edits_ = 0;
  std::uint64_t generation_ = 0;
  HeatScopeFacts facts_;
  bool valid_ = false;
  std::uint64_t builds_ = 0;
};

// A range override text: trimmed, then a finite decimal number; anything
// else (blank, words, "nan", "inf") means automatic. A non-finite bound
// would poison the scale and the colour maths.
std::optional<double> parse_heat_bound(std::string_view text);

// The display rows a new heat-map covers: a multi-cell selection that does
// not span every row, last row cut to the table. Absent: all rows.
std::optional<std::pair<std::uint64_t, std::uint64_t>> heat_row_range(
    const engine::TabDocument& tab);

// Writes the panel's settings into the scope columns' HeatSpec entries. create:
// columns without one get one (with the row range); otherwise only existing
// ones are updated and keep their row range.
void heatmap_apply_to_selection(engine::TabDocument* tab, HeatPanelState& state, bool create);

// The main part's click: removes every scope column's heat-map when all
// have one, else applies with create.
void heatmap_toggle(engine::TabDocument* tab, HeatPanelState& state);

// "Apply custom scale": the current stops move to the front of the recent
// list (no duplicates, at most five), the colour becomes Custom, applied.
void heatmap_apply_custom_scale(engine::TabDocument* tab, HeatPanelState& state);
// A recent swatch: its stops become the custom ones, Custom, applied.
void heatmap_use_recent_scale(engine::TabDocument* tab, HeatPanelState& state, std::size_t index);
// A named swatch (any colour but Custom), applied.
void heatmap_pick_color(engine::TabDocument* tab, HeatPanelState& state, view::HeatColor color);
// The custom swatch opens or closes the custom block; opening picks Custom
// without applying anything.
void heatmap_toggle_custom(HeatPanelState& state);
void heatmap_pick_mode(engine::TabDocument* tab, HeatPanelState& state, view::HeatMode mode);

// "Scope: no numeric columns", "Scope: all numeric columns", "Scope: {name}",
// "Scope: {n} columns".
std::string heatmap_scope_line(const engine::TabDocument& tab, const HeatScopeFacts& scope);

// What the grid marks while the main part is hovered.
grid::HighlightTarget heatmap_hover_hint(const engine::TabDocument& tab);

// heatmap_hover_hint kept while its scope holds (panel_scope_key_holds): the
// hint is asked for every frame the button is hovered, and over a very wide
// table it lists every numeric column. Main thread only.
class HeatHintCache {
 public:
  const grid::HighlightTarget& get(const engine::TabDocument& tab);
  std::uint64_t builds() const { return builds_; }

 private:
  PanelScopeKey key_;
  grid::HighlightTarget hint_;
  bool valid_ = false;
  std::uint64_t builds_ = 0;
};

// The swatch's hover text: the colour's name.
std::string_view heat_color_name(view::HeatColor color);
// The colours a swatch shows: one for the palette colours, the stops of
// Viridis or of the custom scale.
std::vector<Rgba> heat_swatch_colors(view::HeatColor color, const Palette& palette,
                                     const HeatPanelState& state);
// The 32 segment fills of a gradient swatch; one fill for fewer than two colours.
std::vector<Rgba> swatch_segment_colors(const std::vector<Rgba>& colors);

}  // namespace velmora::ui
