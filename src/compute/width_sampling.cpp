#include "compute/width_sampling.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/combinable.h>
#include <tbb/parallel_for.h>

#include "core/cancel.hpp"
#include "core/sat_cast.hpp"
#include "frame/float_text.hpp"
#include "frame/text_kernels.hpp"

namespace velmora::compute {
namespace {

// Rows per parallel task.
constexpr std::size_t kGrain = 16384;
// Lengths below this are counted in a histogram; longer ones are kept for a
// selection. Real columns rarely have values that long.
constexpr std::uint32_t kHistogramSize = 1024;

std::uint32_t clamp_u32(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
}

// Characters are counted in a text's first MiB; past it each byte counts
// one. Exact for ASCII, too long by at most 4x otherwise, and far beyond
// any width or line count either way (widths stop at the view, lines at
// 255), while a 50 MB cell costs what a 1 MB one does.
constexpr std::size_t kCountedBytes = 1 << 20;

std::size_t text_chars(std::string_view t) {
  if (t.size() <= kCountedBytes) return frame::utf8_char_count(t);
  std::size_t cut = kCountedBytes;
  while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
    --cut;
  return frame::utf8_char_count(t.substr(0, cut)) + (t.size() - cut);
}

// Calls f(i, valid, text, chars) for rows [lo, hi) of one chunk, `text`
// being the value's text form (empty for a null) and `chars` its length in
// characters (0 for a null). Number texts live in a stack buffer for the
// duration of the call.
template <class F>
void visit_chunk_texts(const frame::Chunk& c, std::size_t lo, std::size_t hi, F&& f) {
  switch (c.type) {
    case frame::DataType::Null:
      for (std::size_t i = lo; i < hi; ++i)
        f(i, false, std::string_view(), 0u);
      return;
    case frame::DataType::Utf8:
      for (std::size_t i = lo; i < hi; ++i) {
        if (!c.is_valid(i)) {
          f(i, false, std::string_view(), 0u);
          continue;
        }
        const std::string_view t = c.text(i);
        f(i, true, t, clamp_u32(text_chars(t)));
      }
      return;
    case frame::DataType::Int64:
      frame::visit_ints(c, [&](const auto* v) {
        char buf[24];
        for (std::size_t i = lo; i < hi; ++i) {
          if (!c.is_valid(i)) {
            f(i, false, std::string_view(), 0u);
            continue;
          }
          char* end = std::to_chars(buf, buf + sizeof buf, v[i]).ptr;
          const auto n = static_cast<std::size_t>(end - buf);
          f(i, true, std::string_view(buf, n), static_cast<std::uint32_t>(n));
        }
      });
      return;
    case frame::DataType::Float64: {
      char buf[frame::kFloatTextMax];
      for (std::size_t i = lo; i < hi; ++i) {
        if (!c.is_valid(i)) {
          f(i, false, std::string_view(), 0u);
          continue;
        }
        char* end = frame::write_round_trip_float(buf, c.floats[i]);
        const auto n = static_cast<std::size_t>(end - buf);
        f(i, true, std::string_view(buf, n), static_cast<std::uint32_t>(n));
      }
      return;
    }
    case frame::DataType::Bool:
      for (std::size_t i = lo; i < hi; ++i) {
        if (!c.is_valid(i)) {
          f(i, false, std::string_view(), 0u);
          continue;
        }
        const std::string_view t = c.bools[i] ? std::string_view("true") : "false";
        f(i, true, t, static_cast<std::uint32_t>(t.size()));
      }
      return;
  }
}

// The same over column rows [lo, hi), with column row numbers.
template <class F>
void visit_rows(const frame::Column& col, std::size_t lo, std::size_t hi, F&& f) {
  if (lo >= hi) return;
  std::size_t k = col.locate(lo).chunk;
  std::size_t row = lo;
  while (row < hi && k < col.chunk_count()) {
    const frame::Chunk& c = *col.chunks()[k];
    const std::size_t start = col.chunk_start(k);
    const std::size_t end = std::min(c.length, hi - start);
    visit_chunk_texts(c, row - start, end,
                      [&](std::size_t i, bool valid, std::string_view t, std::uint32_t n) {
                        f(start + i, valid, t, n);
                      });
    row = start + end;
    ++k;
  }
}

// Calls f(lo, hi) for row blocks of [0, n) on the TBB pool, skipping the
// remaining blocks once `cancel` is raised. One block runs inline: the grid
// samples its widths on the UI thread, where a first entry into the pool
// costs more than the scan (TBB reads /proc/self/maps to size the stack).
template <class F>
void for_row_blocks(std::size_t n, const std::atomic<bool>* cancel, F&& f) {
  if (n <= kGrain) {
    if (n > 0 && !is_cancelled(cancel)) f(0, n);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      if (!is_cancelled(cancel)) f(r.begin(), r.end());
                    });
}

// What one thread saw of one column.
struct ColumnStats {
  // Counts by length below kHistogramSize, as long as the longest one seen:
  // a sample of a few short rows per column costs a few words, not 8 KiB.
  std::vector<std::uint64_t> counts;
  std::vector<std::uint32_t> long_lengths;  // lengths of kHistogramSize and more
  std::uint32_t max_len = 0;
  std::uint32_t int_digits = 0;
  std::uint32_t frac_digits = 0;
  bool negative = false;

