// The number format panel: scope, choice rows and the conversions a new
// format queues on the tab.

#include <gtest/gtest.h>

#include "tab_fixture.hpp"
#include "toolbar_logic/number_format_panel.hpp"

namespace velmora::ui {
namespace {

using testing::rect;
using testing::sample_tab;
using Step = NumberFormatStep;
using K = NumberFormatStep::Kind;

TEST(NumberFormatScope, NumericAndAmbiguousColumnsInScope) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible[2] = false;
  EXPECT_EQ(number_format_scope(&tab), (std::vector<std::uint64_t>{0, 2, 3, 4}))
      << "hidden columns count without a selection";
  tab.grid.selection = rect(0, 1, 3, 9);  // positions 1.. over order 0 1 3 4
  EXPECT_EQ(number_format_scope(&tab), (std::vector<std::uint64_t>{3, 4}));
  tab.grid.selection = rect(3, 1, 0, 1);  // two cells of the plain text column
  EXPECT_TRUE(number_format_scope(&tab).empty());
  tab.grid.selection = rect(2, 2, 2, 2);  // a single cell: all columns
  EXPECT_EQ(number_format_scope(&tab).size(), 4u);
  EXPECT_TRUE(number_format_scope(nullptr).empty());
  tab.buffer.frame.reset();
  EXPECT_TRUE(number_format_scope(&tab).empty());

