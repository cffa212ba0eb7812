// Parsing the built-in notices and the licences window's chip and entry rules.

#include <gtest/gtest.h>

#include "toolbar_logic/licence_notices.hpp"

namespace velmora::ui {
namespace {

// Puts the four markers around the arguments with no line feeds of its own, so a case decides all
// the white space itself: block("A", "p 1", "t") is one single line, which is what the inline
// marker case relies on.
std::string block(std::string name, std::string packages, std::string text) {
  return "===LICENCE===" + name + "===PACKAGES===" + packages + "===TEXT===" + text + "===END===";
}

// Labels hold one string per entry in source order. Counts hold one pair per distinct name in
// order of first appearance, and they count entries, not packages: one block with three packages
// still gives {"BSD-3-Clause", 1}.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::string> labels;
  std::vector<std::pair<std::string, std::size_t>> counts;
};

TEST(LicenceNotices, ParsesCompleteBlocks) {
  // In the CRLF case the package lines trim to a 1, b 2 and c 3 and the blank one drops out; a
  // label shows two packages, so the third becomes "+1 more". A block that stops before its text
  // is dropped without losing the complete ones ahead of it. Name trimming also covers the
  // no-break space U+00A0 and the ideographic space U+3000.
  const ParseCase cases[] = {
      {"preamble and one package",
       "Velmora \u2014 Third-party licences\n\n" + block(" MIT\n", "\nfmt 9.1\n", "\nMIT text\n"),
       {"MIT  \u2014  fmt 9.1"},
       {{"MIT", 1}}},
      {"three packages, CRLF and blank lines",
       block("BSD-3-Clause", "\r\n a 1 \r\n\r\n b 2\r\nc 3\r\n", "t"),
       {"BSD-3-Clause  \u2014  a 1, b 2 +1 more"},
       {{"BSD-3-Clause", 1}}},
      {"blank packages are skipped",
       block("MIT", "x 1", "t") + block("Zlib", "\n  \n\t\n", "t") + block("MIT", "y 2\nz 3", "t"),
       {"MIT  \u2014  x 1", "MIT  \u2014  y 2, z 3"},
       {{"MIT", 2}}},
      {"empty name is skipped", block(" \n", "x 1", "t"), {}, {}},
      {"truncated last block",
       block("MIT", "x 1", "t") + "===LICENCE===Zlib===PACKAGES===z 1",
       {"MIT  \u2014  x 1"},
       {{"MIT", 1}}},
      {"names are kept as written, trimmed at both ends",
       block("Expat", "imgui 1", "t") + block(" MIT ", "fmt 9", "u") +
           block("\u00a0Expat or Apache-2\u3000\n", "absl 1", "v") + block("MIT", "re2 1", "w"),
       {"Expat  \u2014  imgui 1", "MIT  \u2014  fmt 9", "Expat or Apache-2  \u2014  absl 1",
        "MIT  \u2014  re2 1"},
       {{"Expat", 1}, {"MIT", 2}, {"Expat or Apache-2", 1}}},
      {"inline markers and text between blocks",
       block("A", "p 1", "t") + "ignored\n" + block("B", "q 1", "u") + block("A", "r 1", "v"),
       {"A  \u2014  p 1", "B  \u2014  q 1", "A  \u2014  r 1"},
       {{"A", 2}, {"B", 1}}},
  };
  for (const ParseCase& c : cases) {
    const LicenceNotices n = parse_licence_notices(c.text);
    std::vector<std::string> labels;
    for (const LicenceEntry& e : n.entries)
      labels.push_back(e.label);
    EXPECT_EQ(labels, c.labels) << c.name;
    EXPECT_EQ(n.counts, c.counts) << c.name;
  }
}

// Unlike names and packages, the text is not trimmed of spaces: the indent before "Permission" and
// the space after "granted" must survive, as must the blank line between them.
TEST(LicenceNotices, TextLosesOnlyOuterLineFeeds) {
  const LicenceNotices n =
      parse_licence_notices(block("MIT", "x 1", "\n\n  Permission\n\n  granted \n\n"));
  ASSERT_EQ(n.entries.size(), 1u);
  EXPECT_EQ(n.entries[0].text, "  Permission\n\n  granted ");
  EXPECT_EQ(n.entries[0].packages, std::vector<std::string>{"x 1"});
}

TEST(LicencesWindow, ChipsFilterAndEntriesToggle) {
  const LicenceNotices n = parse_licence_notices(
      block("MIT", "a 1", "t") + block("Zlib", "b 1", "t") + block("MIT", "c 1", "t"));
  LicencesWindowState st{true, std::nullopt, std::nullopt};
  std::vector<LicenceChip> chips = licence_chips(n, st);
  // Three chips for three entries is a coincidence: one is "All", the other two are the distinct
  // names.
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0].label, "All (3)");
  EXPECT_TRUE(chips[0].selected);
  EXPECT_EQ(chips[1].label, "MIT (2)");
  EXPECT_EQ(chips[2].label, "Zlib (1)");

  // At most one entry is open: clicking another replaces it, clicking the opened one closes it.
  click_licence_entry(st, 1);
  EXPECT_EQ(st.opened_entry, 1u);
  click_licence_entry(st, 2);
  EXPECT_EQ(st.opened_entry, 2u);
  click_licence_entry(st, 2);
  EXPECT_FALSE(st.opened_entry);

  // Entry 0 is opened again so that the chip has something to close. It is itself an MIT entry, so
  // it closes even though the new filter still shows it.
  click_licence_entry(st, 0);
  choose_licence_chip(st, chips[1]);
  EXPECT_EQ(st.filter, "MIT");
  EXPECT_FALSE(st.opened_entry) << "a chip closes the opened entry";
  // The indices point into n.entries, not into the filtered list, so the second visible entry is
  // 2.
  EXPECT_EQ(visible_licence_entries(n, st), (std::vector<std::size_t>{0, 2}));
  // The selected flag is worked out when the chips are built, so they must be rebuilt after the
  // filter changes.
  chips = licence_chips(n, st);
  EXPECT_TRUE(chips[1].selected);
  EXPECT_FALSE(chips[0].selected);
  choose_licence_chip(st, chips[0]);
  EXPECT_FALSE(st.filter);
  EXPECT_EQ(visible_licence_entries(n, st).size(), 3u);
}

