// Small files that once read a wrong table, or never ended: a NUL declared as
// the delimiter, records ended by lone CRs mixed with LFs, a file holding
// only its sep= line. Each reads through the real table source.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using Rows = std::vector<std::vector<std::string>>;

struct Read {
  std::vector<std::string> names;
  Rows rows;
  std::size_t batches = 0;
  std::optional<char> declared;
  char delimiter = 0;
  std::string encoding;
};

// The whole file through open_table_source and next_batch. A read that never
// ends would hold the binary until its time-out; this ends it at once.
Read read_file(const std::string& bytes, const char* what) {
  TempDir dir;
  const std::filesystem::path path = dir.write("t.csv", bytes);
  std::packaged_task<Read()> task([&] {
    Read out;
    auto src = testing::open_ok(path);
    if (!src) return out;
    out.declared = src->declared_delimiter();
    out.encoding = src->source_encoding().label();
    auto all = testing::read_all(*src);
    EXPECT_FALSE(all.error) << all.error->message;
    out.batches = all.batches.size();
    if (!all.batches.empty()) out.names = all.batches.back().names();
    out.rows = testing::rows_of(all);
    out.delimiter = src->effective_delimiter().value_or(0);
    return out;
  });
  std::future<Read> done = task.get_future();
  std::thread(std::move(task)).detach();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the read of '%s' did not end\n", what);
    std::_Exit(1);
  }
  return done.get();
}

// Nine records ended by lone CRs, two of them by an LF.
std::string mixed_line_ends() {
  const char* records[] = {"1|6370|371|\"p1\"", "10|214|465|\"p2\"", "11|78|90|\"p3\"",
                           "12|5|6|\"p4\"",     "13|7|8|\"p5\"",     "14|9|10|\"p6\"",
                           "15|11|12|\"p\r7\"", "16|13|14|\"p8\"",   "17|15|16|\"p9\""};
  const char* ends[] = {"\r", "\r", "\n", "\r", "\r", "\n", "\r", "\r", "\r"};
  std::string s;
  for (int i = 0; i < 9; ++i)
    s += std::string(records[i]) + ends[i];
  return s;
}

TEST(ReaderFiles, EachReadsItsTable) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    Rows rows;
    char delimiter;
    std::optional<char> declared;
    std::size_t batches = 1;
  };
  const Case cases[] = {
      {"a NUL delimiter and a header without line end", "sep=\0\nabc"s, {"abc"}, {}, '\0', '\0'},
      {"a NUL-delimited table", "sep=\0\na\0b\n1\0002\n"s, {"a", "b"}, {{"1", "2"}}, '\0', '\0'},
      {"NUL-delimited, quoted NULs and no final line end",
       "sep=\0\na\0b\n\"x\0y\"\0\n3\0\"\""s,
       {"a", "b"},
       {{"x\0y"s, ""}, {"3", ""}},
       '\0',
       '\0'},
      {"lone CRs mixed with LFs",
       mixed_line_ends(),
       {"1", "6370", "371", "p1"},
       {{"10", "214", "465", "p2"},
        {"11", "78", "90", "p3"},
        {"12", "5", "6", "p4"},
        {"13", "7", "8", "p5"},
        {"14", "9", "10", "p6"},
        {"15", "11", "12", "p\r7"},
        {"16", "13", "14", "p8"},
        {"17", "15", "16", "p9"}},
       '|',
       std::nullopt},
      {"CR LF with lone CRs: the pair ends one record",
       "a,b\r\n1,2\r3,4\r\n5,6"s,
       {"a", "b"},
       {{"1", "2"}, {"3", "4"}, {"5", "6"}},
       ',',
       std::nullopt},
      {"a directive ended by a lone CR in a file of LFs",
       "sep=;\ra;b\n1;2\n"s,
       {"a", "b"},
       {{"1", "2"}},
       ';',
       ';'},
      {"a file holding only its sep= line", "sep=|"s, {}, {}, '|', '|', 0},
      {"a file holding only its sep= line and a line end", "sep=|\n"s, {}, {}, '|', '|', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read got = read_file(c.bytes, c.what);
    EXPECT_EQ(got.names, c.names);
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_EQ(got.batches, c.batches);
    EXPECT_EQ(got.delimiter, c.delimiter);
    EXPECT_EQ(got.declared, c.declared);
    EXPECT_EQ(got.encoding, "UTF-8");
  }
}

}  // namespace
}  // namespace velmora::engine
