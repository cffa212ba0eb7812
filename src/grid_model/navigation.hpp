#pragma once
// The grid's one-shot commands: the search jump, go-to, navigation and
// viewport commands posted into GridState, carried out once per drawn frame
// in that order. They move the selection and cursor (row positions, visible
// column positions) and turn wishes to see a cell into scroll requests
// (display rows, widget columns). Pure functions of their inputs; main thread.
//
// Indices from an earlier frame (cursor, selection, the last visible ranges)
// are clamped before use; after every command the selection lies within the
// table, an empty table giving row 0 and column 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "compute/grouping.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::grid {

// 0 when len is 0, else a clamped into 0..=len-1.
std::uint64_t clamp_index(std::int64_t a, std::uint64_t len);

struct ScrollTarget {
  bool scroll_row = false;
  std::uint64_t row = 0;  // display row
  bool scroll_col = false;
  std::uint64_t col = 0;  // widget column
  bool operator==(const ScrollTarget&) const = default;
};

// The display row of a row position: itself when not grouped (fewer than two
// offsets), else through the first expanded group holding it; none inside a
// collapsed group.
std::optional<std::uint64_t> display_row_of(std::span<const std::uint32_t> offsets,
                                            std::span<const compute::GroupHeader> headers,
                                            std::uint64_t row);

// Where to scroll to see (row position, data column). A row strictly inside
// the last visible rows is not scrolled to unless `force`; a column is
// scrolled to unless strictly inside the last visible columns. The first
// `pinned_rows` visible rows may lie under pinned group headers: a row among
// them is scrolled to, and the scroll leaves it in place if it shows.
ScrollTarget locate_scroll_target(std::span<const std::uint32_t> offsets,
                                  std::span<const compute::GroupHeader> headers,
                                  std::span<const std::size_t> visible_order,
                                  std::optional<std::uint64_t> row,
                                  std::optional<std::uint64_t> data_column,
                                  const std::optional<TableViewport>& last_visible, bool force,
                                  std::uint64_t pinned_rows = 0);

// Sets scroll_to_row / scroll_to_col when the target asks for them, clears them otherwise.
void write_scroll_target(GridState& g, const ScrollTarget& t);

// What the commands need to know about the tab this frame.
struct NavContext {
  std::uint64_t row_count = 0;             // N: row positions on display
  std::span<const std::size_t> visible;    // C = size: data column per visible position
  std::span<const std::uint32_t> offsets;  // grouped layout; fewer than two: not grouped
  std::span<const compute::GroupHeader> headers;
  std::optional<TableViewport> last_visible;  // the widget's ranges of the last frame
  std::uint64_t display_rows = 0;             // rows of the table widget
  RowTops tops;                               // y(r) of display rows
  // Rows at the top of the body that pinned group headers may cover: the
  // group levels of a grouped view, else 0.
  std::uint64_t pinned_rows = 0;
  // The grouped layout is being rebuilt for groups just opened (a search
  // hit, a chosen row): a target in a group the layout still shows
  // collapsed waits for it.
  bool layout_pending = false;
};

// The command runners return true when the grid should ask for a repaint.
// A search jump or go-to that waits for the layout stays posted (true).
bool run_search_jump(GridState& g, const NavContext& ctx);
bool run_goto_request(GridState& g, const NavContext& ctx);
bool run_nav_command(GridState& g, const NavContext& ctx);
bool run_viewport_command(GridState& g, const NavContext& ctx);

// All four in their fixed order, over the rows the body shows: a row the
// table counts on the body's bottom edge, showing nothing, is left out.
bool run_grid_commands(GridState& g, const NavContext& ctx);

}  // namespace velmora::grid
