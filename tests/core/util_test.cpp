/*
 * Checks small helpers against exact results: saturating float-to-integer casts, file replacement
 * through a temporary, the data directory lookup and UTF-8 handling. The file tests use a fixture
 * that makes a fresh directory before each test and removes it afterwards. The UTF-8 checker is
 * held to a hand-written table, then its bytewise and AVX2 paths are run on the same inputs and
 * must agree.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.hpp"
#include "core/sat_cast.hpp"
#include "core/unicode.hpp"
#include "core/utf8_check.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(SatCast, ClampsAndMapsNaNToZero) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sat_cast<std::int64_t>(nan), 0);
  EXPECT_EQ(sat_cast<std::int64_t>(inf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sat_cast<std::int64_t>(-inf), std::numeric_limits<std::int64_t>::min());
  // This is 2^63, one above the int64 maximum. The maximum itself has no exact double and rounds
  // up to this value, so a plain "greater than max" test in floating point would let it through to
  // an undefined cast.
  EXPECT_EQ(sat_cast<std::int64_t>(9223372036854775808.0),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sat_cast<std::int64_t>(-9223372036854775808.0),
            std::numeric_limits<std::int64_t>::min());
  // In-range values are cut toward zero, not rounded down, which would give -3.
  EXPECT_EQ(sat_cast<std::int64_t>(-2.9), -2);
  EXPECT_EQ(sat_cast<std::uint32_t>(-1.0), 0u);
  EXPECT_EQ(sat_cast<std::uint32_t>(5e9), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(sat_cast<std::int32_t>(2147483647.5), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(sat_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(sat_cast<std::uint16_t>(65535.0), 65535);
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/velmora-core-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir;
};

TEST_F(TempDir, AtomicWriteReplacesAnExistingFileAndLeavesNoTemporary) {
  // A temporary of the write's own, and the fixed name of a one-writer file.
  for (std::string_view suffix : {std::string_view(), std::string_view(".ron.tmp")}) {
    fs::path target = dir / "1.ron";
    ASSERT_TRUE(atomic_write_file(target, "old content that is longer", suffix));
    // The second content is shorter than the first, so a write over the old bytes without
    // truncation would leave a visible rest.
    ASSERT_TRUE(atomic_write_file(target, "new", suffix));
    EXPECT_EQ(slurp(target), "new");
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir))
      left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{target}) << suffix;
    fs::remove(target);
  }
}

TEST_F(TempDir, AtomicWriteNeverFollowsALinkPlantedAtTheTemporaryName) {
  fs::path victim = dir / "victim";
  std::ofstream(victim) << "untouched";
  fs::path target = dir / "state";
  // With the suffix ".tmp" the write's temporary is state.tmp, the name this link takes. Opening
  // it by name would write through to victim, and renaming the link into place would make target a
  // symlink; the checks below cover both.
  fs::create_symlink(victim, dir / "state.tmp");
  ASSERT_TRUE(atomic_write_file(target, "payload", ".tmp"));
  EXPECT_EQ(slurp(victim), "untouched");
  EXPECT_EQ(slurp(target), "payload");
  EXPECT_FALSE(fs::is_symlink(target));
}

TEST_F(TempDir, AtomicWriteIntoAMissingDirectoryFailsWithIoError) {
  auto r = atomic_write_file(dir / "no" / "such" / "file", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_NE(r.error().message.find("cannot create"), std::string::npos);
}

TEST(DataDir, FollowsXdgWhenAbsoluteElseHome) {
  // Copied into strings because setenv may invalidate the pointers getenv returned.
  std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(data_dir("Vel Mora"), fs::path("/x/data/velmora"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG path is ignored, so the result is built from HOME.
  EXPECT_EQ(data_dir(), fs::path("/home/u/.local/share/velmora"));
  ::setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  ::setenv("HOME", old_home.c_str(), 1);
}

TEST(Unicode, TrimCountAndLowerCase) {
  EXPECT_EQ(trim_white_space("\u00a0 \t x y \u3000\n"), "x y");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
  // Five letters, a space and two ideographs make 8 scalars, though the text takes 13 bytes.
  EXPECT_EQ(scalar_count("naïve 日本"), 8u);
  EXPECT_EQ(to_lower_full("ÀÉÎ ΣΑΣ"), "àéî σας");  // final sigma needs context
  EXPECT_EQ(to_lower_full("\u0130"), "i\u0307");   // grows from one to two scalars
}

TEST(Unicode, Utf8CheckTable) {
  struct Case {
    std::string bytes;
    bool valid;
    // Where the bad sequence starts, compared only for invalid input. In the fast path case the
    // eight digits pass and the fault is at 8.
    std::size_t error_offset;
    std::size_t tail;
  };
  const Case cases[] = {
      {"plain ascii text", true, 0, 0},  {"caf\xc3\xa9", true, 0, 0},
      {"caf\xc3", true, 0, 1},            // cut inside a 2-byte character
      {"x\xe6\x97", true, 0, 2},          // cut inside a 3-byte character
      {"x\xf0\x9f\x98", true, 0, 3},      // cut inside a 4-byte character
      {"ab\xe9z", false, 2, 0},           // Latin-1 byte
      {"\xc0\xaf", false, 0, 0},          // overlong
      {"\xed\xa0\x80", false, 0, 0},      // surrogate
      {"\xf4\x90\x80\x80", false, 0, 0},  // above U+10FFFF
      {"12345678\xff", false, 8, 0},      // after the 8-byte fast path
      {"\xc3\xa9\xc3", true, 0, 1},
  };
  for (const auto& c : cases) {
    Utf8Check r = check_utf8(c.bytes);
    EXPECT_EQ(r.valid, c.valid) << c.bytes;
    if (!c.valid) {
      EXPECT_EQ(r.error_offset, c.error_offset) << c.bytes;
    }
    EXPECT_EQ(r.incomplete_tail, c.tail) << c.bytes;
  }
  // The same bytes pass check_utf8 with a tail of 1; this stricter form refuses a character cut by
  // the end.
  EXPECT_FALSE(is_valid_utf8("caf\xc3"));
}

// The AVX2 check must answer exactly as the bytewise one: the same fault
// offset and the same cut tail, with the sequence at every place in and
// across its 32- and 64-byte blocks.
TEST(Unicode, Utf8CheckPathsAgree) {
  // Running AVX2 instructions on a processor without them would crash the test program.
  if (!detail::utf8_check_has_avx2()) GTEST_SKIP() << "no AVX2 here";
  // A failed ASSERT leaves only this lambda, so the loops go on to further inputs. Offsets are
  // compared as 0 when the input is valid, leaving the field free there.
  auto expect_same = [](const std::string& s) {
    const Utf8Check a = detail::check_utf8_scalar(s);
    const Utf8Check b = detail::check_utf8_avx2(s);
    ASSERT_EQ(a.valid, b.valid) << ::testing::PrintToString(s);
    ASSERT_EQ(a.valid ? 0 : a.error_offset, b.valid ? 0 : b.error_offset)
        << ::testing::PrintToString(s);
    ASSERT_EQ(a.incomplete_tail, b.incomplete_tail) << ::testing::PrintToString(s);
  };
  // Every byte pair and every lead with two more bytes from the bytes that
  // tell the classes apart, at the places around the block bounds.
  const unsigned char seconds[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                   0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
  // A four-byte sequence at 61 has its last byte in the next 64-byte block; at 63 only its lead is
  // in the earlier one.
  for (std::size_t at : {0, 1, 30, 31, 32, 61, 62, 63, 64, 127, 130}) {
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      for (unsigned second = 0; second <= 0xFF; ++second) {
        std::string s(200, 'a');
        s[at] = static_cast<char>(lead);
        s[at + 1] = static_cast<char>(second);
        expect_same(s);
      }
      // 14 x 14 x 4 = 784 combinations for each lead, checked both whole and cut.
      for (unsigned char second : seconds) {
        for (unsigned char third : seconds) {
          for (unsigned char fourth : {0x41, 0x80, 0xBF, 0xC3}) {
            std::string s(200, 'a');
            s[at] = static_cast<char>(lead);
            s[at + 1] = static_cast<char>(second);
            s[at + 2] = static_cast<char>(third);
            s[at + 3] = static_cast<char>(fourth);
            expect_same(s);
            // Drops the fourth byte and everything after it. For F0 90 80 this leaves an
            // incomplete tail of 3.
            s.resize(at + 3);  // cut by the end
            expect_same(s);
          }
        }
      }
    }
  }
  // Mixed text of many lengths, mostly valid, with its ends anywhere.
  std::mt19937 rng(7);
  // Includes the highest scalar, U+10FFFF, and the neighbours of the surrogate range, U+D7FF and
  // U+E000.
  const std::string pieces[] = {"a",
                                ",",
                                "\n",
                                "\xc3\xa9",
                                "\xe2\x82\xac",
                                "\xf0\x9f\x98\x80",
                                "\xf4\x8f\xbf\xbf",
                                "\xed\x9f\xbf",
                                "\xee\x80\x80"};
  const std::string bad[] = {"\xff",
                             "\x80",
                             "\xc0\xaf",
                             "\xed\xa0\x80",
                             "\xf4\x90\x80\x80",
                             "\xe2\x82",
                             "\xf5\x80\x80\x80"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const std::size_t len = rng() % 300;
    while (s.size() < len)
      s += rng() % 4 ? std::string(rng() % 40, 'x') : pieces[rng() % std::size(pieces)];
    // The position may fall inside a valid character and break that too. The + 1 allows insertion
    // at the end and keeps the modulus above zero for an empty string.
    if (round % 2) s.insert(rng() % (s.size() + 1), bad[rng() % std::size(bad)]);
    // The loop may overshoot len, so this only shortens, often in the middle of a character.
    s.resize(len);
    expect_same(s);
  }
}

// A lead and the continuation bytes that fit it count as one bad sequence: E6 97 before x gives
// one replacement and keeps the x, while FF FE gives two. A cut tail is replaced here, though
// check_utf8 accepts it.
TEST(Unicode, LossyUtf8ReplacesEachBadSequenceOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},            // valid text unchanged
      {"ab\xe9z", "ab\xef\xbf\xbdz"},            // a Latin-1 byte
      {"\xe6\x97x", "\xef\xbf\xbdx"},            // a cut 3-byte lead and its continuation
      {"x\xf0\x9f\x98", "x\xef\xbf\xbd"},        // a cut-off tail
      {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},  // two bad bytes, two replacements
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(lossy_utf8(in), out) << in;
}

}  // namespace
}  // namespace velmora
