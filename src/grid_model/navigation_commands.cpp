// The NavCommand codes: cursor and selection moves, and the scroll request
// that brings the moved cell into view.

#include <algorithm>
#include <utility>

#include "grid_model/group_rows.hpp"
#include "grid_model/navigation.hpp"

namespace velmora::grid {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// An empty axis gives 0, so callers need no check of their own. A huge value means the last index:
// cap(~0, 5) is 4, which is how the last row and column are found below.
u64 cap(u64 v, u64 count) {
  return count == 0 ? 0 : std::min(v, count - 1);
}

// Stops at 0 because an unsigned difference would wrap to a huge position.
u64 sat_sub(u64 a, u64 b) {
  return a > b ? a - b : 0;
}

// Rows and columns inside the table, corners ordered.
CellRect span(u64 ra, u64 ca, u64 rb, u64 cb, u64 n, u64 c) {
  return CellRect{cap(std::min(ra, rb), n), cap(std::min(ca, cb), c), cap(std::max(ra, rb), n),
                  cap(std::max(ca, cb), c)};
}

// The selection with its edges sorted. The unsorted rectangle is still needed beside it, since its
// first corner tells where the selection started.
struct Edges {
  u64 top, bottom, left, right;
};

// A shift that keeps [lo, hi] within 0..count-1 where it can: an axis
// without any cell pulls the rectangle back to 0.
i64 pull_back(u64 lo, u64 hi, u64 count, i64 wanted) {
  // The wanted shift is ignored here: with no cells, only moving the low edge to 0 makes sense.
  if (count == 0) return -static_cast<i64>(lo);
  const i64 last = static_cast<i64>(count) - 1;
  if (wanted < 0) return std::max(wanted, -static_cast<i64>(lo));
  // Also corrects a rectangle that hangs over the end when nothing was asked for: with count 10,
  // hi 12 and wanted 0 the shift is 9 - 12 = -3.
  return std::min(wanted, last - static_cast<i64>(hi));
}

// A rectangle larger than its axis can be pulled back by more than its low edge, so the result is
// floored at 0 before it returns to unsigned.
u64 shifted(u64 v, i64 d) {
  const i64 r = static_cast<i64>(v) + d;
  return r < 0 ? 0 : static_cast<u64>(r);
}

// The first fully visible cell of the last frame, as a row position.
CellPos default_cell(const NavContext& ctx, u64 n, u64 c) {
  if (!ctx.last_visible) return {};
  const TableViewport& v = *ctx.last_visible;
  // The first visible row may be partly scrolled off, so the second is taken, unless the range has
  // only one: 10..30 gives 11, 10..11 gives 10.
  const u64 dr = std::min(sat_sub(v.row_end, 1), v.row_begin + 1);
  u64 row = dr;
  if (ctx.offsets.size() >= 2) {
    row = 0;
    const std::size_t headers = std::min(ctx.offsets.size() - 1, ctx.headers.size());
    // The last header at or above the row; offsets ascend, so a search finds it.
    const auto above = std::upper_bound(ctx.offsets.begin(),
                                        ctx.offsets.begin() + static_cast<std::ptrdiff_t>(headers),
                                        dr, [](u64 r, std::uint32_t o) { return r < o; });
    if (above != ctx.offsets.begin()) {
      // With a header on display row 4 whose group starts at position 20, display row 7 is
      // position 20 + 7 - 4 - 1 = 22; the extra 1 is the header's own row.
      const auto i = static_cast<std::size_t>(above - ctx.offsets.begin()) - 1;
      // A member row maps into its group; the header row itself gives 0.
      if (dr > ctx.offsets[i]) row = ctx.headers[i].start + dr - ctx.offsets[i] - 1;
    }
  }
  // Same choice of the second visible entry as for rows; the outer subtraction turns a widget
  // column into a visible position, so widget column 4 becomes position 3.
  const u64 col = sat_sub(std::min(sat_sub(v.col_end, 1), v.col_begin + 1), 1);
  return CellPos{cap(row, n), cap(col, c)};
}

// First and last row of the table: of the expanded groups when grouped.
std::pair<u64, u64> first_last_rows(const NavContext& ctx, u64 n) {
  if (n == 0) return {0, 0};
  if (ctx.offsets.size() >= 2) {
    // Without bounds from the expanded groups, the whole range of row positions is used.
    if (const std::optional<RowPair> b = member_row_bounds(ctx.offsets, ctx.headers)) return *b;
  }
  return {0, n - 1};
}

}  // namespace

