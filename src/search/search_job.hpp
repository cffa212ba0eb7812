#pragma once
// One search job: the searched cells of a run of display rows, matched on a
// worker thread over a snapshot of the table. The job pump starts one per
// run of about a million cells and applies the results in order (see
// progress.hpp).
//
// Thread affinity: build the request on the main thread; search_job runs on
// the job's own thread and reads only what the request owns or shares
// read-only (the buffer's columns, the compiled expression).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/pod_vector.hpp"
#include "search/hits.hpp"
#include "search/query.hpp"

namespace velmora::search {

// About this many cells per job, so hits appear progressively.
inline constexpr std::uint64_t kSearchCellsPerJob = 1000000;

// Rows per job for k searched columns: 1000000 / k, at least 1 (k counts as
// at least 1).
std::uint64_t search_chunk_rows(std::size_t searched_columns);

// The rest of a display order that is not ascending (a sorted view), matched
// in data order: reading its rows in display order is random access into the
// columns, many times slower. Each row's count is written at its display
// position instead, so the hits come out in display order all the same. The
// first job of the pass builds it; the later ones fill it further.
inline constexpr std::uint32_t kNotShown = 0xFFFFFFFFu;
struct ScatteredPass {
  // Per data row below the pass's row count: its display position minus the
  // pass's start, or kNotShown. Never zeroed: every entry is written.
  frame::PodVector<std::uint32_t> position;
  // Per display position from the pass's start; zero until a job writes a
  // count that is not.
  SearchHits::Run hits;
};

struct SearchRequest {
  // The table, shared by the requests of a search while it keeps its chunks.
  std::shared_ptr<const buffer::TableBuffer> buffer;
  std::vector<std::uint32_t> rows;  // data rows of the run, in display order
  // With `rows` empty: the run is the data rows [start, start + in_data_order),
  // a stretch of the table's own order that needs no copy.
  std::uint64_t in_data_order = 0;
  // The display order, shared read-only with the tab (which grows a list in
  // place only while no job holds it). With `rows` empty and not scattered: the run
  // is its entries [start, start + in_order), read where they are instead of
  // copied on the main thread (4 MB of fresh pages a chunk).
  std::shared_ptr<const std::vector<std::uint32_t>> order;
  std::uint64_t in_order = 0;
  SearchQuery query;             // Text or Regex
  std::uint64_t generation = 0;  // the search generation at the start
  std::uint64_t start = 0;       // display position of rows[0]

  // A scattered pass (rows, in_data_order and in_order unused): data rows
  // [data_from, data_to) of its `data_rows`. The first job gets the display
  // order (its entries from `start` on are the pass's rows) and builds the
  // pass; later ones get the pass.
  bool scattered = false;
  std::shared_ptr<ScatteredPass> pass;
  std::uint64_t data_rows = 0;
  std::uint64_t data_from = 0;
  std::uint64_t data_to = 0;
};

struct SearchResult {
  std::uint64_t generation = 0;
  // Per row of the run: the number of searched cells that match (a row is a
  // hit when it is not 0). Counts rather than flags, so stepping can number
  // matches without matching earlier rows again.
  std::vector<std::uint32_t> hits;
  std::uint64_t start = 0;
  std::uint64_t cell_matches = 0;
  std::uint64_t row_matches = 0;

  // Of a scattered job: `hits` stays empty, the counts are in the pass until
  // it ends; the counts above are this job's. A pass is null when the order
  // could not be scattered (it names a row twice or past the table): the
  // rest is then searched in display order.
  bool scattered = false;
  std::shared_ptr<ScatteredPass> pass;
  std::uint64_t data_rows = 0;
  std::uint64_t data_from = 0;
  std::uint64_t data_to = 0;
};

// The body of a search job: every searched cell of every row is tested (a
// row does not stop at its first match). Rows are matched in parallel
// blocks; `cancel` (the flag spawn_job passes, raised when the job's slot is
// dropped) is read before each block, and a cancelled job gives no result.
// Fits spawn_job directly:
//   spawn_job(slot, "search", [r = std::move(request)](const std::atomic<bool>& c) {
//     return search_job(r, c); }, spawner, repaint);
std::optional<SearchResult> search_job(const SearchRequest& request,
                                       const std::atomic<bool>& cancel);

}  // namespace velmora::search
