/*
 * Follows a text search from query to highlight. build_search_matcher turns a query and its case
 * and regex flags into one of several matcher variants; CellTester then says whether a cell
 * matches, and cell_match_spans says where, in characters of the original text. Case-insensitive
 * plain text is compared in lower case, which can change the number of characters, so many cases
 * pin how positions map back. Empty and malformed queries are variants too, and they match
 * nothing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.hpp"
#include "search/fold.hpp"
#include "search/matcher.hpp"
#include "search/spans.hpp"

namespace velmora::search {
namespace {

TEST(BuildSearchMatcher, VariantsAndNeedles) {
  EXPECT_TRUE(std::holds_alternative<matcher::None>(build_search_matcher("", false, false)));
  // Stays None in regex mode as well, where an empty pattern would otherwise match every cell.
  EXPECT_TRUE(std::holds_alternative<matcher::None>(build_search_matcher("", false, true)));
  EXPECT_TRUE(
      std::holds_alternative<matcher::InvalidRegex>(build_search_matcher("a(", false, true)));
  // Backreferences are outside RE2's linear-time language.
  EXPECT_TRUE(
      std::holds_alternative<matcher::InvalidRegex>(build_search_matcher("(a)\\1", true, true)));
  EXPECT_TRUE(std::holds_alternative<matcher::Regex>(build_search_matcher("a+", false, true)));

  // The needle is lowered once, when the matcher is built. A case-sensitive one keeps its
  // spelling.
  EXPECT_EQ(std::get<matcher::Text>(build_search_matcher("AbC", false, false)),
            (matcher::Text{false, "abc"}));
  EXPECT_EQ(std::get<matcher::Text>(build_search_matcher("AbC", true, false)),
            (matcher::Text{true, "AbC"}));
  // Full lower-casing: U+0130 becomes i + U+0307, one character more.
  EXPECT_EQ(std::get<matcher::Text>(build_search_matcher("\u0130X", false, false)).needle,
            "i\u0307x");
  EXPECT_FALSE(can_match(build_search_matcher("a(", false, true)));
  EXPECT_TRUE(can_match(build_search_matcher("a", false, false)));
}

TEST(LowerInto, AgreesWithCoreLowerCasing) {
  // Context-sensitive final sigma, a length-changing capital, ASCII.
  for (std::string_view t : {"ΟΔΟΣ ΣΑΣ", "\u0130stanbul", "Straße ẞ", "MiXeD 123", "", "ÀÉÎ"}) {
    std::string mine;
    // Three routes to lower case must give the same text. If they differed, a needle lowered by
    // one could miss a cell lowered by another.
    lower_into(t, mine);
    EXPECT_EQ(mine, to_lower_full(t)) << t;
    EXPECT_EQ(FoldedText(t).text(), mine) << t;
  }
}

struct CellCase {
  std::string query;
  bool case_sensitive;
  bool regex;
  std::string text;
  bool expected;
};

TEST(CellTester, MatchesOneCell) {
  const std::vector<CellCase> cases = {
      {"ab", false, false, "xABab", true},
      {"AB", true, false, "xab", false},
      {"AB", true, false, "xAB", true},
      {"ÉTÉ", false, false, "un été", true},  // non-ASCII lower-casing
      {"été", true, false, "un ÉTÉ", false},
      {"\u0130", false, false, "xi\u0307y", true},  // the needle's lower case, two characters
      {"^x", false, true, "XA", true},
      {"^x", true, true, "XA", false},
      {"b$", false, true, "ab", true},
      {"^$", false, true, "", true},  // a null cell reads as ""
      {"a", false, false, "", false},
      {"", false, false, "abc", false},  // None
      {"a(", false, true, "a(", false},  // InvalidRegex
  };
  for (const CellCase& c : cases) {
    SearchMatcher m = build_search_matcher(c.query, c.case_sensitive, c.regex);
    // Both ways of constructing a tester from one matcher must give the same answer.
    CellTester shared(m);
    CellTester own(m, true);
    EXPECT_EQ(shared.matches(c.text), c.expected) << c.query << " in " << c.text;
    EXPECT_EQ(own.matches(c.text), c.expected) << c.query << " in " << c.text;
  }
}

struct SpanCase {
  std::string query;
  bool case_sensitive;
  bool regex;
  std::string text;
  // Half-open ranges, first character to one past the last: "b+" in "abbcb" gives 1 to 3 and 4 to
  // 5.
  std::vector<CharSpan> expected;
};

TEST(CellMatchSpans, CharacterOffsetsOfTheOriginalText) {
  // In the last case the text lowers to six characters, with matches at 0 to 3 and 3 to 6. Each
  // U+0130 supplied two of those, so in the original they become 0 to 2 and 2 to 4.
  const std::vector<SpanCase> cases = {
      {"ab", false, false, "xABab", {{1, 3}, {3, 5}}},
      {"!", true, false, "é!", {{1, 2}}},              // characters, not bytes
      {"aa", true, false, "aaaaa", {{0, 2}, {2, 4}}},  // no overlaps
      {"é", false, false, "ÉtÉ", {{0, 1}, {2, 3}}},
      {"zz", false, false, "abc", {}},
      {"", false, false, "abc", {}},
      {"b+", true, true, "abbcb", {{1, 3}, {4, 5}}},
      {"é.", true, true, "aé bé!", {{1, 3}, {4, 6}}},
      {"x*", true, true, "axxbx", {{1, 3}, {4, 5}}},  // empty matches highlight nothing
      {"^a", true, true, "aaa", {{0, 1}}},
      {"A", false, true, "bab", {{1, 2}}},  // case-insensitive expression, original text
      {"a(", false, true, "a(", {}},
      // Lower-casing U+0130 adds a character. Offsets in the lower-cased text
      // would be (2, 3) and (2, 4), beside or past the original.
      {"x", false, false, "\u0130x", {{1, 2}}},
      {"ab", false, false, "\u0130ab", {{1, 3}}},
      {"i", false, false, "\u0130\u0130", {{0, 1}, {1, 2}}},
      // A match of part of the expansion covers the whole original character.
      {"\u0307", false, false, "a\u0130b", {{1, 2}}},
      {"i\u0307x", false, false, "\u0130X\u0130x", {{0, 2}, {2, 4}}},
  };
  for (const SpanCase& c : cases) {
    SearchMatcher m = build_search_matcher(c.query, c.case_sensitive, c.regex);
    std::vector<CharSpan> got = cell_match_spans(m, c.text);
    EXPECT_EQ(got, c.expected) << c.query << " in " << c.text;
    // A span past the end would point at characters the cell does not have. Counting bytes would
    // break this for any text outside ASCII.
    for (const CharSpan& s : got)
      EXPECT_LE(s.second, scalar_count(c.text)) << c.query << " in " << c.text;
  }
}

TEST(CellMatchSpans, RegexIterationGivesCharacterSpans) {
  // Taken by value, because the matcher it comes from is a temporary that is gone after this
  // statement.
  auto re = std::get<matcher::Regex>(build_search_matcher("[é!]", true, true)).re;
  std::string text = "é!aé";
  RegexMatchIter it(*re, text);
  EXPECT_EQ(next_regex_match_chars(it), (CharSpan{0, 1}));
  EXPECT_EQ(next_regex_match_chars(it), (CharSpan{1, 2}));
  // The last é occupies bytes 4 to 6 but is character 3, since the first é already took two bytes.
  EXPECT_EQ(next_regex_match_chars(it), (CharSpan{3, 4}));
  EXPECT_EQ(next_regex_match_chars(it), std::nullopt);
  // An exhausted iterator keeps returning nothing, so one call too many does no harm.
  EXPECT_EQ(next_regex_match_chars(it), std::nullopt);
}

TEST(CellMatchSpans, LooksOnlyAtTheLeadingPartOfAHugeCell) {
  SearchMatcher text = build_search_matcher("needle", false, false);
  SearchMatcher re = build_search_matcher("need+le", false, true);
  // Longer than the limit by 1000, so a needle after it lies wholly outside the part looked at,
  // while one before it lies inside.
  const std::string filler(kSpanTextLimit + 1000, 'a');
  for (const SearchMatcher* m : {&text, &re}) {
    EXPECT_TRUE(cell_match_spans(*m, filler + "needle").empty());
    EXPECT_EQ(cell_match_spans(*m, "needle" + filler), (std::vector<CharSpan>{{0, 6}}));
  }
  // The window ends on a character boundary.
  std::string wide = std::string(kSpanTextLimit - 1, 'a') + "é" + "tail";
  std::string_view w = span_window(wide);
  // The é takes two bytes and begins on the last byte within the limit. Cutting at the limit would
  // split it, so the window gives up that byte.
  EXPECT_EQ(w.size(), kSpanTextLimit - 1);
  EXPECT_TRUE(is_valid_utf8(w));
}

TEST(CellMatchSpans, PathologicalPatternRunsInLinearTime) {
  // A backtracking engine takes exponential time or overflows the stack here.
  SearchMatcher m = build_search_matcher("(a|aa)*(a*)*c", true, true);
  // There is no c in the text, so the pattern fails from every start, after the nested repeats
  // could have divided the run of a's in a vast number of ways.
  const std::string text(50000, 'a');
  EXPECT_TRUE(cell_match_spans(m, text).empty());
  CellTester t(m);
  // The yes-or-no path gets 1 << 20 = 1,048,576 characters, about twenty times the text above.
  EXPECT_FALSE(t.matches(std::string(1 << 20, 'a')));
}

}  // namespace
}  // namespace velmora::search
