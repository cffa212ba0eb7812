#pragma once
// The find face's scope picker: which visible columns the search looks in,
// the button's summary label, the list's height, and the scope written back
// when the user ticks a row or presses "Select all" / "Select none". The
// scope is the tab's SearchSpec field: unset means every column, an empty
// list means none. Pure functions of the tab; main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"

namespace velmora::ui {

inline constexpr float kScopePopupWidth = 200.0f;
inline constexpr float kScopeRowHeight = 22.0f;
inline constexpr float kScopeRowGap = 2.0f;
inline constexpr float kScopeListMaxHeight = 340.0f;

// The visible data columns in display order (V) and those of them in scope (I).
struct ScopeColumns {
  std::vector<std::uint64_t> visible;
  std::vector<std::uint64_t> in_scope;
};
ScopeColumns scope_columns(const engine::TabDocument& tab);

// "No columns", "All columns", the single column's name, or "{} columns".
std::string search_scope_label(const engine::TabDocument& tab, const ScopeColumns& cols);

// The list's natural height (22 per row, 2 between rows), the height it is
// drawn with (at most 340), and whether its scroll bar shows.
float scope_list_natural_height(std::size_t rows);
float scope_list_height(std::size_t rows);
bool scope_list_scrolls(std::size_t rows);

// The row's type badge reads TXT for a text column or one the table lacks.
bool scope_column_is_text(const engine::TabDocument& tab, std::uint64_t column);

// The scope after column `column` was ticked (now_marked) or unticked: the
// other visible columns in scope keep their place in display order, hidden
// ones drop out, and every visible column marked means unset (all).
std::optional<std::vector<std::uint64_t>> scope_after_toggle(const ScopeColumns& cols,
                                                             std::uint64_t column, bool now_marked);

// What the popup reported this frame; the caller passes its scope-changed
// flag on to the search bar.
struct ScopeEdit {
  enum class Kind : std::uint8_t { None, SelectAll, SelectNone, Toggle };
  Kind kind = Kind::None;
  std::uint64_t column = 0;  // Toggle: the row's data column
  bool now_marked = false;   // Toggle: the row's mark after the click
};
// Writes the tab's scope; returns the scope-changed flag (every edit raises it).
bool apply_scope_edit(engine::TabDocument& tab, const ScopeColumns& cols, const ScopeEdit& edit);

// The pointer is over the row of `column`: the grid marks that column.
void scope_row_hovered(engine::TabDocument& tab, std::uint64_t column);

}  // namespace velmora::ui
