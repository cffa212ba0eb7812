/*
 * Keeps a derived column layout in step with its inputs by comparing stored keys before doing any
 * work. When a key differs, widths are computed first, then the wrap flags, then the line estimate
 * and wrapped columns that read both. The keys and a new serial are written last, so a later call
 * with equal inputs returns early and leaves the serial alone.
 */
#include "grid_model/column_layout.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "grid_model/auto_widths.hpp"
#include "grid_model/row_geometry.hpp"
#include "view/visible_order.hpp"

namespace velmora::grid {

namespace {

// Counts code points, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are passed
// over, so a two-byte letter counts once.
std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::size_t data_columns(const buffer::TableBuffer& table) {
  return table.frame ? table.frame->width() : 0;
}

}  // namespace

bool refresh_column_layout(ColumnLayout& layout, const view::ViewSpec& view,
                           const buffer::TableBuffer& table, const ColumnLayoutInputs& in) {
  // While held, changes to the scale, digit width, fit or overrides do not rebuild. A new order or
  // a different number of names or columns still goes on to the full comparison.
  if (in.hold && layout.valid && layout.key_order == in.order_serial &&
      layout.key_names == table.names.size() && layout.widths.size() == in.visible.size())
    return false;
  // The gutter width enters none of the values computed below, but a change in it still leads to a
  // rebuild and a new serial.
  const bool same =
      layout.valid && layout.key_order == in.order_serial && layout.key_fit == in.fit_serial &&
      layout.key_ch == in.ch && layout.key_scale == in.scale &&
      layout.key_gutter == in.gutter_width && layout.key_row_lines == view.row_lines &&
      layout.key_data_version == in.data_version &&
      layout.key_data_columns == data_columns(table) && layout.key_names == table.names.size() &&
      view::same_list(layout.key_widths, view.col_widths) &&
      view::same_list(layout.key_wrap, view.col_wrap);
  if (same) return false;

  // Static, so that the reference below has an object to bind to when no fit is given, and the
  // fitted widths are not copied.
  static const std::optional<FittedWidths> no_fit;
  const std::optional<FittedWidths>& fitted = in.fitted ? *in.fitted : no_fit;
  const std::span<const std::size_t> visible = in.visible;
  layout.widths.resize(visible.size());
  // Starts at one, so an empty visible list still has a header line; otherwise the column needing
  // the most lines decides.
  std::uint64_t header_lines = 1;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const float w = column_width_points(visible[i], view, fitted, in.ch, in.scale);
    layout.widths[i] = w;
    const std::size_t name_chars =
        visible[i] < table.names.size() ? utf8_chars(table.names[visible[i]]) : 0;
    header_lines = std::max(header_lines, header_lines_for(w, name_chars, in.ch, in.scale));
  }
  wrap_flags_into(layout.wrap, view, table, visible, fitted);
  layout.line_estimate =
      uniform_line_estimate(view.row_lines, layout.wrap, visible, layout.widths, fitted, in.ch);
  layout.header_lines = header_lines;
  wrap_columns_into(layout.wrap_columns, layout.wrap, visible, layout.widths, in.ch);

  layout.key_order = in.order_serial;
  layout.key_fit = in.fit_serial;
  layout.key_widths.assign(view.col_widths.begin(), view.col_widths.end());
  layout.key_wrap.assign(view.col_wrap.begin(), view.col_wrap.end());
  layout.key_row_lines = view.row_lines;
  layout.key_ch = in.ch;
  layout.key_scale = in.scale;
  layout.key_gutter = in.gutter_width;
  layout.key_data_version = in.data_version;
  layout.key_data_columns = data_columns(table);
  layout.key_names = table.names.size();
  layout.valid = true;
  layout.serial = view::next_cache_serial();
  return true;
}

}  // namespace velmora::grid
