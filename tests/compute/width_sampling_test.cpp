/*
 * Checks the text width statistics taken per column: the longest text, the 95th and 75th
 * percentile lengths, and for number columns the digits before and after the point and whether a
 * minus sign occurs. sample_column_widths does this in one pass over the first rows, and
 * HeadWidthSampler must reach the same answer while chunks arrive. Small cases have results worked
 * out by hand, while large random columns are compared with a slower reference built from the
 * frame's own text cast. Further tests cover the percentile helpers, the row limit and the jobs
 * that wrap the sampling.
 */
#include "compute/width_sampling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "compute/columns.hpp"
#include "core/job.hpp"
#include "frame/cast.hpp"
#include "frame/text_kernels.hpp"

namespace velmora::compute {
namespace {

using testing::buffer_of;
using testing::f64_col;
using testing::i64_col;
using testing::table_of;
using testing::text_col;

// Samples one column alone. It uses EXPECT because ASSERT needs a function returning void, and the
// fallback to a zero sample keeps a failed count from indexing an empty vector.
WidthSample sample_of(frame::Column col, std::uint64_t limit = kAllRows) {
  auto samples = sample_column_widths(buffer_of(table_of({"c"}, {std::move(col)})), limit);
  EXPECT_EQ(samples.size(), 1u);
  return samples.empty() ? WidthSample{} : samples[0];
}

// The digit arguments default to zero and no sign, which is what text and boolean columns report.
WidthSample make(std::uint32_t max_len, std::uint32_t p95, std::uint32_t p75,
                 std::uint32_t int_digits = 0, std::uint32_t frac_digits = 0,
                 bool negative = false) {
  return {max_len, p95, p75, int_digits, frac_digits, negative};
}

TEST(SampleColumnWidths, NoDataOrNoColumnsGivesNoSamples) {
  EXPECT_TRUE(sample_column_widths(buffer::TableBuffer{}, kAllRows).empty());
  EXPECT_TRUE(sample_column_widths(buffer_of(table_of({}, {})), kAllRows).empty());
}

TEST(SampleColumnWidths, NoSampledRowsGivesZeroSamplePerColumn) {
  auto two = buffer_of(table_of({"a", "b"}, {text_col({"xyz"}), f64_col({-1.5})}));
  // A limit of 0 still gives one zeroed sample per column, not an empty list, so results can be
  // matched to columns by index.
  EXPECT_EQ(sample_column_widths(two, 0), std::vector<WidthSample>(2));
  auto empty = buffer_of(table_of({"a"}, {text_col({})}));
  EXPECT_EQ(sample_column_widths(empty, kAllRows), std::vector<WidthSample>(1));
}

TEST(SampleColumnWidths, ColumnCases) {
  struct Case {
    const char* name;
    frame::Column col;
    WidthSample want;
  };
  // Nulls count as length 0 in the percentiles: the integers -123, 45, null, 7 have lengths 4, 2,
  // 0, 1, sorted 0, 1, 2, 4, so the 75th percentile is the third, 2. Digit counts are separate
  // maxima: in "float digits" the 4 comes from 1000.0, the 2 from 3.25 and the sign from -12.5.
  // For NaN and -inf the expected integer digits are 3, the letters without the sign.
  const std::vector<Case> cases = {
      // é is one character; lengths 1, 0, 5, 5.
      {"text with null", text_col({"a", std::nullopt, "hello", "h\xc3\xa9llo"}), make(5, 5, 5)},
      {"all null text", text_col({std::nullopt, std::nullopt}), make(0, 0, 0)},
      {"empty texts", text_col({"", ""}), make(0, 0, 0)},
      {"float digits", f64_col({-12.5, 3.25, 1000.0}), make(5, 5, 5, 4, 2, true)},
      // Only the column's own type decides: number-like text has no digit shape.
      {"number-like text", text_col({"-12.5"}), make(5, 5, 5)},
      {"integers", i64_col({-123, 45, std::nullopt, 7}), make(4, 4, 2, 3, 0, true)},
      {"positive integers", i64_col({1, 22, 333, 4444}), make(4, 4, 3, 4, 0, false)},
      // Round-trip text: 0.1 stays "0.1", 1e21 is written positionally.
      {"float forms", f64_col({0.1, 1e21}), make(22, 22, 22, 22, 1, false)},
      {"nan and inf", f64_col({std::nan(""), -INFINITY}), make(4, 4, 4, 3, 0, true)},
      {"all null floats", f64_col({std::nullopt}), make(0, 0, 0)},
      {"booleans", testing::bool_col({true, false, std::nullopt}), make(5, 5, 5)},
      // Lengths from 1024 on are kept apart from the counted ones.
      {"at the histogram's end",
       text_col({std::string(1024, 'x'), "abc", std::string(2000, 'x'), std::string(1023, 'x')}),
       make(2000, 2000, 1024)},
      {"only long texts",
       text_col({std::string(1300, 'x'), std::string(1100, 'x'), std::string(1500, 'x'),
                 std::string(1200, 'x')}),
       make(1500, 1500, 1300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sample_of(c.col), c.want);
  }
}

TEST(SampleColumnWidths, LimitTakesFirstRowsInDataOrder) {
  // With the first two rows the lengths are 2 and 4. The third adds a 0 for the null, and the
  // fourth raises the maximum to 10 while the 75th percentile of 0, 2, 4, 10 stays at 4. A limit
  // beyond the row count takes what is there.
  const auto col = text_col({"ab", "abcd", std::nullopt, "abcdefghij"}, 1);
  EXPECT_EQ(sample_of(col, 2), make(4, 4, 4));
  EXPECT_EQ(sample_of(col, 3), make(4, 4, 4));
  EXPECT_EQ(sample_of(col, 4), make(10, 10, 4));
  EXPECT_EQ(sample_of(col, 1000), make(10, 10, 4));
}

// Lengths of the frame's own cast to text, and the nearest rank by sorting.
std::vector<std::uint32_t> reference_lengths(const frame::Column& col) {
  auto lens = frame::char_lengths(frame::cast_to_string(col)).value();
  std::vector<std::uint32_t> out(lens.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    frame::Value v = lens.value(i);
    // A null has no integer in its length column and counts as 0, matching what text_lengths
    // writes for it.
    out[i] = std::holds_alternative<std::int64_t>(v)
                 ? static_cast<std::uint32_t>(std::get<std::int64_t>(v))
                 : 0;
  }
  return out;
}

// Sorts its own copy. The rank comes from percentile_rank_index, so this reference checks how the
// value is selected, while the RankIndex test below checks the rank itself.
std::uint32_t sorted_rank(std::vector<std::uint32_t> v, double p) {
  std::sort(v.begin(), v.end());
  return v[percentile_rank_index(v.size(), p)];
}

// Enough rows for many parallel blocks, several chunks, and values past the
// histogram so the percentiles fall among the long ones too.
TEST(SampleColumnWidths, LargeColumnsMatchFrameCastAndSortedPercentiles) {
  // A fixed seed keeps the row mix the same between runs. About 95 in 100 rows are null or short,
  // which puts the 95th percentile right at the edge of the long tail. Changing the seed, the
  // shares or the row count can move it out, and the last check of this test would then fail.
  std::mt19937_64 rng(7);
  constexpr std::size_t kRows = 120000;
  std::vector<std::optional<std::string>> texts;
  std::vector<std::optional<double>> floats;
  std::vector<std::optional<std::int64_t>> ints;
  for (std::size_t i = 0; i < kRows; ++i) {
    const std::size_t r = rng() % 100;
    if (r < 5) {
      texts.emplace_back(std::nullopt);
    } else if (r < 95) {
      texts.emplace_back(std::string(rng() % 30, 'x'));
    } else {
      // A tail of long values holding two-byte characters.
      std::string s;
      // Every third character takes two bytes, so a count of bytes would come out about a third
      // too high.
      for (std::size_t k = 0, n = 1000 + rng() % 2000; k < n; ++k)
        s += (k % 3 == 0) ? "\xc3\xa9" : "y";
      texts.emplace_back(std::move(s));
    }
    // The two draws in the ldexp call may be evaluated in either order, so the floats can differ
    // between compilers. The checks still hold because the reference is computed from the same
    // column.
    floats.emplace_back(
        r < 3 ? std::nullopt
              : std::optional<double>(std::ldexp(static_cast<double>(rng() % 100000) - 50000.0,
                                                 static_cast<int>(rng() % 40) - 20)));
    // Shifting right by 0 to 59 bits spreads the values over many magnitudes, from a couple of
    // digits up to 19, with both signs.
    ints.emplace_back(static_cast<std::int64_t>(rng()) >> (rng() % 60));
  }
  const std::vector<frame::Column> cols = {text_col(texts, 7000), f64_col(floats, 50000),
                                           i64_col(ints)};
  for (const frame::Column& col : cols) {
    const std::vector<std::uint32_t> ref = reference_lengths(col);
    // Sized to the column beforehand: text_lengths fills one slot per row.
    std::vector<std::uint32_t> got(col.size());
    text_lengths(col, got);
    EXPECT_EQ(got, ref);

    const WidthSample s = sample_of(col);
    std::uint32_t max_valid = 0;
    for (std::size_t i = 0; i < ref.size(); ++i)
      if (!col.is_null(i)) max_valid = std::max(max_valid, ref[i]);
    EXPECT_EQ(s.max_len, max_valid);
    EXPECT_EQ(s.p95_len, sorted_rank(ref, 0.95));
    EXPECT_EQ(s.p75_len, sorted_rank(ref, 0.75));
  }
  EXPECT_GE(sample_of(cols[0]).p95_len, 1000u);  // the long tail was reached
}

// The sample taken chunk by chunk, after every chunk, against the one-pass
// sample of the rows read so far: chunk splits that reach the limit inside a
// chunk, stay under it, or start empty; texts with a tail past the histogram
// (so the percentiles fall among the long lengths), floats, integers and
// booleans, with nulls.
TEST(HeadWidthSampler, AfterEveryChunkEqualsTheSampleOfTheRowsSoFar) {
  std::mt19937_64 rng(11);
  constexpr std::size_t kRows = 14000;
  std::vector<std::optional<std::string>> texts;
  std::vector<std::optional<double>> floats;
  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<bool>> bools;
  for (std::size_t i = 0; i < kRows; ++i) {
    const std::size_t r = rng() % 100;
    // About one row in ten is long here, so the 95th percentile falls well inside the tail, unlike
    // in the test above.
    texts.emplace_back(r < 4    ? std::nullopt
                       : r < 90 ? std::optional<std::string>(std::string(rng() % 20, 'x'))
                                : std::optional<std::string>(std::string(1000 + rng() % 500, 'y')));
    floats.emplace_back(
        r % 7 == 0 ? std::nullopt
                   : std::optional<double>(
                         static_cast<double>(rng() % 2000000) / (1 << (rng() % 12)) - 5000.0));
    // The range grows with the row number, so later chunks bring longer numbers and the running
    // digit count has to keep up.
    ints.emplace_back(r == 50 ? std::nullopt
                              : std::optional<std::int64_t>(
                                    static_cast<std::int64_t>(rng() % (10000 + i * 40)) - 3000));
    bools.emplace_back(r % 5 == 0 ? std::nullopt : std::optional<bool>(r % 2 == 0));
  }
  auto rows = [](const auto& v, std::size_t lo, std::size_t hi) {
    // The parentheses matter: they select the constructor that copies a range, where braces would
    // make a vector holding the two iterators.
    return std::vector(v.begin() + static_cast<std::ptrdiff_t>(lo),
                       v.begin() + static_cast<std::ptrdiff_t>(hi));
  };
  auto table = [&](std::size_t lo, std::size_t hi) {
    return table_of({"t", "f", "i", "b"},
                    {text_col(rows(texts, lo, hi)), f64_col(rows(floats, lo, hi)),
                     i64_col(rows(ints, lo, hi)), testing::bool_col(rows(bools, lo, hi))});
  };
  const std::uint64_t limit = grid_sample_row_limit(4);
  ASSERT_EQ(limit, 10000u);
  // The first split crosses the limit inside its second chunk, at 2500 + 9000 = 11500. The second
  // meets it exactly, the third stops at 743 rows, the fourth begins with no rows, and the last
  // reaches it with a single row. None may add up to more than kRows, since table slices the
  // vectors without a check.
  const std::vector<std::vector<std::size_t>> splits = {
      {2500, 9000, 2500}, {10000, 4000}, {3, 40, 700}, {0, 12000}, {9999, 1, 1}};
  for (const std::vector<std::size_t>& split : splits) {
    SCOPED_TRACE(::testing::PrintToString(split));
    HeadWidthSampler head;
    std::size_t read = 0;
    for (std::size_t n : split) {
      head.add(table(read, read + n));  // once full, it takes nothing more
      read += n;
      // Rows past the limit are ignored, so after 11500 rows the sample still stands for 10000.
      const std::uint64_t taken = std::min<std::uint64_t>(read, limit);
      const std::optional<HeadSample> got = head.sample();
      // Nothing read yet means no sample at all, not a zeroed one.
      if (taken == 0) {
        EXPECT_FALSE(got);
        continue;
      }
      ASSERT_TRUE(got);
      EXPECT_EQ(got->rows, taken);
      // The reference is one table of the rows read so far, sampled in a single pass under the
      // same limit. Equality after every chunk shows that neither the chunk borders nor the
      // earlier calls to sample change the outcome.
      EXPECT_EQ(got->samples, sample_column_widths(buffer_of(table(0, read)), limit));
      EXPECT_EQ(head.full(), read >= limit);
    }
  }
  // The long lengths were reached by the percentiles.
  HeadWidthSampler head;
  head.add(table(0, kRows));
  EXPECT_GE(head.sample()->samples[0].p95_len, 1000u);
}

TEST(HeadWidthSampler, AChunkOfAnotherShapeStopsIt) {
  const auto ints = [](std::int64_t v) { return i64_col({v, v + 1}); };
  struct Case {
    const char* name;
    frame::Table second;
  };
  // One case changes the number of columns, the other keeps name and count but changes the type.
  const std::vector<Case> cases = {
      {"a column more", table_of({"a", "b"}, {ints(1), ints(2)})},
      {"a column turned into text", table_of({"a"}, {text_col({"x", "y"})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadWidthSampler head;
    head.add(table_of({"a"}, {ints(5)}));
    ASSERT_TRUE(head.sample());
    head.add(c.second);
    EXPECT_FALSE(head.sample());
    // A stopped sampler reports itself full, so a reader that checks full() stops feeding it, and
    // a later chunk of the right shape does not revive it.
    EXPECT_TRUE(head.full());
    head.add(table_of({"a"}, {ints(5)}));
    EXPECT_FALSE(head.sample()) << "stopped for good";
  }
}

TEST(LengthPercentile, NearestRankBySelection) {
  struct Case {
    std::vector<std::uint32_t> lengths;
    double p;
    std::uint32_t want;
  };
  // The rank is rounded up: for 4, 1, 3, 2 at 0.75 it is the third smallest, 3, and for three
  // values at 0.75 it is 2.25, hence the third. A fraction of 0 or below gives the smallest value.
  const std::vector<Case> cases = {
      {{3, 1, 2}, 0.95, 3},    {{3, 1, 2}, 0.75, 3},    {{9}, 0.95, 9},      {{9}, 0.75, 9},
      {{4, 1, 3, 2}, 0.75, 3}, {{5, 5, 0, 1}, 0.95, 5}, {{7, 7, 7}, 0.0, 7}, {{8, 2, 6}, -1.0, 2},
  };
  for (const Case& c : cases) {
    // length_percentile works in place and may reorder its input, so it gets a copy. The sorted
    // comparison below shows that no length was lost or altered.
    std::vector<std::uint32_t> v = c.lengths;
    EXPECT_EQ(length_percentile(v, c.p), c.want);
    std::vector<std::uint32_t> a = v, b = c.lengths;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "reordered, not changed";
  }
}

TEST(LengthPercentile, RankIndex) {
  struct Case {
    std::size_t n;
    double p;
    std::size_t want;
  };
  // The index is the rounded-up rank less one: 10 * 0.95 = 9.5 becomes rank 10, index 9. For a
  // fraction of 0 the rank would be 0, and the index has to stop at 0 instead of wrapping around.
  const std::vector<Case> cases = {{10, 0.95, 9}, {20, 0.95, 18}, {100, 0.95, 94},
                                   {4, 0.75, 2},  {10, 0.75, 7},  {100, 0.75, 74},
                                   {1, 0.95, 0},  {1, 0.75, 0},   {5, 0.0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(percentile_rank_index(c.n, c.p), c.want) << c.n << " " << c.p;
}

TEST(GridSampleRowLimit, SpreadsCellsOverColumns) {
  // The expected limits follow 100000 / columns, rounded down and held between 100 and 10000: 30
  // columns give 3333, and 5000 columns would give 20 but get 100. Zero columns must not cause a
  // division by zero.
  const std::vector<std::pair<std::size_t, std::uint64_t>> cases = {
      {0, 10000}, {1, 10000}, {10, 10000}, {20, 5000}, {30, 3333}, {1000, 100}, {5000, 100}};
  for (auto [cols, want] : cases)
    EXPECT_EQ(grid_sample_row_limit(cols), want) << cols;
}

TEST(WidthJobs, ScanEchoesRequestAndSamplesEveryRow) {
  auto table = buffer_of(table_of({"t", "n"}, {text_col({"ab", "abcdef"}), i64_col({-5, 10})}));
  std::atomic<bool> cancel{false};
  // The row count 2 and data version 9 come back unchanged in the result, so a receiver can tell
  // which data it describes.
  auto scan = width_scan_job({table, 2, 9}, cancel);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->row_count, 2u);
  EXPECT_EQ(scan->data_version, 9u);
  EXPECT_EQ(scan->samples, (std::vector<WidthSample>{make(6, 6, 6), make(2, 2, 2, 2, 0, true)}));

  auto fit = width_sample_job({table}, cancel);
  ASSERT_TRUE(fit);
  // Both jobs agree here because two rows lie far below any sampling limit.
  EXPECT_EQ(fit->samples, scan->samples);

  // With the flag set before the start, both jobs return no result, not a partial one.
  cancel = true;
  EXPECT_FALSE(width_scan_job({table, 2, 9}, cancel));
  EXPECT_FALSE(width_sample_job({table}, cancel));
}

TEST(WidthJobs, RunThroughSpawnJobIntoSlot) {
  auto table = buffer_of(table_of({"t"}, {text_col({"abc"})}));
  JobSlot<WidthScanResult> slot;
  InlineSpawner spawner;
  WidthScanRequest req{table, 1, 3};
  ASSERT_TRUE(spawn_job(
      slot, "width_scan",
      [req = std::move(req)](const std::atomic<bool>& c) mutable {
        return width_scan_job(std::move(req), c);
      },
      spawner));
  JobPoll<WidthScanResult> poll = poll_job_result(slot);
  // Ready on the first poll: the inline spawner has finished the job by the time spawn_job
  // returns.
  ASSERT_EQ(poll.state, JobState::Ready);
  EXPECT_EQ(poll.value->samples, std::vector<WidthSample>{make(3, 3, 3)});
  // Polling a finished job takes the result out and leaves the slot free for the next one.
  EXPECT_TRUE(slot.empty());
}

}  // namespace
}  // namespace velmora::compute
