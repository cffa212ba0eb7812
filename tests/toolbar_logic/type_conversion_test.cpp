// The type conversion panel and menus: badges, choices by classification,
// and the requests each choice records.

#include <gtest/gtest.h>

#include "tab_fixture.hpp"
#include "toolbar_logic/type_conversion.hpp"

namespace velmora::ui {
namespace {

using testing::sample_tab;

// The fixture with column 1 replaced by `cells`.
engine::TabDocument tab_with_text(std::vector<std::string> cells) {
  engine::TabDocument tab = sample_tab();
  const std::size_t n = cells.size();
  std::vector<frame::Column> cols;
  cols.push_back(testing::int_column(std::vector<std::int64_t>(n, 1)));
  cols.push_back(testing::text_column(std::move(cells)));
  tab.buffer.names = {"id", "t"};
  tab.buffer.ranges.own().resize(2);
  tab.buffer.frame = *frame::Table::make(tab.buffer.names, std::move(cols));
  tab.ambiguous_columns.clear();
  view::rebuild_column_settings(tab.view, 2);
  // What the background classification after the load found.
  tab.text_classes = numparse::classify_text_columns(*tab.buffer.frame, 0);
  return tab;
}

TEST(ConvertPanel, BadgesTitleAndListHeight) {
  engine::TabDocument tab = sample_tab();
  using numparse::ColumnKind;
  EXPECT_EQ(convert_badge_kind(tab, 0), ColumnKind::Number);
  EXPECT_EQ(convert_badge_kind(tab, 1), ColumnKind::Text);
  EXPECT_EQ(convert_badge_kind(tab, 3), ColumnKind::Text);
  EXPECT_EQ(convert_badge_kind(tab, 9), ColumnKind::Text);
  tab.ambiguous_columns.push_back(2);
  EXPECT_EQ(convert_badge_kind(tab, 2), ColumnKind::Text) << "listed as ambiguous";
  tab.buffer.frame.reset();
  EXPECT_EQ(convert_badge_kind(tab, 0), ColumnKind::Text);

  EXPECT_EQ(convert_panel_title(1), "Format columns \u00B7 1 column");
  EXPECT_EQ(convert_panel_title(5), "Format columns \u00B7 5 columns");
  EXPECT_EQ(convert_badge_hover("price"), "Click to convert price's type");

  EXPECT_EQ(column_list_height(20), (ListHeight{478.0f, 340.0f, true}));
  EXPECT_EQ(column_list_height(14), (ListHeight{334.0f, 334.0f, false}));
  EXPECT_EQ(column_list_height(0), (ListHeight{0.0f, 0.0f, false}));
}

TEST(ConvertPanel, BadgeClicksMoveOrCloseTheMenu) {
  grid::GridState g;
  toggle_convert_popup(g, 5);
  toggle_convert_popup(g, 3);
  EXPECT_EQ(g.convert_popup_column, 3u);
  toggle_convert_popup(g, 3);
  EXPECT_FALSE(g.convert_popup_column);
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> cells;
  bool enabled;
  const char* hover;
};

TEST(ConvertChoices, NumberChoiceFollowsTheClassification) {
  const ChoiceCase cases[] = {
      {"one format", {"1", "2.5", "3"}, true, ""},
      {"ambiguous",
       {"1,234", "2,345", "3,456"},
       false,
       "Ambiguous number format \u2014 set the separators in Number Format"},
      {"words", {"a", "b", "c"}, false, "Not a valid number"},
  };
  for (const ChoiceCase& c : cases) {
    engine::TabDocument tab = tab_with_text(c.cells);
    ColumnClassCache cache;
    const ConvertChoices ch = convert_choices(tab, 1, cache);
    EXPECT_EQ(ch.title, "t");
    EXPECT_FALSE(ch.numeric) << c.name;
    EXPECT_EQ(ch.number_enabled, c.enabled) << c.name;
    EXPECT_EQ(ch.number_hover, c.hover) << c.name;
    EXPECT_EQ(ch.text_hover, "Already text");
    EXPECT_FALSE(take_text_choice(tab, 1, ch)) << "text on a text column does nothing";
    EXPECT_EQ(take_number_choice(tab, 1, ch), c.enabled) << c.name;
    EXPECT_EQ(tab.pending_conversions.size(), c.enabled ? 1u : 0u) << c.name;
  }
}

TEST(ConvertChoices, NumericColumnOffersTextOnly) {
  engine::TabDocument tab = sample_tab();
  ColumnClassCache cache;
  const ConvertChoices ch = convert_choices(tab, 0, cache);
  EXPECT_TRUE(ch.numeric);
  EXPECT_EQ(ch.number_hover, "Already a number");
  EXPECT_FALSE(take_number_choice(tab, 0, ch));

  // The header menu only records the request; the pump applies it later.
  EXPECT_TRUE(request_text_choice(tab.grid, 0, ch));
  EXPECT_EQ(tab.grid.text_requests, std::vector<std::uint64_t>{0});
  EXPECT_FALSE(tab.view.col_type[0].has_value());

  EXPECT_TRUE(take_text_choice(tab, 0, ch));
  EXPECT_EQ(tab.view.col_type[0], view::ColTypeOverride(view::ColTypeText{}));
  EXPECT_EQ(tab.to_text_columns, std::vector<std::uint64_t>{0});

  const ConvertChoices none = convert_choices(tab, 42, cache);
  EXPECT_EQ(none.title, "");
  EXPECT_EQ(none.number_hover, "Not a valid number");
}

TEST(ConvertChoices, HeaderMenuQueuesNumberRequestsWithTheFoundFormat) {
  engine::TabDocument tab = tab_with_text({"1", "2", "3"});
  ColumnClassCache cache;
  const ConvertChoices ch = convert_choices(tab, 1, cache);
  ASSERT_TRUE(request_number_choice(tab.grid, 1, ch));
  ASSERT_EQ(tab.grid.number_requests.size(), 1u);
  EXPECT_EQ(tab.grid.number_requests[0].first, 1u);
  EXPECT_EQ(tab.grid.number_requests[0].second, *ch.number_format);
  EXPECT_FALSE(request_text_choice(tab.grid, 1, ch));
}

TEST(ConvertChoices, TextColumnsReadTheBackgroundClassification) {
  // Words in the cells, but the background found numbers: its word counts.
  engine::TabDocument tab = tab_with_text({"x", "y", "z"});
  numparse::Numeric found;
  found.column = 1;
  found.format = numparse::kFormatPoint;
  tab.text_classes = std::vector<numparse::ColumnClass>{found};
  ColumnClassCache cache;
  EXPECT_TRUE(convert_choices(tab, 1, cache).number_enabled);

  // Not classified yet (loading, or the job still runs): nothing is scanned.
  engine::TabDocument loading = tab_with_text({"1", "2", "3"});
  loading.text_classes.reset();
  const ConvertChoices pending = convert_choices(loading, 1, cache);
  EXPECT_FALSE(pending.number_enabled);
  EXPECT_EQ(pending.number_hover, kClassificationPending);
  EXPECT_FALSE(take_number_choice(loading, 1, pending));

  // A column the classification did not list held no number...
  engine::TabDocument words = tab_with_text({"1", "2", "3"});
  words.text_classes = std::vector<numparse::ColumnClass>{};
  EXPECT_EQ(convert_choices(words, 1, cache).number_hover, "Not a valid number");
  // ...unless it was a number column turned into text since: its cells
  // decide, read by the cache's job (answering at once here).
  words.view.col_type[1] = view::ColTypeText{};
  InlineSpawner inline_jobs;
  ColumnClassCache answering(inline_jobs);
  EXPECT_TRUE(convert_choices(words, 1, answering).number_enabled);
}

TEST(ColumnClassCache, ClassifiesInAJobOncePerDataVersion) {
  engine::TabDocument tab = tab_with_text({"1", "2", "3"});
  tab.text_classes = std::vector<numparse::ColumnClass>{};
  tab.view.col_type[1] = view::ColTypeText{};  // turned into text this session
  DeferredSpawner jobs;
  ColumnClassCache cache(jobs);

  // The first look only starts the job: the choice waits, nothing is scanned here.
  const ConvertChoices waiting = convert_choices(tab, 1, cache);
  EXPECT_FALSE(waiting.number_enabled);
  EXPECT_EQ(waiting.number_hover, kClassificationPending);
  EXPECT_EQ(cache.classify(tab, 1), nullptr);
  ASSERT_EQ(jobs.bodies.size(), 1u) << "one job for the column, however often it is looked at";

  jobs.run_all();
  const numparse::ColumnClass* first = cache.classify(tab, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::holds_alternative<numparse::Numeric>(*first));
  EXPECT_TRUE(convert_choices(tab, 1, cache).number_enabled);
  EXPECT_EQ(cache.classify(tab, 1), first) << "kept";
  EXPECT_TRUE(jobs.bodies.empty());

  // New data under the same tab: the cached class no longer counts.
  engine::TabDocument words = tab_with_text({"x", "y", "z"});
  words.tab_id = tab.tab_id;
  words.data_version = tab.data_version + 1;
  EXPECT_EQ(cache.classify(words, 1), nullptr);
  jobs.run_all();
  ASSERT_NE(cache.classify(words, 1), nullptr);
  EXPECT_TRUE(std::holds_alternative<numparse::NotNumeric>(*cache.classify(words, 1)));

  // A look at another tab's column abandons the job in flight; its late
  // answer is never taken for the new one.
  engine::TabDocument other = tab_with_text({"4", "5", "6"});
  other.tab_id = tab.tab_id + 7;
  engine::TabDocument third = tab_with_text({"a", "b", "c"});
  third.tab_id = tab.tab_id + 8;
  EXPECT_EQ(cache.classify(other, 1), nullptr);
  EXPECT_EQ(cache.classify(third, 1), nullptr);
  jobs.run_all();
  ASSERT_NE(cache.classify(third, 1), nullptr);
  EXPECT_TRUE(std::holds_alternative<numparse::NotNumeric>(*cache.classify(third, 1)));
}

}  // namespace
}  // namespace velmora::ui
