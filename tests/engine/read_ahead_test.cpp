// Reading a file of several read-ahead pieces: the bytes and records that come
// out match the file, whatever the batch sizes and across a cancel.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/startup_hold.hpp"
#include "engine/reading_state.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;

// About 5.3 MiB: several pieces, and not a whole number of them.
std::string many_pieces_csv() {
  std::string text = "id,payload\n";
  for (int i = 0; text.size() < 5u * kReadAheadPieceBytes + 300000; ++i)
    text += std::to_string(i) + "," + std::string(static_cast<std::size_t>(i % 61), 'a' + i % 26) +
            std::to_string(i * 7) + "\n";
  return text;
}

// A reading state over `path` with nothing read yet; no reader if it cannot
// be opened.
ReadingState reading(const std::filesystem::path& path) {
  ReadingState st;
  if (auto file = BufferedFile::open(path)) st.reader.emplace(std::move(*file));
  return st;
}

std::string payload(int i) {
  return std::string(static_cast<std::size_t>(i % 61), static_cast<char>('a' + i % 26)) +
         std::to_string(i * 7);
}

TEST(ReadAhead, RecordsMatchTheFileAtEveryBatchSize) {
  TempDir dir;
  const std::string text = many_pieces_csv();
  const auto path = dir.write("big.csv", text);
  const std::size_t rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  struct Case {
    std::uint64_t first, later;
  };
  for (Case c : {Case{512, 2048}, Case{65536, 1 << 20}, Case{262144, 8u << 20}}) {
    SCOPED_TRACE(c.later);
    LoadOptions o;
    o.first_chunk_bytes = c.first;
    o.chunk_bytes = c.later;
    auto src = testing::open_ok(path, o);
    ASSERT_TRUE(src);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_EQ(all.rows(), rows);
    int row = 0;
    for (const auto& b : all.batches) {
      for (std::size_t r = 0; r < b.height(); ++r, ++row) {
        ASSERT_EQ(testing::cell(b, r, 0), std::to_string(row));
        ASSERT_EQ(testing::cell(b, r, 1), payload(row));
      }
    }
  }
}

TEST(ReadAhead, FilledBufferIsTheFileByteForByteAcrossACancel) {
  TempDir dir;
  const std::string text = many_pieces_csv();
  const auto path = dir.write("big.csv", text);
  std::ifstream in(path, std::ios::binary);
  const std::string direct((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(direct, text);

  auto file = BufferedFile::open(path);
  ASSERT_TRUE(file.has_value());
  ReadingState st;
  std::string head;
  ASSERT_TRUE(file->read_line(head, 1 << 20).has_value());  // as the open path does
  st.buffer.append(head.data(), head.size());
  st.reader.emplace(std::move(*file));

  auto cancel = testing::no_cancel();
  std::uint64_t target = 1000;
  for (int step = 0; !st.at_end; ++step) {
    if (step == 3) {
      // A cancelled fill reads nothing; the next one carries on in order.
      cancel->store(true);
      const std::size_t before = st.buffer.size();
      ASSERT_TRUE(fill_read_buffer(st, target * 4, cancel).has_value());
      EXPECT_EQ(st.buffer.size(), before);
      cancel->store(false);
    }
    ASSERT_TRUE(fill_read_buffer(st, target, cancel).has_value());
    ASSERT_LE(st.buffer.size(), std::max<std::uint64_t>(target, head.size()));
    target = target * 3 + 12345;
  }
  ASSERT_EQ(std::string(st.buffer.data(), st.buffer.size()), direct);
}

// A small file is read without a background thread; once it has grown past
// one read, the rest comes through the read-ahead, still in file order.
TEST(ReadAhead, AFileThatGrowsPastOneReadIsReadWholeInOrder) {
  TempDir dir;
  const std::string head = "id,payload\n1,small\n";
  const auto path = dir.write("grows.csv", head);
  ReadingState st = reading(path);
  ASSERT_TRUE(st.reader);
  auto cancel = testing::no_cancel();
  ASSERT_TRUE(fill_read_buffer(st, 8, cancel).has_value());
  ASSERT_FALSE(st.at_end);

  const std::string more = many_pieces_csv();
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << more;
  }
  for (std::uint64_t target = 4096; !st.at_end; target *= 2)
    ASSERT_TRUE(fill_read_buffer(st, target, cancel).has_value());
  ASSERT_EQ(std::string(st.buffer.data(), st.buffer.size()), head + more);
}

// While the window starts the load waits after its first batch, so nothing
// is read ahead then; the first fill after the hold opens starts it, and the
// bytes come out in file order across the change.
TEST(ReadAhead, StartsOnlyOnceTheStartupHoldIsOpen) {
  struct Reopen {
    ~Reopen() { startup_hold().open(); }
  } reopen;
  TempDir dir;
  const std::string text = many_pieces_csv();
  const auto path = dir.write("big.csv", text);
  ReadingState st = reading(path);
  ASSERT_TRUE(st.reader);
  auto cancel = testing::no_cancel();

  startup_hold().close();
  ASSERT_TRUE(fill_read_buffer(st, 262144, cancel).has_value());
  EXPECT_FALSE(st.reader->read_ahead_started());
  startup_hold().open();
  ASSERT_TRUE(fill_read_buffer(st, 2 * 262144, cancel).has_value());
  EXPECT_TRUE(st.reader->read_ahead_started());

  while (!st.at_end)
    ASSERT_TRUE(fill_read_buffer(st, st.buffer.size() + (1 << 20), cancel).has_value());
  ASSERT_EQ(std::string(st.buffer.data(), st.buffer.size()), text);
}

// A spread read hands out what the line buffer and the read-ahead already
// hold, then the file from where they end, whole and in order, whatever the
// request's size against the parts it is read in; the next read goes on
// after it.
TEST(ReadAhead, SpreadReadsComeInFileOrderAfterWhatIsBuffered) {
  TempDir dir;
  const std::string text = many_pieces_csv();
  const auto path = dir.write("big.csv", text);
  struct Case {
    bool read_ahead;
    std::size_t first, spread;
  };
  for (Case c : {Case{false, 0, 3 * kSpreadReadBytes + 777}, Case{false, 5000, kSpreadReadBytes},
                 Case{true, 100, 2 * kSpreadReadBytes + 1}, Case{true, 100, text.size() + 4096}}) {
    SCOPED_TRACE(c.spread);
    auto file = BufferedFile::open(path);
    ASSERT_TRUE(file.has_value());
    std::string got;
    ASSERT_TRUE(file->read_line(got, 1 << 20).has_value());  // fills the line buffer
    std::string part(c.first, '\0');
    auto first = file->read(part.data(), part.size());
    ASSERT_TRUE(first.has_value());
    got.append(part.data(), *first);
    if (c.read_ahead) file->start_read_ahead();
    std::string spread(c.spread, '\0');
    auto n = file->read_spread(spread.data(), spread.size());
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, std::min(c.spread, text.size() - got.size()));
    got.append(spread.data(), *n);
    for (;;) {
      std::string rest(70000, '\0');
      auto more = file->read(rest.data(), rest.size());
      ASSERT_TRUE(more.has_value());
      if (*more == 0) break;
      got.append(rest.data(), *more);
    }
    ASSERT_EQ(got, text);
  }
}

}  // namespace
}  // namespace velmora::engine
