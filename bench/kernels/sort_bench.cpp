// Arg-sort benchmarks: one Float64 key over 10 M random doubles, and a text
// key then an Int64 key over 1 M and 10 M rows.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "frame/chunk.hpp"
#include "frame/sort.hpp"

namespace velmora::bench {
namespace {

using frame::ChunkBuilder;
using frame::Column;
using frame::DataType;
using frame::SortColumn;

constexpr std::size_t kChunkRows = std::size_t{1} << 20;  // about what the reader makes

const Column& random_doubles() {
  static const Column col = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(-1e9, 1e9);
    std::vector<frame::ChunkPtr> chunks;
    ChunkBuilder b(DataType::Float64, kChunkRows);
    for (std::size_t i = 0; i < 10'000'000; ++i) {
      b.push_f64(d(rng));
      if (b.size() == kChunkRows) chunks.push_back(b.finish());
    }
    chunks.push_back(b.finish());
    return Column(DataType::Float64, std::move(chunks));
  }();
  return col;
}

// Texts like "customer_004711" (20000 distinct, a shared 9-byte prefix, so
// ties need the deeper text levels) and random integers below 10^6.
struct TwoKeys {
  Column text, ints;
};

TwoKeys make_two_keys(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<frame::ChunkPtr> tc, ic;
  ChunkBuilder tb(DataType::Utf8, kChunkRows, kChunkRows * 16), ib(DataType::Int64, kChunkRows);
  char buf[32];
  for (std::size_t i = 0; i < n; ++i) {
    int len = std::snprintf(buf, sizeof buf, "customer_%06u", static_cast<unsigned>(rng() % 20000));
    tb.push_text({buf, static_cast<std::size_t>(len)});
    ib.push_i64(static_cast<std::int64_t>(rng() % 1'000'000));
    if (tb.size() == kChunkRows) {
      tc.push_back(tb.finish());
      ic.push_back(ib.finish());
    }
  }
  tc.push_back(tb.finish());
  ic.push_back(ib.finish());
  return {Column(DataType::Utf8, std::move(tc)), Column(DataType::Int64, std::move(ic))};
}

const TwoKeys& two_keys(std::size_t n) {
  static const TwoKeys small = make_two_keys(1'000'000);
  static const TwoKeys large = make_two_keys(10'000'000);
  return n == 1'000'000 ? small : large;
}

void BM_ArgSortDoubles10M(benchmark::State& state) {
  const Column& col = random_doubles();
  std::vector<SortColumn> keys = {{col, false}};
  ThreadScope scope(state);
  for (auto _ : state) {
    auto r = frame::arg_sort(keys);
    benchmark::DoNotOptimize(r->data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(col.size()));
}

template <std::size_t Rows>
void BM_ArgSortTextThenInt(benchmark::State& state) {
  const TwoKeys& t = two_keys(Rows);
  std::vector<SortColumn> keys = {{t.text, false}, {t.ints, true}};
  ThreadScope scope(state);
  for (auto _ : state) {
    auto r = frame::arg_sort(keys);
    benchmark::DoNotOptimize(r->data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Rows));
}

BENCHMARK(BM_ArgSortDoubles10M)
    ->Apply(thread_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArgSortTextThenInt<1'000'000>)
    ->Apply(thread_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArgSortTextThenInt<10'000'000>)
    ->Apply(thread_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora::bench
