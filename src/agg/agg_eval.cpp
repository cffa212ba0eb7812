/*
 * Computes sums, extremes, distinct counts, percentiles, deviation, mode and text lengths from
 * cells that were already collected. The free functions each work on a whole list and leave it
 * unchanged, copying it where they need another order. On top of them an evaluator walks the
 * requested functions, computes a figure when it is first asked for and keeps it for later
 * requests. Percentiles are the exception in that the full set wanted is noted up front, so that
 * one selection pass can serve them together.
 */
#include "agg/agg_eval.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include "frame/pod_vector.hpp"
#include "frame/text_kernels.hpp"

namespace velmora::agg {
namespace {

// Below this many items the parallel paths cost more than they save.
constexpr std::size_t kParallelMin = std::size_t{1} << 15;

// Distinct counts and the mode compare bit patterns, not numbers. So 0.0 and -0.0 are two values,
// and NaNs are equal when their bits are, whereas == would never match them.
std::uint64_t bits_of(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// The order is that of unsigned integers, which puts negative numbers after positive ones. Callers
// may rely only on equal patterns being neighbours.
frame::PodVector<std::uint64_t> sorted_bits(std::span<const double> values) {
  frame::PodVector<std::uint64_t> bits(values.size());
  std::uint64_t* out = bits.data();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, values.size(), kParallelMin),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t i = r.begin(); i != r.end(); ++i)
                        out[i] = bits_of(values[i]);
                    });
  if (values.size() < kParallelMin) {
    std::sort(bits.begin(), bits.end());
  } else {
    tbb::parallel_sort(bits.begin(), bits.end());
  }
  return bits;
}

}  // namespace

// Neumaier's summation: c gathers the low bits each addition loses, taken from the smaller
// operand. For 1, 1e100, 1, -1e100 the plain sum s ends at 0 while c holds 2, so the result is 2.
// The steps must be evaluated as written; a compiler allowed to reorder floating-point math could
// reduce c to zero.
double compensated_sum(std::span<const double> values) {
  double s = 0.0;
  double c = 0.0;
  for (double x : values) {
    const double t = s + x;
    if (std::fabs(s) >= std::fabs(x)) {
      c += (s - t) + x;
    } else {
      c += (x - t) + s;
    }
    s = t;
  }
  // A sum that left the finite range never comes back; its compensation is
  // inf - inf, which would turn 1 + inf into NaN.
  return std::isfinite(s) ? s + c : s;
}

// NaN comes out only when every value is NaN. The first value seeds both ends, and a NaN there
// gives way to the first number: NaN, 3, 1 gives min 1 and max 3.
std::optional<MinMaxResult> nan_ignoring_min_max(std::span<const double> values) {
  if (values.empty()) return std::nullopt;
  double lo = values[0];
  double hi = values[0];
  for (double x : values.subspan(1)) {
    if (std::isnan(x)) continue;
    if (std::isnan(lo) || x < lo) lo = x;
    if (std::isnan(hi) || x > hi) hi = x;
  }
  return MinMaxResult{lo, hi};
}

std::uint64_t distinct_values(std::span<const double> values) {
  if (values.empty()) return 0;
  frame::PodVector<std::uint64_t> bits = sorted_bits(values);
  std::uint64_t n = 1;
  // Each change between neighbours starts a new run; n began at 1 for the first run.
  for (std::size_t i = 1; i < bits.size(); ++i)
    n += bits[i] != bits[i - 1];
  return n;
}

