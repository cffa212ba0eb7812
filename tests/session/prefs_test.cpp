// The stored preferences record: exact compact text, tolerant reading with
// all-or-nothing rejection, and the scale clamps.

#include "session/prefs.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace velmora::session {
namespace {

using agg::AggFn;

// read_prefs takes a pointer because a record may be absent; null gives the defaults, as does an
// empty text.
Prefs read(const std::string& text) {
  return read_prefs(&text);
}

TEST(Prefs, DefaultRecordText) {
  EXPECT_EQ(write_prefs(Prefs{}),
            "(theme:Dark,density:Compact,recent:[],check_for_updates:true,auto_wrap:true,"
            "compact_numbers:false,hide_ragged_row_notice:false,recent_agg_sets:[],"
            "interface_scale:1.0,cell_font_scale:1.0)");
  EXPECT_EQ(read_prefs(nullptr), Prefs{});
}

TEST(Prefs, RoundTrip) {
  Prefs p;
  p.theme = ui::Theme::Light;
  p.density = ui::Density::Comfortable;
  // A space, quotes and non-ASCII letters in paths must survive quoting and escaping.
  p.recent = {"/data/a b.csv", "/tmp/\"q\".tsv", "/home/ü/日本.csv"};
  p.check_for_updates = false;
  p.compact_numbers = true;
  p.hide_ragged_row_notice = true;
  // The empty inner set must come back as a set of its own, not vanish from the list.
  p.recent_agg_sets = {{AggFn::Sum, AggFn::NullCount}, {AggFn::NUniq}, {}};
  // 1.25 and 0.75 are exact in binary, so comparing the records with == is sound.
  p.interface_scale = 1.25f;
  p.cell_font_scale = 0.75f;
  std::string text = write_prefs(p);
  EXPECT_NE(text.find("recent_agg_sets:[[Sum,NullCount],[NUniq],[]]"), std::string::npos) << text;
  // The look for spaces starts at the last field because the first path contains one.
  EXPECT_EQ(text.find(' ', text.find("cell_font_scale")), std::string::npos);
  EXPECT_EQ(read(text), p);
}

// Theme and density are required, while other fields fall back one by one. With either of the two
// missing, the whole record is given up.
TEST(Prefs, MissingFieldsTakeDefaultsExceptThemeAndDensity) {
  Prefs p = read("(theme: Light, density: Comfortable)");
  Prefs want;
  want.theme = ui::Theme::Light;
  want.density = ui::Density::Comfortable;
  EXPECT_EQ(p, want);
  // Without density nothing of the record is used, not even the theme.
  EXPECT_EQ(read("(theme: Light, compact_numbers: true)"), Prefs{});
  EXPECT_EQ(read("(density: Comfortable)"), Prefs{});
}

// Fields may come in any order, with comments and a trailing comma. An unknown field is skipped
// along with its nested value, so a record with additional options can still be read.
TEST(Prefs, TolerantReading) {
  Prefs p = read(
      "Prefs( // the type name may come first\n"
      "  auto_wrap: false, density: Compact, theme: Light,\n"
      "  future_option: Some([1, (2, \"x\")]), /* skipped */ recent: [\"/a\"],\n"
      ")");
  EXPECT_EQ(p.theme, ui::Theme::Light);
  EXPECT_FALSE(p.auto_wrap);
  EXPECT_EQ(p.recent, std::vector<std::filesystem::path>{"/a"});
}

TEST(Prefs, AnyRejectionGivesTheWholeDefaultRecord) {
  // Both values differ from the defaults, so a reader that kept the fields before the fault would
  // fail the comparison.
  const std::string ok = "theme: Light, density: Comfortable";
  const std::string cases[] = {
      "(" + ok + ", theme: Dark)",                      // a field twice
      "(" + ok + ", auto_wrap: 1)",                     // wrong kind
      "(" + ok + ", recent_agg_sets: [[Sum, Total]])",  // no such variant
      "(" + ok + ", interface_scale: \"1.0\")",
      "(" + ok + ", recent: [\"/a\", 3])",
      "(" + ok + ") extra",    // text after the record
      "(" + ok,                // syntax
      "Settings(" + ok + ")",  // another record name
      "(" + ok + ", x: " + std::string(200, '[') + std::string(200, ']') + ")",  // nesting
      "",
  };
  for (const std::string& c : cases)
    EXPECT_EQ(read(c), Prefs{}) << c;
}

TEST(Prefs, ClampsScalesAndSavesTheClampedValues) {
  // Reading keeps 5.0 and 0.5 as stored; clamp_prefs then brings them to the nearest limit, 2.0
  // and 0.6. The interface scale has its own lower limit of 0.8.
  Prefs p = clamp_prefs(
      read("(theme: Dark, density: Compact, interface_scale: 5.0, cell_font_scale: 0.5)"));
  EXPECT_EQ(p.interface_scale, 2.0f);
  EXPECT_EQ(p.cell_font_scale, 0.6f);
  EXPECT_NE(write_prefs(p).find("interface_scale:2.0,cell_font_scale:0.6"), std::string::npos);
  EXPECT_EQ(
      clamp_prefs(read("(theme: Dark, density: Compact, interface_scale: 0.1)")).interface_scale,
      0.8f);
  // Not a number, or infinite: the default scale, not a blank window.
  for (const char* v : {"NaN", "inf", "-inf"}) {
    Prefs q = read(std::string("(theme: Dark, density: Compact, interface_scale: ") + v +
                   ", cell_font_scale: " + v + ")");
    EXPECT_FALSE(std::isfinite(q.interface_scale)) << v;  // read as stored
    q = clamp_prefs(q);
    // Infinity becomes 1.0 and not the limit of 2.0. NaN needs a check of its own, since it
    // compares false with both limits.
    EXPECT_EQ(q.interface_scale, 1.0f) << v;
    EXPECT_EQ(q.cell_font_scale, 1.0f) << v;
  }
  EXPECT_EQ(clamp_prefs(Prefs{}), Prefs{});
}

// Reading sets no limit on these lists: 25 paths and four sets come back, with the first path
// still in front.
TEST(Prefs, ListsAreKeptAsRead) {
  std::string recent;
  for (int i = 0; i < 25; ++i)
    recent += (i ? ",\"/f" : "\"/f") + std::to_string(i) + ".csv\"";
  Prefs p = read("(theme: Dark, density: Compact, recent: [" + recent +
                 "], recent_agg_sets: [[Sum], [Avg], [Min], [Max]])");
  EXPECT_EQ(p.recent.size(), 25u);
  EXPECT_EQ(p.recent.front(), "/f0.csv");
  EXPECT_EQ(p.recent_agg_sets.size(), 4u);
}

TEST(Prefs, PathsThatAreNotUtf8AreLeftOutOfTheTextOnly) {
  Prefs p;
  p.theme = ui::Theme::Light;
  // The byte 0xFF cannot occur in UTF-8, yet a path may hold it. The dot after it ends the hex
  // escape, which would otherwise take in further hex digits.
  p.recent = {"/ok.csv", std::string("/bad\xff.csv"), "/also-ok.csv"};
  std::string text = write_prefs(p);
  Prefs back = read(text);
  // Everything else is still stored; the bad entry stays in memory.
  EXPECT_EQ(back.theme, ui::Theme::Light);
  // The neighbours of the dropped entry keep their order, and the list has no empty gap in its
  // place.
  EXPECT_EQ(back.recent, (std::vector<std::filesystem::path>{"/ok.csv", "/also-ok.csv"}));
  EXPECT_EQ(p.recent.size(), 3u);
}

}  // namespace
}  // namespace velmora::session
