// The status bar's aggregates and zoom control driven by the pointer:
// copying a value's full text, opening the function picker, the zoom
// popup's steps and closing, and the file fields in a narrow right part.

#include <gtest/gtest.h>
#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "panels/panel_draw.hpp"

#include "panel_harness.hpp"
#include "panel_logic/agg_slots.hpp"
#include "panels/status_aggregates_view.hpp"
#include "panels/status_right_view.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;
using testing::select_cols;

TEST(StatusAggregatesView, ClickingAValueCopiesItsFullTextAndAHeaderOpensThePicker) {
  testing::PanelHarness p;
  auto tab = make_tab({{"n"}});
  // Selects column 0 alone; it is numeric, so its slots are the four listed below and the results
  // set by hand line up with them in that order.
  select_cols(tab, 0, 0);
  // Number: Sum, Average, Count, Unique.
  tab.agg_fast_results =
      agg::AggValues{agg::AggValue::of_number(0.1 + 0.2), agg::AggValue::of_number(1.5),
                     agg::AggValue::of_count(4), agg::AggValue::of_count(4)};
  Rect region{{0, 570}, {800, 600}};
  std::vector<std::vector<agg::AggFn>> recent;
  app::UiAction slot;
  auto ui = [&] { status_aggregates(p.dc, region, tab, recent, slot); };
  p.settle(ui);
  // Left edge of the first slot, past the group button and the gaps after it; both clicks below
  // are measured from here.
  float x = agg_group_button_width(p.dc.measure) + 6 + 1 + 6;
  float header = p.dc.measure(TextFamily::Proportional, kAggHeaderSize, "Sum");
  // Skipping the header's measured width plus a few points lands on the value. The same slot
  // clicked 2 points in, further down, hits the header instead.
  p.click(x + header + 4 + 3, region.center().y, ui);
  ASSERT_TRUE(p.outputs().clipboard.has_value());
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so a copy of a rounded display text such as 0.3
  // would fail here.
  EXPECT_EQ(*p.outputs().clipboard, "0.30000000000000004");

  p.click(x + 2, region.center().y, ui);
  EXPECT_EQ(tab.grid.agg_picker_slot, std::optional<std::uint64_t>(0));
  p.key(SDL_SCANCODE_ESCAPE, ui);
  EXPECT_FALSE(tab.grid.agg_picker_slot.has_value());
}

TEST(StatusAggregatesView, AnEmptyCustomSetDrawsNoSlot) {
  testing::PanelHarness p;
  auto tab = make_tab({{"n"}});
  select_cols(tab, 0, 0);
  tab.view.col_agg_group = {agg::AggGroupChoice::custom({})};
  // A leftover offset from a longer set: with no slots to page through, drawing must bring it back
  // to 0.
  tab.grid.agg_slot_offset = 5;
  Rect region{{0, 570}, {800, 600}};
  std::vector<std::vector<agg::AggFn>> recent;
  app::UiAction slot;
  p.settle([&] { status_aggregates(p.dc, region, tab, recent, slot); });
  EXPECT_EQ(tab.grid.agg_slot_offset, 0u);
}

TEST(StatusRightView, ThePopupStepsTheScalesAndClosesOnEscape) {
  testing::PanelHarness p;
  // The text scale starts away from 1.0 so that the reset is visible.
  float text_scale = 1.3f, ui_scale = 1.0f;
  bool open = false;
  std::optional<std::string> dismissed;
  StatusRightInputs in;
  // The inputs hold pointers, so the view writes straight into these locals and each later frame
  // reads the new values.
  in.dismissed = &dismissed;
  in.table_text_scale = &text_scale;
  in.interface_scale = &ui_scale;
  in.zoom_popup_open = &open;
  Rect rect{{300, 570}, {800, 600}};
  app::UiAction slot;
  auto ui = [&] { status_right_part(p.dc, rect, in, slot); };
  p.settle(ui);
  // The content is right-aligned, so its left edge is the right edge minus the natural width. Both
  // positions are taken once at scale 1.3 and reused after the reset.
  float left = rect.max.x - status_right_natural_width(p.dc, in);
  ZoomGroupWidths zw = zoom_group_widths(text_scale, p.dc.measure);
  // The percent box resets the table text only.
  p.click(left + zw.percent * 0.5f, rect.center().y, ui);
  EXPECT_FLOAT_EQ(text_scale, 1.0f);
  // The same spot opens, closes and reopens the popup, which leaves it open for Escape to close.
  p.click(left + zw.percent + 7, rect.center().y, ui);
  EXPECT_TRUE(open);
  p.click(left + zw.percent + 7, rect.center().y, ui);
  EXPECT_FALSE(open);
  p.click(left + zw.percent + 7, rect.center().y, ui);
  EXPECT_TRUE(open);
  p.key(SDL_SCANCODE_ESCAPE, ui);
  EXPECT_FALSE(open);
}

