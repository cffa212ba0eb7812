// Regular-expression search over 1 M texts of 20-80 characters.

#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "frame/chunk.hpp"
#include "frame/text_match.hpp"

namespace velmora::bench {
namespace {

using frame::ChunkBuilder;
using frame::Column;
using frame::DataType;

const Column& sentences() {
  static const Column col = [] {
    const char* words[] = {"alpha",   "beta",  "gamma",   "delta", "error",   "warning",
                           "Timeout", "retry", "foobar",  "fooo",  "bazooka", "quux",
                           "éclair",  "日本",  "network", "disk",  "42",      "ok"};
    std::mt19937_64 rng(3);
    std::vector<frame::ChunkPtr> chunks;
    ChunkBuilder b(DataType::Utf8, std::size_t{1} << 18, std::size_t{1} << 24);
    std::string s;
    for (std::size_t i = 0; i < 1'000'000; ++i) {
      s.clear();
      std::size_t target = 20 + rng() % 60;
      while (s.size() < target) {
        s += words[rng() % std::size(words)];
        s += ' ';
      }
      b.push_text(s);
      if (b.size() == std::size_t{1} << 18) chunks.push_back(b.finish());
    }
    chunks.push_back(b.finish());
    return Column(DataType::Utf8, std::move(chunks));
  }();
  return col;
}

void run(benchmark::State& state, const char* pattern, bool case_insensitive) {
  const Column& col = sentences();
  auto re = frame::compile_regex(pattern, case_insensitive);
  if (!re) {
    state.SkipWithError(re.error().message.c_str());
    return;
  }
  ThreadScope scope(state);
  for (auto _ : state) {
    auto m = frame::regex_contains(col, **re);
    benchmark::DoNotOptimize(m->data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(col.size()));
}

void BM_RegexContainsLiteralish(benchmark::State& state) {
  run(state, "fo+ba[rz]", false);
}
void BM_RegexContainsAlternationCi(benchmark::State& state) {
  run(state, "error|timeout", true);
}

BENCHMARK(BM_RegexContainsLiteralish)
    ->Apply(thread_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RegexContainsAlternationCi)
    ->Apply(thread_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora::bench