std::uint64_t distinct_texts(std::span<const std::string_view> texts) {
  const std::size_t n = texts.size();
  if (n < kParallelMin) {
    absl::flat_hash_set<std::string_view> seen;
    seen.reserve(n);
    for (std::string_view t : texts)
      seen.insert(t);
    return seen.size();
  }
  // Split by hash into partitions that are counted independently: equal texts
  // always land in the same one.
  constexpr std::size_t kParts = 256;
  // The two passes over the texts must cut them into the same blocks, as the offsets are worked
  // out per block.
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  frame::PodVector<std::uint8_t> part(n);
  std::vector<std::uint32_t> counts(blocks * kParts, 0);
  tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
    std::uint32_t* cnt = counts.data() + b * kParts;
    for (std::size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
      const std::size_t h = absl::Hash<std::string_view>{}(texts[i]);
      // The top 8 bits of the hash give 0 to 255, which ties this shift and the one-byte type to
      // kParts = 256.
      const auto p = static_cast<std::uint8_t>(h >> (std::numeric_limits<std::size_t>::digits - 8));
      part[i] = p;
      ++cnt[p];
    }
  });
  // Offsets of each (partition, block) run in partition-major order.
  std::vector<std::size_t> offset(blocks * kParts);
  std::vector<std::size_t> part_start(kParts + 1, 0);
  std::size_t at = 0;
  for (std::size_t p = 0; p < kParts; ++p) {
    part_start[p] = at;
    for (std::size_t b = 0; b < blocks; ++b) {
      // If blocks 0 and 1 hold 3 and 2 texts of partition 0, and 4 and 1 of partition 1, the runs
      // start at 0, 3, 5 and 9. No two blocks share a slot, so the scatter below needs no locks.
      offset[b * kParts + p] = at;
      at += counts[b * kParts + p];
    }
  }
  part_start[kParts] = at;
  std::vector<std::string_view> scattered(n);
  tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
    std::size_t* off = offset.data() + b * kParts;
    for (std::size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i)
      scattered[off[part[i]]++] = texts[i];
  });
  return tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, kParts, 1), std::uint64_t{0},
      [&](const tbb::blocked_range<std::size_t>& r, std::uint64_t acc) {
        for (std::size_t p = r.begin(); p != r.end(); ++p) {
          absl::flat_hash_set<std::string_view> seen;
          seen.reserve(part_start[p + 1] - part_start[p]);
          for (std::size_t i = part_start[p]; i < part_start[p + 1]; ++i)
            seen.insert(scattered[i]);
          // No text occurs in two partitions, so the set sizes add up to the exact count.
          acc += seen.size();
        }
        return acc;
      },
      [](std::uint64_t a, std::uint64_t b) { return a + b; });
}

// Interpolates linearly between the two nearest ranks. For 1, 2, 3, 4 and q = 0.9 the position is
// 2.7, so the result is 3 + (4 - 3) * 0.7 = 3.7. Each q must lie in [0, 1], or its rank would fall
// outside the values. No values give an empty entry for each q.
std::vector<std::optional<double>> quantiles(std::span<const double> values,
                                             std::span<const double> qs) {
  std::vector<std::optional<double>> out(qs.size());
  const std::size_t n = values.size();
  if (n == 0) return out;
  if (n == 1) {
    for (auto& o : out)
      o = values[0];
    return out;
  }
  // The ranks every q needs, as in a sorted copy; only those are selected.
  std::vector<std::size_t> ranks;
  for (double q : qs) {
    const double pos = static_cast<double>(n - 1) * q;
    ranks.push_back(static_cast<std::size_t>(std::floor(pos)));
    ranks.push_back(static_cast<std::size_t>(std::ceil(pos)));
  }
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());

  // Selection reorders the data, so it works on a copy.
  frame::PodVector<double> v(n);
  std::memcpy(v.data(), values.data(), n * sizeof(double));
  // NaN ranks above every number. `<` alone is no ordering once NaNs are in
  // (undefined behaviour for the standard algorithms), so they go last first.
  double* nan_begin = std::partition(v.begin(), v.end(), [](double x) { return !std::isnan(x); });
  const std::size_t numbers = static_cast<std::size_t>(nan_begin - v.begin());
  // A q needs at most two ranks, so more than four means three or more percentiles; on a long list
  // one parallel sort then replaces the separate selections.
  if (ranks.size() > 4 && numbers >= kParallelMin) {
    tbb::parallel_sort(v.begin(), nan_begin);
  } else {
    std::size_t from = 0;
    for (std::size_t r : ranks) {
      // Ranks from here on fall among the NaNs, which are already in place at the end.
      if (r >= numbers) break;
      // After the previous selection everything before `from` is final and no greater than the
      // rest, so only the tail is searched. This needs the ranks ascending and without duplicates.
      std::nth_element(v.begin() + from, v.begin() + r, nan_begin);
      from = r + 1;
    }
  }
  for (std::size_t k = 0; k < qs.size(); ++k) {
    const double pos = static_cast<double>(n - 1) * qs[k];
    const auto i = static_cast<std::size_t>(std::floor(pos));
    const auto j = static_cast<std::size_t>(std::ceil(pos));
    const double f = pos - static_cast<double>(i);
    // An exact rank is returned as it is: for an infinite value the difference would be inf - inf,
    // which is NaN.
    out[k] = i == j ? v[i] : v[i] + (v[j] - v[i]) * f;
  }
  return out;
}

