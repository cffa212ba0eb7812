#include "search/search_job.hpp"

#include <algorithm>
#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "compute/compute_worker_rows.hpp"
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
  // Totals of the rows this thread matched (a scattered job's).
  std::uint64_t cells_matched = 0;
  std::uint64_t rows_matched = 0;
};

// Runs body(worker, i) for every i in [0, n), in parallel blocks of about
// kBlockCells cells, then finish(worker) for each thread's worker; `cancel`
// is read before each block. False when it was raised (some rows were then
// left out).
template <class Body, class Finish>
bool for_each_row(const SearchRequest& request, std::size_t n, const std::atomic<bool>& cancel,
                  Body&& body, Finish&& finish) {
  const std::size_t block = std::max<std::size_t>(kBlockCells / request.query.columns.size(), 64);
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
                        for (std::size_t i = b * block; i < hi; ++i)
                          body(w, i);
                      }
                    });
  workers.combine_each(finish);
  return !stopped.load() && !is_cancelled(cancel);
}

// The searched cells of data row `row` that match.
std::uint32_t row_count(Worker& w, std::size_t columns, std::size_t row) {
  std::uint32_t count = 0;
  for (std::size_t c = 0; c < columns; ++c)
    count += w.tester.matches(w.cells.text(c, row)) ? 1 : 0;
  return count;
}

// The pass over display positions [start, order size): each shown data row's
// position, checked so that no row is shown twice. Null when it is not a
// permutation of distinct rows below `data_rows`, or on a cancel. Both arrays
// are tens of megabytes for a large table: they are first touched on the
// worker threads, on huge pages (a serial fill took longer than the scatter,
// and the scattered writes miss the TLB less).
std::shared_ptr<ScatteredPass> build_pass(const std::vector<std::uint32_t>& order,
                                          std::uint64_t start, std::uint64_t data_rows,
                                          const std::atomic<bool>& cancel) {
  const std::size_t n = order.size() > start ? order.size() - start : 0;
  if (n > kNotShown) return nullptr;
  auto pass = std::make_shared<ScatteredPass>();
  constexpr std::size_t kGrain = 1 << 16;
  pass->position.resize(data_rows);  // left uninitialised
  std::uint32_t* const position = pass->position.data();
  pass->hits = compute::zeroed_rows(n);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, data_rows, kGrain),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      std::fill(position + r.begin(), position + r.end(), kNotShown);
                    });
  if (is_cancelled(cancel)) return nullptr;
  const std::uint32_t* shown = order.data() + start;
  std::atomic<bool> bad{false};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t i = r.begin(); i != r.end(); ++i) {
                        const std::uint32_t d = shown[i];
                        if (d >= data_rows) {
                          bad.store(true, std::memory_order_relaxed);
                          continue;
                        }
                        std::atomic_ref<std::uint32_t>(position[d])
                            .store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
                      }
                    });
  if (bad.load() || is_cancelled(cancel)) return nullptr;
  // A row shown twice kept only one of its positions.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      bool ok = true;
                      for (std::size_t i = r.begin(); i != r.end(); ++i)
                        ok &= position[shown[i]] == i;
                      if (!ok) bad.store(true, std::memory_order_relaxed);
                    });
  if (bad.load()) return nullptr;
  return pass;
}

std::optional<SearchResult> scattered_job(const SearchRequest& request,
                                          const std::atomic<bool>& cancel) {
  SearchResult out;
  out.generation = request.generation;
  out.start = request.start;
  out.scattered = true;
  out.data_rows = request.data_rows;
  out.data_from = request.data_from;
  out.data_to = request.data_to;
  out.pass = request.pass;
  if (!out.pass) {
    if (!request.order) return out;
    out.pass = build_pass(*request.order, request.start, request.data_rows, cancel);
    if (is_cancelled(cancel)) return std::nullopt;
    if (!out.pass) return out;
  }
  const std::size_t k = request.query.columns.size();
  if (k == 0 || !request.buffer || !can_match(request.query.matcher)) return out;
  ScatteredPass& pass = *out.pass;
  const std::uint64_t from = request.data_from;
  const std::uint64_t to =
      std::min(request.data_to, static_cast<std::uint64_t>(pass.position.size()));
  if (from >= to) return out;

  const bool done = for_each_row(
      request, static_cast<std::size_t>(to - from), cancel,
      [&](Worker& w, std::size_t i) {
        const std::size_t row = from + i;
        const std::uint32_t at = pass.position[row];
        if (at == kNotShown) return;
        const std::uint32_t count = row_count(w, k, row);
        // The hits start at zero: a row without a match costs no write, and
        // a write is a cache miss at a random display position.
        if (count != 0) pass.hits[at] = count;
        w.cells_matched += count;
        w.rows_matched += count != 0 ? 1 : 0;
      },
      [&](const Worker& w) {
        out.cell_matches += w.cells_matched;
        out.row_matches += w.rows_matched;
      });
  if (!done) return std::nullopt;
  return out;
}

}  // namespace

std::uint64_t search_chunk_rows(std::size_t searched_columns) {
  std::uint64_t k = std::max<std::uint64_t>(searched_columns, 1);
  return std::max<std::uint64_t>(kSearchCellsPerJob / k, 1);
}

std::optional<SearchResult> search_job(const SearchRequest& request,
                                       const std::atomic<bool>& cancel) {
  if (request.scattered) return scattered_job(request, cancel);
  SearchResult out;
  out.generation = request.generation;
  out.start = request.start;
  const std::uint32_t* rows = request.rows.data();
  std::size_t n = request.rows.size();
  const bool data_order = n == 0 && request.in_data_order != 0;
  if (data_order) {
    n = request.in_data_order;
  } else if (n == 0 && request.order && request.in_order != 0) {
    const std::size_t size = request.order->size();
    rows = request.order->data();
    if (request.start < size) {
      rows += request.start;
      n = std::min<std::uint64_t>(request.in_order, size - request.start);
    }
  }
  // Zeroed off this thread, on huge pages where the system has them: a
  // serial first touch of a chunk's hits took a tenth of its search.
  out.hits = compute::zeroed_rows(n);
  const std::size_t k = request.query.columns.size();
  if (n == 0 || k == 0 || !request.buffer || !can_match(request.query.matcher)) return out;

  const bool done = for_each_row(
      request, n, cancel,
      [&](Worker& w, std::size_t i) {
        out.hits[i] = row_count(w, k, data_order ? request.start + i : rows[i]);
      },
      [](const Worker&) {});
  if (!done) return std::nullopt;
  for (std::uint32_t h : out.hits) {
    out.cell_matches += h;
    out.row_matches += h != 0 ? 1 : 0;
  }
  return out;
}

}  // namespace velmora::search
