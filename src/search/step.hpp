#pragma once
// Stepping to the next or previous search match (Enter, Shift+Enter and the
// search bar's buttons). Main thread.
//
// Cost: cells are read only in rows whose hit count is set, and the match
// number comes from the per-row counts the jobs returned, so a step reads the
// cells of a handful of rows however many matches lie before it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "buffer/table_buffer.hpp"
#include "grid_state/grid_state.hpp"
#include "search/progress.hpp"
#include "search/query.hpp"
#include "view/view_spec.hpp"

namespace velmora::search {

// What a step reads of the tab.
struct StepInput {
  const buffer::TableBuffer& buffer;
  std::span<const std::uint32_t> display_rows;
  // Display column position -> data column, the order the grid's cursor
  // columns refer to.
  std::span<const std::size_t> visible;
  const SearchProgress& progress;
};

struct StepMatch {
  grid::SearchHit hit;             // (display position, data column)
  std::uint64_t match_number = 0;  // 1-based among all matching cells, in display order
};

struct StepStats {
  std::uint64_t cells_read = 0;
};

// The match a step lands on, from the current match when there is one, else
// from the grid's cursor. Only a complete search (every display row searched)
// wraps around. None when nothing changes.
std::optional<StepMatch> find_search_step(const SearchQuery& q, bool by_row,
                                          const std::optional<grid::SearchHit>& current,
                                          const std::optional<grid::CellPos>& cursor,
                                          const StepInput& in, bool backward,
                                          StepStats* stats = nullptr);

// Takes the query from the search bar, steps, and on a match sets the grid's
// search_hit, search_match_number and search_jump, and moves the selection
// and the cursor onto it (its whole row in by-row mode). Returns the display
// row of the new match: the caller opens the collapsed groups that hide it.
std::optional<std::uint64_t> step_search_match(grid::GridState& grid, const view::ViewSpec& view,
                                               const StepInput& in, bool backward,
                                               StepStats* stats = nullptr);

}  // namespace velmora::search