bool run_nav_command(GridState& g, const NavContext& ctx) {
  // Taking the command out resets it, so it runs once even if later frames come without new input.
  const NavCommand cmd = std::exchange(g.nav_command, NavCommand{});
  if (cmd.code == NavCode::None) return false;
  const u64 n = ctx.row_count;
  const u64 cc = ctx.visible.size();
  const u64 last_col = cap(~u64{0}, cc);

  CellPos cur =
      g.cursor ? CellPos{cap(g.cursor->row, n), cap(g.cursor->col, cc)} : default_cell(ctx, n, cc);
  const u64 r = cur.row;
  const u64 c = cur.col;
  // A page is the number of rows visible last frame, and at least 1 so that paging still moves
  // when no range is known.
  const u64 page = ctx.last_visible && ctx.last_visible->row_end > ctx.last_visible->row_begin
                       ? ctx.last_visible->row_end - ctx.last_visible->row_begin
                       : 1;
  const CellRect s = g.selection.value_or(CellRect{r, c, r, c});
  const Edges e{std::min(s.r1, s.r2), std::max(s.r1, s.r2), std::min(s.c1, s.c2),
                std::max(s.c1, s.c2)};
  // The moving corner is the one opposite the cursor, which stays as the anchor. With rows 2..6
  // selected and the cursor on 2, mr is 6 and extending down gives 2..7; with the cursor on 6, mr
  // is 2 and the same command gives 3..6.
  const u64 mr = cap(r == s.r1 ? s.r2 : s.r1, n);
  const u64 mc = cap(c == s.c1 ? s.c2 : s.c1, cc);
  const auto [first_row, last_row] = first_last_rows(ctx, n);
  const bool left_dir = cmd.direction == NavDirection::Left;
  const bool right_dir = cmd.direction == NavDirection::Right;
  const bool horizontal = left_dir || right_dir;
  const bool backwards = left_dir || cmd.direction == NavDirection::Up;
  // Move and the plain page commands step through the group layout; the extending ones do
  // arithmetic on row positions directly.
  const auto step = [&](u64 from, i64 delta) {
    return step_row_position(ctx.offsets, ctx.headers, n, from, delta);
  };

  CellPos new_cur = cur;
  // Left empty by a command that sets no rectangle, which clears the stored selection at the end.
  std::optional<CellRect> sel;
  std::optional<CellPos> scroll_to;  // row position, visible column position
  SelectionKind kind = SelectionKind::Cells;
  bool has_cursor = true;
  const auto move_to = [&](u64 row, u64 col) {
    new_cur = CellPos{cap(row, n), cap(col, cc)};
    sel = span(new_cur.row, new_cur.col, new_cur.row, new_cur.col, n, cc);
    scroll_to = new_cur;
  };
  // Leaves new_cur alone, so the cursor remains the anchor for the next extension, while the view
  // follows the moved corner.
  const auto extend_to = [&](u64 row, u64 col) {
    sel = span(r, c, row, col, n, cc);
    scroll_to = CellPos{cap(row, n), cap(col, cc)};
  };

  switch (cmd.code) {
    case NavCode::Move:
      if (horizontal) {
        move_to(r, left_dir ? sat_sub(c, 1) : std::min(c + 1, last_col));
      } else {
        move_to(step(r, backwards ? -1 : 1), c);
      }
      break;
    case NavCode::Extend:
      if (horizontal) {
        extend_to(mr, left_dir ? sat_sub(mc, 1) : std::min(mc + 1, last_col));
      } else {
        // The sum is signed so that going up from row 0 gives -1, which clamp_index turns back
        // into 0.
        extend_to(clamp_index(static_cast<i64>(mr) + (backwards ? -1 : 1), n), mc);
      }
      break;
    case NavCode::Translate:
    case NavCode::TranslateBy: {
      i64 dr = 0;
      i64 dc = 0;
      if (cmd.code == NavCode::TranslateBy) {
        // The shift is limited for the rectangle as a whole, so its size survives at the edge:
        // rows 3..5 of 10 moved by 9 shift by 4 and become 7..9.
        dr = pull_back(e.top, e.bottom, n, cmd.row_delta);
        dc = pull_back(e.left, e.right, cc, cmd.col_delta);
      } else {
        const i64 unit = backwards ? -1 : 1;
        // Along the direction one cell; across it only pulled back inside.
        dr = pull_back(e.top, e.bottom, n, horizontal ? 0 : unit);
        dc = pull_back(e.left, e.right, cc, horizontal ? unit : 0);
      }
      sel = span(shifted(e.top, dr), shifted(e.left, dc), shifted(e.bottom, dr),
                 shifted(e.right, dc), n, cc);
      // The stored cursor moves with its corner, even when it lay outside.
      const CellPos from = g.cursor.value_or(cur);
      new_cur = CellPos{cap(shifted(from.row, dr), n), cap(shifted(from.col, dc), cc)};
      // Scrolls to the edge that leads in the direction of travel. TranslateBy sets no target, so
      // scroll requests already in the state are left as they are.
      if (cmd.code == NavCode::Translate) {
        if (cmd.direction == NavDirection::Right) {
          scroll_to = CellPos{sel->r1, sel->c2};
        } else if (cmd.direction == NavDirection::Down) {
          scroll_to = CellPos{sel->r2, sel->c1};
        } else {
          scroll_to = CellPos{sel->r1, sel->c1};
        }
      }
      break;
    }
    case NavCode::RowStart:
      move_to(r, 0);
      break;
    case NavCode::RowEnd:
      move_to(r, last_col);
      break;
    case NavCode::ExtendRowStart:
      extend_to(mr, 0);
      break;
    case NavCode::ExtendRowEnd:
      extend_to(mr, last_col);
      break;
    case NavCode::TableStart:
      move_to(first_row, 0);
      break;
    case NavCode::TableEnd:
      move_to(last_row, last_col);
      break;
    case NavCode::ExtendTableStart:
      extend_to(first_row, 0);
      break;
    case NavCode::ExtendTableEnd:
      extend_to(last_row, last_col);
      break;
    case NavCode::ColumnStart:
      move_to(first_row, c);
      break;
    case NavCode::ColumnEnd:
      move_to(last_row, c);
      break;
    case NavCode::ExtendColumnStart:
      extend_to(first_row, mc);
      break;
    case NavCode::ExtendColumnEnd:
      extend_to(last_row, mc);
      break;
    case NavCode::PageUp:
      move_to(step(r, -static_cast<i64>(page)), c);
      break;
    case NavCode::PageDown:
      move_to(step(r, static_cast<i64>(page)), c);
      break;
    case NavCode::ExtendPageUp:
      extend_to(sat_sub(mr, page), mc);
      break;
    case NavCode::ExtendPageDown:
      extend_to(cap(mr + page, n), mc);
      break;
    case NavCode::SelectAll:
      new_cur = CellPos{0, 0};
      sel = CellRect{0, 0, cap(~u64{0}, n), last_col};
      break;
    case NavCode::ClearSelection:
      has_cursor = false;
      break;
    case NavCode::SelectColumns:  // the cursor keeps the column the selection started in
      new_cur = CellPos{0, cap(s.c1, cc)};
      sel = CellRect{0, cap(e.left, cc), cap(~u64{0}, n), cap(e.right, cc)};
      kind = SelectionKind::Columns;
      break;
    case NavCode::SelectRows:
      new_cur = CellPos{cap(s.r1, n), 0};
      sel = CellRect{cap(e.top, n), 0, cap(e.bottom, n), last_col};
      kind = SelectionKind::Rows;
      break;
    case NavCode::None:
      break;
  }

  // Selection, cursor and kind are replaced together for every code, so a kind of Rows or Columns
  // from an earlier command falls back to Cells unless set again.
  g.selection = sel;
  g.cursor = has_cursor ? std::optional<CellPos>(new_cur) : std::nullopt;
  g.selection_kind = kind;

  if (scroll_to) {
    // A table without visible columns has no data column to look up; the request then concerns the
    // row alone.
    const std::optional<std::uint64_t> data_col =
        scroll_to->col < cc ? std::optional<std::uint64_t>(ctx.visible[scroll_to->col])
                            : std::nullopt;
    write_scroll_target(
        g, locate_scroll_target(ctx.offsets, ctx.headers, ctx.visible, scroll_to->row, data_col,
                                ctx.last_visible, false, ctx.pinned_rows));
  }
  // Single steps and pages animate; jumps to a row, column or table edge do not.
  const bool smooth = cmd.code <= NavCode::Translate ||
                      (cmd.code >= NavCode::PageUp && cmd.code <= NavCode::ExtendPageDown);
  // Both tests compare ranges of NavCode values, so they depend on the order of that enum. A code
  // in neither range leaves keyboard_step unchanged.
  const bool plain = cmd.code >= NavCode::RowStart && cmd.code <= NavCode::ExtendColumnEnd;
  if (smooth) g.keyboard_step = true;
  if (plain) g.keyboard_step = false;
  return true;
}

}  // namespace velmora::grid