  void count(std::uint32_t n) {
    if (n >= kHistogramSize) {
      long_lengths.push_back(n);
      return;
    }
    if (n >= counts.size()) counts.resize(n + 1);
    ++counts[n];
  }

  void merge(const ColumnStats& o) {
    if (o.counts.size() > counts.size()) counts.resize(o.counts.size());
    for (std::size_t v = 0; v < o.counts.size(); ++v)
      counts[v] += o.counts[v];
    long_lengths.insert(long_lengths.end(), o.long_lengths.begin(), o.long_lengths.end());
    max_len = std::max(max_len, o.max_len);
    int_digits = std::max(int_digits, o.int_digits);
    frac_digits = std::max(frac_digits, o.frac_digits);
    negative = negative || o.negative;
  }
};

// Digit shape of one number text: a leading '-' is the sign, the rest splits
// at its first '.'.
void add_number_shape(ColumnStats& s, std::string_view t) {
  if (!t.empty() && t.front() == '-') {
    s.negative = true;
    t.remove_prefix(1);
  }
  const std::size_t dot = t.find('.');
  const std::size_t int_part = dot == std::string_view::npos ? t.size() : dot;
  const std::size_t frac_part = dot == std::string_view::npos ? 0 : t.size() - dot - 1;
  s.int_digits = std::max(s.int_digits, clamp_u32(int_part));
  s.frac_digits = std::max(s.frac_digits, clamp_u32(frac_part));
}

// The length at a 0-based rank of the sorted lengths described by `s`.
std::uint32_t length_at_rank(ColumnStats& s, std::uint64_t rank) {
  std::uint64_t seen = 0;
  for (std::size_t v = 0; v < s.counts.size(); ++v) {
    seen += s.counts[v];
    if (rank < seen) return static_cast<std::uint32_t>(v);
  }
  const std::size_t i = static_cast<std::size_t>(rank - seen);
  std::nth_element(s.long_lengths.begin(), s.long_lengths.begin() + static_cast<std::ptrdiff_t>(i),
                   s.long_lengths.end());
  return s.long_lengths[i];
}

// Adds rows [lo, hi) of `col` to `s`.
void scan_rows(ColumnStats& s, const frame::Column& col, std::size_t lo, std::size_t hi) {
  const bool numeric = frame::is_numeric(col.type());
  visit_rows(col, lo, hi, [&](std::size_t, bool valid, std::string_view t, std::uint32_t n) {
    s.count(n);
    if (!valid) return;
    s.max_len = std::max(s.max_len, n);
    if (numeric) add_number_shape(s, t);
  });
}

// The sample of `rows` rows (at least 1) whose statistics are `all`.
WidthSample finish_sample(ColumnStats& all, std::size_t rows, bool numeric) {
  WidthSample out;
  out.max_len = all.max_len;
  out.p95_len = length_at_rank(all, percentile_rank_index(rows, 0.95));
  out.p75_len = length_at_rank(all, percentile_rank_index(rows, 0.75));
  if (numeric) {
    out.int_digits = all.int_digits;
    out.frac_digits = all.frac_digits;
    out.negative = all.negative;
  }
  return out;
}

WidthSample sample_column(const frame::Column& col, std::size_t rows,
                          const std::atomic<bool>* cancel) {
  ColumnStats all;
  if (rows <= kGrain) {
    if (!is_cancelled(cancel)) scan_rows(all, col, 0, rows);
  } else {
    tbb::combinable<ColumnStats> per_thread;
    for_row_blocks(rows, cancel, [&](std::size_t lo, std::size_t hi) {
      scan_rows(per_thread.local(), col, lo, hi);
    });
    per_thread.combine_each([&](const ColumnStats& s) { all.merge(s); });
  }
  if (is_cancelled(cancel)) return {};
  return finish_sample(all, rows, frame::is_numeric(col.type()));
}

}  // namespace

std::uint64_t grid_sample_row_limit(std::size_t column_count) {
  const std::uint64_t per_column = 100000 / std::max<std::size_t>(column_count, 1);
  return std::clamp<std::uint64_t>(per_column, 100, 10000);
}

