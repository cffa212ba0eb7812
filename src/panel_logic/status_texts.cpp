/*
 * Builds the status bar's texts and chip decisions from the state of one tab. Row and column
 * counts are worked out separately and joined for the combined chip, while the other functions
 * each turn one piece of state into a label, a width or an optional chip. An empty optional means
 * there is nothing to show. Only settle_type_popover writes state: it takes the result of
 * type_chip and updates the grid's popover fields.
 */
#include "panel_logic/status_texts.hpp"

#include <cmath>

#include "compute/grouping.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {
namespace {

// The grouped layout counts the rows of collapsed groups once per change of
// the headers or of the collapsed set; walking the headers here would cost
// every frame as much as millions of groups.
std::uint64_t collapsed_rows(const engine::TabDocument& tab) {
  // Reads through group_headers, so the pointer must be set even for a tab without groups.
  if (tab.group_headers->empty() || tab.view.collapsed.empty()) return 0;
  return tab.grouped_layout.collapsed_data_rows;
}

bool has_row_rules(const view::ViewSpec& v) {
  return !v.sorts.empty() || !v.filters.empty() || !v.group_by.empty();
}

std::string ratio(std::uint64_t shown, std::uint64_t total) {
  return std::to_string(shown) + "/" + std::to_string(total);
}

// Writes one or two bytes, enough for code points below 0x800. For example, 0xE9 becomes 0xC3
// 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string rows_text(const engine::TabDocument& tab) {
  const std::uint64_t displayed = tab.display_rows ? tab.display_rows->size() : 0;
  const std::uint64_t hidden = collapsed_rows(tab);
  // The subtraction is unsigned, so a collapsed count above the displayed count must give 0
  // instead of wrapping round.
  const std::uint64_t visible = displayed > hidden ? displayed - hidden : 0;
  const std::uint64_t total = tab.buffer.row_count();
  const bool may_be_stale = engine::is_loading(tab.load_status) || tab.grid.view_changed ||
                            tab.recompute_pending || !tab.compute_slot.empty();
  // With 100 rows, 30 of them in collapsed groups, this reads "70/100". While a sort is being
  // recomputed it reads "100/100", and then a plain "100" once settled.
  if (visible < total || (has_row_rules(tab.view) && may_be_stale)) return ratio(visible, total);
  return std::to_string(total);
}

std::string columns_text(const engine::TabDocument& tab) {
  const std::uint64_t total = tab.buffer.column_count();
  // Entries past the flag list count as shown, so only explicit hides subtract.
  std::uint64_t hidden = 0;
  // Flags beyond the column count are ignored; counting them could push hidden above total and
  // wrap the unsigned subtraction below.
  for (std::size_t i = 0; i < tab.view.col_visible.size() && i < total; ++i)
    hidden += tab.view.col_visible[i] ? 0 : 1;
  const std::uint64_t visible = total - hidden;
  return visible < total ? ratio(visible, total) : std::to_string(total);
}

std::string rows_columns_chip_text(const engine::TabDocument& tab) {
  return rows_text(tab) + " rows × " + columns_text(tab) + " cols";
}

std::string file_format_label(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so ".tsv" gives "CSV". Only the last
  // extension counts: "a.tsv.gz" is also "CSV", while "data.TSV" is "TSV".
  if (dot == std::string::npos || dot == 0) return "CSV";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "tsv" ? "TSV" : "CSV";
}

std::string encoding_label(const engine::SourceEncoding& encoding) {
  return encoding.label();
}

std::string delimiter_label(std::optional<char> delimiter) {
  if (!delimiter) return ",";
  if (*delimiter == '\t') return "\\t";
  std::string out;
  // The cast keeps bytes from 0x80 up in the range 0x80 to 0xFF; where char is signed they would
  // otherwise widen to huge code points.
  append_utf8(out, static_cast<unsigned char>(*delimiter));
  return out;
}

std::string zoom_percent_text(float scale) {
  const float pct = scale * 100.0f;
  // Checked before rounding, because lround has no defined result for infinity or NaN.
  if (!std::isfinite(pct)) return "100%";
  return std::to_string(static_cast<long long>(std::lround(pct))) + "%";
}

