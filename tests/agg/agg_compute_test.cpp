// compute_aggregates over small value lists: each function's definition and
// edge cases, the row access of sorted views, and the choice of a column range.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "agg/agg_compute.hpp"
#include "agg_test_tables.hpp"
#include "frame/kernel_fixtures.hpp"

namespace velmora::agg {
namespace {

using testing::f64_col;
using testing::i64_col;
using testing::identity;
using testing::table_of;
using testing::text_col;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

AggValue num(double v) {
  return AggValue::of_number(v);
}
AggValue cnt(std::uint64_t n) {
  return AggValue::of_count(n);
}
const AggValue kEmpty = AggValue::empty();

// Every cell of every column of the table, identity order.
std::vector<AggValue> over_all(const buffer::TableBuffer& t, std::vector<AggFn> fns) {
  const std::vector<std::uint32_t> rows = identity(t.row_count());
  std::vector<std::size_t> visible;
  for (std::size_t c = 0; c < t.column_count(); ++c)
    visible.push_back(c);
  // Corners are row, visible position, row, visible position, both ends included. The test for no
  // rows keeps size() - 1 from wrapping round to a huge index; the callers here pass at least one
  // column.
  const AggRect rect{0, 0, rows.empty() ? 0 : rows.size() - 1, visible.size() - 1};
  return compute_aggregates(t, rows, rect, visible, fns);
}

// A wrong kind ends the helper, since the payload would mean nothing, but the calling test goes
// on. Empty values have no payload to compare. Numbers may differ by a few units in the last
// place, as EXPECT_DOUBLE_EQ allows.
void expect_value(const AggValue& got, const AggValue& want, const std::string& what) {
  ASSERT_EQ(got.kind, want.kind) << what;
  if (want.kind == AggValue::Kind::Count) {
    EXPECT_EQ(got.count, want.count) << what;
  }
  if (want.kind != AggValue::Kind::Number) return;
  // NaN is unequal even to itself, so an expected NaN needs its own check.
  if (std::isnan(want.number)) {
    EXPECT_TRUE(std::isnan(got.number)) << what << ": " << got.number;
  } else {
    EXPECT_DOUBLE_EQ(got.number, want.number) << what;
  }
}

// One column and one function with its expected result. A nullopt in `values` is a null cell,
// while NaN is a value that takes part.
struct NumCase {
  const char* name;
  std::vector<std::optional<double>> values;
  AggFn fn;
  AggValue want;
};

// Percentiles interpolate at position (n - 1) * p of the sorted values. The p90 of 1 2 3 4 lies at
// 2.7, giving 3 + 0.7 * (4 - 3) = 3.7; the p90 of 10 and 20 lies at 0.9, giving 19. With 1, 2 and
// NaN the p90 position is 1.8, so the NaN at index 2 enters the result, while p25 at 0.5 stays
// among the numbers and gives 1.5.
TEST(ComputeAggregates, NumericFunctionsOverOneColumn) {
  // Parentheses make ten elements of 0.1; braces would make two, 10 and 0.1.
  const std::vector<std::optional<double>> tenths(10, 0.1);
  // The deviation divides by n - 1: the eight values have mean 5 and squared deviations summing to
  // 32, so the result is the root of 32 / 7. One value leaves a divisor of 0 and gives Empty. Mode
  // settles ties by the value met first, so 3 1 1 3 gives 3. NUniq tells 0.0 from -0.0 but counts
  // repeated NaNs once. Min, Max and Range skip NaN unless there is nothing else, whereas Sum and
  // Stddev pass it on.
  const NumCase cases[] = {
      {"compensated sum", tenths, AggFn::Sum, num(1.0)},
      {"average of tenths", tenths, AggFn::Avg, num(0.1)},
      // The literal compensation turns 1 + inf into NaN; the sum is infinite.
      {"sum reaching infinity", {1.0, kInf}, AggFn::Sum, num(kInf)},
      {"average reaching infinity", {1.0, kInf}, AggFn::Avg, num(kInf)},
      {"opposite infinities", {kInf, -kInf}, AggFn::Sum, num(kNaN)},
      {"overflow is infinite", {1e308, 1e308}, AggFn::Sum, num(kInf)},
      {"max with infinity", {1.0, kInf}, AggFn::Max, num(kInf)},
      {"median of four", {1, 2, 3, 4}, AggFn::Median, num(2.5)},
      {"p25 of four", {4, 3, 2, 1}, AggFn::P25, num(1.75)},
      {"p75 of four", {1, 2, 3, 4}, AggFn::P75, num(3.25)},
      {"p90 of four", {1, 2, 3, 4}, AggFn::P90, num(3.7)},
      {"p90 of two", {20, 10}, AggFn::P90, num(19)},
      {"one value median", {7}, AggFn::Median, num(7)},
      {"one value p90", {7}, AggFn::P90, num(7)},
      {"stddev", {2, 4, 4, 4, 5, 5, 7, 9}, AggFn::Stddev, num(2.138089935299395)},
      {"stddev of one", {7}, AggFn::Stddev, kEmpty},
      {"mode first of equals", {3, 1, 1, 3}, AggFn::Mode, num(3)},
      {"mode most frequent", {1, 2, 2}, AggFn::Mode, num(2)},
      {"mode all distinct", {5, 4, 3}, AggFn::Mode, num(5)},
      {"min ignores NaN", {kNaN, 3, 1}, AggFn::Min, num(1)},
      {"max ignores NaN", {2, kNaN, 3}, AggFn::Max, num(3)},
      {"range ignores NaN", {2, kNaN, 5}, AggFn::Range, num(3)},
      {"min of only NaN", {kNaN, kNaN}, AggFn::Min, num(kNaN)},
      {"sum with NaN", {1, kNaN}, AggFn::Sum, num(kNaN)},
      {"stddev with NaN", {1, kNaN, 2}, AggFn::Stddev, num(kNaN)},
      // NaN ranks above every number in the sorted copy.
      {"median with NaNs", {kNaN, 3, kNaN, 1, 2}, AggFn::Median, num(3)},
      {"p25 with NaN", {kNaN, 2, 1}, AggFn::P25, num(1.5)},
      {"p90 reaching NaN", {kNaN, 2, 1}, AggFn::P90, num(kNaN)},
      {"zero and minus zero", {0.0, -0.0}, AggFn::NUniq, cnt(2)},
      {"one NaN pattern", {kNaN, kNaN, 1}, AggFn::NUniq, cnt(2)},
      {"nulls are not values", {std::nullopt, 4, std::nullopt}, AggFn::Avg, num(4)},
      {"null count", {std::nullopt, 4, std::nullopt}, AggFn::NullCount, cnt(2)},
      {"count", {std::nullopt, 4, std::nullopt}, AggFn::Count, cnt(1)},
      {"no values: sum", {std::nullopt}, AggFn::Sum, kEmpty},
      {"no values: mode", {std::nullopt}, AggFn::Mode, kEmpty},
      {"no values: p75", {std::nullopt}, AggFn::P75, kEmpty},
      {"numbers have no length", {1, 2}, AggFn::MaxLen, kEmpty},
  };
  for (const NumCase& c : cases) {
    const std::vector<AggValue> got = over_all(table_of({f64_col(c.values)}), {c.fn});
    // Guards the access to got[0] below.
    ASSERT_EQ(got.size(), 1u) << c.name;
    expect_value(got[0], c.want, c.name);
  }
}

TEST(ComputeAggregates, ManyNaNsNeverBreakThePercentiles) {
  // Sorting NaNs with `<` is undefined behaviour; ranked last they give a
  // well-defined answer whatever their positions.
  std::vector<std::optional<double>> v;
  // Every third of the 5000 values is NaN, 1667 in all, which leaves 3333 numbers from 0 to 96.
  for (int i = 0; i < 5000; ++i)
    v.push_back(i % 3 == 0 ? kNaN : static_cast<double>(i % 97));
  const std::vector<AggValue> got =
      over_all(table_of({f64_col(v)}), {AggFn::P25, AggFn::P90, AggFn::Min, AggFn::Max});
  expect_value(got[0], num(36), "p25");  // 1250th of 3333 ordered numbers
  // The position is 0.9 * 4999 = 4499.1, far past the last number at index 3332.
  expect_value(got[1], num(kNaN), "p90 lies among the NaNs");
  expect_value(got[2], num(0), "min");
  expect_value(got[3], num(96), "max");
}

TEST(ComputeAggregates, TextAndMixedColumns) {
  // Both columns feed one result. The distinct values are 1, 2 and "héllo", so NUniq is 3, and the
  // five non-null cells give Count 5. Sum and Median see just the integers.
  const buffer::TableBuffer t = table_of({i64_col({1, 1, 2}), text_col({"héllo", "héllo", {}})});
  const std::vector<AggFn> fns = {AggFn::NUniq,  AggFn::Count,  AggFn::NullCount, AggFn::Sum,
                                  AggFn::MinLen, AggFn::MaxLen, AggFn::Median};
  const std::vector<AggValue> got = over_all(t, fns);
  // Lengths count characters: "héllo" is 5 long, though its UTF-8 form takes 6 bytes.
  const AggValue want[] = {cnt(3), cnt(5), cnt(1), num(4), cnt(5), cnt(5), num(1)};
  for (std::size_t i = 0; i < fns.size(); ++i)
    expect_value(got[i], want[i], std::string(agg_fn_name(fns[i])));

  // Only texts: the numeric figures are Empty, the others have values.
  const std::vector<AggValue> texts = over_all(
      table_of({text_col({"a", "abc", "a", {}})}),
      {AggFn::Sum, AggFn::Avg, AggFn::Min, AggFn::Max, AggFn::Range, AggFn::Median, AggFn::Stddev,
       AggFn::Mode, AggFn::Count, AggFn::NullCount, AggFn::NUniq, AggFn::MinLen, AggFn::MaxLen});
  // The first eight functions asked for are the numeric ones; the checks by index below depend on
  // that order.
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_TRUE(texts[i].is_empty()) << i;
  expect_value(texts[8], cnt(3), "count");
  expect_value(texts[9], cnt(1), "nulls");
  expect_value(texts[10], cnt(2), "unique");
  expect_value(texts[11], cnt(1), "min len");
  expect_value(texts[12], cnt(3), "max len");

  // A boolean column counts its cells and nothing else.
  const std::vector<AggValue> flags =
      over_all(table_of({testing::bool_col({true, {}, false})}),
               {AggFn::Count, AggFn::NullCount, AggFn::NUniq, AggFn::Sum, AggFn::MaxLen});
  expect_value(flags[0], cnt(2), "bool count");
  expect_value(flags[1], cnt(1), "bool nulls");
  // NUniq over booleans is a count of 0 rather than Empty, unlike Sum and MaxLen below.
  expect_value(flags[2], cnt(0), "bool unique");
  EXPECT_TRUE(flags[3].is_empty());
  EXPECT_TRUE(flags[4].is_empty());
}

TEST(ComputeAggregates, RowsAndColumnsOfTheRectangle) {
  // c0: 10 20 30 40, c1: 1 2 3 4.
  const buffer::TableBuffer t = table_of({i64_col({10, 20, 30, 40}), i64_col({1, 2, 3, 4})});
  // Rectangle columns are positions in this list, not data columns: position 0 shows c1 and
  // position 1 shows c0.
  const std::vector<std::size_t> visible = {1, 0};
  const std::vector<AggFn> sum = {AggFn::Sum, AggFn::Count};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> rows;
    AggRect rect;
    std::vector<std::size_t> visible;
    double want_sum;
    std::uint64_t want_count;
  };
  // Corners may come in either order: {2, 1, 1, 0} covers display rows 1 and 2 of both columns, so
  // 2 + 3 + 20 + 30 = 55. Rows go through the display order: with 3 2 1 0, the first two shown
  // rows of c0 hold 40 and 30. Data column 7 does not exist and adds neither values nor nulls.
  const Case cases[] = {
      {"identity, corners reversed", identity(4), {2, 1, 1, 0}, visible, 2 + 3 + 20 + 30, 4},
      {"rows past the end are cut", identity(4), {3, 0, 99, 0}, visible, 4, 1},
      {"columns past the end are cut", identity(4), {0, 1, 0, 99}, visible, 10, 1},
      {"sorted view reads the shown rows", {3, 2, 1, 0}, {0, 1, 1, 1}, visible, 40 + 30, 2},
      {"filtered view", {1, 3}, {0, 0, 5, 0}, visible, 2 + 4, 2},
      {"a visible column the table lacks", identity(4), {0, 0, 0, 2}, {1, 7, 0}, 1 + 10, 2},
      {"one function twice", identity(4), {0, 0, 0, 0}, visible, 1, 1},
  };
  for (const Case& c : cases) {
    const std::vector<AggValue> got = compute_aggregates(t, c.rows, c.rect, c.visible, sum);
    // Two functions are asked for in each case, so two values must come back.
    ASSERT_EQ(got.size(), 2u) << c.name;
    expect_value(got[0], num(c.want_sum), c.name);
    expect_value(got[1], cnt(c.want_count), c.name);
  }
  // A function asked for twice is answered in both places, so results can be matched to requests
  // by index.
  const std::vector<AggFn> twice = {AggFn::Max, AggFn::Max};
  EXPECT_EQ(compute_aggregates(t, identity(4), {0, 0, 3, 0}, visible, twice),
            (std::vector<AggValue>{num(4), num(4)}));
  EXPECT_TRUE(compute_aggregates(t, identity(4), {0, 0, 3, 0}, visible, {}).empty());
}

TEST(ComputeAggregates, NothingToReadGivesZeroCountsAndEmpties) {
  const std::vector<AggFn> fns = {AggFn::Count, AggFn::NullCount, AggFn::Sum, AggFn::MinLen};
  // Counting nothing gives 0, while a sum or a length of nothing has no value and is Empty.
  const std::vector<AggValue> want = {cnt(0), cnt(0), kEmpty, kEmpty};
  // Gets a column name and one range entry but no column data.
  buffer::TableBuffer no_frame;
  no_frame.names = {"a"};
  no_frame.ranges.own().resize(1);
  const std::vector<std::size_t> visible = {0};
  // Has two readable rows, so the two checks on it below come out empty because of the missing
  // order or the missing columns alone.
  const buffer::TableBuffer t = table_of({i64_col({1, 2})});
  EXPECT_EQ(compute_aggregates(no_frame, identity(2), {0, 0, 1, 0}, visible, fns), want);
  EXPECT_EQ(compute_aggregates(t, {}, {0, 0, 1, 0}, visible, fns), want) << "empty display order";
  EXPECT_EQ(compute_aggregates(t, identity(2), {0, 0, 1, 0}, {}, fns), want) << "no visible column";
}

// A plain reference over the same cells, for the block-parallel paths.
TEST(ComputeAggregates, LargeSelectionsMatchAPlainReference) {
  // Large enough for the parallel paths, and still computed twice: once by the code under test and
  // once with plain containers.
  constexpr std::size_t kRows = 300000;
  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<std::string>> texts;
  for (std::size_t i = 0; i < kRows; ++i) {
    // Scatters the values without a random generator, so each run sees the same data. The
    // remainders taken below make values repeat, which gives NUniq and Mode something to do.
    const std::uint64_t h = (i * 2654435761u) % 1000003;
    ints.push_back(i % 7 == 3 ? std::nullopt : std::optional<std::int64_t>(h % 5000));
    texts.push_back(i % 11 == 5 ? std::nullopt
                                : std::optional<std::string>("t" + std::to_string(h % 20000)));
  }
  std::vector<std::uint32_t> shuffled(kRows);
  // Being prime to kRows makes the mapping a permutation: each row turns up exactly once, in
  // scattered order.
  for (std::size_t i = 0; i < kRows; ++i)
    shuffled[i] = static_cast<std::uint32_t>((i * 7919) % kRows);  // 7919 is prime to kRows
  const std::vector<std::size_t> visible = {0, 1};
  const std::vector<AggFn> fns = {AggFn::Count, AggFn::NullCount, AggFn::NUniq,  AggFn::Sum,
                                  AggFn::Min,   AggFn::Median,    AggFn::MaxLen, AggFn::Mode};

  // Crosses the two row orders, in place and shuffled, with the two stored widths of the integer
  // column.
  for (auto [slice, width] : {std::pair{true, frame::testing::IntWidth::Wide},
                              {true, frame::testing::IntWidth::Narrow},
                              {false, frame::testing::IntWidth::Wide},
                              {false, frame::testing::IntWidth::Narrow}}) {
    const buffer::TableBuffer t =
        table_of({frame::testing::stored(i64_col(ints, kRows / 3), width), text_col(texts)});
    const std::vector<std::uint32_t> order = slice ? identity(kRows) : shuffled;
    // Both ends lie inside the table: the first 1000 and the last 4 display rows must stay out of
    // the result.
    const std::size_t lo = 1000, hi = kRows - 5;
    std::uint64_t count = 0, nulls = 0;
    std::vector<double> vals;
    std::vector<std::string> strs;
    // Walks in display order, because the mode of tied values depends on which is met first.
    for (std::size_t p = lo; p <= hi; ++p) {
      const auto& v = ints[order[p]];
      v ? (vals.push_back(static_cast<double>(*v)), ++count) : ++nulls;
    }
    // Text cells add to the same two counters, since the rectangle spans both columns.
    for (std::size_t p = lo; p <= hi; ++p) {
      const auto& s = texts[order[p]];
      s ? (strs.push_back(*s), ++count) : ++nulls;
    }
    // Sorts a copy; `vals` has to keep its display order for the mode below.
    std::vector<double> sorted = vals;
    std::sort(sorted.begin(), sorted.end());
    std::set<double> uv(vals.begin(), vals.end());
    std::set<std::string> us(strs.begin(), strs.end());
    double sum = 0;
    for (double x : vals)
      sum += x;  // integers: exact
    std::map<double, int> freq;
    for (double x : vals)
      ++freq[x];
    // The strict comparison in the loop keeps the first value to reach the highest frequency, the
    // tie rule that Mode follows.
    int best = 0;
    double mode = 0;
    for (double x : vals)
      if (freq[x] > best) best = freq[x], mode = x;
    // Bytes equal characters here, as the texts are a "t" followed by digits.
    std::size_t maxlen = 0;
    for (const auto& s : strs)
      maxlen = std::max(maxlen, s.size());
    // With four values the position is 1.5, so the median is sorted[1] plus half the step to
    // sorted[2]. With an odd number of values the position is whole and the fraction is 0.
    const double pos = (sorted.size() - 1) * 0.5;
    const double median =
        sorted[std::size_t(std::floor(pos))] +
        (sorted[std::size_t(std::ceil(pos))] - sorted[std::size_t(pos)]) * (pos - std::floor(pos));

    // Both corners are passed reversed, last row and last column first, so large selections have
    // to order them too.
    const std::vector<AggValue> got = compute_aggregates(t, order, {hi, 1, lo, 0}, visible, fns);
    // Follows the order of `fns`. Distinct numbers and distinct texts are counted apart and added.
    const std::vector<AggValue> want = {cnt(count),  cnt(nulls),     cnt(uv.size() + us.size()),
                                        num(sum),    num(sorted[0]), num(median),
                                        cnt(maxlen), num(mode)};
    for (std::size_t i = 0; i < fns.size(); ++i)
      expect_value(got[i], want[i],
                   std::string(slice ? "slice " : "gather ") + frame::testing::width_name(width) +
                       " " + std::string(agg_fn_name(fns[i])));
  }
}

// Int64 columns of narrow, wide and mixed chunks (values past int32 in some)
// give the same aggregates, read in place or gathered through a sorted order.
TEST(ComputeAggregates, IntColumnsOfEitherStoredWidth) {
  // The limits of int32, so that one step beyond either end no longer fits a narrow chunk.
  constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  // Chunks of three rows: the second holds 3'000'000'000, -5 and kMin32 - 1, so it cannot be
  // stored narrow. The other three, the last with a single row, fit into 32 bits.
  const frame::Column wide = i64_col(
      {7, std::nullopt, kMin32, 3'000'000'000, -5, kMin32 - 1, kMax32, 0, std::nullopt, -7}, 3);
  const std::vector<AggFn> fns = {AggFn::Sum,    AggFn::Avg,   AggFn::Min,       AggFn::Max,
                                  AggFn::Median, AggFn::NUniq, AggFn::NullCount, AggFn::Count};
  // The eight values sum to 852516345, and an eighth of that is the average. Sorted, the middle
  // two are -5 and 0, hence the median -2.5. The minimum is kMin32 - 1, which a reader cut to 32
  // bits would get wrong.
  const std::vector<AggValue> want = {
      num(852516345), num(106564543.125), num(kMin32 - 1.0), num(3e9), num(-2.5), cnt(8), cnt(2),
      cnt(8)};
  const std::vector<std::size_t> visible = {0};
  std::vector<std::uint32_t> reversed = identity(wide.size());
  std::reverse(reversed.begin(), reversed.end());
  for (frame::testing::IntWidth w : frame::testing::kIntWidths) {
    const frame::Column col = frame::testing::stored(wide, w);
    if (w == frame::testing::IntWidth::Narrow) {
      // Makes sure the narrow variant really mixes widths; with no narrow chunk the loop would
      // test the wide path twice.
      ASSERT_EQ(frame::testing::narrow_chunks(col), 3u);
    }
    const buffer::TableBuffer t = table_of({col});
    // The reversed order starts with row 9, and that nonzero first entry is what marks it as
    // gathered in the failure text.
    for (const auto& order : {identity(wide.size()), reversed}) {
      const std::vector<AggValue> got = compute_aggregates(t, order, {0, 0, 9, 0}, visible, fns);
      ASSERT_EQ(got.size(), fns.size());
      for (std::size_t i = 0; i < fns.size(); ++i)
        expect_value(got[i], want[i],
                     std::string(frame::testing::width_name(w)) + " " +
                         std::string(agg_fn_name(fns[i])) + (order[0] ? " gathered" : ""));
    }
  }
}

// Columns without a choice have no vote. If the remaining choices agree, that one is used; if they
// differ or there are none, the types decide: General when every column is numeric, otherwise
// Text.
TEST(ChoiceForColumns, OneAgreeingChoiceElseByColumnTypes) {
  using C = AggGroupChoice;
  const buffer::TableBuffer t =
      table_of({i64_col({1}), f64_col({2.0}), text_col({"x"}), testing::bool_col({true})});
  // Four unset entries. The shorter lists in the cases leave the later columns unset in the same
  // way.
  std::vector<std::optional<C>> per(4);
  const std::vector<std::size_t> visible = {0, 1, 2, 3};
  struct Case {
    const char* name;
    std::vector<std::optional<C>> per;
    std::uint64_t c1, c2;
    C want;
  };
  const C sum_only = C::custom({AggFn::Sum});
  // The range may run backwards, as 1 to 0 does, and a single set choice is enough to win. The
  // last case reaches position 4 of four visible columns and gives General, even though column 0
  // has chosen Text.
  const Case cases[] = {
      {"numbers without choices", per, 0, 1, C::preset(AggGroup::General)},
      {"a text column among them", per, 1, 2, C::preset(AggGroup::Text)},
      {"a boolean column", per, 3, 3, C::preset(AggGroup::Text)},
      {"one custom, one unset", {sum_only, std::nullopt}, 1, 0, sum_only},
      {"two agreeing",
       {C::preset(AggGroup::Finance), C::preset(AggGroup::Finance)},
       0,
       1,
       C::preset(AggGroup::Finance)},
      {"two presets disagree over numbers",
       {C::preset(AggGroup::Finance), C::preset(AggGroup::Statistics)},
       0,
       1,
       C::preset(AggGroup::General)},
      {"disagreeing with a text column",
       {C::preset(AggGroup::Finance), C::preset(AggGroup::Statistics)},
       0,
       2,
       C::preset(AggGroup::Text)},
      {"past the last visible column",
       {C::preset(AggGroup::Text)},
       0,
       4,
       C::preset(AggGroup::General)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choice_for_visible_range(c.per, visible, c.c1, c.c2, t), c.want) << c.name;

  // Column 9 lies past both the choices and the table, so neither a choice nor a numeric type can
  // be found.
  const std::size_t missing[] = {9};
  EXPECT_EQ(choice_for_columns(per, missing, t), C::preset(AggGroup::Text))
      << "a column the table lacks is not numeric";
}

}  // namespace
}  // namespace velmora::agg
