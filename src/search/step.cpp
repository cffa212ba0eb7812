/*
 * Finds the cell that a next or previous search step lands on and moves the grid's cursor and
 * selection to it. The per-row hit counts pick the candidate rows, whose cells are then matched
 * again to find the exact column; the counts of earlier rows also give the number of the match.
 * The search for the cell changes nothing in the grid; only a match that was found is written
 * there, and it becomes the starting point of the next step.
 */
#include "search/step.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace velmora::search {

namespace {

// Where a step starts, which also decides whether that place may be the result: the cursor's own
// cell or row may, the current match may not. Nothing starts at the first row going forward and at
// the last going backward.
enum class From { Nothing, Cursor, Match };

struct Start {
  From from = From::Nothing;
  std::uint64_t row = 0;
  std::size_t column = 0;  // data column
};

// Matches cells of the searched columns in one display row at a time.
class RowReader {
 public:
  // Keeps references to the query and the input, so both must outlive the reader. A null `stats`
  // turns the counting of cell reads off.
  RowReader(const SearchQuery& q, const StepInput& in, StepStats* stats)
      : q_(q), in_(in), cells_(in.buffer, q.columns), tester_(q.matcher), stats_(stats) {}

  // A slot is an index into the query's columns. Cells are read by slot, while hits carry data
  // columns, so results are translated with column() and starting points with slot_of(), which
  // gives none for a column that is not searched.
  std::size_t width() const { return q_.columns.size(); }
  std::size_t column(std::size_t slot) const { return q_.columns[slot]; }
  std::optional<std::size_t> slot_of(std::size_t column) const {
    auto it = std::find(q_.columns.begin(), q_.columns.end(), column);
    if (it == q_.columns.end()) return std::nullopt;
    return static_cast<std::size_t>(it - q_.columns.begin());
  }

  bool matches(std::uint64_t pos, std::size_t slot) {
    // A position past the display rows is simply no match, so a hit row beyond them cannot cause a
    // read out of range.
    if (pos >= in_.display_rows.size()) return false;
    if (stats_) ++stats_->cells_read;
    return tester_.matches(cells_.text(slot, in_.display_rows[pos]));
  }
  // The first matching slot in [lo, hi).
  std::optional<std::size_t> first(std::uint64_t pos, std::size_t lo, std::size_t hi) {
    for (std::size_t s = lo; s < hi; ++s)
      if (matches(pos, s)) return s;
    return std::nullopt;
  }
  // The last matching slot in [lo, hi).
  std::optional<std::size_t> last(std::uint64_t pos, std::size_t lo, std::size_t hi) {
    for (std::size_t s = hi; s > lo; --s)
      if (matches(pos, s - 1)) return s - 1;
    return std::nullopt;
  }
  std::vector<std::size_t> all(std::uint64_t pos) {
    std::vector<std::size_t> out;
    for (std::size_t s = 0; s < width(); ++s)
      if (matches(pos, s)) out.push_back(s);
    return out;
  }

