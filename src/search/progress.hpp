#pragma once
// How far a tab's search has got: per display row searched so far, how many
// of its searched cells match, with running sums per block of rows so that a
// match can be numbered without matching earlier rows again. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "search/hits.hpp"
#include "search/query.hpp"
#include "search/search_job.hpp"

namespace velmora::search {

inline constexpr std::size_t kHitBlockRows = 1024;

struct SearchProgress {
  // One entry per display row searched so far, a prefix of the display
  // order: the number of matching searched cells (0 = no hit).
  SearchHits hits;
  // Entry b: matching cells in rows [0, b * kHitBlockRows); one entry per
  // whole block of `hits` plus entry 0.
  std::vector<std::uint64_t> block_cells{0};
  // Entry b: hit rows in [0, b * kHitBlockRows), alongside `block_cells`, so
  // the match strip counts hit rows without reading every row each frame.
  std::vector<std::uint64_t> block_rows{0};
  std::uint64_t cell_matches = 0;
  std::uint64_t row_matches = 0;
  std::uint64_t generation = 0;  // bumped whenever the search starts over
  bool wanted = false;           // start over from the first display row
  // A step (Enter, the match buttons) that found nothing while rows were
  // still unsearched, backward or not: it is taken again as results come,
  // until it lands or the search is complete. Kept when the search starts
  // over, so an Enter pressed with the last keystroke goes to the first
  // match of the query typed.
  std::optional<bool> waiting_step;

  // A scattered pass over the rest of the order, from display position
  // `hits.size()` (see ScatteredPass): its counts are in the totals as it
  // goes, its hits join `hits` when every data row has been matched.
  struct Scattered {
    std::shared_ptr<ScatteredPass> pass;
    std::uint64_t data_rows = 0;
    std::uint64_t data_done = 0;  // data rows [0, data_done) matched
  };
  std::optional<Scattered> scattered;
  bool scatter_refused = false;  // the order could not be scattered: display order only

  // Display position of the next row to search.
  std::uint64_t scanned() const { return hits.size(); }
  bool is_hit(std::uint64_t row) const { return row < hits.size() && hits[row] != 0; }
};

// Empties the hits and both totals; the generation and `wanted` stay.
void reset_search(SearchProgress& p);

// Appends a job's result when it belongs to the current generation and
// continues the hits exactly, adopting its hits; false (nothing changes)
// otherwise.
bool apply_search_result(SearchProgress& p, SearchResult&& result);

// The request for the next run of rows, or none when every display row is
// searched or the matcher cannot match. The caller gives it the table.
// Runs in ascending data order are matched as they are; from the first run
// that is not, the rest of the order is one scattered pass over the table's
// first `data_rows` rows (the rows of the table the order was made for).
std::optional<SearchRequest> next_search_request(
    const SearchProgress& p, const SearchQuery& q,
    const std::shared_ptr<const std::vector<std::uint32_t>>& display_rows, std::uint64_t data_rows);

// The same, with every run matched in display order.
std::optional<SearchRequest> next_search_request(const SearchProgress& p, const SearchQuery& q,
                                                 std::span<const std::uint32_t> display_rows);

// Matching cells in the searched rows before `row`.
std::uint64_t cells_before(const SearchProgress& p, std::uint64_t row);

// Hit rows among the searched rows before `row`; reads at most one block.
std::uint64_t hit_rows_before(const SearchProgress& p, std::uint64_t row);

// The first hit row at or after `from`, and the last one at or before it.
std::optional<std::uint64_t> next_hit_row(const SearchProgress& p, std::uint64_t from);
std::optional<std::uint64_t> prev_hit_row(const SearchProgress& p, std::uint64_t from);

}  // namespace velmora::search