TEST(LicenceNotices, PackagesText) {
  EXPECT_EQ(licence_packages_text({"a"}), "a");
  EXPECT_EQ(licence_packages_text({"a", "b"}), "a, b");
  EXPECT_EQ(licence_packages_text({"a", "b", "c", "d"}), "a, b +2 more");
}

// A space used as a break is replaced by the line feed. With width 9, "one two three four" breaks
// after "two", and the remaining "three four" has 10 characters, so it breaks again. In "
// abcdefgh" the only space is at the start, where a break would leave an empty line, so the cut
// falls at the limit.
TEST(LicenceNotices, TextWrapsToTheFieldWidth) {
  struct Case {
    const char* what;
    const char* text;
    std::size_t columns;
    const char* wrapped;
  };
  const Case cases[] = {
      {"fits", "MIT License", 20, "MIT License"},
      {"breaks at the last space that fits", "one two three four", 9, "one two\nthree\nfour"},
      {"a space right at the limit", "abcd efgh", 4, "abcd\nefgh"},
      {"no space: at the limit", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"line breaks, blank lines and indents stay", "  a\n\n    b c", 8, "  a\n\n    b c"},
      {"a lone leading space is no break", " abcdefgh", 4, " abc\ndefg\nh"},
      {"counts characters, not bytes", "\u00a9\u00a9\u00a9 \u00e9t\u00e9", 5,
       "\u00a9\u00a9\u00a9\n\u00e9t\u00e9"},
      {"a multi-byte character is never split", "\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\n\u00e9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_licence_text(c.text, c.columns), c.wrapped) << c.what;
}

}  // namespace
}  // namespace velmora::ui