float status_right_width(std::span<const float> item_widths, float bar_width) {
  float sum = 0;
  for (float w : item_widths)
    sum += w;
  // The empty case is split off because size() - 1 would wrap. Widths 50, 60 and 70 give 180 + 16
  // + 22 = 218, which stands in a bar of 400 (cap 240) but is cut to 180 in a bar of 300.
  const float gaps =
      item_widths.empty() ? 0.0f : 11.0f * static_cast<float>(item_widths.size() - 1);
  const float r = sum + 16.0f + gaps;
  const float cap = 0.6f * bar_width;
  // std::min would return a NaN first argument unchanged, since comparisons with NaN are false.
  if (std::isnan(r)) return cap;
  return std::min(r, cap);
}

std::optional<TimedNotice> dropped_rules_notice(const engine::TabDocument& tab, Instant now) {
  if (!tab.dropped_notice_at) return std::nullopt;
  const auto elapsed = now - *tab.dropped_notice_at;
  // The expiry returned below is the first instant at which this test hides the notice, so a
  // repaint at that moment finds it gone.
  if (elapsed >= std::chrono::seconds(6)) return std::nullopt;
  if (tab.dropped_on_type_change.empty()) return std::nullopt;
  std::string text = "Dropped on type change: ";
  for (std::size_t i = 0; i < tab.dropped_on_type_change.size(); ++i) {
    if (i > 0) text += ", ";
    text += tab.dropped_on_type_change[i];
  }
  return TimedNotice{std::move(text), *tab.dropped_notice_at + std::chrono::seconds(6)};
}

std::optional<LoadChip> load_state_chip(const engine::TabDocument& tab) {
  if (std::holds_alternative<engine::load_status::ParseError>(tab.load_status)) {
    return LoadChip{LoadChipKind::Paused, "paused", "A parse error needs a decision"};
  }
  const auto* failed = std::get_if<engine::load_status::Failed>(&tab.load_status);
  if (!failed) return std::nullopt;
  std::string hover = "The load did not complete \u00b7 " + failed->text;
  // The row count separates the two chips of a failed load: one row read is enough for "partial".
  if (tab.buffer.row_count() == 0)
    return LoadChip{LoadChipKind::Failed, "failed", std::move(hover)};
  return LoadChip{LoadChipKind::Partial, "partial", std::move(hover)};
}

std::optional<TypeChip> type_chip(const engine::TabDocument& tab) {
  const auto& sel = tab.grid.selection;
  if (!sel || sel->c1 != sel->c2) return std::nullopt;
  const auto& order =
      tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by);
  // The selection holds display positions, so c1 must be checked against the order before it is
  // translated to a data column.
  if (sel->c1 >= order.size()) return std::nullopt;
  TypeChip chip;
  chip.column = order[sel->c1];
  const auto& frame = tab.buffer.frame;
  chip.is_text = !frame || chip.column >= frame->width() ||
                 !frame::is_numeric(frame->column(chip.column).type());
  return chip;
}

void settle_type_popover(grid::GridState& g, const std::optional<TypeChip>& chip) {
  const std::optional<std::uint64_t> col =
      chip ? std::optional<std::uint64_t>(chip->column) : std::nullopt;
  // Compares with the column stored by the previous call, so the store has to come afterwards. An
  // unchanged column leaves an open popover open.
  if (!col || col != g.type_chip_column) g.type_popover_open = false;
  g.type_chip_column = col;
}

std::string auto_type_hover_text(const engine::TabDocument& tab) {
  std::string names;
  for (std::size_t i = 0; i < tab.auto_typed_columns.size(); ++i) {
    if (i > 0) names += ", ";
    names += tab.auto_typed_columns[i];
  }
  // The same list of names serves both wordings; the flag only selects which explanation precedes
  // it.
  if (tab.auto_type_format_label) return "Read using the detected number format: " + names;
  return "Numeric column(s) with recognized null placeholders (NULL, NA, -, …) cast "
         "automatically: " +
         names;
}

}  // namespace velmora::ui