HeadSample sample_grid_head(const buffer::TableBuffer& buffer, const std::atomic<bool>* cancel) {
  const std::uint64_t limit = grid_sample_row_limit(buffer.names.size());
  return HeadSample{sample_column_widths(buffer, limit, cancel),
                    std::min<std::uint64_t>(limit, buffer.row_count())};
}

std::size_t percentile_rank_index(std::size_t n, double p) {
  const auto k = sat_cast<std::uint64_t>(std::ceil(p * static_cast<double>(n)));
  if (k == 0) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(n - 1, k - 1));
}

std::uint32_t length_percentile(std::span<std::uint32_t> lengths, double p) {
  if (lengths.empty()) return 0;
  const std::size_t i = percentile_rank_index(lengths.size(), p);
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(i),
                   lengths.end());
  return lengths[i];
}

void text_lengths(const frame::Column& col, std::span<std::uint32_t> out,
                  const std::atomic<bool>* cancel) {
  std::uint32_t* dst = out.data();
  for_row_blocks(std::min(out.size(), col.size()), cancel, [&](std::size_t lo, std::size_t hi) {
    visit_rows(col, lo, hi,
               [dst](std::size_t row, bool, std::string_view, std::uint32_t n) { dst[row] = n; });
  });
}

std::vector<WidthSample> sample_column_widths(const buffer::TableBuffer& buffer,
                                              std::uint64_t limit,
                                              const std::atomic<bool>* cancel) {
  if (!buffer.frame || buffer.frame->width() == 0) return {};
  const frame::Table& table = *buffer.frame;
  const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(limit, table.height()));
  std::vector<WidthSample> out(table.width());
  if (rows == 0) return out;
  for (std::size_t c = 0; c < table.width() && !is_cancelled(cancel); ++c)
    out[c] = sample_column(table.column(c), rows, cancel);
  return out;
}

struct HeadWidthSampler::Columns {
  std::vector<ColumnStats> stats;
  std::vector<frame::DataType> types;
};

HeadWidthSampler::HeadWidthSampler() = default;
HeadWidthSampler::~HeadWidthSampler() = default;
HeadWidthSampler::HeadWidthSampler(HeadWidthSampler&&) noexcept = default;
HeadWidthSampler& HeadWidthSampler::operator=(HeadWidthSampler&&) noexcept = default;

bool HeadWidthSampler::full() const {
  return stopped_ || (columns_ && rows_ >= limit_);
}

void HeadWidthSampler::add(const frame::Table& chunk) {
  if (full()) return;
  if (!columns_) {
    columns_ = std::make_unique<Columns>();
    columns_->stats.resize(chunk.width());
    for (std::size_t c = 0; c < chunk.width(); ++c)
      columns_->types.push_back(chunk.column(c).type());
    limit_ = grid_sample_row_limit(chunk.width());
  }
  // Another shape: what was taken no longer describes the table's first rows.
  bool same = chunk.width() == columns_->stats.size();
  for (std::size_t c = 0; same && c < chunk.width(); ++c)
    same = chunk.column(c).type() == columns_->types[c];
  if (!same || chunk.width() == 0) {
    stopped_ = true;
    return;
  }
  const auto take =
      static_cast<std::size_t>(std::min<std::uint64_t>(limit_ - rows_, chunk.height()));
  for (std::size_t c = 0; c < chunk.width(); ++c)
    scan_rows(columns_->stats[c], chunk.column(c), 0, take);
  rows_ += take;
}

std::optional<HeadSample> HeadWidthSampler::sample() const {
  if (stopped_ || !columns_ || rows_ == 0) return std::nullopt;
  HeadSample out;
  out.rows = rows_;
  out.samples.reserve(columns_->stats.size());
  for (std::size_t c = 0; c < columns_->stats.size(); ++c) {
    ColumnStats copy = columns_->stats[c];  // the selection reorders the long lengths
    out.samples.push_back(finish_sample(copy, static_cast<std::size_t>(rows_),
                                        frame::is_numeric(columns_->types[c])));
  }
  return out;
}

std::optional<WidthScanResult> width_scan_job(WidthScanRequest request,
                                              const std::atomic<bool>& cancel) {
  WidthScanResult out;
  out.row_count = request.row_count;
  out.data_version = request.data_version;
  out.samples = sample_column_widths(request.table, kAllRows, &cancel);
  request.table = {};
  if (is_cancelled(cancel)) return std::nullopt;
  return out;
}

std::optional<WidthSampleResult> width_sample_job(WidthSampleRequest request,
                                                  const std::atomic<bool>& cancel) {
  WidthSampleResult out{sample_column_widths(request.table, kAllRows, &cancel)};
  request.table = {};
  if (is_cancelled(cancel)) return std::nullopt;
  return out;
}

}  // namespace velmora::compute
