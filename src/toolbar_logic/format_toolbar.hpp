#pragma once
// What the format toolbar's Width box, Height box and wrap button show and
// do, decided from the active tab. The drawing code passes the active tab
// (null when no tab is open), the pointer state of the previous frame and a
// text measurer, and paints what comes back. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/layout_cache.hpp"
#include "view/view_spec.hpp"

namespace velmora::ui {

// Width in points of a text laid out without wrapping (the toolbar measures
// in "mono_bold" at 11 points).
using TextWidth = std::function<float(std::string_view)>;

// Colours of toolbar texts by role; the drawing code maps them to the palette.
enum class TextRole : std::uint8_t { Plain, Faint, Accent, Warning, Transparent };

// The selection with r1 <= r2 and c1 <= c2: the grid keeps a dragged
// rectangle's corners where the drag started.
grid::CellRect normalized(const grid::CellRect& r);

struct SelectionScope {
  enum class Kind : std::uint8_t { Everything, Columns, Rows, Block };
  Kind kind = Kind::Everything;
  std::vector<std::uint64_t> positions;  // Columns: display positions c1..c2
  std::uint64_t r1 = 0, r2 = 0;          // Rows
  bool operator==(const SelectionScope&) const = default;
};

// No selection or one cell: Everything. All rows and all columns:
// Everything; all rows only: Columns; all columns only: Rows; else Block.
// With no rows a rectangle never covers all rows.
SelectionScope selection_whole_columns(const std::optional<grid::CellRect>& selection,
                                       std::uint64_t rows, std::uint64_t cols);

// The data columns at the tab's display positions (enabled group-by columns
// first, then the visible ones).
const std::vector<std::size_t>& tab_visible_order(const engine::TabDocument& tab);

// The scope of a panel that acts on columns: with more than one cell
// selected, the data columns under the selection's display positions, else
// every data column (hidden ones included), keeping those `wanted` accepts.
// Empty for no tab or a tab without data.
std::vector<std::uint64_t> panel_scope_columns(const engine::TabDocument* tab,
                                               const std::function<bool(std::uint64_t)>& wanted);

// What panel_scope_columns derives from, apart from the filter: the tab, its
// selection when that is more than one cell, the data columns at the
// selected positions, and the columns' types (which change only with the
// data version). Panels that show their scope every frame keep the list
// while this holds, so a very wide table is not walked per frame.
struct PanelScopeKey {
  std::uint64_t tab_id = 0;
  bool has_data = false;
  std::size_t width = 0;
  std::uint64_t data_version = 0;
  std::optional<grid::CellRect> range;  // normalized
  std::vector<std::uint64_t> under;     // data columns at the range's positions
  bool operator==(const PanelScopeKey&) const = default;
};
PanelScopeKey panel_scope_key(const engine::TabDocument* tab);
// key == panel_scope_key(tab), without building the column list.
bool panel_scope_key_holds(const PanelScopeKey& key, const engine::TabDocument* tab);

// The data columns a width choice applies to: every visible column for
// Everything and Rows, the selected whole columns, nothing for a block, no
// tab or a tab without data.
std::vector<std::uint64_t> whole_column_selection_state(const engine::TabDocument* tab);
// The same columns as a part of the display order `order` (the tab's).
std::span<const std::size_t> whole_column_span(std::span<const std::size_t> order,
                                               const SelectionScope& scope);

// "auto", "fit", "min", "{n}ch" when every listed column agrees, else
// "mixed"; "" for no column.
std::string width_value_text(const view::ViewSpec& view, std::span<const std::uint64_t> columns);

// Trailing blanks that make every value as wide as the widest of "auto",
// "fit", "min" and "9999ch".
std::size_t width_padding_spaces(std::string_view value, const TextWidth& mono);

// The spinner shows once a fit has waited 0.5 s and still has work queued or
// running; a stamp in the future has not waited.
bool width_fit_in_progress(const engine::TabDocument& tab, std::string_view value, Instant now);

struct WidthBox {
  bool disabled = false;  // a partial block is selected
  std::string value;      // padded
  bool fitting = false;
  TextRole label = TextRole::Plain;
  TextRole value_role = TextRole::Accent;
  std::string hover;
  // Written into the grid's highlight when the box is active; None otherwise.
  grid::HighlightTarget hint;
};

// `active` is the menu being open or the button hovered in the last frame.
WidthBox width_box(const engine::TabDocument& tab, bool active, Instant now, const TextWidth& mono);

// Centre of the fit spinner: over the value part, kept 6.5 points inside the button.
float width_spinner_x(float left, float right, float padding, float label_width, float value_width);

// "auto" (0), "fit" (255) or the line count; "{}·U" with uniform height.
std::string height_value_text(std::uint8_t row_lines, bool uniform_height);
// The widest value the Height box reserves room for.
float height_value_reserve(const TextWidth& mono);
// Up: fit goes to auto, then one more line up to 254. Down: fit goes to
// auto, otherwise one line less down to 0.
std::uint8_t row_lines_up(std::uint8_t row_lines);
std::uint8_t row_lines_down(std::uint8_t row_lines);

// Whether column c wraps: its own setting, else the last automatic fit's
// flag; a column past either list does not.
bool column_wraps(const view::ViewSpec& view, const std::optional<grid::FittedWidths>& fitted,
                  std::size_t column);

struct WrapButton {
  bool any_wraps = false;  // highlighted; a click clips every column
  bool new_value = true;   // what a click writes into every entry
};
WrapButton wrap_button(const view::ViewSpec& view, const std::optional<grid::FittedWidths>& fitted);
// Writes `wrap` into every entry of col_wrap, hidden columns included.
void apply_wrap(view::ViewSpec& view, bool wrap);

}  // namespace velmora::ui
