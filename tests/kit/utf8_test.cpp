// Prefixes and lengths in scalars, as decode_utf8 steps: ASCII runs are
// stepped over eight bytes at a time, so every case mixes them with
// multi-byte characters and bad bytes at each alignment.

#include "kit/utf8.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::kit {
namespace {

// What decode_utf8 gives, one scalar at a time.
std::vector<std::size_t> scalar_ends(std::string_view text) {
  std::vector<std::size_t> ends{0};
  for (std::size_t pos = 0; pos < text.size();) {
    decode_utf8(text, pos);
    ends.push_back(pos);
  }
  return ends;
}

TEST(Utf8Prefix, CutsAfterTheNthScalarAsDecodingDoes) {
  const std::string pieces[] = {"abcdefghijklmnop", "é", "中", "\xF0\x9F\x98\x80", "\xFF",
                                "\xE4\xB8",         "x"};  // a bad byte, a cut character
  std::vector<std::string> texts{""};
  for (std::size_t shift = 0; shift < 9; ++shift) {
    std::string t(shift, 'a');
    for (int round = 0; round < 3; ++round)
      for (const std::string& p : pieces)
        t += p;
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const std::vector<std::size_t> ends = scalar_ends(t);
    EXPECT_EQ(decoded_length(t), ends.size() - 1) << t;
    for (std::size_t n = 0; n < ends.size() + 3; ++n)
      EXPECT_EQ(utf8_prefix(t, n).size(), ends[std::min(n, ends.size() - 1)]) << t << " " << n;
  }
}

}  // namespace
}  // namespace velmora::kit