// Whether a vertex of colour `c` left of `x` is drawn where its clip lets it show.
bool shows_left_of(float x, ImU32 c) {
  // ImGui's draw data stays valid from the end of a frame until the next one begins, so call this
  // after a frame has been drawn.
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; l < d->CmdListsCount; ++l) {
    const ImDrawList* dl = d->CmdLists[l];
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        // Indices are relative to the command's own vertex offset, so both offsets are needed to
        // reach the right vertex.
        const ImDrawVert& v = dl->VtxBuffer[dl->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
        // Clipped text still leaves vertices outside, so position alone proves nothing. With x =
        // 560, a vertex at 500 under a clip starting at 560 does not count; under one starting at
        // 300 it does.
        if (v.col == c && v.pos.x < x && cmd.ClipRect.x < x) return true;
      }
  }
  return false;
}

TEST(StatusRightView, InANarrowRightPartFieldsShortenTheirValuesAndNothingPaintsOutside) {
  testing::PanelHarness p;
  float text_scale = 1.0f, ui_scale = 1.0f;
  bool open = false;
  std::optional<std::string> dismissed;
  engine::TabDocument tab = make_tab({{"n"}});
  tab.encoding.kind = engine::SourceEncoding::Kind::Detected;
  // Long enough to push the natural width past the 240 points of the rect below.
  tab.encoding.detected = "a-very-long-encoding-name-from-the-detector";
  StatusRightInputs in;
  in.dismissed = &dismissed;
  in.tab = &tab;
  in.table_text_scale = &text_scale;
  in.interface_scale = &ui_scale;
  in.zoom_popup_open = &open;
  Rect rect{{560, 570}, {800, 600}};
  app::UiAction slot;
  kit::WidgetId value_id = 0;
  auto ui = [&] {
    status_right_part(p.dc, rect, in, slot);
    // The id depends on the window being drawn, so it is taken inside the frame.
    value_id = panel_id("vl_file_field_value");
  };
  p.settle(ui);
  // Guards the premise: if everything fitted, the checks below would pass without any shortening.
  ASSERT_GT(status_right_natural_width(p.dc, in), rect.width());
  const kit::Response* value = p.h.kit.responses().previous(value_id);
  ASSERT_NE(value, nullptr) << "the encoding is a file field";
  EXPECT_GE(value->rect.min.x, rect.min.x) << "its value is shortened to the room left";
  EXPECT_GT(value->rect.width(), 0.0f);
  // The zoom percentage (in the text colour, like the values) lies beyond
  // the left edge and is clipped there.
  EXPECT_FALSE(shows_left_of(rect.min.x, kit::to_im_color(p.dc.palette[pal::kText])));
}

TEST(StatusRightView, ADismissedNoticeIsNotDrawnAndTheCloseBoxDismisses) {
  testing::PanelHarness p;
  float text_scale = 1.0f, ui_scale = 1.0f;
  bool open = false;
  std::optional<std::string> dismissed;
  StatusRightInputs in;
  in.notice = {UpdateNoticeKind::Kind::Failed, {}};
  in.dismissed = &dismissed;
  in.table_text_scale = &text_scale;
  in.interface_scale = &ui_scale;
  in.zoom_popup_open = &open;
  Rect rect{{100, 560}, {780, 590}};
  app::UiAction slot;
  auto ui = [&] { status_right_part(p.dc, rect, in, slot); };
  p.settle(ui);
  // The notice is rightmost; its close box ends 8 points before its right edge.
  p.click(rect.max.x - 16, rect.center().y, ui);
  // The click only reports an action carrying the notice's text; the test stores that text itself,
  // as the caller would.
  auto* d = std::get_if<app::ui_action::DismissUpdateNotice>(&slot);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text, "Update check failed");
  float with_notice = status_right_natural_width(p.dc, in);
  // The inputs point at this variable, so the next measurement already leaves the notice out and
  // comes out narrower.
  dismissed = d->text;
  EXPECT_LT(status_right_natural_width(p.dc, in), with_notice);
}

}  // namespace
}  // namespace velmora::ui
