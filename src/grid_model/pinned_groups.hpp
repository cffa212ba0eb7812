#pragma once
// Geometry and rules of the group header overlay: which group headers stay
// pinned at the top of the body and where, the band across the table, the
// aggregate cards with their label modes, fit and paging, the band colours,
// the value shown for one aggregate, and the effect of a click on a pinned
// header. The overlay painter only reads state and calls these. Pure; main
// thread.
//
// Display rows count group header rows; row positions do not (see
// group_rows.hpp). y values are points below the top edge of the body.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agg/agg_group.hpp"
#include "agg/agg_jobs.hpp"
#include "compute/grouping.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_model/header_cells.hpp"
#include "grid_state/grid_state.hpp"
#include "style/color.hpp"
#include "style/style.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

struct HeaderEntry {
  std::uint64_t header = 0;
  float y = 0.0f;
  bool operator==(const HeaderEntry&) const = default;
};

// The part of row T (height h) hidden above the body's top edge: body top
// minus the y where row T starts, clamped to [0, h]; 0 when unknown.
float top_row_overhang(float body_top, std::optional<float> row_top, float h);

struct PinnedStack {
  std::vector<HeaderEntry> pinned;  // deepest first; among equal depths by display row, last first
  float height = 0.0f;              // max(0, lowest pinned bottom)
  bool operator==(const PinnedStack&) const = default;
};

// The headers pinned with first visible display row T and overhang s: the
// headers of the groups enclosing the top row, each at its depth's slot
// d x h, pushed up by the next header of the same or a shallower level as
// it scrolls in. Empty unless grouped (two or more offsets).
PinnedStack choose_pinned_headers(std::span<const std::uint32_t> offsets,
                                  std::span<const compute::GroupHeader> headers,
                                  std::uint64_t max_depth, std::uint64_t first_row, float h,
                                  float s);

// The rows of pinned headers that can lie over display row `row` while it is
// the first row wholly below them: one per group enclosing it, that is its
// ancestors for a header row and every level (max_depth + 1) for a member
// row. A row scrolled into view goes this many rows below the body's top.
// 0 unless grouped.
std::uint64_t pinned_rows_over(std::span<const std::uint32_t> offsets,
                               std::span<const compute::GroupHeader> headers,
                               std::uint64_t max_depth, std::uint64_t row);

// The header rows among display rows [first_row, end_row) at their
// natural y = (row - T) x h - s.
std::vector<HeaderEntry> visible_header_entries(std::span<const std::uint32_t> offsets,
                                                std::uint64_t first_row, std::uint64_t end_row,
                                                float h, float s);

// Height covered at the top of the body: the larger of the stack height
// and h times the run of header rows starting at T.
float covered_top_height(const PinnedStack& stack, std::span<const std::uint32_t> offsets,
                         std::uint64_t first_row, float h);

struct BandInput {
  float left = 0.0f;                        // table area left edge
  float right = 0.0f;                       // table area right edge
  std::optional<float> scroll_inner_right;  // inner right edge of its scroll area, when known
  float scroll_bar_room = 0.0f;             // used when the inner edge is unknown
  float gutter_header_right = 0.0f;
  float rightmost_header_edge = 0.0f;
  float scale = 1.0f;
  float fade_strength = 0.0f;  // scroll-edge fade; 0: none
  float fade_size = 0.0f;
};

struct BandGeometry {
  float left = 0.0f;         // L
  float right = 0.0f;        // R, the band's right end
  float cards_begin = 0.0f;  // C0
  float cards_end = 0.0f;    // RL
  bool fade = false;         // the right-edge fade is drawn over [R - fade size, R]
  bool operator==(const BandGeometry&) const = default;
};

BandGeometry band_geometry(const BandInput& in);

// Colour at the right end of the fade: the grid background with every
// channel (alpha too) times clamp((rightmost - R) / size, 0, 1) x strength.
ui::Rgba fade_color(ui::Rgba background, const BandInput& in, const BandGeometry& band);

