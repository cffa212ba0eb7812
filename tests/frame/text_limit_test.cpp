// The text payload limit of a Utf8 chunk, lowered so that the splitting
// paths run on a few kilobytes instead of 4 GiB.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "frame/cast.hpp"
#include "frame/csv_reader.hpp"
#include "frame/gather.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using detail::ScopedChunkTextLimit;
using testing::cells;
using testing::texts;

// Every chunk is well formed and within `limit`.
void expect_valid_chunks(const Column& col, std::size_t limit) {
  for (std::size_t k = 0; k < col.chunk_count(); ++k) {
    const Chunk& c = *col.chunks()[k];
    SCOPED_TRACE("chunk " + std::to_string(k));
    ASSERT_EQ(c.type, DataType::Utf8);
    ASSERT_EQ(c.offsets.size(), c.length + 1);
    EXPECT_EQ(c.offsets[0], 0u);
    for (std::size_t i = 0; i < c.length; ++i)
      ASSERT_LE(c.offsets[i], c.offsets[i + 1]) << "row " << i;
    EXPECT_EQ(c.offsets[c.length], c.bytes.size());
    EXPECT_LE(c.bytes.size(), limit);
    if (c.null_count == 0) {
      EXPECT_TRUE(c.validity.empty());
    } else {
      ASSERT_EQ(c.validity.size(), (c.length + 63) / 64);
      std::size_t valid = 0;
      for (std::uint64_t w : c.validity)
        valid += static_cast<std::size_t>(std::popcount(w));  // bits past the end are clear
      EXPECT_EQ(valid, c.length - c.null_count);
    }
  }
}

// Chunks that greedy filling in row order needs for these texts.
std::size_t greedy_chunks(const std::vector<std::optional<std::string>>& v, std::size_t limit) {
  std::size_t chunks = 0, used = 0;
  bool open = false;
  for (const auto& s : v) {
    std::size_t len = s ? s->size() : 0;
    if (!open || used + len > limit) {
      ++chunks;
      used = 0;
      open = true;
    }
    used += len;
  }
  return chunks;
}

// Texts of 0 to 11 bytes, with nulls and empty strings among them.
std::vector<std::optional<std::string>> mixed_texts(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::optional<std::string>> v;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned r = rng() % 13;
    if (r == 12) {
      v.push_back(std::nullopt);
    } else {
      v.push_back(std::string(r, static_cast<char>('a' + i % 26)));
    }
  }
  return v;
}

TEST(TextLimit, ConcatFillsChunksUpToTheLimit) {
  const auto values = mixed_texts(700, 1);
  // Text that exactly fills a chunk, then empty strings and nulls: the
  // zero-length rows stay in the full chunk.
  const std::vector<std::optional<std::string>> exact = {"abcd", "ef", "",       std::nullopt,
                                                         "gh",   "",   "ijklmn", std::nullopt};
  struct Case {
    std::vector<std::optional<std::string>> values;
    std::size_t chunk_rows, limit;
  };
  // Input chunks larger than the lowered limit are cut inside.
  const Case cases[] = {
      {values, 1, 11},   {values, 3, 40}, {values, 64, 100}, {values, 350, 250},
      {values, 7, 4096}, {exact, 1, 6},   {exact, 3, 8},     {exact, 2, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("chunks of " + std::to_string(k.chunk_rows) + ", limit " +
                 std::to_string(k.limit));
    Column col = texts(k.values, k.chunk_rows);
    ScopedChunkTextLimit lowered(k.limit);
    Column r = col.rechunked();
    expect_valid_chunks(r, k.limit);
    EXPECT_EQ(cells(r), cells(col));
    EXPECT_EQ(r.null_count(), col.null_count());
    EXPECT_EQ(r.chunk_count(), greedy_chunks(k.values, k.limit));
    // Full chunks are kept as they are: merging again copies nothing.
    Column again = r.rechunked();
    ASSERT_EQ(again.chunk_count(), r.chunk_count());
    for (std::size_t i = 0; i < r.chunk_count(); ++i)
      EXPECT_EQ(again.chunks()[i], r.chunks()[i]) << "chunk " << i;
  }
}

TEST(TextLimit, GatherAndCastSplitTheirOutput) {
  // More rows than one parallel block, so cuts fall inside blocks that
  // different threads fill.
  const std::size_t n = 50000;
  const auto values = mixed_texts(n, 2);
  Column col = texts(values, 9000);
  std::vector<std::uint32_t> rows(n + 20000);
  std::mt19937 rng(3);
  for (auto& r : rows)
    r = static_cast<std::uint32_t>(rng() % n);
  std::vector<std::optional<std::string>> want_values;
  for (std::uint32_t r : rows)
    want_values.push_back(values[r]);
  const std::vector<std::string> want = cells(texts(want_values));
  const auto want_nulls =
      static_cast<std::size_t>(std::count(want_values.begin(), want_values.end(), std::nullopt));

  for (std::size_t limit : {std::size_t{11}, std::size_t{777}, std::size_t{65536}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScopedChunkTextLimit lowered(limit);
    auto g = gather(col, rows);
    ASSERT_TRUE(g);
    expect_valid_chunks(*g, limit);
    EXPECT_EQ(g->chunk_count(), greedy_chunks(want_values, limit));
    EXPECT_EQ(cells(*g), want);
    EXPECT_EQ(g->null_count(), want_nulls);
  }

  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<std::string>> int_texts;
  for (std::int64_t i = 0; i < 40000; ++i) {
    bool null = i % 11 == 0;
    std::int64_t v = (i % 2 ? -1 : 1) * i * i;
    ints.push_back(null ? std::nullopt : std::optional<std::int64_t>(v));
    int_texts.push_back(null ? std::nullopt : std::optional<std::string>(std::to_string(v)));
  }
  const std::vector<std::string> want_ints = cells(texts(int_texts));
  ScopedChunkTextLimit lowered(5000);
  Column s = cast_to_string(testing::i64s(ints, 30000));
  expect_valid_chunks(s, 5000);
  EXPECT_GT(s.chunk_count(), 2u);
  EXPECT_EQ(cells(s), want_ints);
}

TEST(TextLimit, BuilderLeavesTheLimitToItsCaller) {
  ScopedChunkTextLimit lowered(8);
  ChunkBuilder b(DataType::Utf8);
  b.push_text("abcde");
  EXPECT_TRUE(b.fits_text(3));
  EXPECT_FALSE(b.fits_text(4));
  b.push_text("fgh");
  EXPECT_TRUE(b.fits_text(0));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(b.push_text("i"), "limit");
  ChunkPtr full = b.finish();
  EXPECT_EQ(full->text(1), "fgh");
  EXPECT_TRUE(b.fits_text(8));
}

TEST(TextLimit, CsvReaderRefusesMoreTextThanAChunkHolds) {
  // The reader assembles a stretch of input at a time; only a record of
  // gigabytes passes the real limit, a few bytes pass the lowered one.
  const std::string csv = "id,note\n1,short\n2,\"a note, 40 bytes long, with a comma!!\"\n";
  ScopedChunkTextLimit lowered(32);
  auto r = read_csv(csv, CsvOptions{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Compute);
  EXPECT_FALSE(r.error().parse);
  EXPECT_NE(r.error().message.find("column 'note' holds more than 32 bytes of text"),
            std::string::npos)
      << r.error().message;
  ScopedChunkTextLimit roomy(64);
  auto ok = read_csv(csv, CsvOptions{});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->table.column(1).value(1),
            Value(std::string_view("a note, 40 bytes long, with a comma!!")));
}

}  // namespace
}  // namespace velmora::frame