 private:
  const SearchQuery& q_;
  const StepInput& in_;
  CellTexts cells_;
  CellTester tester_;
  StepStats* stats_;
};

Start starting_point(const std::optional<grid::SearchHit>& current,
                     const std::optional<grid::CellPos>& cursor, const StepInput& in) {
  // The current match takes precedence over the cursor and already holds a data column. The
  // cursor's column is a display position and has to go through `visible`: with visible = {4, 2},
  // cursor column 1 means data column 2. A cursor outside the rows or columns counts as none.
  if (current) return {From::Match, current->row, current->column};
  if (cursor && cursor->row < in.display_rows.size() && cursor->col < in.visible.size())
    return {From::Cursor, cursor->row, in.visible[cursor->col]};
  return {};
}

// In the starting row: the slot the step lands on, or none.
std::optional<std::size_t> in_start_row(RowReader& rows, const Start& s, bool backward) {
  const std::size_t k = rows.width();
  std::optional<std::size_t> at = rows.slot_of(s.column);
  // The cursor's own cell is included: at slot 2 of 5, forward tries 2, 3, 4 and backward 2, 1, 0.
  // When its column is not searched there is no slot to start from, and the whole row is tried.
  if (s.from == From::Cursor) {
    if (!backward) return rows.first(s.row, at.value_or(0), k);
    return rows.last(s.row, 0, at ? *at + 1 : k);
  }
  // From the current match: the matching columns after (before) it, and
  // nothing when it no longer matches.
  std::vector<std::size_t> hit = rows.all(s.row);
  auto it = at ? std::find(hit.begin(), hit.end(), *at) : hit.end();
  if (it == hit.end()) return std::nullopt;
  // With matching slots {1, 3, 4} and the current match in slot 3, forward gives 4 and backward
  // gives 1. From slot 4, forward gives none and the walk goes on to the next hit row.
  if (!backward) return std::next(it) == hit.end() ? std::nullopt : std::optional(*std::next(it));
  return it == hit.begin() ? std::nullopt : std::optional(*std::prev(it));
}

struct Found {
  std::uint64_t row = 0;
  std::size_t slot = 0;
};

// Tries the hit rows from `from` upwards until one yields a slot. The row of `start` is searched
// only on the far side of the starting cell; with a null `start` every row is searched in full.
std::optional<Found> walk_forward(RowReader& rows, const SearchProgress& p, std::uint64_t from,
                                  const Start* start) {
  for (auto r = next_hit_row(p, from); r; r = next_hit_row(p, *r + 1)) {
    std::optional<std::size_t> s = (start && *r == start->row) ? in_start_row(rows, *start, false)
                                                               : rows.first(*r, 0, rows.width());
    if (s) return Found{*r, *s};
  }
  return std::nullopt;
}

std::optional<Found> walk_backward(RowReader& rows, const SearchProgress& p, std::uint64_t from,
                                   const Start* start) {
  // Row 0 ends the walk explicitly, because *r - 1 would wrap round to the largest unsigned value.
  for (auto r = prev_hit_row(p, from); r; r = *r == 0 ? std::nullopt : prev_hit_row(p, *r - 1)) {
    std::optional<std::size_t> s = (start && *r == start->row) ? in_start_row(rows, *start, true)
                                                               : rows.last(*r, 0, rows.width());
    if (s) return Found{*r, *s};
  }
  return std::nullopt;
}

std::optional<Found> step_cells(RowReader& rows, const SearchProgress& p, const Start& s,
                                bool backward, bool complete) {
  // The caller has already turned away empty hits, so the subtraction cannot wrap.
  const std::uint64_t last = p.hits.size() - 1;
  const Start* start = s.from == From::Nothing ? nullptr : &s;
  std::optional<Found> f = backward ? walk_backward(rows, p, start ? s.row : last, start)
                                    : walk_forward(rows, p, start ? s.row : 0, start);
  // The wrapped walk passes no start, so the starting row is now searched in full, including the
  // cells on its other side; a lone match is found again this way. Before the search is complete
  // there is no wrap, as rows still to be searched may hold a nearer match.
  if (!f && complete) {
    f = backward ? walk_backward(rows, p, last, nullptr) : walk_forward(rows, p, 0, nullptr);
  }
  return f;
}

// Steps from row to row: the current match's row is left behind however many matches it has, while
// the cursor's row may itself be the result. The first matching column of the row is taken in both
// directions.
std::optional<Found> step_rows(RowReader& rows, const SearchProgress& p, const Start& s,
                               bool backward, bool complete) {
  const std::uint64_t last = p.hits.size() - 1;
  std::optional<std::uint64_t> r;
  if (!backward) {
    std::uint64_t from = s.from == From::Match ? s.row + 1 : s.from == From::Cursor ? s.row : 0;
    r = next_hit_row(p, from);
    if (!r && complete) r = next_hit_row(p, 0);
  } else {
    if (s.from == From::Match) {
      // From row 0 there is no earlier row, so r stays empty and only the wrap below can set it.
      if (s.row > 0) r = prev_hit_row(p, s.row - 1);
    } else {
      r = prev_hit_row(p, s.from == From::Cursor ? s.row : last);
    }
    if (!r && complete) r = prev_hit_row(p, last);
  }
  if (!r) return std::nullopt;
  std::optional<std::size_t> slot = rows.first(*r, 0, rows.width());
  if (!slot) return std::nullopt;
  return Found{*r, *slot};
}

// The match becomes the selection and the cursor, as a click on it would:
// its cell, or its whole row when stepping by rows. So the status bar's
// figures and a copy follow the jump. A match in a column the grid does not
// show leaves both as they are.
void select_match(grid::GridState& g, std::span<const std::size_t> visible,
                  const grid::SearchHit& hit, bool by_row) {
  const auto it = std::find(visible.begin(), visible.end(), hit.column);
  if (it == visible.end()) return;
  const auto col = static_cast<std::uint64_t>(it - visible.begin());
  g.cursor = grid::CellPos{hit.row, col};
  if (by_row) {
    // The column was found in `visible`, so that is not empty and size() - 1 is a valid last
    // column.
    g.selection = grid::CellRect{hit.row, 0, hit.row, visible.size() - 1};
    g.selection_kind = grid::SelectionKind::Rows;
  } else {
    g.selection = grid::CellRect{hit.row, col, hit.row, col};
    g.selection_kind = grid::SelectionKind::Cells;
  }
}

}  // namespace

