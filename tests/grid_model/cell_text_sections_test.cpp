// Section building, elision in front of the first match and the wrap budget.

#include <cmath>

#include <gtest/gtest.h>

#include "grid_model/body_cells.hpp"
#include "grid_model/cell_text_sections.hpp"

namespace velmora::grid {
namespace {

struct Piece {
  std::string text;
  bool highlight;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> pieces(std::string_view text, std::vector<CharSpan> spans) {
  std::vector<Piece> out;
  for (const TextRun& r : match_text_runs(text, spans))
    out.push_back({std::string(text.substr(r.byte_begin, r.byte_end - r.byte_begin)), r.highlight});
  return out;
}

TEST(MatchTextRuns, SkipsOverlapsAndClampsToTheText) {
  struct Case {
    const char* text;
    std::vector<CharSpan> spans;
    std::vector<Piece> want;
  };
  const Case cases[] = {
      // (4, 8) overlaps (2, 5) and is skipped.
      {"abcdefghij", {{2, 5}, {4, 8}}, {{"ab", false}, {"cde", true}, {"fghij", false}}},
      {"abcdefghij", {{0, 2}, {2, 4}}, {{"abcd", true}, {"efghij", false}}},  // merged
      {"abc", {{5, 7}}, {{"abc", false}}},                                    // past the end
      {"abc", {{1, 9}}, {{"a", false}, {"bc", true}}},
      {"abc", {{2, 1}}, {{"abc", false}}},  // reversed
      {"abc", {{1, 1}}, {{"abc", false}}},  // empty
      {"", {{0, 1}}, {}},
      // Characters, not bytes: "é" and "…" are multi-byte.
      {"éa…b", {{1, 3}}, {{"é", false}, {"a…", true}, {"b", false}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces(c.text, c.spans), c.want) << c.text;
}

TEST(ElideToFirstMatch, KeepsThreeCharactersBeforeTheMatch) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text.push_back(static_cast<char>('a' + i % 26));
  const std::vector<CharSpan> far{{30, 34}};
  const auto got = elide_to_first_match(text, far, 10);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "…" + text.substr(27));
  EXPECT_EQ(got->spans, (std::vector<CharSpan>{{4, 8}}));

  EXPECT_FALSE(elide_to_first_match(text, std::vector<CharSpan>{{2, 6}}, 10));
  EXPECT_FALSE(elide_to_first_match(text, std::vector<CharSpan>{{3, 36}}, 10));
  EXPECT_FALSE(elide_to_first_match(text, far, 34));
  EXPECT_FALSE(elide_to_first_match(text, {}, 10));
}

TEST(ElideToFirstMatch, ShiftsLaterSpansAndDropsThoseBeforeTheCut) {
  const std::string text = "0123456789abcdefghij";
  // First span (10, 12) cuts at 7: a later span ending at 7 is dropped, one
  // straddling the cut starts at 1.
  const std::vector<CharSpan> spans{{10, 12}, {5, 7}, {6, 9}, {15, 16}};
  const auto got = elide_to_first_match(text, spans, 5);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "…789abcdefghij");
  EXPECT_EQ(got->spans, (std::vector<CharSpan>{{4, 6}, {1, 3}, {9, 10}}));
}

TEST(ElideToFirstMatch, CountsCharactersNotBytes) {
  const std::string text = "ééééééé match";  // 7 two-byte characters, a space, "match"
  const auto got = elide_to_first_match(text, std::vector<CharSpan>{{8, 13}}, 4);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "…éé match");
  EXPECT_EQ(got->spans, (std::vector<CharSpan>{{4, 9}}));
}

TEST(CellWrap, WidthsAndBudget) {
  EXPECT_EQ(cell_wrap_width(13.0f), 1.0f);
  EXPECT_EQ(cell_wrap_width(5.0f), 1.0f);
  EXPECT_EQ(cell_wrap_width(112.0f), 100.0f);
  EXPECT_EQ(cell_chars_per_row(112.0f, 7.0f), 14u);
  EXPECT_EQ(cell_chars_per_row(10.0f, 7.0f), 1u);  // at least one
  EXPECT_EQ(fitted_char_budget(112.0f, 7.0f, 3), 42u);
  EXPECT_EQ(fitted_char_budget(112.0f, 0.0f, 3), UINT64_MAX);  // saturates
  EXPECT_EQ(fitted_char_budget(112.0f, static_cast<float>(std::nan("")), 2), 2u);

  // A one-row label has the room after the leading 6-point space.
  EXPECT_EQ(single_line_wrap(50.0f), (CellWrap{44.0f, 1, false, false}));
  EXPECT_EQ(cell_label_width(27.0f), 21.0f);  // minimum width at ch 7: "###" fits
  EXPECT_EQ(cell_label_width(5.0f), 1.0f);
  EXPECT_EQ(multi_line_wrap(50.0f, 0), (CellWrap{38.0f, 1, false, true}));
  EXPECT_EQ(multi_line_wrap(50.0f, 3).max_rows, 3u);
}

// A cell of width 12 + 7 x 7 has room for exactly 7 digits of width 7 per row.
TEST(NumberTextFits, WholeOrNotAtAll) {
  struct Case {
    std::uint64_t chars;
    float width;
    std::uint64_t rows;
    bool fits;
  };
  const Case cases[] = {
      {7, 12 + 49, 1, true},                     // exactly as wide as the room
      {8, 12 + 49, 1, false},                    // "178,456" + one more digit
      {9, 12 + 49, 2, true},                     // wrapped over two rows
      {15, 12 + 49, 2, false}, {0, 1, 1, true},  // an empty cell
      {3, 0, 1, false},                          // a cell without room
      {3, 12 + 49, 0, true},                     // no row count: one row
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_text_fits(c.chars, c.width, 7.0f, c.rows), c.fits)
        << c.chars << " chars in " << c.width << " x " << c.rows;
  EXPECT_TRUE(number_text_fits(40, 20, 0.0f, 1)) << "no digit width: nothing to judge by";
}

// A cell reads and counts only the start of a text (cell_shown_chars and one
// more character): it must judge that start cut exactly when it would judge
// the whole text cut, at every width, row count and digit width.
TEST(CellShownChars, TheStartOfALongTextIsJudgedAsTheWholeIs) {
  const float widths[] = {0.0f, 5.0f, 13.0f, 40.0f, 250.0f, 1268.0f, 20000.0f};
  const std::uint64_t rows[] = {1, 2, 3, 40, 255};
  const float chs[] = {7.2f, 3.0f, 1.0f};
  for (float w : widths) {
    for (std::uint64_t r : rows) {
      for (float ch : chs) {
        const std::size_t n = cell_shown_chars(w, r, 12.0f, ch);
        EXPECT_GE(n, shown_char_limit(cell_wrap_width(w), r, 12.0f)) << "all the layout shows";
        PartialDisplayInput in;
        in.empty = false;
        in.wraps = r >= 2;
        in.lines = r;
        in.cell_width = w;
        in.ch = ch;
        in.chars = 100'000'000;
        const bool whole = partial_display(in);
        in.chars = n + 1;
        EXPECT_EQ(partial_display(in), whole) << w << " points, " << r << " rows, ch " << ch;
        EXPECT_TRUE(whole);
      }
    }
  }
  EXPECT_EQ(cell_prefix_bytes(10), 44u) << "ten characters and one more, four bytes each";
  EXPECT_EQ(cell_prefix_bytes(SIZE_MAX), SIZE_MAX);
}

}  // namespace
}  // namespace velmora::grid
