// Scalar text forms: float layout and string escaping, and their round trips.

#include "ron/format.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ron/typed.hpp"

namespace velmora::ron {
namespace {

// Pins the exact text written for floats, strings, chars and byte strings, and shows that it reads
// back to the same value. Small helpers start from an empty string and return what the append
// functions put into it, so a test can compare whole results. The round-trip tests then pass that
// text to parse and read the root through In, so the writer and the reader are checked against
// each other.
std::string f64_text(double v) {
  std::string s;
  append_f64(s, v);
  return s;
}
std::string f32_text(float v) {
  std::string s;
  append_f32(s, v);
  return s;
}

TEST(FloatText, ShortestDigitsLaidOutPositionally) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Digits are laid out without an exponent, whatever the size. The largest double has 17 shortest
  // digits and 309 integer places, hence 292 padding zeros; 5e-324 needs 323 zeros before its 5.
  // The comparison is on text, which tells -0.0 from 0.0 and shows the sign of a NaN.
  struct Case {
    double v;
    std::string text;
  } cases[] = {
      {12, "12.0"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000.0"},
      // Shortest digits padded with zeros, not the exact integer digits.
      {1e23, "100000000000000000000000.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {3, "3.0"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {0.000123, "0.000123"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "NaN"},
      {std::copysign(nan, -1.0), "-NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f64_text(c.v), c.text) << c.text;
}

TEST(FloatText, F32UsesItsOwnShortestDigits) {
  // The digits must be the shortest for a float. Widened to double, 0.1f is about 0.10000000149,
  // so formatting through append_f64 would give a longer text than "0.1".
  struct Case {
    float v;
    std::string text;
  } cases[] = {
      {14.5f, "14.5"},
      {0.1f, "0.1"},
      {1.0f, "1.0"},
      {2.0f, "2.0"},
      {1.25f, "1.25"},
      {1.3421773e18f, "1342177300000000000.0"},
      {-0.0f, "-0.0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f32_text(c.v), c.text) << c.text;
}

// Bit-identical after writing and reading back; NaN keeps its sign.
template <class F, class Bits>
void expect_round_trip(F v, F back) {
  // The text holds just "NaN" or "-NaN", so the payload bits cannot come back and the bit
  // comparison below would fail for most NaNs.
  if (std::isnan(v)) {
    EXPECT_TRUE(std::isnan(back));
    EXPECT_EQ(std::signbit(v), std::signbit(back));
  } else {
    // Comparing bits also catches a lost sign on zero, which == would accept because -0.0 equals
    // 0.0.
    EXPECT_EQ(std::bit_cast<Bits>(v), std::bit_cast<Bits>(back)) << v;
  }
}

TEST(FloatText, RandomBitPatternsRoundTripExactly) {
  // The fixed seed makes each run use the same values, so a failure can be reproduced.
  std::mt19937_64 rng(20240611);
  Extensions ext;
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach subnormals, infinities and NaNs as well as ordinary values. One double
    // pattern in 2048 has the all-ones exponent, so about 10 of the 20000 are expected to be
    // special.
    auto d = std::bit_cast<double>(rng());
    std::string t = f64_text(d);
    auto doc = parse(t);
    ASSERT_TRUE(doc) << t;
    auto back = In(doc->root, ext).f64();
    ASSERT_TRUE(back) << t;
    expect_round_trip<double, std::uint64_t>(d, *back);

    auto f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    t = f32_text(f);
    doc = parse(t);
    ASSERT_TRUE(doc) << t;
    auto fback = In(doc->root, ext).f32();
    ASSERT_TRUE(fback) << t;
    expect_round_trip<float, std::uint32_t>(f, *fback);
  }
}

std::string quoted_text(std::string_view s) {
  std::string out;
  // ASSERT_TRUE returns void and cannot be used in a function with a result, so a refusal is
  // recorded and the text is still returned.
  EXPECT_TRUE(append_quoted(out, s));
  return out;
}

TEST(StringText, EscapesExactlyTheNonPrintableAndGraphemeExtenders) {
  // The explicit length 8 in the control-character case keeps the final NUL, at which a plain
  // literal would end.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(a\b"c'd)", R"("a\\b\"c\'d")"},
      {std::string("t\tn\nr\r0\0", 8), R"("t\tn\nr\r0\0")"},
      {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
      {"\u00a0", R"("\u{a0}")"},     // no-break space (Zs)
      {"e\u0301", R"("e\u{301}")"},  // combining accent, anywhere in the text
      {"\u0301", R"("\u{301}")"},
      {"\u200b", R"("\u{200b}")"},  // format character
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},
      {"\ue000", R"("\u{e000}")"},  // private use
      {"\u0378", R"("\u{378}")"},   // unassigned
      {"\ufeff", R"("\u{feff}")"},
      {"é 日本 😀 \U0001F3FB",
       "\"é 日本 😀 \U0001F3FB\""},  // printable, skin tone is not an extender
  };
  for (const Case& c : cases)
    EXPECT_EQ(quoted_text(c.in), c.out) << c.out;
}

TEST(StringText, InvalidUtf8IsRefused) {
  // In turn: a byte that never occurs in UTF-8, a two-byte sequence cut short, an encoded
  // surrogate (U+D800), and an overlong form of '/'.
  for (std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
    // The text put in first must be left alone on failure. For "a\xc3" this also means that the
    // valid "a" and the opening quote do not stay behind.
    std::string out = "x";
    EXPECT_FALSE(append_quoted(out, bad));
    EXPECT_EQ(out, "x");
  }
}

TEST(StringText, EveryWrittenStringReadsBack) {
  Extensions ext;
  std::string all_ascii;
  // Appending char by char lets the NUL at 0 into the string and covers the 128 ASCII codes.
  for (int c = 0; c < 128; ++c)
    all_ascii += static_cast<char>(c);
  for (std::string s : {all_ascii, std::string("line\nbreak \"quoted\" \\ back"),
                        std::string("\u0301\u200b\ue000\U0010FFFF\u2028é😀")}) {
    auto doc = parse(quoted_text(s));
    ASSERT_TRUE(doc) << quoted_text(s);
    EXPECT_EQ(*In(doc->root, ext).str(), s);
  }
}

TEST(CharAndBytesText, Escaped) {
  std::string out;
  // The append functions add no separator, so the expected text is three char literals run
  // together.
  append_char(out, U'\'');
  append_char(out, U'\u0301');
  append_char(out, U'x');
  EXPECT_EQ(out, R"('\'''\u{301}''x')");
  out.clear();
  // Length 7 takes in the NUL. Byte strings need not be UTF-8: 0xff is written as an escape here,
  // whereas append_quoted refuses it.
  append_bytes(out, std::string("a\"\\\n\x00\xff\x7f", 7));
  EXPECT_EQ(out, R"(b"a\"\\\n\0\xff\x7f")");
}

}  // namespace
}  // namespace velmora::ron