std::optional<StepMatch> find_search_step(const SearchQuery& q, bool by_row,
                                          const std::optional<grid::SearchHit>& current,
                                          const std::optional<grid::CellPos>& cursor,
                                          const StepInput& in, bool backward, StepStats* stats) {
  const SearchProgress& p = in.progress;
  if (!can_match(q.matcher) || p.hits.empty() || q.columns.empty()) return std::nullopt;
  RowReader rows(q, in, stats);
  const Start s = starting_point(current, cursor, in);
  const bool complete = p.hits.size() >= in.display_rows.size();
  std::optional<Found> f = by_row ? step_rows(rows, p, s, backward, complete)
                                  : step_cells(rows, p, s, backward, complete);
  if (!f) return std::nullopt;
  // The number counts the matches of earlier rows from the jobs' counts and
  // the matching columns before this one in its row.
  std::vector<std::size_t> in_row = rows.all(f->row);
  // in_row is ascending, so the distance to the slot is the number of matches before it. With 10
  // matches in earlier rows, slots {0, 2, 5} matching and the step on slot 2, the number is 10 + 1
  // + 1 = 12.
  auto before = std::lower_bound(in_row.begin(), in_row.end(), f->slot) - in_row.begin();
  StepMatch m;
  m.hit = {f->row, rows.column(f->slot)};
  m.match_number = cells_before(p, f->row) + static_cast<std::uint64_t>(before) + 1;
  return m;
}

std::optional<std::uint64_t> step_search_match(grid::GridState& grid, const view::ViewSpec& view,
                                               const StepInput& in, bool backward,
                                               StepStats* stats) {
  std::optional<SearchQuery> q = current_search_query(grid.search, view, in.buffer.column_count());
  if (!q) return std::nullopt;
  std::optional<StepMatch> m =
      find_search_step(*q, grid.search.by_row, grid.search_hit, grid.cursor, in, backward, stats);
  if (!m) return std::nullopt;
  grid.search_hit = m->hit;
  grid.search_match_number = m->match_number;
  grid.search_jump = true;
  // The hit is stored above even when its column is not displayed and the cursor stays put; the
  // next step still continues from it, since a current match outranks the cursor.
  select_match(grid, in.visible, m->hit, grid.search.by_row);
  return m->hit.row;
}

}  // namespace velmora::search
