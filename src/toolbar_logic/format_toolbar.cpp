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

std::uint64_t sat_inc(std::uint64_t v) {
  return v == kMax ? kMax : v + 1;
}

const std::optional<view::ColumnWidth>* width_at(const view::ViewSpec& view, std::uint64_t c) {
  return c < view.col_widths.size() ? &view.col_widths[c] : nullptr;
}

// The data columns at the selected display positions that exist.
std::vector<std::uint64_t> columns_at(const std::vector<std::size_t>& order,
                                      std::span<const std::uint64_t> positions) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t p : positions)
    if (p < order.size()) out.push_back(order[p]);
  return out;
}

SelectionScope tab_scope(const engine::TabDocument& tab, const std::vector<std::size_t>& order) {
  return selection_whole_columns(tab.grid.selection,
                                 tab.display_rows ? tab.display_rows->size() : 0, order.size());
}

}  // namespace

grid::CellRect normalized(const grid::CellRect& r) {
  return grid::CellRect{std::min(r.r1, r.r2), std::min(r.c1, r.c2), std::max(r.r1, r.r2),
                        std::max(r.c1, r.c2)};
}

SelectionScope selection_whole_columns(const std::optional<grid::CellRect>& selection,
                                       std::uint64_t rows, std::uint64_t cols) {
  if (!selection) return {};
  const grid::CellRect s = normalized(*selection);
  if (s.r1 == s.r2 && s.c1 == s.c2) return {};
  const bool all_rows = rows > 0 && s.r1 == 0 && sat_inc(s.r2) >= rows;
  const bool all_cols = cols > 0 && s.c1 == 0 && sat_inc(s.c2) >= cols;
  SelectionScope out;
  if (all_rows && all_cols) return out;
  if (all_rows) {
    out.kind = SelectionScope::Kind::Columns;
    // A whole-column selection never names more positions than there are columns.
    const std::uint64_t last = cols > 0 ? std::min(s.c2, std::max(s.c1, cols - 1)) : s.c1;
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

std::vector<std::size_t> tab_visible_order(const engine::TabDocument& tab) {
  return view::visible_column_order(tab.view, tab.buffer.column_count(), tab.view.group_by);
}

std::vector<std::uint64_t> panel_scope_columns(const engine::TabDocument* tab,
                                               const std::function<bool(std::uint64_t)>& wanted) {
  std::vector<std::uint64_t> out;
  if (!tab || !tab->buffer.has_data()) return out;
  const auto& sel = tab->grid.selection;
  if (sel && (sel->r1 != sel->r2 || sel->c1 != sel->c2)) {
    const grid::CellRect s = normalized(*sel);
    const std::vector<std::size_t> order = tab_visible_order(*tab);
    if (order.empty()) return out;
    const std::uint64_t last = std::min<std::uint64_t>(s.c2, order.size() - 1);
    for (std::uint64_t p = s.c1; p <= last; ++p)
      if (wanted(order[p])) out.push_back(order[p]);
    return out;
  }
  for (std::uint64_t c = 0; c < tab->buffer.frame->width(); ++c)
    if (wanted(c)) out.push_back(c);
  return out;
}

std::vector<std::uint64_t> whole_column_selection_state(const engine::TabDocument* tab) {
  if (!tab || !tab->buffer.has_data()) return {};
  const std::vector<std::size_t> order = tab_visible_order(*tab);
  const SelectionScope scope = tab_scope(*tab, order);
  switch (scope.kind) {
    case SelectionScope::Kind::Everything:
    case SelectionScope::Kind::Rows:
      return {order.begin(), order.end()};
    case SelectionScope::Kind::Columns:
      return columns_at(order, scope.positions);
    case SelectionScope::Kind::Block:
      return {};
  }
  return {};
}

std::string width_value_text(const view::ViewSpec& view, std::span<const std::uint64_t> columns) {
  if (columns.empty()) return {};
  auto override_of = [&](std::uint64_t c) -> std::optional<view::ColumnWidth> {
    const auto* w = width_at(view, c);
    return w ? *w : std::nullopt;
  };
  const std::optional<view::ColumnWidth> first = override_of(columns[0]);
  for (std::uint64_t c : columns.subspan(1)) {
    const std::optional<view::ColumnWidth> w = override_of(c);
    if (w.has_value() != first.has_value()) return "mixed";
    if (!w) continue;
    if (w->source != first->source) return "mixed";
    // Manual widths must match exactly (a NaN width never does).
    if (w->source == view::WidthSource::Manual && !(w->ch == first->ch)) return "mixed";
  }
  if (!first) return "auto";
  switch (first->source) {
    case view::WidthSource::Fit:
      return "fit";
    case view::WidthSource::Minimum:
      return "min";
    case view::WidthSource::Manual:
      return fmt::format("{}ch", sat_cast<std::int32_t>(std::round(double{first->ch})));
  }
  return "mixed";
}

std::size_t width_padding_spaces(std::string_view value, const TextWidth& mono) {
  float widest = 0.0f;
  for (std::string_view s : {"auto", "fit", "min", "9999ch"})
    widest = std::max(widest, mono(s));
  const float space = mono(" ");
  if (!(space > 0.0f)) return 0;
  const double gap = std::max(0.0, double{widest} - double{mono(value)});
  return sat_cast<std::size_t>(std::round(gap / space));
}

bool width_fit_in_progress(const engine::TabDocument& tab, std::string_view value, Instant now) {
  if (value.empty() || !tab.width_fit_started) return false;
  if (now < *tab.width_fit_started ||
      now - *tab.width_fit_started < std::chrono::milliseconds(500)) {
    return false;
  }
  return !tab.width_fit_slot.empty() || !tab.width_fit_queue.empty();
}

WidthBox width_box(const engine::TabDocument& tab, bool active, Instant now,
                   const TextWidth& mono) {
  WidthBox box;
  const std::vector<std::size_t> order = tab_visible_order(tab);
  const SelectionScope scope = tab_scope(tab, order);
  box.disabled = tab.buffer.has_data() && scope.kind == SelectionScope::Kind::Block;

  const std::vector<std::uint64_t> columns = whole_column_selection_state(&tab);
  const std::string value = width_value_text(tab.view, columns);
  box.fitting = width_fit_in_progress(tab, value, now);
  box.value = value + std::string(width_padding_spaces(value, mono), ' ');

  box.label = box.disabled          ? TextRole::Faint
              : tab.widths_outdated ? TextRole::Warning
                                    : TextRole::Plain;
  if (!box.disabled && active) {
    box.label = TextRole::Accent;
    if (scope.kind == SelectionScope::Kind::Columns) {
      box.hint = grid::highlight::Columns{columns_at(order, scope.positions)};
    } else {
      box.hint = grid::highlight::WholeTable{};
    }
  }
  box.value_role = tab.widths_outdated ? TextRole::Warning : TextRole::Accent;
  if (value.empty() || box.fitting) box.value_role = TextRole::Transparent;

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
  const float x = left + padding + label_width + value_width / 2.0f;
  const float lo = left + 6.5f;
  const float hi = right - 6.5f;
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
  for (std::string_view s : {"auto\u00B7U", "fit\u00B7U", "254\u00B7U"})
    widest = std::max(widest, mono(s));
  return widest;
}

std::uint8_t row_lines_up(std::uint8_t row_lines) {
  if (row_lines == 255) return 0;
  return static_cast<std::uint8_t>(std::min<std::uint8_t>(row_lines, 253) + 1);
}

std::uint8_t row_lines_down(std::uint8_t row_lines) {
  if (row_lines == 255) return 0;
  return row_lines == 0 ? 0 : static_cast<std::uint8_t>(row_lines - 1);
}

bool column_wraps(const view::ViewSpec& view, const std::optional<grid::FittedWidths>& fitted,
                  std::size_t column) {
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
  b.new_value = !b.any_wraps;
  return b;
}

void apply_wrap(view::ViewSpec& view, bool wrap) {
  for (std::optional<bool>& w : view.col_wrap)
    w = wrap;
}

}  // namespace velmora::ui
