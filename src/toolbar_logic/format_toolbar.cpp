/*
 * Works out what the format toolbar shows: the columns a selection covers, the texts and colours
 * of the width and height boxes, and the Wrap button's state. A selection in grid positions first
 * becomes a SelectionScope; whole_column_span lays that over the visible order to get data
 * columns, from which the width text is made. The panel functions follow another rule and take the
 * columns under a multi-cell selection, whole or not. Spans returned here are views into the order
 * passed in, so they hold only while it is unchanged.
 */
#include "toolbar_logic/format_toolbar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/sat_cast.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Stops at the maximum. A plain + 1 on a selection reaching the largest value would wrap to 0 and
// no longer count as covering all rows.
std::uint64_t sat_inc(std::uint64_t v) {
  return v == kMax ? kMax : v + 1;
}

const std::optional<view::ColumnWidth>* width_at(const view::ViewSpec& view, std::uint64_t c) {
  return c < view.col_widths.size() ? &view.col_widths[c] : nullptr;
}

// Without display_rows the row count is 0, and then no selection counts as whole columns.
SelectionScope tab_scope(const engine::TabDocument& tab, std::span<const std::size_t> order) {
  return selection_whole_columns(tab.grid.selection,
                                 tab.display_rows ? tab.display_rows->size() : 0, order.size());
}

bool multi_cell(const std::optional<grid::CellRect>& s) {
  return s && (s->r1 != s->r2 || s->c1 != s->c2);
}

// The part of the order under a multi-cell selection's positions.
std::span<const std::size_t> range_under(std::span<const std::size_t> order,
                                         const grid::CellRect& s) {
  // Expects a normalized rectangle. With five visible columns, c1 = 3 and c2 = 9 give last = 4 and
  // so two columns; a range starting past the order gives none.
  if (order.empty() || s.c1 >= order.size()) return {};
  const std::uint64_t last = std::min<std::uint64_t>(s.c2, order.size() - 1);
  return order.subspan(s.c1, last - s.c1 + 1);
}

}  // namespace

grid::CellRect normalized(const grid::CellRect& r) {
  return grid::CellRect{std::min(r.r1, r.r2), std::min(r.c1, r.c2), std::max(r.r1, r.r2),
                        std::max(r.c1, r.c2)};
}

SelectionScope selection_whole_columns(const std::optional<grid::CellRect>& selection,
                                       std::uint64_t rows, std::uint64_t cols) {
  // No selection, a single cell and the whole table share the default scope.
  if (!selection) return {};
  const grid::CellRect s = normalized(*selection);
  if (s.r1 == s.r2 && s.c1 == s.c2) return {};
  // Ends past the table count as reaching its end. With 10 rows, r1 = 0 and r2 = 9 give 10 >= 10,
  // and so does any larger r2.
  const bool all_rows = rows > 0 && s.r1 == 0 && sat_inc(s.r2) >= rows;
  const bool all_cols = cols > 0 && s.c1 == 0 && sat_inc(s.c2) >= cols;
  SelectionScope out;
  if (all_rows && all_cols) return out;
  if (all_rows) {
    out.kind = SelectionScope::Kind::Columns;
    // A whole-column selection never names more positions than there are columns.
    const std::uint64_t last = cols > 0 ? std::min(s.c2, std::max(s.c1, cols - 1)) : s.c1;
    // With 4 columns, c1 = 2 and c2 = 9 yield the positions 2 and 3. When c1 itself lies past the
    // table it stays as the only position, and whole_column_span drops it.
    for (std::uint64_t c = s.c1; c <= last; ++c)
      out.positions.push_back(c);
    return out;
  }
  if (all_cols) {
    out.kind = SelectionScope::Kind::Rows;
    out.r1 = s.r1;
    out.r2 = s.r2;
    return out;
  }
  out.kind = SelectionScope::Kind::Block;
  return out;
}