// The band fill: the 3:1 mix of colours 2 and 16; the 1:1 mix for the
// header hovered last frame; while the table lags behind a reshaped view
// (other than by extra group levels), the 3:1 mix halfway to grey at alpha 150.
ui::Rgba band_color(const ui::Palette& palette, bool reshaped_other, bool hovered);

enum class AggLabelMode : std::uint8_t { Long = 0, Short = 1, Symbol = 2 };
std::string_view agg_label(agg::AggFn fn, AggLabelMode mode);

inline constexpr ui::TextFamily kCardNameFamily = ui::TextFamily::MonoBold;       // at 12 s
inline constexpr ui::TextFamily kCardLabelFamily = ui::TextFamily::Proportional;  // at 11 s

struct CardSizes {
  float scale = 1.0f;
  Measurer measure;  // no measurer: every text is 0 wide
};

struct LabelWidth {
  float total = 0.0f;
  float aggregates = 0.0f;
  bool operator==(const LabelWidth&) const = default;
};

// Column name + 8 s, and per function its label + 46 s + 4 s + 10 s.
LabelWidth sticky_label_width(std::string_view name, const agg::AggGroupChoice& choice,
                              AggLabelMode mode, const CardSizes& sizes);

struct CardRecord {
  std::string name;
  agg::AggGroupChoice aggregates;
  std::uint64_t column = 0;
};

struct PreparedCard {
  AggLabelMode mode = AggLabelMode::Long;
  float width = 0.0f;
  bool operator==(const PreparedCard&) const = default;
};

// Long labels unless wider than 210 s, then Short, then Symbol; at least 100 s wide.
PreparedCard prepare_card(const CardRecord& card, const CardSizes& sizes);

struct PlacedCard {
  std::uint64_t index = 0;
  float x = 0.0f;                    // left edge of the card's content
  std::optional<float> separator_x;  // between it and the card before
  bool operator==(const PlacedCard&) const = default;
};

struct CardStrip {
  std::optional<Rect> prev;  // previous-page button
  std::vector<PlacedCard> cards;
  std::optional<Rect> next;  // next-page button, in place of the first card that does not fit
  bool operator==(const CardStrip&) const = default;
};

// Cards from the paging index on, left to right from C0 up to RL, for a row
// centred on cy. No cards at all when there are none or the area is
// narrower than one button.
CardStrip layout_cards(std::span<const PreparedCard> cards, std::uint64_t paging_index,
                       const BandGeometry& band, float cy, float scale);

enum class PageStep : std::uint8_t { None, Previous, Next };

// The paging index after a step, kept within the cards.
std::uint64_t apply_page_step(std::uint64_t index, PageStep step, std::size_t card_count);

// What a card shows for its function `fn` at position j of column `column`
// in group `header`.
struct AggCell {
  enum class Kind : std::uint8_t { Count, Number, Missing, Pending };
  Kind kind = Kind::Missing;
  std::uint64_t count = 0;  // Count: printed in decimal digits
  double number = 0.0;      // Number: formatted by the caller with the column's display
  bool operator==(const AggCell&) const = default;
};

// Missing ("—") when the record lacks the value; Pending (a spinner) when
// there is no record for the group and column and the aggregates are slow.
AggCell group_agg_cell(const std::optional<std::vector<agg::GroupAggregates>>& results,
                       std::uint64_t header, std::uint64_t column, std::size_t j, agg::AggFn fn,
                       bool slow);

inline constexpr std::string_view kMissingValueText = "—";

// "{n} rows" for the group, the count saturating at 0.
std::string group_row_count_text(const compute::GroupHeader& header);

// A click on pinned header `header`: toggles its group; when that collapsed
// it and the header has a row of its own, the grid scrolls to that row.
// Raises the grid state's layout_changed.
void toggle_pinned_header(view::ViewSpec& view, std::span<const compute::GroupHeader> headers,
                          std::span<const std::uint32_t> offsets, std::uint64_t header,
                          GridState& state);

// The hovered group row for the next frame: the body's, else the pinned one's.
std::optional<std::uint64_t> next_hovered_group(std::optional<std::uint64_t> body,
                                                std::optional<std::uint64_t> pinned);

}  // namespace velmora::grid