// Takes one pass for the mean and one for the squared distances, dividing by n - 1, hence the
// minimum of two values. For 1, 2, 3 the mean is 2, the squares add up to 2, and the result is
// sqrt(2 / 2) = 1.
std::optional<double> sample_stddev(std::span<const double> values) {
  const std::size_t n = values.size();
  if (n < 2) return std::nullopt;
  double sum = 0.0;
  for (double x : values)
    sum += x;
  const double m = sum / static_cast<double>(n);
  double ss = 0.0;
  for (double x : values)
    ss += (x - m) * (x - m);
  return std::sqrt(ss / static_cast<double>(n - 1));
}

// Among equally frequent values the one met first in the input wins: 5, 3, 3, 5 gives 5. Sorting
// loses that order, so the winning patterns are put in a set and looked up in input order.
std::optional<double> mode_value(std::span<const double> values) {
  if (values.empty()) return std::nullopt;
  frame::PodVector<std::uint64_t> bits = sorted_bits(values);
  std::size_t best = 0;
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t j = i + 1;
    while (j < bits.size() && bits[j] == bits[i])
      ++j;
    best = std::max(best, j - i);
    i = j;
  }
  if (best == 1) return values[0];  // every value once: the first one met
  // The longest run is known only after the first pass, so a second one picks the runs of that
  // length.
  absl::flat_hash_set<std::uint64_t> top;
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t j = i + 1;
    while (j < bits.size() && bits[j] == bits[i])
      ++j;
    if (j - i == best) top.insert(bits[i]);
    i = j;
  }
  for (double x : values)
    if (top.contains(bits_of(x))) return x;
  return std::nullopt;  // unreachable: the top patterns come from the values
}

std::optional<LengthRange> text_length_range(std::span<const std::string_view> texts) {
  if (texts.empty()) return std::nullopt;
  // The neutral start for min and max: any real length replaces it, and with at least one text it
  // never reaches the caller.
  const LengthRange none{std::numeric_limits<std::uint64_t>::max(), 0};
  return tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, texts.size(), kParallelMin), none,
      [&](const tbb::blocked_range<std::size_t>& r, LengthRange acc) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
          const std::uint64_t len = frame::utf8_char_count(texts[i]);
          acc.min = std::min(acc.min, len);
          acc.max = std::max(acc.max, len);
        }
        return acc;
      },
      [](LengthRange a, LengthRange b) {
        return LengthRange{std::min(a.min, b.min), std::max(a.max, b.max)};
      });
}

namespace {

// Computes each figure at most once per call, whatever the function list.
class Evaluator {
 public:
  // The wanted percentiles must be known before the first eval, because the first one asked for
  // computes them all.
  Evaluator(const CollectedCells& cells, std::span<const AggFn> functions)
      : values_(cells.values.span()), texts_(cells.texts), cells_(cells) {
    for (AggFn f : functions)
      if (const int k = quantile_index(f); k >= 0) wanted_quantiles_[k] = true;
  }