// The entries are data column indices in display order, so a selection's column position is an
// index into this list. It is a reference into the tab's cache; callers bind it without copying.
const std::vector<std::size_t>& tab_visible_order(const engine::TabDocument& tab) {
  return tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by);
}

// With a multi-cell selection the result follows the display order and has visible columns only.
// Without one it runs over the whole frame in data order, hidden columns included.
std::vector<std::uint64_t> panel_scope_columns(const engine::TabDocument* tab,
                                               const std::function<bool(std::uint64_t)>& wanted) {
  std::vector<std::uint64_t> out;
  if (!tab || !tab->buffer.has_data()) return out;
  const auto& sel = tab->grid.selection;
  if (multi_cell(sel)) {
    const auto& order = tab_visible_order(*tab);
    for (std::size_t c : range_under(order, normalized(*sel)))
      if (wanted(c)) out.push_back(c);
    return out;
  }
  for (std::uint64_t c = 0; c < tab->buffer.frame->width(); ++c)
    if (wanted(c)) out.push_back(c);
  return out;
}

// Records what panel_scope_columns reads from the tab, apart from the caller's filter. The columns
// under the range are stored too, because hiding or moving a column changes them while the range
// stays the same.
PanelScopeKey panel_scope_key(const engine::TabDocument* tab) {
  PanelScopeKey k;
  if (!tab) return k;
  k.tab_id = tab->tab_id;
  k.has_data = tab->buffer.has_data();
  k.width = k.has_data ? tab->buffer.frame->width() : 0;
  k.data_version = tab->data_version;
  if (k.has_data && multi_cell(tab->grid.selection)) {
    k.range = normalized(*tab->grid.selection);
    const auto& order = tab_visible_order(*tab);
    const std::span<const std::size_t> under = range_under(order, *k.range);
    k.under.assign(under.begin(), under.end());
  }
  return k;
}

// Answers whether panel_scope_key would give the same key, without copying the column list. The
// two have to cover the same fields: one added there needs its test here.
bool panel_scope_key_holds(const PanelScopeKey& key, const engine::TabDocument* tab) {
  if (!tab) return key == PanelScopeKey{};
  const bool has_data = tab->buffer.has_data();
  if (key.tab_id != tab->tab_id || key.has_data != has_data ||
      key.width != (has_data ? tab->buffer.frame->width() : 0) ||
      key.data_version != tab->data_version) {
    return false;
  }
  const bool range = has_data && multi_cell(tab->grid.selection);
  // With no range now, the key holds only if it was also taken without one.
  if (!range) return !key.range;
  if (key.range != normalized(*tab->grid.selection)) return false;
  const auto& order = tab_visible_order(*tab);
  const std::span<const std::size_t> under = range_under(order, *key.range);
  return std::equal(under.begin(), under.end(), key.under.begin(), key.under.end());
}

// A selection of whole rows spans every column, so it counts like the whole table. A block covers
// no whole column and yields nothing.
std::span<const std::size_t> whole_column_span(std::span<const std::size_t> order,
                                               const SelectionScope& scope) {
  switch (scope.kind) {
    case SelectionScope::Kind::Everything:
    case SelectionScope::Kind::Rows:
      return order;
    case SelectionScope::Kind::Columns: {
      // The positions are consecutive; those past the order are dropped.
      if (scope.positions.empty() || scope.positions.front() >= order.size()) return {};
      const std::uint64_t first = scope.positions.front();
      const std::uint64_t last = std::min<std::uint64_t>(scope.positions.back(), order.size() - 1);
      return order.subspan(first, last - first + 1);
    }
    case SelectionScope::Kind::Block:
      return {};
  }
  return {};
}

std::vector<std::uint64_t> whole_column_selection_state(const engine::TabDocument* tab) {
  if (!tab || !tab->buffer.has_data()) return {};
  const auto& order = tab_visible_order(*tab);
  const std::span<const std::size_t> columns = whole_column_span(order, tab_scope(*tab, order));
  return {columns.begin(), columns.end()};
}

