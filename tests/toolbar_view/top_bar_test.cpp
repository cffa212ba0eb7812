// The top bar in a headless toolkit context: the "?" button and the modal
// windows' closing, every window drawn for several frames (a push/pop or
// begin/end mismatch aborts inside the toolkit), and the outcome applied to
// the application record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tabs.hpp"
#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "licenses/notices_asset.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "toolbar/top_bar.hpp"

namespace velmora::ui {
namespace {

class TopBarTest : public ::testing::Test {
 protected:
  TopBarTest() : frame_(input_, runner::Frame::Info{}, RepaintHandle(), widgets_) {}

  void draw() {
    kit::DrawContext dc{h_.kit, frame_, palette(app_.prefs.theme), kit::make_measurer(h_.kit),
                        Instant{}};
    last_ = top_bar(dc, app_, band_);
    requests_ = apply_top_bar_outcome(app_, last_, Instant{});
  }
  void run_frame() {
    h_.frame([&] { draw(); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      run_frame();
  }
  void press_escape() {
    h_.key(SDL_SCANCODE_ESCAPE, true);
    run_frame();
    h_.key(SDL_SCANCODE_ESCAPE, false);
    run_frame();
  }

  // Opens the top-level menu `label` of the menu bar, as its click would.
  void open_menu(const char* label) {
    ImGuiWindow* bar = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string_view(w->Name).find("##vl_menu_row") != std::string_view::npos) bar = w;
    ASSERT_NE(bar, nullptr);
    const ImGuiID id = ImHashStr(label, 0, ImHashStr("##menubar", 0, bar->ID));
    h_.frame([&] {
      ImGui::OpenPopupEx(id);
      draw();
    });
  }

  kit::testing::Headless h_;
  runner::FrameInput input_;
  runner::WidgetMemory widgets_;
  runner::Frame frame_;
  app::AppState app_;
  kit::Rect band_{{0, 0}, {800, 28}};
  TopBarOutcome last_;
  TopBarRequests requests_;
};

TEST_F(TopBarTest, HelpButtonOpensTheShortcutsWindowAndEscapeClosesIt) {
  frames(2);
  EXPECT_FALSE(app_.shortcuts_open);
  h_.click(800 - 13, 14, [&] { draw(); });
  EXPECT_TRUE(app_.shortcuts_open);
  h_.pointer(400, 300);  // inside the dialog, so no backdrop click is involved
  frames(4);
  EXPECT_TRUE(app_.shortcuts_open);
  press_escape();
  EXPECT_FALSE(app_.shortcuts_open);
  frames(2);
  EXPECT_FALSE(app_.shortcuts_open);
}

TEST_F(TopBarTest, EveryWindowDrawsAndABackdropPressClosesOnlyIt) {
  struct Case {
    const char* name;
    void (*open)(app::AppState&);
    bool (*is_open)(const app::AppState&);
  };
  const Case cases[] = {
      {"about", [](app::AppState& a) { a.about_open = true; },
       [](const app::AppState& a) { return a.about_open; }},
      {"licences",
       [](app::AppState& a) {
         a.licences = {true, std::nullopt, std::nullopt};
       },
       [](const app::AppState& a) { return a.licences.open; }},
      {"licences with an entry",
       [](app::AppState& a) {
         a.licences = {true, std::nullopt, 0};
       },
       [](const app::AppState& a) { return a.licences.open; }},
      {"shortcuts", [](app::AppState& a) { a.shortcuts_open = true; },
       [](const app::AppState& a) { return a.shortcuts_open; }},
  };
  ASSERT_FALSE(builtin_licence_notices().entries.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(app_);
    h_.pointer(400, 300);
    frames(4);
    EXPECT_TRUE(c.is_open(app_));
    // A press on the dimmed backdrop far from the centred dialog.
    h_.click(2, 598, [&] { draw(); });
    EXPECT_FALSE(c.is_open(app_));
    EXPECT_FALSE(app_.about_open || app_.shortcuts_open || app_.licences.open);
    frames(2);
  }
}

// The active child window whose name holds `part`, or null.
const ImGuiWindow* child_named(std::string_view part) {
  for (const ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos) return w;
  return nullptr;
}

// At 100 % on a screen 780 points wide the dialog is 560 wide and its
// descriptions wrap in their cells; 800 tall, it may grow to 680. The whole
// list fits, so the body does not scroll and "Show this list" shows whole.
TEST_F(TopBarTest, TheShortcutsWindowGrowsToItsWrappedRowsBeforeItsBodyScrolls) {
  ImGui::GetIO().DisplaySize = ImVec2(780, 800);
  app_.shortcuts_open = true;
  h_.pointer(390, 400);
  frames(6);
  const ImGuiWindow* body = child_named("vl_shortcuts_body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->ScrollMax.y, 0.0f);
  EXPECT_GT(body->ContentSize.y, 0.0f);
  ASSERT_NE(body->ParentWindow, nullptr);
  EXPECT_LE(body->ParentWindow->Size.y, 680.0f);
}

// An opened entry of many packages: its package line wraps within the list
// (nothing is cut at its edge) and its block has the indent's guide line.
TEST_F(TopBarTest, AnOpenedLicenceEntryWrapsItsPackagesInAnIndentWithItsGuideLine) {
  const LicenceNotices& notices = builtin_licence_notices();
  std::size_t widest = 0;
  for (std::size_t i = 0; i < notices.entries.size(); ++i)
    if (notices.entries[i].packages.size() > notices.entries[widest].packages.size()) widest = i;
  ASSERT_GE(notices.entries[widest].packages.size(), 8u);
  app_.licences = {true, std::nullopt, widest};
  h_.pointer(400, 300);
  frames(6);
  const ImGuiWindow* list = child_named("vl_lic_list");
  ASSERT_NE(list, nullptr);
  EXPECT_LE(list->ContentSize.x, list->InnerRect.GetWidth() + 0.5f)
      << "nothing wider than the list";
  const ImU32 stroke = kit::to_im_color(h_.kit.style().values.window_stroke.color);
  const float x = list->DC.CursorStartPos.x + 0.5f * ImGui::GetStyle().IndentSpacing;
  float lo = 1e9f, hi = -1e9f;
  for (const ImDrawVert& v : list->DrawList->VtxBuffer) {
    if (v.col != stroke || std::abs(v.pos.x - x) > 1.0f) continue;
    lo = std::min(lo, v.pos.y);
    hi = std::max(hi, v.pos.y);
  }
  EXPECT_GT(hi - lo, 40.0f) << "a guide line beside the block";
}

// The Settings menu is as wide as its widest row needs, in either density:
// no fixed minimum, and that row's label is not shortened.
TEST_F(TopBarTest, SettingsMenuIsAsWideAsItsWidestRow) {
  for (Density density : {Density::Compact, Density::Comfortable}) {
    SCOPED_TRACE(density == Density::Compact ? "compact" : "comfortable");
    h_.kit.apply_theme(Theme::Dark, density);
    h_.pointer(400, 500);
    frames(2);
    open_menu("Settings");
    frames(4);
    ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Active);
    const float widest = kit::list_row_width(h_.kit, "Automatically check for updates", {});
    for (const char* row : {"Compact Numbers", "Warn about extra columns"})
      EXPECT_LT(kit::list_row_width(h_.kit, row, {}), widest) << row;
    EXPECT_NEAR(menu->ContentSize.x, widest, 0.5f);
    EXPECT_NEAR(menu->Size.x, widest + 2 * ImGui::GetStyle().WindowPadding.x, 1.0f);
    h_.frame([&] {
      ImGui::ClosePopupToLevel(0, false);
      draw();
    });
  }
}

TEST(ApplyTopBarOutcome, SettingsAskForThemeAndZoomAndWindowsFollowTheOutcome) {
  app::AppState app;
  TopBarOutcome out;
  out.prefs = app.prefs;
  out.prefs->theme = Theme::Light;
  out.prefs->interface_scale = 1.5f;
  out.windows.about_open = false;
  out.windows.licences = {true, std::string("MIT"), std::nullopt};
  TopBarRequests req = apply_top_bar_outcome(app, out, Instant{});
  EXPECT_TRUE(req.apply_theme);
  EXPECT_EQ(req.interface_scale, 1.5f);
  EXPECT_EQ(app.prefs.theme, Theme::Light);
  EXPECT_TRUE(app.licences.open);
  EXPECT_EQ(app.licences.filter, "MIT");

  TopBarOutcome same;
  same.prefs = app.prefs;
  same.prefs->compact_numbers = !app.prefs.compact_numbers;
  req = apply_top_bar_outcome(app, same, Instant{});
  EXPECT_FALSE(req.apply_theme);
  EXPECT_FALSE(req.interface_scale);
  EXPECT_FALSE(app.licences.open);  // windows are always taken from the outcome
}

TEST(ApplyTopBarOutcome, MenuCommandsNeedATabAndActOnTheActiveOne) {
  app::AppState app;
  TopBarOutcome out;
  out.close_active_tab = true;
  out.edit_command = MenuCommand::SelectAll;
  out.open_search = grid::SearchMode::Goto;
  EXPECT_NO_FATAL_FAILURE(apply_top_bar_outcome(app, out, Instant{}));  // no tab: nothing

  engine::TabDocument a, b;
  a.tab_id = 1;
  b.tab_id = 2;
  app.tabs.push_back(std::move(a));
  app.tabs.push_back(std::move(b));
  app.split.is_split = true;
  app.split.panes = {0, 1};
  app.split.focused = 1;
  TopBarOutcome select;
  select.edit_command = MenuCommand::SelectAll;
  apply_top_bar_outcome(app, select, Instant{});
  EXPECT_EQ(app.tabs[1].grid.nav_command.code, grid::NavCode::SelectAll);
  EXPECT_EQ(app.tabs[0].grid.nav_command.code, grid::NavCode::None);

  TopBarOutcome close;
  close.close_active_tab = true;
  apply_top_bar_outcome(app, close, Instant{});
  ASSERT_EQ(app.tabs.size(), 1u);
  EXPECT_EQ(app.tabs[0].tab_id, 1u);
}

}  // namespace
}  // namespace velmora::ui
