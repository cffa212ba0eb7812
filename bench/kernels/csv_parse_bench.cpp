// read_csv over one generated 8 MiB input shaped like the reference file (id,
// two integers, a decimal, date, timestamp, name, category and an always
// quoted comment with commas, line feeds and doubled quotes), as the loader
// reads a later batch (schema given, no header) and the first one (header,
// inferred types). Each iteration drops its table, so freed memory is reused:
// this measures the parse, not the first touch of fresh pages.

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench_support.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::bench {
namespace {

class Rng {
 public:
  std::uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t s_ = 0x9E3779B97F4A7C15ull;
};

const std::string& input() {
  static const std::string text = [] {
    static const char* words[] = {"alpha", "bravo",  "charlie", "delta",  "echo",      "foxtrot",
                                  "golf",  "hotel",  "india",   "juliet", "kilo",      "lima",
                                  "mike",  "oscar",  "papa",    "romeo",  "sierra",    "tango",
                                  "xray",  "Zürich", "Kraków",  "naïve",  "São Paulo", "zulu"};
    static const char* cats[] = {"A", "B", "C", "north", "south", "misc"};
    constexpr std::uint32_t nw = sizeof(words) / sizeof(words[0]);
    constexpr std::uint32_t nc = sizeof(cats) / sizeof(cats[0]);
    Rng rng;
    std::string s = "id,int_val,float_val,qty,date,ts,name,category,comment\n";
    char buf[128];
    for (long i = 1; s.size() < (std::size_t{8} << 20); ++i) {
      s += std::to_string(i) + ",";
      if (rng.below(50)) s += std::to_string(static_cast<long>(rng.below(2000001)) - 1000000);
      s += ",";
      if (rng.below(50)) {
        std::snprintf(buf, sizeof buf, "%.4f",
                      static_cast<double>(rng.next() % 2000000000) / 10000.0 - 100000.0);
        s += buf;
      }
      unsigned y = 2000 + rng.below(26), m = 1 + rng.below(12), d = 1 + rng.below(28);
      std::snprintf(buf, sizeof buf, ",%u,%04u-%02u-%02u,%04u-%02u-%02u %02u:%02u:%02u,",
                    rng.below(10000), y, m, d, y, m, d, rng.below(24), rng.below(60),
                    rng.below(60));
      s += buf;
      s += words[rng.below(nw)];
      if (rng.below(2)) s += std::string(" ") + words[rng.below(nw)];
      s += std::string(",") + cats[rng.below(nc)] + ",\"";
      std::uint32_t kind = rng.below(100), n = 2 + rng.below(3);
      for (std::uint32_t w = 0; w < n; ++w) {
        if (w) s += kind < 10 && w == 1 ? ", " : kind == 10 && w == 1 ? "\n" : " ";
        s += words[rng.below(nw)];
      }
      if (kind == 11) s += " \"\"quoted\"\" bit";
      s += "\"\n";
    }
    return s;
  }();
  return text;
}

frame::Schema reference_schema() {
  using frame::DataType;
  return {{"id", DataType::Int64},  {"int_val", DataType::Int64}, {"float_val", DataType::Float64},
          {"qty", DataType::Int64}, {"date", DataType::Utf8},     {"ts", DataType::Utf8},
          {"name", DataType::Utf8}, {"category", DataType::Utf8}, {"comment", DataType::Utf8}};
}

void run(benchmark::State& state, frame::CsvOptions opts) {
  ThreadScope scope(state);
  opts.threads = static_cast<unsigned>(state.range(0));
  opts.final_input = false;
  const std::string& in = input();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = frame::read_csv(in, opts);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    rows = r->table.height();
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_CsvParseWithSchema(benchmark::State& state) {
  frame::CsvOptions opts;
  opts.schema = reference_schema();  // the header line is consumed, as a later batch has none
  run(state, opts);
}
BENCHMARK(BM_CsvParseWithSchema)->Apply(thread_args)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvParseInferred(benchmark::State& state) {
  run(state, {});
}
BENCHMARK(BM_CsvParseInferred)->Apply(thread_args)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora::bench