  EXPECT_EQ(number_format_scope_line(0), "No numeric column in scope");
  EXPECT_EQ(number_format_scope_line(1), "Applies to the selected column");
  EXPECT_EQ(number_format_scope_line(3), "Applies to 3 columns");
}

// The open panel reads its scope every frame: kept until the selection, the
// columns under it, their types or the ambiguous columns change.
TEST(NumberFormatScope, TheCachedScopeIsRebuiltOnlyOnAChange) {
  engine::TabDocument tab = sample_tab();
  NumberFormatScopeCache cache;
  auto check = [&](std::uint64_t builds) {
    EXPECT_EQ(cache.get(&tab), number_format_scope(&tab));
    EXPECT_EQ(cache.get(&tab), number_format_scope(&tab));
    EXPECT_EQ(cache.builds(), builds);
  };
  check(1);
  tab.grid.selection = rect(0, 3, 3, 4);
  check(2);
  tab.view.col_order = {0, 1, 2, 4, 3};  // the same positions, other columns in another order
  check(3);
  tab.ambiguous_columns.clear();
  check(4);
  tab.data_version += 1;
  check(5);
  tab.grid.selection = rect(1, 1, 1, 1);
  check(6);
  tab.grid.selection.reset();  // one cell and none share the whole-table scope
  check(6);
  engine::TabDocument other = sample_tab();
  other.tab_id = 8;
  EXPECT_EQ(cache.get(&other), number_format_scope(&other));
  EXPECT_EQ(cache.builds(), 7u);
}

TEST(NumberFormatChoices, ThousandsRowOffersTheOtherCharacter) {
  EXPECT_EQ(decimal_choices(), (std::vector<SeparatorChoice>{{'.', "."}, {',', ","}}));
  EXPECT_EQ(thousands_choices('.'), (std::vector<SeparatorChoice>{{0, "None"}, {',', ","}}));
  EXPECT_EQ(thousands_choices(','), (std::vector<SeparatorChoice>{{0, "None"}, {'.', "."}}));

  const numparse::NumberFormat grouped{true, ',', '.'};
  const numparse::NumberFormat f = choose_decimal(grouped, ',');
  EXPECT_FALSE(f.has_thousands) << "decimal and grouping cannot share a character";
  EXPECT_EQ(f.thousands, ',');
  EXPECT_EQ(choose_decimal(numparse::NumberFormat{true, '.', ','}, '.').has_thousands, false);
  EXPECT_EQ(choose_decimal(numparse::NumberFormat{true, '.', '.'}, ',').has_thousands, true);
  EXPECT_EQ(choose_thousands(numparse::kFormatPoint, ',').word(), 1u | (',' << 8) | ('.' << 16));
  EXPECT_FALSE(choose_thousands(grouped, 0).has_thousands);

  engine::TabDocument tab = sample_tab();
  const SeparatorValues fresh = separator_values(&tab);
  EXPECT_EQ(fresh.decimal, '.');
  EXPECT_EQ(fresh.thousands, 0);
  tab.grid.number_format_choice = numparse::NumberFormat{false, ',', '.'};
  EXPECT_EQ(separator_values(&tab).thousands, 0) << "grouping off shows None";
  EXPECT_EQ(display_style_rows().size(), 5u);
}

struct PlanCase {
  const char* name;
  bool has_path;
  grid::WatchBanner banner;
  std::vector<Step> steps;
};

TEST(NumberFormatPlan, RereadsNumericColumnsOnlyFromAnUnchangedFile) {
  const std::vector<Step> reread{{0, K::Reread}, {2, K::Reread}, {3, K::Convert}, {4, K::Reread}};
  const std::vector<Step> skip{{0, K::Skip}, {2, K::Skip}, {3, K::Convert}, {4, K::Skip}};
  const PlanCase cases[] = {
      {"file", true, grid::WatchBanner::None, reread},
      {"no path", false, grid::WatchBanner::None, skip},
      {"changed on disk", true, grid::WatchBanner::Changed, skip},
      {"deleted", true, grid::WatchBanner::Deleted, skip},
  };
  const numparse::NumberFormat chosen = choose_thousands(numparse::kFormatPoint, ',');
  for (const PlanCase& c : cases) {
    engine::TabDocument tab = sample_tab();
    if (!c.has_path) tab.path.clear();
    tab.watch_banner = c.banner;
    const auto plan = number_format_plan(tab, chosen);
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(plan->steps, c.steps) << c.name;
    EXPECT_EQ(plan->format.word(), 0x2E2C01u);

    apply_number_format(tab, *plan);
    EXPECT_EQ(tab.grid.number_format_choice, chosen) << "the ambiguous column took it";
    std::size_t rereads = 0;
    for (const Step& s : c.steps)
      rereads += s.kind == K::Reread;
    // Every column that the file on disk cannot give again is told, by
    // name, at once; a table without a file keeps its numbers silently.
    if (rereads == 0 && c.has_path) {
      ASSERT_TRUE(tab.conversion_notice) << c.name;
      for (const char* col : {"Could not re-read id: ", "Could not re-read price: ",
                              "Could not re-read qty: ", "its number format is unchanged"})
        EXPECT_NE(tab.conversion_notice->find(col), std::string::npos) << c.name << ": " << col;
    } else {
      EXPECT_FALSE(tab.conversion_notice) << c.name;
    }
    EXPECT_EQ(tab.pending_reconverts.size(), rereads) << c.name;
    for (const engine::PendingReconvert& r : tab.pending_reconverts) {
      EXPECT_EQ(r.format, chosen);
      EXPECT_EQ(tab.view.col_type[r.column], view::ColTypeOverride(view::ColTypeNumber{chosen}));
    }
    if (rereads == 0) {
      EXPECT_FALSE(tab.view.col_type[0].has_value()) << c.name;
    }
    ASSERT_EQ(tab.pending_conversions.size(), 1u) << c.name;
    EXPECT_EQ(tab.pending_conversions[0].column, 3u);
    EXPECT_EQ(tab.pending_conversions[0].format, chosen);
  }
}

// A choice that nothing could act on is not shown as chosen: the panel keeps
// showing the format in force, and the status bar says why.
TEST(NumberFormatPlan, AChoiceNoColumnTakesIsNotKept) {
  engine::TabDocument tab = sample_tab();
  tab.ambiguous_columns.clear();
  tab.watch_banner = grid::WatchBanner::Changed;
  const auto plan = number_format_plan(tab, choose_decimal(numparse::kFormatPoint, ','));
  ASSERT_TRUE(plan);
  apply_number_format(tab, *plan);
  EXPECT_EQ(tab.grid.number_format_choice, numparse::kFormatPoint);
  EXPECT_EQ(separator_values(&tab).decimal, '.');
  EXPECT_TRUE(tab.pending_reconverts.empty());
  ASSERT_TRUE(tab.conversion_notice);
  EXPECT_NE(tab.conversion_notice->find(
                "Could not re-read price: the file changed on disk since it was loaded"),
            std::string::npos);
}

TEST(NumberFormatPlan, TheSameChoiceQueuesNothing) {
  engine::TabDocument tab = sample_tab();
  EXPECT_FALSE(number_format_plan(tab, numparse::kFormatPoint));
  // Grouping off with another thousands character is still the same format.
  EXPECT_FALSE(number_format_plan(tab, numparse::NumberFormat{false, ',', '.'}));
  tab.grid.number_format_choice = numparse::kFormatPointComma;
  EXPECT_TRUE(number_format_plan(tab, numparse::NumberFormat{true, ' ', '.'}));
}

}  // namespace
}  // namespace velmora::ui