std::string width_value_text(const view::ViewSpec& view, std::span<const std::uint64_t> columns) {
  if (columns.empty()) return {};
  // Called every frame over every visible column: no copies per column.
  const std::optional<view::ColumnWidth>* first = width_at(view, columns[0]);
  const bool first_set = first && first->has_value();
  for (std::uint64_t c : columns.subspan(1)) {
    const std::optional<view::ColumnWidth>* w = width_at(view, c);
    const bool set = w && w->has_value();
    // A column past the width list counts as unset, just like an empty entry. One fitted column
    // beside an unset one therefore reads "mixed".
    if (set != first_set) return "mixed";
    if (!set) continue;
    if ((*w)->source != (*first)->source) return "mixed";
    // Manual widths must match exactly (a NaN width never does).
    if ((*w)->source == view::WidthSource::Manual && !((*w)->ch == (*first)->ch)) return "mixed";
  }
  if (!first_set) return "auto";
  switch ((*first)->source) {
    case view::WidthSource::Fit:
      return "fit";
    case view::WidthSource::Minimum:
      return "min";
    case view::WidthSource::Manual:
      // Rounded for display only: a width of 12.4 shows as "12ch", while the comparison above uses
      // the exact value, so 12.4 beside 12 is "mixed".
      return fmt::format("{}ch", sat_cast<std::int32_t>(std::round(double{(*first)->ch})));
  }
  return "mixed";
}

std::size_t width_padding_spaces(std::string_view value, const TextWidth& mono) {
  float widest = 0.0f;
  for (std::string_view s : {"auto", "fit", "min", "9999ch"})
    widest = std::max(widest, mono(s));
  const float space = mono(" ");
  // Written as a negation so that NaN is caught along with zero, before the division below. With
  // glyphs 7 wide, "fit" is 21 against 42 for "9999ch", which gives 3 spaces.
  if (!(space > 0.0f)) return 0;
  const double gap = std::max(0.0, double{widest} - double{mono(value)});
  return sat_cast<std::size_t>(std::round(gap / space));
}

bool width_fit_in_progress(const engine::TabDocument& tab, std::string_view value, Instant now) {
  if (value.empty() || !tab.width_fit_started) return false;
  // A fit counts as in progress only from half a second after its start, and only while its slot
  // or queue still holds work; one that ends sooner never shows.
  if (now < *tab.width_fit_started ||
      now - *tab.width_fit_started < std::chrono::milliseconds(500)) {
    return false;
  }
  return !tab.width_fit_slot.empty() || !tab.width_fit_queue.empty();
}

WidthBox width_box(const engine::TabDocument& tab, bool active, Instant now,
                   const TextWidth& mono) {
  WidthBox box;
  // One look at the order per frame; the value walks it without copying.
  const auto& order = tab_visible_order(tab);
  const SelectionScope scope = tab_scope(tab, order);
  box.disabled = tab.buffer.has_data() && scope.kind == SelectionScope::Kind::Block;

  // Before any data the span is empty. The value is then an empty string, which also keeps
  // `fitting` false.
  const std::span<const std::size_t> columns =
      tab.buffer.has_data() ? whole_column_span(order, scope) : std::span<const std::size_t>();
  const std::string value = width_value_text(tab.view, columns);
  box.fitting = width_fit_in_progress(tab, value, now);
  // Padded after measuring the bare value, so the box keeps about the same width when the value
  // changes.
  box.value = value + std::string(width_padding_spaces(value, mono), ' ');

  box.label = box.disabled          ? TextRole::Faint
              : tab.widths_outdated ? TextRole::Warning
                                    : TextRole::Plain;
  if (!box.disabled && active) {
    box.label = TextRole::Accent;
    // Only a whole-column selection marks its own columns; the other enabled scopes mark the whole
    // table.
    if (scope.kind == SelectionScope::Kind::Columns) {
      const std::span<const std::size_t> picked = whole_column_span(order, scope);
      box.hint = grid::highlight::Columns{{picked.begin(), picked.end()}};
    } else {
      box.hint = grid::highlight::WholeTable{};
    }
  }
  box.value_role = tab.widths_outdated ? TextRole::Warning : TextRole::Accent;
  // The text stays in place and is only made transparent, so the box keeps its size while a fit
  // runs.
  if (value.empty() || box.fitting) box.value_role = TextRole::Transparent;

  // The order decides which text wins: a disabled box says so even while a fit runs, and a running
  // fit hides the note about outdated widths.
  if (box.disabled) {
    box.hover = "Select a whole column";
  } else if (box.fitting) {
    box.hover = "Fitting columns to the data\u2026";
  } else if (tab.widths_outdated) {
    box.hover = "Widths are an estimate \u2014 click Auto to recompute.";
  } else {
    box.hover = "Column Width Size";
  }
  return box;
}

