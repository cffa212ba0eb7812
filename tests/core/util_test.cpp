#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.hpp"
#include "core/sat_cast.hpp"
#include "core/unicode.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(SatCast, ClampsAndMapsNaNToZero) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sat_cast<std::int64_t>(nan), 0);
  EXPECT_EQ(sat_cast<std::int64_t>(inf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sat_cast<std::int64_t>(-inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(sat_cast<std::int64_t>(9223372036854775808.0),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sat_cast<std::int64_t>(-9223372036854775808.0),
            std::numeric_limits<std::int64_t>::min());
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
    char tmpl[] = "/tmp/velmora-core-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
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
  std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(data_dir("Vel Mora"), fs::path("/x/data/velmora"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(data_dir(), fs::path("/home/u/.local/share/velmora"));
  ::setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  ::setenv("HOME", old_home.c_str(), 1);
}

TEST(Unicode, TrimCountAndLowerCase) {
  EXPECT_EQ(trim_white_space("\u00a0 \t x y \u3000\n"), "x y");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(scalar_count("naïve 日本"), 8u);
  EXPECT_EQ(to_lower_full("ÀÉÎ ΣΑΣ"), "àéî σας");  // final sigma needs context
  EXPECT_EQ(to_lower_full("\u0130"), "i\u0307");   // grows from one to two scalars
}

TEST(Unicode, Utf8CheckTable) {
  struct Case {
    std::string bytes;
    bool valid;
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
  EXPECT_FALSE(is_valid_utf8("caf\xc3"));
}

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
