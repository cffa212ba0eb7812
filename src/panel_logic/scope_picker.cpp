/*
 * Turns a tab's column order and search scope into the picker's rows, summary label and list
 * height, and writes edits back to the tab. The lists built by scope_columns feed the label and
 * apply_scope_edit, which needs them to match the tab's current view. An unset scope and an empty
 * one are kept distinct throughout.
 */
#include "panel_logic/scope_picker.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "frame/types.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {

ScopeColumns scope_columns(const engine::TabDocument& tab) {
  ScopeColumns out;
  for (std::size_t c :
       tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by))
    out.visible.push_back(c);
  const auto& scope = tab.grid.search.scope;
  if (!scope) {
    out.in_scope = out.visible;
    return out;
  }
  // Walking the visible list keeps display order whatever order the scope is stored in, and leaves
  // out hidden columns.
  for (std::uint64_t c : out.visible)
    if (std::find(scope->begin(), scope->end(), c) != scope->end()) out.in_scope.push_back(c);
  return out;
}

std::string search_scope_label(const engine::TabDocument& tab, const ScopeColumns& cols) {
  const std::size_t k = cols.in_scope.size();
  // Tested before the "all" case, since with no visible columns both counts are 0.
  if (k == 0) return "No columns";
  if (k == cols.visible.size()) return "All columns";
  if (k == 1) {
    const std::uint64_t c = cols.in_scope.front();
    return c < tab.buffer.names.size() ? tab.buffer.names[c] : std::string();
  }
  return fmt::format("{} columns", k);
}

float scope_list_natural_height(std::size_t rows) {
  // Without this, zero rows would give 22 * 0 + 2 * (0 - 1) = -2. Fourteen rows need 334 and fit;
  // fifteen need 358 and scroll.
  if (rows == 0) return 0.0f;
  const auto v = static_cast<float>(rows);
  return kScopeRowHeight * v + kScopeRowGap * (v - 1.0f);
}

float scope_list_height(std::size_t rows) {
  return std::min(scope_list_natural_height(rows), kScopeListMaxHeight);
}

bool scope_list_scrolls(std::size_t rows) {
  return scope_list_natural_height(rows) > kScopeListMaxHeight;
}

bool scope_column_is_text(const engine::TabDocument& tab, std::uint64_t column) {
  const auto& table = tab.buffer.frame;
  if (!table || column >= table->width()) return true;
  return !frame::is_numeric(table->column(column).type());
}

// With visible {4, 1, 7} and scope {4}, ticking 7 gives {4, 7}; ticking 1 as well marks all three
// and gives unset.
std::optional<std::vector<std::uint64_t>> scope_after_toggle(const ScopeColumns& cols,
                                                             std::uint64_t column,
                                                             bool now_marked) {
  std::vector<std::uint64_t> next;
  for (std::uint64_t c : cols.visible) {
    const bool keep = c == column ? now_marked
                                  : std::find(cols.in_scope.begin(), cols.in_scope.end(), c) !=
                                        cols.in_scope.end();
    if (keep) next.push_back(c);
  }
  if (next.size() == cols.visible.size()) return std::nullopt;
  return next;
}

bool apply_scope_edit(engine::TabDocument& tab, const ScopeColumns& cols, const ScopeEdit& edit) {
  auto& scope = tab.grid.search.scope;
  switch (edit.kind) {
    case ScopeEdit::Kind::None:
      return false;
    case ScopeEdit::Kind::SelectAll:
      scope.reset();
      return true;
    case ScopeEdit::Kind::SelectNone:
      // Engages the optional with an empty list, whereas reset() above would mean every column.
      scope.emplace();
      return true;
    case ScopeEdit::Kind::Toggle:
      scope = scope_after_toggle(cols, edit.column, edit.now_marked);
      return true;
  }
  return false;
}

void scope_row_hovered(engine::TabDocument& tab, std::uint64_t column) {
  tab.grid.highlight_target = grid::highlight::Columns{{column}};
}

}  // namespace velmora::ui
