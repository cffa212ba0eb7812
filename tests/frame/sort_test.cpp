#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "frame/sort.hpp"
#include "frame/sort_rows.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::bools;
using testing::f64s;
using testing::i64s;
using testing::texts;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three-way comparison of two valid cells in the ascending order.
int compare_values(const Value& a, const Value& b) {
  if (auto* x = std::get_if<double>(&a)) {
    double y = std::get<double>(b);
    bool xn = std::isnan(*x), yn = std::isnan(y);
    if (xn || yn) return xn == yn ? 0 : (xn ? 1 : -1);
    return *x < y ? -1 : (*x > y ? 1 : 0);
  }
  if (auto* x = std::get_if<std::string_view>(&a)) {
    int c = x->compare(std::get<std::string_view>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The plain definition: std::stable_sort with nulls first for every key.
std::vector<std::uint32_t> reference(const std::vector<SortColumn>& keys) {
  std::vector<std::uint32_t> rows(keys[0].column.size());
  std::iota(rows.begin(), rows.end(), 0u);
  std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const SortColumn& k : keys) {
      Value va = k.column.value(a), vb = k.column.value(b);
      if (is_null(va) || is_null(vb)) {
        if (is_null(va) != is_null(vb)) return is_null(va);
        continue;
      }
      int c = compare_values(va, vb);
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  });
  return rows;
}

std::vector<std::uint32_t> sorted(const std::vector<SortColumn>& keys) {
  auto r = arg_sort(keys);
  EXPECT_TRUE(r) << r.error().message;
  return r ? *r : std::vector<std::uint32_t>{};
}

TEST(ArgSort, NullsFirstNaNAboveNumbersZerosTie) {
  Column f = f64s({3.0, kNaN, std::nullopt, -kInf, 0.0, kInf, -0.0, std::nullopt, kNaN, -1.0}, 3);
  EXPECT_EQ(sorted({{f, false}}), (std::vector<std::uint32_t>{2, 7, 3, 9, 4, 6, 0, 5, 1, 8}));
  EXPECT_EQ(sorted({{f, true}}), (std::vector<std::uint32_t>{2, 7, 1, 8, 5, 0, 4, 6, 9, 3}));
}

TEST(ArgSort, TwoKeysWithDescendingSecond) {
  Column a = texts({"b", "a", "b", std::nullopt, "a", "b"}, 4);
  Column b = i64s({1, 5, 3, 2, std::nullopt, 3}, 4);
  // a ascending; ties by b descending with its null first; then row order.
  EXPECT_EQ(sorted({{a, false}, {b, true}}), (std::vector<std::uint32_t>{3, 4, 1, 2, 5, 0}));
}

TEST(ArgSort, TextOrderIsBytewiseAcrossLongSharedPrefixes) {
  // Texts that agree on 7, 8, 14 or more bytes, embedded NULs, high bytes.
  Column t = texts(
      {"prefix_long_b", "prefix_long_a", "prefix_", "prefix", std::string("prefix\0", 7),
       std::string("ab\0", 3), "ab", "\xff", "\xc3\xa9", "prefix_long_", "prefix_long_a",
       "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz1", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
      5);
  for (bool desc : {false, true}) {
    std::vector<SortColumn> keys = {{t, desc}};
    EXPECT_EQ(sorted(keys), reference(keys)) << "descending " << desc;
  }
}

TEST(ArgSort, Errors) {
  std::vector<SortColumn> none;
  EXPECT_FALSE(arg_sort(none));
  std::vector<SortColumn> uneven = {{i64s({1, 2}), false}, {i64s({1}), false}};
  auto r = arg_sort(uneven);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::InvalidArgument);
  // A Null chunk holds no buffers, so a too-tall column costs nothing.
  auto tall = std::make_shared<Chunk>();
  tall->type = DataType::Null;
  tall->length = std::size_t{1} << 32;
  tall->null_count = tall->length;
  std::vector<SortColumn> huge = {{Column::from_chunk(tall), false}};
  EXPECT_FALSE(arg_sort(huge));
}

TEST(ArgSort, TrivialInputs) {
  EXPECT_EQ(sorted({{i64s({}), false}}), std::vector<std::uint32_t>{});
  EXPECT_EQ(sorted({{i64s({5}), true}}), std::vector<std::uint32_t>{0});
  // A Null column ties every row; the next key decides.
  EXPECT_EQ(sorted({{Column::nulls(DataType::Null, 3), false}}),
            (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(sorted({{Column::nulls(DataType::Null, 3), false}, {i64s({2, 1, 2}), false}}),
            (std::vector<std::uint32_t>{1, 0, 2}));
}

// Random columns with many ties, nulls and special values.
struct RandomTable {
  Column ints, floats, text, flags, long_text;
  Column small_ints;   // a narrow range: packs with other keys
  Column unique_text;  // mostly distinct: too varied to pack
  Column wide_ints;    // a range of about 2^40: packs, but not into 32 bits
  Column spread_ints;  // +-1e6, and values past int32 in every other chunk
};

// The table with its Int64 chunks stored as `w` says.
RandomTable stored(const RandomTable& t, testing::IntWidth w) {
  using testing::stored;
  return {stored(t.ints, w),
          t.floats,
          t.text,
          t.flags,
          t.long_text,
          stored(t.small_ints, w),
          t.unique_text,
          stored(t.wide_ints, w),
          stored(t.spread_ints, w)};
}

RandomTable random_table(std::size_t n, std::size_t chunk, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::optional<std::int64_t>> iv;
  std::vector<std::optional<double>> fv;
  std::vector<std::optional<std::string>> tv;
  std::vector<std::optional<bool>> bv;
  std::vector<std::optional<std::string>> lv;
  std::vector<std::optional<std::int64_t>> sv;
  std::vector<std::optional<std::string>> uv;
  std::vector<std::optional<std::int64_t>> wv;
  std::vector<std::optional<std::int64_t>> pv;
  const std::int64_t beyond[] = {3'000'000'000, -2'147'483'649,
                                 std::numeric_limits<std::int64_t>::max()};
  const char* longs[] = {"a shared prefix of thirty bytes, then x",
                         "a shared prefix of thirty bytes, then y",
                         "a shared prefix of thirty bytes"};
  const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1e300, -1e-300};
  const char* stems[] = {"",
                         "a",
                         "ab",
                         "abcdefg",
                         "abcdefgh",
                         "abcdefghijklmno",
                         "abcdefghijklmnop",
                         "Z",
                         "\xc3\xa9t\xc3\xa9"};
  for (std::size_t i = 0; i < n; ++i) {
    auto roll = rng() % 100;
    iv.push_back(roll < 5 ? std::nullopt
                          : std::optional<std::int64_t>(
                                roll < 8 ? std::numeric_limits<std::int64_t>::min()
                                         : static_cast<std::int64_t>(rng() % 50) - 25));
    roll = rng() % 100;
    if (roll < 5) {
      fv.push_back(std::nullopt);
    } else if (roll < 20) {
      fv.push_back(specials[rng() % 7]);
    } else {
      fv.push_back(static_cast<double>(static_cast<int>(rng() % 2000) - 1000) / 8.0);
    }
    roll = rng() % 100;
    if (roll < 5) {
      tv.push_back(std::nullopt);
    } else {
      std::string s = stems[rng() % 9];
      if (roll % 3 == 0) s += static_cast<char>('a' + rng() % 3);
      tv.push_back(s);
    }
    roll = rng() % 100;
    bv.push_back(roll < 10 ? std::nullopt : std::optional<bool>(roll % 2 == 0));
    roll = rng() % 100;
    lv.push_back(roll < 3 ? std::nullopt : std::optional<std::string>(longs[roll % 3]));
    roll = rng() % 100;
    sv.push_back(roll < 4 ? std::nullopt
                          : std::optional<std::int64_t>(static_cast<std::int64_t>(rng() % 7) - 3));
    roll = rng() % 100;
    uv.push_back(roll < 2 ? std::nullopt
                          : std::optional<std::string>("u" + std::to_string(rng() % (n / 2 + 1))));
    roll = rng() % 100;
    wv.push_back(
        roll < 3 ? std::nullopt
                 : std::optional<std::int64_t>((static_cast<std::int64_t>(rng() % 60) - 30) << 34));
    roll = rng() % 100;
    if (roll < 4) {
      pv.push_back(std::nullopt);
    } else if ((i / chunk) % 2 == 1 && roll < 8) {
      pv.push_back(beyond[roll % 3]);
    } else {
      pv.push_back(static_cast<std::int64_t>(rng() % 2'000'001) - 1'000'000);
    }
  }
  return {i64s(iv, chunk), f64s(fv, chunk),  texts(tv, chunk), bools(bv, chunk), texts(lv, chunk),
          i64s(sv, chunk), texts(uv, chunk), i64s(wv, chunk),  i64s(pv, chunk)};
}

// The first index at which got and want differ, or their size.
std::size_t first_difference(const std::vector<std::uint32_t>& got,
                             const std::vector<std::uint32_t>& want) {
  if (got.size() != want.size()) return 0;
  std::size_t i = 0;
  while (i < got.size() && got[i] == want[i])
    ++i;
  return i;
}

// Lowers the bucket size above which the in-place row sort hands a bucket to
// the nested sort, for its lifetime.
class ScopedBucketCap {
 public:
  explicit ScopedBucketCap(std::size_t rows) { detail::sort_rows_bucket_cap = rows; }
  ~ScopedBucketCap() { detail::sort_rows_bucket_cap = 0; }
};

TEST(ArgSort, MatchesStableSortOnRandomData) {
  // 4000 rows take the single-thread paths; 250000 rows the parallel ones
  // (sample sort of the whole column, parallel refinement of large ties, the
  // sort of a lone number key or of keys packed into one code where they lie).
  // Each layout of the Int64 chunks against the plain definition on the wide
  // one: narrow storage must never move a row.
  for (auto [n, w] : {std::pair{4000u, testing::IntWidth::Wide},
                      {4000u, testing::IntWidth::Narrow},
                      {250'000u, testing::IntWidth::Wide},
                      {250'000u, testing::IntWidth::Narrow}}) {
    const RandomTable wide = random_table(n, n / 7 + 3, static_cast<unsigned>(n));
    const RandomTable table = stored(wide, w);
    if (w == testing::IntWidth::Narrow) {
      ASSERT_EQ(testing::narrow_chunks(table.small_ints), table.small_ints.chunk_count());
      ASSERT_GT(testing::narrow_chunks(table.spread_ints), 0u);
      ASSERT_LT(testing::narrow_chunks(table.spread_ints), table.spread_ints.chunk_count());
    }
    const auto key_sets_of = [](const RandomTable& t) {
      return std::vector<std::vector<SortColumn>>{
          {{t.floats, false}},
          {{t.floats, true}},
          {{t.ints, false}},
          {{t.ints, true}},
          {{t.flags, true}},
          {{t.text, true}},
          {{t.flags, false}, {t.ints, true}},
          {{t.text, false}, {t.ints, false}},
          {{t.flags, true}, {t.text, true}, {t.floats, false}},
          {{t.ints, true}, {t.floats, true}, {t.text, false}, {t.flags, false}},
          {{t.long_text, true}, {t.ints, false}},
          // Keys packed into one code: text ranks and narrow integers, with
          // keys left over for the run refinement.
          {{t.text, true}, {t.small_ints, false}},
          {{t.small_ints, true}, {t.long_text, false}, {t.flags, true}, {t.floats, false}},
          {{t.flags, false}, {t.small_ints, true}},
          {{t.small_ints, false}, {t.ints, false}},
          // Packed codes wider than 32 bits, alone and with a key left over.
          {{t.text, false}, {t.wide_ints, true}},
          {{t.wide_ints, false}, {t.small_ints, true}, {t.floats, true}},
          // Too many distinct texts to pack: the text key is refined by bytes.
          {{t.unique_text, false}, {t.small_ints, true}},
          // Mixed widths in one column: alone, after a key (its key table), packed.
          {{t.spread_ints, false}},
          {{t.spread_ints, true}},
          {{t.flags, true}, {t.spread_ints, false}},
          {{t.text, false}, {t.spread_ints, true}},
          {{t.small_ints, false}, {t.text, true}, {t.spread_ints, false}},
      };
    };
    const auto key_sets = key_sets_of(table);
    const auto wide_key_sets = key_sets_of(wide);
    for (std::size_t k = 0; k < key_sets.size(); ++k) {
      auto got = sorted(key_sets[k]);
      auto want = reference(wide_key_sets[k]);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_EQ(first_difference(got, want), got.size())
          << "rows " << n << ", " << testing::width_name(w) << ", key set " << k;
    }
  }
}

// Columns the sample misjudges or barely sees: the rows the sample reads hold
// distinct values and every other row one value between two of them, so one
// bucket gets nearly every row; a column of nulls with a few values; a column
// of nulls only; and two keys packed into one code. Sorted both ways against
// the plain definition.
TEST(ArgSort, SkewedAndMostlyNullColumnsSortInPlace) {
  constexpr std::size_t n = std::size_t{1} << 18;
  // The sampler reads row (2i + 1) n / (2 s) for s = 16 times the bucket count.
  const std::size_t samples = detail::sample_sort_buckets(n) * detail::kSampleSortOversample;
  std::vector<std::optional<double>> skewed(n, 3.5), sparse(n), none(n);
  for (std::size_t i = 0; i < samples; ++i)
    skewed[(2 * i + 1) * n / (2 * samples)] = static_cast<double>(i % 9) - 1;
  for (std::size_t i = 7; i < n; i += 13)
    skewed[i] = std::nullopt;
  for (std::size_t i = 0; i < n; i += 4099)
    sparse[i] = static_cast<double>((i * 7) % 5);
  // Two narrow keys that pack into one code, read from the code table.
  std::vector<std::optional<std::int64_t>> small(n), tens(n);
  for (std::size_t i = 0; i < n; ++i) {
    small[i] = i % 11 == 0 ? std::nullopt : std::optional<std::int64_t>((i * 31) % 7);
    tens[i] = static_cast<std::int64_t>((i * 17) % 10);
  }
  const std::vector<std::vector<Column>> key_sets = {{f64s(skewed, 50'000)},
                                                     {f64s(sparse, 50'000)},
                                                     {f64s(none, 50'000)},
                                                     {i64s(small, 50'000), i64s(tens, 50'000)}};
  // Under a small bucket cap every bucket goes to the nested sort.
  for (std::size_t cap : {std::size_t{0}, std::size_t{10'000}}) {
    ScopedBucketCap scoped(cap);
    for (std::size_t k = 0; k < key_sets.size(); ++k) {
      for (bool desc : {false, true}) {
        std::vector<SortColumn> keys;
        for (const Column& c : key_sets[k])
          keys.push_back({c, desc});
        auto got = sorted(keys);
        EXPECT_EQ(first_difference(got, reference(keys)), n)
            << "key set " << k << ", descending " << desc << ", bucket cap " << cap;
      }
    }
  }
}

TEST(ArgSort, LargeUniqueFloats) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<std::optional<double>> v(300'000);
  for (auto& x : v)
    x = d(rng);
  std::vector<SortColumn> keys = {{f64s(v, 100'000), false}};
  auto got = sorted(keys);
  ASSERT_EQ(got.size(), v.size());
  for (std::size_t i = 1; i < got.size(); ++i)
    ASSERT_LE(*v[got[i - 1]], *v[got[i]]) << i;
  std::vector<bool> seen(v.size());
  for (auto r : got)
    seen[r] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

}  // namespace
}  // namespace velmora::frame
