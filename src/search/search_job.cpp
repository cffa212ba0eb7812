#include "search/search_job.hpp"

#include <algorithm>
#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "core/cancel.hpp"

namespace velmora::search {

namespace {

// Cells per parallel block: small enough that a cancel is seen quickly and
// the blocks spread over the cores, large enough to amortise scheduling.
constexpr std::size_t kBlockCells = 16384;

struct Worker {
  Worker(const SearchRequest& r)
      : cells(*r.buffer, r.query.columns), tester(r.query.matcher, /*own_regex_copy=*/true) {}
  CellTexts cells;
  CellTester tester;
};

}  // namespace

std::uint64_t search_chunk_rows(std::size_t searched_columns) {
  std::uint64_t k = std::max<std::uint64_t>(searched_columns, 1);
  return std::max<std::uint64_t>(kSearchCellsPerJob / k, 1);
}

std::optional<SearchResult> search_job(const SearchRequest& request,
                                       const std::atomic<bool>& cancel) {
  SearchResult out;
  out.generation = request.generation;
  out.start = request.start;
  const bool data_order = request.rows.empty();
  const std::size_t n = data_order ? request.in_data_order : request.rows.size();
  out.hits.assign(n, 0);
  const std::size_t k = request.query.columns.size();
  if (n == 0 || k == 0 || !request.buffer || !can_match(request.query.matcher)) return out;

  const std::size_t block = std::max<std::size_t>(kBlockCells / k, 64);
  const std::size_t blocks = (n + block - 1) / block;
  std::atomic<bool> stopped{false};
  tbb::enumerable_thread_specific<Worker> workers([&request] { return Worker(request); });
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      Worker& w = workers.local();
                      for (std::size_t b = r.begin(); b != r.end(); ++b) {
                        if (stopped.load(std::memory_order_relaxed)) return;
                        if (is_cancelled(cancel)) {
                          stopped.store(true, std::memory_order_relaxed);
                          return;
                        }
                        const std::size_t hi = std::min(n, (b + 1) * block);
                        for (std::size_t i = b * block; i < hi; ++i) {
                          const std::size_t row = data_order ? request.start + i : request.rows[i];
                          std::uint32_t count = 0;
                          for (std::size_t c = 0; c < k; ++c)
                            count += w.tester.matches(w.cells.text(c, row)) ? 1 : 0;
                          out.hits[i] = count;
                        }
                      }
                    });
  if (stopped.load() || is_cancelled(cancel)) return std::nullopt;
  for (std::uint32_t h : out.hits) {
    out.cell_matches += h;
    out.row_matches += h != 0 ? 1 : 0;
  }
  return out;
}

}  // namespace velmora::search
