// The row-number gutter: its width and the final-row estimate while loading.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "grid_model/gutter.hpp"

namespace velmora::grid {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(Gutter, OneGigabyteFileIsSizedForEightDigitsUntilLoadingEnds) {
  GridLayoutCache cache;
  // 1000 rows in the first 256 KiB: about 3.8 million rows (7 digits) expected.
  GutterInputs in{true, 1000, 1'000'000'000, 1000, 262144, 1.0f};
  EXPECT_FLOAT_EQ(update_gutter(cache, in), 8 * 8 + 16);
  EXPECT_EQ(cache.gutter_estimate, 99'999'999u);

  // More rows arrive: the estimate holds, and grows only past it.
  in.rows = 5'000'000;
  EXPECT_FLOAT_EQ(update_gutter(cache, in), 8 * 8 + 16);
  in.rows = 123'456'789;
  EXPECT_FLOAT_EQ(update_gutter(cache, in), 8 * 9 + 16);
  EXPECT_EQ(cache.gutter_estimate, 123'456'789u);
  in.rows = 10;
  EXPECT_FLOAT_EQ(update_gutter(cache, in), 8 * 9 + 16);  // never narrows while loading

  // Done: the real row count, the estimate dropped.
  in.loading = false;
  EXPECT_FLOAT_EQ(update_gutter(cache, in), 36);
  EXPECT_FALSE(cache.gutter_estimate);
}

struct EstimateCase {
  const char* name;
  std::uint64_t rows;
  std::optional<std::uint64_t> size;
  std::optional<std::uint32_t> chunk_rows;
  std::optional<std::uint64_t> chunk_bytes;
  std::uint64_t want;
};

class FinalRows : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(FinalRows, OneDigitMoreThanTheEstimate) {
  const EstimateCase& c = GetParam();
  EXPECT_EQ(estimate_final_rows(c.rows, c.size, c.chunk_rows, c.chunk_bytes), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalRows,
    ::testing::Values(EstimateCase{"x_123", 0, 123, 1, 1, 9999},
                      EstimateCase{"rows_above_estimate", 50000, 123, 1, 1, 50000},
                      EstimateCase{"empty_file_counts_as_one", 0, 0, 10, 100, 99},
                      EstimateCase{"no_size", 7, std::nullopt, 1, 1, 7},
                      EstimateCase{"no_first_chunk", 7, 100, std::nullopt, std::nullopt, 7},
                      EstimateCase{"zero_rows", 7, 100, 0, 10, 7},
                      EstimateCase{"zero_bytes", 7, 100, 10, 0, 7},
                      // 20 digits of rows cannot get a 21st: saturates.
                      EstimateCase{"saturates", 0, kMax, 1000, 1, kMax}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Gutter, WidthPerDigitWithAFloor) {
  EXPECT_EQ(decimal_digits(0), 1u);
  EXPECT_EQ(decimal_digits(9), 1u);
  EXPECT_EQ(decimal_digits(10), 2u);
  EXPECT_EQ(decimal_digits(kMax), 20u);
  EXPECT_FLOAT_EQ(gutter_width_for(0, 1), 36);  // 8 + 16 is below the floor
  EXPECT_FLOAT_EQ(gutter_width_for(999, 1), 40);
  EXPECT_FLOAT_EQ(gutter_width_for(999, 2), 64);
  EXPECT_FLOAT_EQ(gutter_width_for(kMax, 1), 176);
  // A scale that is not a usable number counts as 1.
  EXPECT_FLOAT_EQ(gutter_width_for(999, std::numeric_limits<float>::quiet_NaN()), 40);
}

}  // namespace
}  // namespace velmora::grid
