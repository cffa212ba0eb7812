// Deferred UI actions and the recent aggregate sets.

#include "app_model/ui_action.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace velmora::app {
namespace {

using agg::AggFn;
using Sets = std::vector<std::vector<AggFn>>;

// An equal set is taken out of the list, the pushed one goes to the front, and the list is cut to
// three. In the first row the list without {Sum, Avg} is Min, Count, Max; with the set back in
// front there are four, and Max drops off. Equality covers order and length, so {Avg, Sum} and
// {Sum} both count as other sets.
TEST(PushRecentAggSet, MovesTheSetToTheFrontKeepingThree) {
  struct Case {
    const char* what;
    Sets before;
    std::vector<AggFn> pushed;
    Sets after;
  };
  const Case cases[] = {
      {"an equal set moves up and the fourth drops",
       {{AggFn::Min}, {AggFn::Sum, AggFn::Avg}, {AggFn::Count}, {AggFn::Max}},
       {AggFn::Sum, AggFn::Avg},
       {{AggFn::Sum, AggFn::Avg}, {AggFn::Min}, {AggFn::Count}}},
      {"pushing the front set again keeps one", {{AggFn::Sum}}, {AggFn::Sum}, {{AggFn::Sum}}},
      {"order matters",
       {{AggFn::Avg, AggFn::Sum}},
       {AggFn::Sum, AggFn::Avg},
       {{AggFn::Sum, AggFn::Avg}, {AggFn::Avg, AggFn::Sum}}},
      {"a prefix is a different set",
       {{AggFn::Sum, AggFn::Avg}},
       {AggFn::Sum},
       {{AggFn::Sum}, {AggFn::Sum, AggFn::Avg}}},
      {"into an empty list", {}, {AggFn::Median}, {{AggFn::Median}}},
  };
  for (const Case& c : cases) {
    AppState app;
    app.prefs.recent_agg_sets = c.before;
    // None tells the caller that the action was completed in the state and leaves it nothing
    // further to do.
    EXPECT_EQ(apply_ui_action(app, ui_action::PushRecentAggSet{c.pushed}), UiIntent::None)
        << c.what;
    EXPECT_EQ(app.prefs.recent_agg_sets, c.after) << c.what;
  }
}

// The editor's rows are rebuilt from the active tab's rules first; the
// selection is checked against them.
TEST(ApplyUiAction, FilterEditorOpensOnTheRebuiltRows) {
  struct Case {
    const char* what;
    UiAction action;
    std::optional<std::uint64_t> selected;
  };
  const Case cases[] = {
      {"a new rule", ui_action::OpenFilterEditor{}, std::nullopt},
      {"an existing rule", ui_action::EditFilter{1}, 1u},
      {"a rule that went away", ui_action::EditFilter{2}, std::nullopt},
  };
  for (const Case& c : cases) {
    AppState app = testing::app_with_tabs(1);
    // The rules below name their column by index, and 0 is the "city" column made here.
    app.tabs[0].buffer =
        testing::make_table({"city"}, {compute::testing::text_col({"Oslo", "Bergen"})});
    app.tabs[0].view.filters = {
        view::FilterRule{0, view::FilterOp::Eq, std::string("Oslo"), true},
        view::FilterRule{0, view::FilterOp::Eq, std::string("Bergen"), true}};
    // Leaves five stale rows, a stale selection and the other mode behind. Rule 2 exists among the
    // five old rows but not among the two rebuilt ones, so a check made before the rebuild would
    // wrongly accept it. The mode likewise has to be switched to Builder by the action.
    app.filter_panel.rows.assign(5, FilterEditRow{});
    app.filter_panel.selected = 4;
    app.filter_panel.mode = FilterPanelMode::SqlQuery;
    apply_ui_action(app, c.action);
    // Guards the access to rows[1] on the next line.
    ASSERT_EQ(app.filter_panel.rows.size(), 2u) << c.what;
    EXPECT_EQ(app.filter_panel.rows[1].value_text, "Bergen") << c.what;
    EXPECT_TRUE(app.filter_panel.open) << c.what;
    EXPECT_EQ(app.filter_panel.selected, c.selected) << c.what;
    EXPECT_EQ(app.filter_panel.mode, FilterPanelMode::Builder) << c.what;
  }
}

// The actions run one after another on the same state. A new list of aggregates replaces the old
// one as a whole: Sum is gone afterwards, not merged with Min and Max.
TEST(ApplyUiAction, StateActions) {
  AppState app;
  app.custom_aggregates = std::vector<AggFn>{AggFn::Sum};
  apply_ui_action(app, ui_action::SetCustomAggregates{{AggFn::Min, AggFn::Max}});
  EXPECT_EQ(app.custom_aggregates, (std::vector<AggFn>{AggFn::Min, AggFn::Max}));

  apply_ui_action(app, ui_action::DismissUpdateNotice{"Up to date"});
  apply_ui_action(app, ui_action::DismissUpdateNotice{"Restart to update"});
  EXPECT_EQ(app.dismissed_update_notice, "Restart to update") << "replaces the previous text";

  const auto before_sets = app.prefs.recent_agg_sets;
  // An empty action changes nothing. RestartToUpdate leaves the checked state alone too and only
  // returns an intent, so the restart itself is up to the caller.
  EXPECT_EQ(apply_ui_action(app, UiAction{}), UiIntent::None);
  EXPECT_EQ(apply_ui_action(app, ui_action::RestartToUpdate{}), UiIntent::RestartToUpdate);
  EXPECT_FALSE(app.filter_panel.open);
  EXPECT_EQ(app.prefs.recent_agg_sets, before_sets);
}

}  // namespace
}  // namespace velmora::app