  // Figures over numbers are empty without any number, while the counts then give 0. The result is
  // only meaningful if the lists this function reads were collected.
  AggValue eval(AggFn f) {
    const std::size_t n = values_.size();
    switch (f) {
      case AggFn::Sum:
        return n == 0 ? AggValue::empty() : AggValue::of_number(sum());
      case AggFn::Avg:
        return n == 0 ? AggValue::empty() : AggValue::of_number(sum() / static_cast<double>(n));
      case AggFn::Min:
        return n == 0 ? AggValue::empty() : AggValue::of_number(min_max().min);
      case AggFn::Max:
        return n == 0 ? AggValue::empty() : AggValue::of_number(min_max().max);
      case AggFn::Range:
        return n == 0 ? AggValue::empty() : AggValue::of_number(min_max().max - min_max().min);
      case AggFn::Count:
        return AggValue::of_count(cells_.non_null);
      case AggFn::NullCount:
        return AggValue::of_count(cells_.nulls);
      case AggFn::NUniq:
        // Numbers and texts are counted apart and added, so the number 1 and the text "1" make
        // two. Values are pooled over all columns: the same number in two columns counts once.
        if (!uniq_) uniq_ = distinct_values(values_) + distinct_texts(texts_);
        return AggValue::of_count(*uniq_);
      case AggFn::Median:
        return quantile(0);
      case AggFn::P25:
        return quantile(1);
      case AggFn::P75:
        return quantile(2);
      case AggFn::P90:
        return quantile(3);
      case AggFn::Stddev: {
        if (!stddev_) stddev_ = sample_stddev(values_);
        // The first * opens the cache, the second the result, which is missing for fewer than two
        // values.
        return *stddev_ ? AggValue::of_number(**stddev_) : AggValue::empty();
      }
      case AggFn::Mode: {
        if (!mode_) mode_ = mode_value(values_);
        return *mode_ ? AggValue::of_number(**mode_) : AggValue::empty();
      }
      case AggFn::MinLen:
      case AggFn::MaxLen: {
        if (!lengths_) lengths_ = text_length_range(texts_);
        if (!*lengths_) return AggValue::empty();
        return AggValue::of_count(f == AggFn::MinLen ? (*lengths_)->min : (*lengths_)->max);
      }
    }
    return AggValue::empty();
  }

 private:
  double sum() {
    if (!sum_) sum_ = compensated_sum(values_);
    return *sum_;
  }
  // Call only with at least one value; without any, the optional stays unset and reading it is
  // undefined. The cases in eval check n first.
  const MinMaxResult& min_max() {
    if (!min_max_) min_max_ = nan_ignoring_min_max(values_);
    return *min_max_;
  }
  // These indexes must follow the order of kQs, as they address both it and the result slots.
  static int quantile_index(AggFn f) {
    switch (f) {
      case AggFn::Median:
        return 0;
      case AggFn::P25:
        return 1;
      case AggFn::P75:
        return 2;
      case AggFn::P90:
        return 3;
      default:
        return -1;
    }
  }
  AggValue quantile(std::size_t k) {
    // One selection serves every requested percentile; unrequested ranks
    // are not selected.
    static constexpr double kQs[] = {0.5, 0.25, 0.75, 0.9};
    if (!quantiles_done_) {
      std::vector<double> qs;
      for (std::size_t i = 0; i < 4; ++i)
        if (wanted_quantiles_[i]) qs.push_back(kQs[i]);
      const std::vector<std::optional<double>> got = quantiles(values_, qs);
      // Results come back packed, so j moves only on wanted slots: with Median and P90 requested,
      // got[0] goes to slot 0 and got[1] to slot 3.
      for (std::size_t i = 0, j = 0; i < 4; ++i)
        if (wanted_quantiles_[i]) quantiles_[i] = got[j++];
      quantiles_done_ = true;
    }
    return quantiles_[k] ? AggValue::of_number(*quantiles_[k]) : AggValue::empty();
  }

  // Views into the collected cells, which must outlive the evaluator.
  std::span<const double> values_;
  std::span<const std::string_view> texts_;
  const CollectedCells& cells_;
  std::optional<double> sum_;
  std::optional<MinMaxResult> min_max_;
  std::optional<std::uint64_t> uniq_;
  bool wanted_quantiles_[4] = {false, false, false, false};
  bool quantiles_done_ = false;
  std::optional<double> quantiles_[4];
  // Two levels: the outer optional says whether the figure was computed, the inner whether there
  // is one. An empty result is thus remembered too, not computed again.
  std::optional<std::optional<double>> stddev_;
  std::optional<std::optional<double>> mode_;
  std::optional<std::optional<LengthRange>> lengths_;
};

}  // namespace

std::vector<AggValue> evaluate_aggregates(const CollectedCells& cells,
                                          std::span<const AggFn> functions) {
  // One evaluator serves the whole list, so that Sum and Avg, for example, share a single
  // summation.
  Evaluator ev(cells, functions);
  std::vector<AggValue> out;
  out.reserve(functions.size());
  for (AggFn f : functions)
    out.push_back(ev.eval(f));
  return out;
}

}  // namespace velmora::agg
