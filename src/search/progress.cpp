/*
 * Turns job results into per-row hits with running sums per block, and derives the next request
 * from that same state. Making a request changes nothing, so the search moves on only when a
 * result is applied. Plain and ascending runs extend the hits directly; another order may switch
 * to one pass by data row, whose hits join at its end. The lookups at the bottom use the block
 * sums to total or skip whole blocks.
 */
#include "search/progress.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "core/background_drop.hpp"

namespace velmora::search {

namespace {

// Equal neighbouring sums mean that no cell in the block matched. The unfinished last block has no
// closing entry and so is never reported empty.
bool block_empty(const SearchProgress& p, std::size_t b) {
  return b + 1 < p.block_cells.size() && p.block_cells[b + 1] == p.block_cells[b];
}

bool is_ascending(std::span<const std::uint32_t> run) {
  bool up = true;
  for (std::size_t i = 1; i < run.size(); ++i)
    up &= run[i - 1] < run[i];
  return up;
}

// Sums the blocks of kHitBlockRows that the hits now fill whole.
void close_whole_blocks(SearchProgress& p) {
  SearchHits::Reader hits(p.hits);
  // Resumes at the first block without a closing entry. With 2500 hits and only entry 0 present,
  // it closes blocks 0 and 1 and stops at 2, which would need 3072.
  for (std::size_t b = p.block_cells.size() - 1; (b + 1) * kHitBlockRows <= p.hits.size(); ++b) {
    std::uint64_t sum = 0, rows = 0;
    for (std::size_t i = b * kHitBlockRows; i < (b + 1) * kHitBlockRows; ++i) {
      const std::uint32_t h = hits[i];
      sum += h;
      rows += h != 0 ? 1 : 0;
    }
    p.block_cells.push_back(p.block_cells[b] + sum);
    p.block_rows.push_back(p.block_rows[b] + rows);
  }
}

// The first result brings the pass its job built. A null pass means the order was refused: that
// counts as applied though no row was searched, and the next request covers the same rows in
// display order.
bool apply_scattered(SearchProgress& p, SearchResult&& r) {
  if (!p.scattered) {
    if (r.data_from != 0) return false;
    if (!r.pass) {
      p.scatter_refused = true;
      return true;
    }
    p.scattered = SearchProgress::Scattered{r.pass, r.data_rows, 0};
  }
  SearchProgress::Scattered& s = *p.scattered;
  // `hits` does not grow during a pass, so the start position cannot tell its results apart; the
  // pass and the data row where the result begins do.
  if (r.pass != s.pass || r.data_from != s.data_done) return false;
  s.data_done = r.data_to;
  p.cell_matches += r.cell_matches;
  p.row_matches += r.row_matches;
  if (s.data_done >= s.data_rows) {
    // Counted as the pass went: only the hits join now.
    p.hits.append(std::move(s.pass->hits));
    drop_in_background(std::move(s.pass));
    // `s` refers into `p.scattered`, so the reset must follow its last use.
    p.scattered.reset();
    close_whole_blocks(p);
  }
  return true;
}

// Whether `run` is the data rows first, first + 1, …: the ends reject a
// sorted or filtered order at once, the rest is one branch-free pass.
bool is_data_order_run(std::span<const std::uint32_t> run, std::uint64_t first) {
  if (run.empty()) return true;
  // The ends alone would accept 5, 7, 6, 8 for `first` = 5; the loop below rejects it.
  if (run.front() != first || run.back() != first + run.size() - 1) return false;
  auto expect = static_cast<std::uint32_t>(first);
  bool same = true;
  for (std::uint32_t row : run)
    same &= row == expect++;
  return same;
}

}  // namespace

void reset_search(SearchProgress& p) {
  // A whole search's hits are tens of megabytes: freed off this thread.
  if (!p.hits.empty()) drop_in_background(p.hits.take_runs());
  // Entry 0 must remain, since the lookups and the closing of blocks both take the size minus one.
  p.block_cells.assign(1, 0);
  p.block_rows.assign(1, 0);
  p.cell_matches = 0;
  p.row_matches = 0;
  if (p.scattered) drop_in_background(std::move(p.scattered->pass));
  p.scattered.reset();
  p.scatter_refused = false;
}

bool apply_search_result(SearchProgress& p, SearchResult&& result) {
  if (result.generation != p.generation || result.start != p.hits.size()) return false;
  if (result.scattered) return apply_scattered(p, std::move(result));
  // While a pass is under way it covers all the remaining rows, so a display-order result would
  // count some of them twice.
  if (p.scattered) return false;
  p.cell_matches += result.cell_matches;
  p.row_matches += result.row_matches;
  p.hits.append(std::move(result.hits));
  close_whole_blocks(p);
  return true;
}

namespace {

std::optional<SearchRequest> next_request(
    const SearchProgress& p, const SearchQuery& q, std::span<const std::uint32_t> display_rows,
    const std::shared_ptr<const std::vector<std::uint32_t>>* shared, std::uint64_t data_rows) {
  if (!can_match(q.matcher) || p.scanned() >= display_rows.size()) return std::nullopt;
  SearchRequest r;
  r.start = p.scanned();
  r.query = q;
  r.generation = p.generation;
  const std::uint64_t chunk = search_chunk_rows(q.columns.size());
  if (p.scattered) {
    r.scattered = true;
    r.pass = p.scattered->pass;
    r.data_rows = p.scattered->data_rows;
    r.data_from = p.scattered->data_done;
    // Here a chunk counts data rows, not display positions.
    r.data_to = std::min(r.data_from + chunk, r.data_rows);
    return r;
  }
  std::uint64_t end = std::min<std::uint64_t>(r.start + chunk, display_rows.size());
  const std::span<const std::uint32_t> run = display_rows.subspan(r.start, end - r.start);
  // The shown order of a plain view is the table's own: the job needs no copy
  // of it, which on the main thread meant fresh pages for every chunk.
  if (is_data_order_run(run, r.start)) {
    r.in_data_order = run.size();
  } else if (shared && !p.scatter_refused && !is_ascending(run)) {
    r.scattered = true;
    r.order = *shared;
    r.data_rows = data_rows;
    r.data_to = std::min(chunk, data_rows);
  } else if (shared) {
    // Ascending (a filtered view): read in memory order already, and in the
    // tab's own list.
    r.order = *shared;
    r.in_order = run.size();
  } else {
    r.rows.assign(run.begin(), run.end());
  }
  return r;
}

}  // namespace

std::optional<SearchRequest> next_search_request(
    const SearchProgress& p, const SearchQuery& q,
    const std::shared_ptr<const std::vector<std::uint32_t>>& display_rows,
    std::uint64_t data_rows) {
  if (!display_rows) return std::nullopt;
  return next_request(p, q, *display_rows, &display_rows, data_rows);
}

std::optional<SearchRequest> next_search_request(const SearchProgress& p, const SearchQuery& q,
                                                 std::span<const std::uint32_t> display_rows) {
  return next_request(p, q, display_rows, nullptr, 0);
}

std::uint64_t cells_before(const SearchProgress& p, std::uint64_t row) {
  // For row 2500 with enough hits, this takes the sum at entry 2 and adds rows 2048 to 2499. A row
  // past the searched part gives the total so far.
  row = std::min<std::uint64_t>(row, p.hits.size());
  std::size_t b = std::min<std::size_t>(row / kHitBlockRows, p.block_cells.size() - 1);
  std::uint64_t sum = p.block_cells[b];
  SearchHits::Reader hits(p.hits);
  for (std::size_t i = b * kHitBlockRows; i < row; ++i)
    sum += hits[i];
  return sum;
}

std::uint64_t hit_rows_before(const SearchProgress& p, std::uint64_t row) {
  row = std::min<std::uint64_t>(row, p.hits.size());
  std::size_t b = std::min<std::size_t>(row / kHitBlockRows, p.block_rows.size() - 1);
  std::uint64_t n = p.block_rows[b];
  SearchHits::Reader hits(p.hits);
  for (std::size_t i = b * kHitBlockRows; i < row; ++i)
    n += hits[i] != 0 ? 1 : 0;
  return n;
}

std::optional<std::uint64_t> next_hit_row(const SearchProgress& p, std::uint64_t from) {
  SearchHits::Reader hits(p.hits);
  std::uint64_t r = from;
  while (r < p.hits.size()) {
    // Skips only from a block's first row. Starting at 1000, rows 1000 to 1023 are read singly
    // before whole blocks can be jumped.
    if (r % kHitBlockRows == 0 && block_empty(p, r / kHitBlockRows)) {
      r += kHitBlockRows;
      continue;
    }
    if (hits[r] != 0) return r;
    ++r;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> prev_hit_row(const SearchProgress& p, std::uint64_t from) {
  if (p.hits.empty()) return std::nullopt;
  SearchHits::Reader hits(p.hits);
  std::uint64_t r = std::min<std::uint64_t>(from, p.hits.size() - 1);
  while (true) {
    // The mirror of the forward skip: a block is jumped only from its last row, landing on the
    // last row of the one before. In block 0 there is none before, and the unsigned subtraction
    // would wrap.
    if (r % kHitBlockRows == kHitBlockRows - 1 && block_empty(p, r / kHitBlockRows)) {
      if (r < kHitBlockRows) return std::nullopt;
      r -= kHitBlockRows;
      continue;
    }
    if (hits[r] != 0) return r;
    if (r == 0) return std::nullopt;
    --r;
  }
}

}  // namespace velmora::search
