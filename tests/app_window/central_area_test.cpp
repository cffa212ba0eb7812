// Split view, headless: a press inside a pane's table moves the focus to that
// pane, the divider is dragged between its 220-point limits over the panes'
// child windows, and a pane's cell menu copies that pane's tab.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/split_view.hpp"
#include "app_window/central_area_view.hpp"
#include "kit/draw_context.hpp"
#include "kit/kit.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "runner/frame_passes.hpp"
#include "runner/headless_gui.hpp"
#include "runner/store.hpp"
#include "style/style.hpp"
#include "view/column_settings.hpp"
#include "vl_table/memory.hpp"

namespace velmora::app::window {
namespace {

using runner::testing::button_event;
using runner::testing::motion_event;

// The 3 passed for the column settings matches the three entries given to make_tab.
engine::TabDocument pane_tab(std::uint64_t id) {
  engine::TabDocument tab = ui::testing::make_tab({{"alpha"}, {"beta"}, {"gamma"}}, 40);
  view::reset_column_settings(tab.view, 3);
  tab.tab_id = id;
  return tab;
}

// Runs the central area without a real window. Tests push input events into the collector, and
// each show() consumes them in one simulated frame that draws into app_ and requests_. Time comes
// from now_ and dt_ rather than a clock, so timing does not depend on the machine.
class CentralArea : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context has to come first: GetIO and the font setup below work on the current one.
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing its settings file, so no window layout carries over from
    // one run to the next.
    io.IniFilename = nullptr;
    runner::install_imgui_platform(io);
    kit_.apply_theme(ui::Theme::Dark, ui::Density::Compact);
    kit_.fonts().rebuild(*io.Fonts, 1.0f);
    app_.tabs.push_back(pane_tab(1));
    app_.tabs.push_back(pane_tab(2));
    app_.split = SplitView{true, 0, {0, 1}};
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  // One presented frame of the central area over the whole display.
  void show() {
    using namespace runner;
    // Done before the first NewFrame, so the passes of this frame all draw with the same fonts.
    if (kit_.fonts().needs_rebuild()) kit_.fonts().rebuild(*ImGui::GetIO().Fonts, 1.0f);
    runner::FrameInput in = collector_.take_frame(now_, 1.0f);
    now_ += dt_;
    in.dt = dt_;
    Frame frame(in, Frame::Info{}, RepaintHandle(), widgets_);
    ImGuiIO& io = ImGui::GetIO();
    PassSteps steps;
    steps.begin = [&](int pass) {
      // A frame may take several passes, but only the first advances time by dt_. Later ones pass
      // a tiny step, because ImGui requires a positive delta after its first frame and a full one
      // would run its timers too fast.
      feed_imgui(io, collector_, in, {display_.x, display_.y, 1.0f, pass == 0 ? dt_ : 1e-4f});
      ImGui::NewFrame();
      hide_consumed_from_imgui(io, collector_, in);
      // Position and size apply to the next Begin, so they must be set before it. With the host at
      // the origin, the coordinates in the tests are display coordinates.
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(display_);
      ImGui::Begin("host", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                       ImGuiWindowFlags_NoScrollWithMouse);
    };
    // Closes a pass whose result is thrown away: EndFrame finishes the ImGui frame without
    // producing draw data. The pass that is kept is closed after run_frame_passes instead, by
    // Render, which ends the frame itself. Each NewFrame needs exactly one of these two ends.
    steps.drop = [this] {
      ImGui::End();
      kit_.end_frame();
      ImGui::EndFrame();
    };
    requests_ = {};
    run_frame_passes(frame, steps, [&](Frame& f) {
      kit_.begin_frame({});
      kit::DrawContext dc{kit_, f, ui::palette(ui::Theme::Dark), kit::make_measurer(kit_),
                          Instant{}};
      draw_central_area(dc, app_, tables_, {{0, 0}, {display_.x, display_.y}}, overlay_open_,
                        requests_);
    });
    ImGui::End();
    kit_.end_frame();
    in.set_consume_hook(nullptr);
    ImGui::Render();
    // The requests are cleared at the start of the next show(), so a copy request has to be saved
    // here for a test that draws more frames before checking it.
    if (requests_.copy_selection) copy_asked_ = requests_.copy_tab;
  }
  // ImGui windows and popups can need more than one frame to get their final size and place, so
  // tests let the layout settle before they aim at a point.
  void settle(int frames = 4) {
    for (int i = 0; i < frames; ++i)
      show();
  }
  // Motion, press and release each get a frame of their own: the item must be seen as hovered
  // before the press, and the release has to come in a later frame than the press.
  void click(float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    push(motion_event(ix, iy));
    show();
    push(button_event(true, ix, iy, button));
    show();
    push(button_event(false, ix, iy, button));
    show();
  }
  void drag(float from_x, float to_x, float y) {
    const int iy = static_cast<int>(y);
    push(motion_event(static_cast<int>(from_x), iy));
    show();
    push(button_event(true, static_cast<int>(from_x), iy));
    show();
    // Moves in quarters, so the view sees a continuing drag: from 500 to 400 the pointer stops at
    // 475, 450, 425 and 400.
    for (int i = 1; i <= 4; ++i) {
      push(
          motion_event(static_cast<int>(from_x + (to_x - from_x) * static_cast<float>(i) / 4), iy));
      show();
    }
    push(button_event(false, static_cast<int>(to_x), iy));
    show();
    show();
  }
  float divider() const { return divider_x(0, display_.x, app_.split.ratio); }
  // ASSERT_TRUE works only in a function returning void, and a failure leaves just this helper;
  // the calling test goes on.
  void push(const SDL_Event& e) { ASSERT_TRUE(collector_.push(e)); }

