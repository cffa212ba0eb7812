// Text layout on a fixed-advance fake font: at size 1 a character is one
// point wide (CJK two), so widths count scalars.

#include "kit/text_layout.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_metrics.hpp"
#include "kit/utf8.hpp"

namespace velmora::kit {
namespace {

using testing::FakeMetrics;
constexpr std::size_t kAnyRows = std::numeric_limits<std::size_t>::max();

TextFormat fmt(float size = 1.0f) {
  TextFormat f;
  f.family = Family::Monospace;
  f.size = size;
  return f;
}

Galley lay(std::string_view text, float width, std::size_t rows = kAnyRows, bool anywhere = false) {
  FakeMetrics m;
  LayoutJob job = LayoutJob::simple(text, fmt(), width);
  job.wrap.max_rows = rows;
  job.wrap.break_anywhere = anywhere;
  return layout_text(job, m);
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::size_t rows;
  bool anywhere;
  const char* shown;  // rows joined by '\n', as laid out
  bool cut;
};

TEST(TextLayout, WrapRowsAndOverflow) {
  const WrapCase cases[] = {
      {"fits", "hello world", kUnbounded, kAnyRows, false, "hello world", false},
      {"word wrap", "hello world", 8, kAnyRows, false, "hello \nworld", false},
      {"spaces hang at the row end", "ab   cd", 3, kAnyRows, false, "ab   \ncd", false},
      {"one row cut at a word", "hello world", 8, 1, false, "hello…", true},
      {"mark replaces what does not fit", "hello world", 6, 1, false, "hello…", true},
      {"mark on the last allowed row", "aa bb cc dd ee", 5, 2, false, "aa bb \ncc d…", true},
      {"long word cut after its first row", "abcdefghij", 4, 2, false, "abc…", true},
      {"anywhere fills both rows", "abcdefghij", 4, 2, true, "abcd\nefg…", true},
      {"anywhere without a limit", "abcdefghij", 4, kAnyRows, true, "abcd\nefgh\nij", false},
      {"anywhere ignores word ends", "ab cdef", 4, kAnyRows, true, "ab c\ndef", false},
      {"long word, then more words", "abcdefgh ij", 4, kAnyRows, false, "abc…\nij", true},
      {"hyphen is a break", "well-known", 6, kAnyRows, false, "well-\nknown", false},
      {"newline rows", "a\nb\nc", kUnbounded, kAnyRows, false, "a\nb\nc", false},
      {"newline rows cut", "a\nb\nc", kUnbounded, 2, false, "a\nb…", true},
      {"exactly the rows", "a\nb", kUnbounded, 2, false, "a\nb", false},
      {"trailing newline", "a\n", kUnbounded, kAnyRows, false, "a\n", false},
      {"crlf is one break", "a\r\nb", kUnbounded, kAnyRows, false, "a\nb", false},
      {"lone cr breaks", "a\rb", kUnbounded, kAnyRows, false, "a\nb", false},
      {"tab is a space", "a\tb", kUnbounded, kAnyRows, false, "a b", false},
      {"controls and bad bytes",
       "a\x01"
       "b\xff"
       "c",
       kUnbounded, kAnyRows, false,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c",
       false},
      {"mark alone when nothing fits", "abc", 0.5f, 1, true, "…", true},
      {"CJK breaks between characters", "日本語のテキスト", 6, kAnyRows, false,
       "日本語\nのテキ\nスト", false},
      {"CJK after a Latin word", "ab日本", 4, kAnyRows, false, "ab日\n本", false},
  };
  for (const WrapCase& c : cases) {
    Galley g = lay(c.text, c.width, c.rows, c.anywhere);
    EXPECT_EQ(g.shown_text(), c.shown) << c.name;
    EXPECT_EQ(g.elided, c.cut) << c.name;
    for (const GalleyRow& r : g.rows) {
      if (std::isfinite(c.width) && c.width >= 1) {
        EXPECT_LE(r.width, c.width) << c.name;
      }
    }
  }
}

// A separator label such as ", " keeps its space, or the next item on the
// line sits right against the comma; only spaces where a row wraps hang.
TEST(TextLayout, TrailingSpacesCountAtAParagraphEndButHangAtAWrap) {
  struct Case {
    const char* text;
    float width;
    std::vector<float> rows;
  };
  const Case cases[] = {
      {", ", kUnbounded, {2}},
      {"a  \nb ", kUnbounded, {3, 2}},
      {"ab   cd", 3, {2, 2}},
      {"ab     ", 4, {4}},  // never wider than the row
  };
  for (const Case& c : cases) {
    Galley g = lay(c.text, c.width);
    ASSERT_EQ(g.rows.size(), c.rows.size()) << c.text;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_FLOAT_EQ(g.rows[i].width, c.rows[i]) << c.text << " row " << i;
  }
}

TEST(TextLayout, NulBytesAreCharactersNotTerminators) {
  Galley g = lay(std::string_view("a\0b", 3), kUnbounded);
  EXPECT_EQ(g.char_count, 3u);
  EXPECT_EQ(g.shown_text(),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(TextLayout, PositionsCountScalarsNotBytes) {
  // Eight CJK characters are 24 bytes; rows report scalar ranges.
  Galley g = lay("日本語のテキスト", 6);
  EXPECT_EQ(g.char_count, 8u);
  ASSERT_EQ(g.rows.size(), 3u);
  EXPECT_EQ(g.rows[0].char_begin, 0u);
  EXPECT_EQ(g.rows[0].char_end, 3u);
  EXPECT_EQ(g.rows[1].char_begin, 3u);
  EXPECT_EQ(g.rows[2].char_end, 8u);
  EXPECT_FLOAT_EQ(g.rows[0].width, 6.0f);
  EXPECT_FLOAT_EQ(g.width, 6.0f);
  EXPECT_FLOAT_EQ(g.height, 3.0f);

  // Beyond the BMP a character is still one scalar and one glyph.
  g = lay("a\xF0\x9F\x98\x80z", kUnbounded);
  EXPECT_EQ(g.char_count, 3u);
  EXPECT_EQ(g.glyphs.size(), 3u);
  EXPECT_EQ(g.glyphs[2].char_index, 2u);

  // After "\r\n" the next row starts two positions on.
  g = lay("a\r\nb", kUnbounded);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(g.rows[1].char_begin, 3u);
}

TEST(TextLayout, EmptyAndZeroRowLimits) {
  Galley g = lay("", kUnbounded);
  ASSERT_EQ(g.rows.size(), 1u);  // an empty label keeps its line height
  EXPECT_FLOAT_EQ(g.height, 1.0f);
  EXPECT_FALSE(g.elided);

  g = lay("abc", kUnbounded, 0);
  EXPECT_TRUE(g.rows.empty());
  EXPECT_TRUE(g.elided);
}

TEST(TextLayout, CutWithoutMark) {
  FakeMetrics m;
  LayoutJob job = LayoutJob::simple("hello world", fmt(), 8);
  job.wrap.max_rows = 1;
  job.wrap.overflow.reset();
  Galley g = layout_text(job, m);
  EXPECT_EQ(g.shown_text(), "hello ");
  EXPECT_TRUE(g.elided);
  EXPECT_FLOAT_EQ(g.width, 5.0f);
}

TEST(TextLayout, SectionsLeadingSpaceHeightsAndAlignment) {
  FakeMetrics m;
  LayoutJob job;
  job.append("X", 0.0f, fmt(2.0f));
  TextFormat hl = fmt(1.0f);
  hl.background = ui::Rgba{10, 20, 30, 255};
  job.append("ab", 3.0f, hl);
  Galley g = layout_text(job, m);
  ASSERT_EQ(g.glyphs.size(), 3u);
  EXPECT_FLOAT_EQ(g.glyphs[1].x, 5.0f);  // after X (2) and the leading space (3)
  EXPECT_EQ(g.glyphs[1].section, 1u);
  EXPECT_FLOAT_EQ(g.rows[0].height, 2.0f);
  EXPECT_EQ(g.formats[1].background, hl.background);

  // The leading space of a section that starts a wrapped row is dropped.
  job.wrap.max_width = 3;
  job.wrap.break_anywhere = true;
  g = layout_text(job, m);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_FLOAT_EQ(g.glyphs[1].x, 0.0f);

  // Right alignment moves each row to the widest row's right edge.
  LayoutJob right = LayoutJob::simple("ab\nabcd", fmt());
  right.halign = HAlign::Right;
  g = layout_text(right, m);
  EXPECT_FLOAT_EQ(g.rows[0].x, 2.0f);
  EXPECT_FLOAT_EQ(g.glyphs[0].x, 2.0f);
  EXPECT_FLOAT_EQ(g.rows[1].x, 0.0f);
}

TEST(TextLayout, OverflowMarkTakesTheFormatOfTheCutText) {
  FakeMetrics m;
  LayoutJob job;
  job.append("abc ", 0.0f, fmt());
  TextFormat big = fmt(2.0f);
  job.append("defgh", 0.0f, big);
  job.wrap.max_width = 7;
  job.wrap.max_rows = 1;
  Galley g = layout_text(job, m);
  ASSERT_TRUE(g.elided);
  const PlacedGlyph& mark = g.glyphs.back();
  EXPECT_TRUE(mark.is_overflow);
  EXPECT_EQ(mark.c, kEllipsis);
  EXPECT_LE(mark.x + mark.advance, 7.0f);
}

TEST(TextLayout, EllipsizeText) {
  FakeMetrics m;
  auto ell = [&](std::string_view t, float w) {
    return ellipsize_text(m, t, Family::Proportional, 1.0f, w);
  };
  EXPECT_EQ(ell("abcdefghij", 5.5f), "abcd…");  // room for about five letters
  EXPECT_EQ(ell("abcdefghij", 10.0f), "abcdefghij");
  EXPECT_EQ(ell("abcdefghij", 0.5f), "…");
  EXPECT_EQ(ell("", 0.0f), "");
  // Cuts fall between scalars: the result is valid UTF-8 and never splits
  // a four-byte character.
  std::string cut =
      ell("a\xF0\x9F\x98\x80"
          "b\xF0\x9F\x98\x80"
          "c",
          3.0f);
  EXPECT_EQ(cut, "a\xF0\x9F\x98\x80…");
  EXPECT_EQ(decoded_length(cut), 3u);
  // A combining accent is a scalar of its own.
  EXPECT_EQ(ell("e\xCC\x81"
                "e\xCC\x81",
                3.0f),
            "e\xCC\x81…");
}

}  // namespace
}  // namespace velmora::kit
