// Placement and closing of the toolbar's drop-down panels.

#include <gtest/gtest.h>

#include "toolbar_logic/toolbar_host.hpp"

namespace velmora::ui {
namespace {

const Rect kWindow{0.0f, 0.0f, 1200.0f, 800.0f};

TEST(ToolbarHost, PanelPlacement) {
  struct Case {
    Rect anchor;
    float width;
    PanelPlacement want;
  };
  const Case cases[] = {
      // Right edges line up, hanging 5 points below.
      {{600, 60, 700, 92}, 440, {260, 97, true}},
      // As much room above as below: still downward.
      {{600, 384, 700, 416}, 200, {500, 421, true}},
      // More room above: the panel's bottom sits 5 points over the button.
      {{600, 700, 700, 732}, 200, {500, 695, false}},
      // Near the left edge the panel starts at x = 8, past the button's right edge.
      {{10, 60, 110, 92}, 440, {8, 97, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(place_panel(c.anchor, kWindow, c.width), c.want)
        << c.anchor.min.x << "," << c.anchor.min.y;
  EXPECT_EQ(toolbar_panel_width(ToolbarPanel::Filter), 440.0f);
  EXPECT_EQ(toolbar_panel_width(ToolbarPanel::Heat), 260.0f);
  EXPECT_EQ(toolbar_panel_width(ToolbarPanel::RowHeight), 150.0f);
  EXPECT_EQ(toolbar_panel_width(ToolbarPanel::NumberFormat), 200.0f);
}

struct Flags {
  bool filter = false, heat = false, row_height = false, convert = false, number_format = false;
  PanelOpenFlags refs() { return {&filter, &heat, &row_height, &convert, &number_format}; }
};

TEST(ToolbarHost, PanelsWithoutTheirButtonClose) {
  Flags f;
  f.filter = f.heat = f.convert = f.number_format = true;
  ToolbarAnchors anchors;
  anchors.filter = Rect{1, 1, 2, 2};
  anchors.number_format = Rect{3, 3, 4, 4};
  const auto shown = settle_panel_flags(f.refs(), anchors, true);
  EXPECT_EQ(shown, (std::array<bool, 5>{true, false, false, false, true}));
  EXPECT_TRUE(f.filter);
  EXPECT_FALSE(f.heat);
  EXPECT_FALSE(f.convert);
  EXPECT_TRUE(f.number_format);
}

TEST(ToolbarHost, RowHeightPanelFollowsItsBoxClicksAndTheTab) {
  Flags f;
  ToolbarAnchors anchors;
  anchors.row_height = RowHeightAnchor{Rect{1, 1, 2, 2}, true};
  EXPECT_TRUE(settle_panel_flags(f.refs(), anchors, true)[2]);
  anchors.row_height->clicked = false;
  EXPECT_TRUE(settle_panel_flags(f.refs(), anchors, true)[2]) << "stays open without a click";
  anchors.row_height->clicked = true;
  EXPECT_FALSE(settle_panel_flags(f.refs(), anchors, true)[2]) << "a second click closes it";

  f.row_height = true;
  anchors.row_height->clicked = false;
  EXPECT_FALSE(settle_panel_flags(f.refs(), anchors, false)[2]) << "the last tab closed";
  EXPECT_FALSE(f.row_height);
  f.row_height = true;
  EXPECT_FALSE(settle_panel_flags(f.refs(), ToolbarAnchors{}, true)[2]);
  EXPECT_FALSE(f.row_height);
}

// A press outside is the kit's rule (tests/kit, ClosingRules); the host adds
// Escape, which closes every open panel of the frame wherever the pointer is.
TEST(ToolbarHost, CloseDecisions) {
  EXPECT_FALSE(panel_closes_on_key(PanelInput{}));
  PanelInput press;
  press.main_pressed = press.any_pressed = true;
  press.pointer = std::array<float, 2>{500, 500};
  EXPECT_FALSE(panel_closes_on_key(press));
  PanelInput esc;
  esc.escape_pressed = true;
  EXPECT_TRUE(panel_closes_on_key(esc));
}

TEST(ToolbarHost, FilterRowSelectionLastsUntilAnyPress) {
  std::optional<std::uint64_t> selected = 2;
  clear_filter_selection_on_press(selected, PanelInput{});
  EXPECT_EQ(selected, 2u);
  PanelInput press;
  press.any_pressed = true;  // inside the panel or not
  clear_filter_selection_on_press(selected, press);
  EXPECT_FALSE(selected);
}

TEST(ToolbarHost, PlaceholderHoverTexts) {
  EXPECT_EQ(needs_table_hover("Convert"), "Convert needs a loaded table.");
  EXPECT_EQ(unbuilt_hover("Freeze Rows"), "Freeze Rows. Not yet built.");
  EXPECT_TRUE(panel_toggle_highlighted(true, false));
  EXPECT_FALSE(panel_toggle_highlighted(false, false));
}

}  // namespace
}  // namespace velmora::ui