  // At a width of 1000 the divider starts at 500 and its limits are 220 and 780, the numbers the
  // tests below rely on.
  ImVec2 display_{1000, 600};
  float dt_ = 1.0f / 60;
  double now_ = 1.0;
  bool overlay_open_ = false;
  AppState app_;
  ShellRequests requests_;
  // The tab of the last frame's copy request (inner none: the active tab).
  std::optional<std::optional<std::size_t>> copy_asked_;
  runner::InputCollector collector_;
  runner::WidgetMemory widgets_;
  // Holds a pointer to widgets_ and so must be declared after it: members are destroyed in reverse
  // order, and the memory pointed to has to outlive this one.
  vl_table::TableMemory tables_{&widgets_};
  kit::Kit kit_;

 private:
  ImGuiContext* ctx_ = nullptr;
};

TEST_F(CentralArea, APressOnACellMovesTheFocusToItsPaneUnlessAnOverlayIsOpen) {
  settle();
  overlay_open_ = true;
  // x = 640 is right of the divider at 500 and so over the right pane, while x = 140 is over the
  // left one.
  click(640, 150);
  EXPECT_EQ(app_.split.focused, 0) << "a press under an open panel leaves the focus";

  overlay_open_ = false;
  click(640, 120);
  EXPECT_EQ(app_.split.focused, 1);
  EXPECT_TRUE(app_.split.is_split);
  EXPECT_TRUE(app_.tabs[1].grid.selection) << "the press also reached the right pane's grid";
  EXPECT_FALSE(app_.tabs[0].grid.selection);
  EXPECT_EQ(active_tab_index(app_.split, app_.tabs.size()), 1u);

  click(140, 120);
  EXPECT_EQ(app_.split.focused, 0);
  click(divider(), 300);
  EXPECT_EQ(app_.split.focused, 0) << "a press on the divider belongs to no pane";
}

TEST_F(CentralArea, TheDividerDragsOverThePanesAndStopsAtItsLimits) {
  settle();
  ASSERT_FLOAT_EQ(divider(), 500.0f);
  drag(500, 400, 300);
  EXPECT_NEAR(divider(), 400.0f, 1.0f);
  EXPECT_EQ(app_.split.focused, 0);

  // The pointer ends at 30, far beyond the limit, but the divider stops at 220. The next drag
  // grabs it there and moves 50 to the right, which must give 270 without first making up the
  // distance lost past the limit.
  drag(400, 30, 300);  // past the left limit
  EXPECT_FLOAT_EQ(divider(), 220.0f);
  drag(220, 270, 300);  // and back: it moves at once
  EXPECT_NEAR(divider(), 270.0f, 1.0f);

  drag(270, 990, 300);  // past the right limit
  EXPECT_FLOAT_EQ(divider(), 780.0f);
}

TEST_F(CentralArea, ThePanesCellMenuCopiesThatPanesTab) {
  settle();
  // Both panes need a selection. If only the left one had it, a copy that went by the focus could
  // not be told from one that went by the menu's pane.
  click(140, 120);  // a cell of each pane is selected; the right one has the focus
  click(640, 120);
  ASSERT_EQ(app_.split.focused, 1);
  click(140, 120, SDL_BUTTON_RIGHT);  // the left pane's cell menu
  settle(2);
  // The public API does not expose the open popups, so the test reads ImGui's internal stack to
  // find where the menu was placed.
  const ImGuiContext& g = *GImGui;
  ASSERT_GT(g.OpenPopupStack.Size, 0) << "the cell menu opened";
  const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
  // A popup's window pointer can be null until the popup has been drawn, and the next lines read
  // its position.
  ASSERT_TRUE(menu);
  // "Copy" is the menu's first item.
  const float x = menu->Pos.x + 40, y = menu->Pos.y + ImGui::GetStyle().WindowPadding.y + 8;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  push(motion_event(ix, iy));
  show();
  push(button_event(true, ix, iy));
  show();
  push(button_event(false, ix, iy));
  show();
  ASSERT_TRUE(copy_asked_) << "Copy was chosen";
  // The request must name tab 0 outright. An empty inner value would mean the active tab, and that
  // is tab 1 here because the right pane still has the focus.
  EXPECT_EQ(*copy_asked_, std::optional<std::size_t>(0));
  EXPECT_EQ(app_.split.focused, 1) << "a secondary press leaves the focus";
}

}  // namespace
}  // namespace velmora::app::window