float width_spinner_x(float left, float right, float padding, float label_width,
                      float value_width) {
  // Centres the spinner on the value. With left 100, right 180, padding 6, label 40 and value 28
  // it lands at 160, inside the limits 106.5 and 173.5.
  const float x = left + padding + label_width + value_width / 2.0f;
  const float lo = left + 6.5f;
  const float hi = right - 6.5f;
  // A box narrower than 13 points has its limits crossed, which std::clamp does not allow, so the
  // middle is used.
  if (hi < lo) return (left + right) / 2.0f;
  return std::clamp(x, lo, hi);
}

std::string height_value_text(std::uint8_t row_lines, bool uniform_height) {
  std::string text = row_lines == 0 ? "auto" : row_lines == 255 ? "fit" : std::to_string(row_lines);
  if (uniform_height) text = fmt::format("{}\u00B7U", text);
  return text;
}

float height_value_reserve(const TextWidth& mono) {
  float widest = 0.0f;
  // 254 is the largest plain line count and stands for the three-digit ones, which are equally
  // wide in a monospaced font.
  for (std::string_view s : {"auto\u00B7U", "fit\u00B7U", "254\u00B7U"})
    widest = std::max(widest, mono(s));
  return widest;
}

std::uint8_t row_lines_up(std::uint8_t row_lines) {
  // Going up from "fit" returns to "auto". Plain counts stop at 254: both 253 and 254 give 254, so
  // a step never lands on 255.
  if (row_lines == 255) return 0;
  return static_cast<std::uint8_t>(std::min<std::uint8_t>(row_lines, 253) + 1);
}

std::uint8_t row_lines_down(std::uint8_t row_lines) {
  if (row_lines == 255) return 0;
  // 1 goes to 0, which is "auto", and 0 stays there; subtracting from it would wrap round to 255,
  // "fit".
  return row_lines == 0 ? 0 : static_cast<std::uint8_t>(row_lines - 1);
}

bool column_wraps(const view::ViewSpec& view, const std::optional<grid::FittedWidths>& fitted,
                  std::size_t column) {
  // An explicit setting wins over the fitted result, even when it is false. The fitted flag counts
  // only for a column without one.
  if (column < view.col_wrap.size() && view.col_wrap[column].has_value()) {
    return *view.col_wrap[column];
  }
  return fitted && column < fitted->wrap.size() && fitted->wrap[column] != 0;
}

WrapButton wrap_button(const view::ViewSpec& view,
                       const std::optional<grid::FittedWidths>& fitted) {
  WrapButton b;
  for (std::size_t c = 0; c < view.col_wrap.size(); ++c) {
    if (column_wraps(view, fitted, c)) {
      b.any_wraps = true;
      break;
    }
  }
  // One wrapping column is enough for the button to switch wrapping off everywhere; it switches on
  // only when none wraps. Columns past col_wrap are not looked at.
  b.new_value = !b.any_wraps;
  return b;
}

void apply_wrap(view::ViewSpec& view, bool wrap) {
  // Each entry becomes an explicit value, so column_wraps no longer consults the fitted widths for
  // these columns.
  for (std::optional<bool>& w : view.col_wrap)
    w = wrap;
}

}  // namespace velmora::ui
