// The status bar's left part, headless: a duplicate still waiting for its
// source shows its spinner and nothing else, no aggregate section beside it.

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/frame_update_indicator.hpp"
#include "app_window/status_bar_view.hpp"
#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "style/style.hpp"

namespace velmora::app::window {
namespace {

// Whether the bar draws anything right of the spinner in its left half
// (the right part, file chips and zoom, lies beyond x = 400).
bool drawn_right_of_spinner(AppState& app, Instant now) {
  kit::testing::Headless h;
  runner::FrameInput input;
  runner::WidgetMemory widgets;
  runner::Frame frame(input, runner::Frame::Info{}, RepaintHandle(), widgets);
  const UpdateIndicator indicator;
  const std::optional<std::string> notice;
  const kit::Rect bar{{0, 570}, {800, 600}};
  int vertices = 0;
  for (int i = 0; i < 3; ++i) {
    h.frame([&] {
      kit::DrawContext dc{h.kit, frame, ui::palette(app.prefs.theme), kit::make_measurer(h.kit),
                          now};
      const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      draw_status_bar(dc, app, bar, {indicator, notice});
      vertices = 0;
      const ImDrawList& dl = *ImGui::GetWindowDrawList();
      for (int v = before; v < dl.VtxBuffer.Size; ++v) {
        const ImVec2 p = dl.VtxBuffer[v].pos;
        if (p.x > 40 && p.x < 400 && p.y > bar.min.y) ++vertices;
      }
    });
  }
  return vertices > 0;
}

TEST(StatusBar, AWaitingDuplicateShowsItsSpinnerAlone) {
  AppState app;
  app.tabs.push_back(ui::testing::make_tab({{"qty"}, {"name", false}}, 4));
  const Instant now = Instant{} + std::chrono::seconds(10);
  EXPECT_TRUE(drawn_right_of_spinner(app, now)) << "a loaded tab shows its chips and aggregates";
  app.tabs[0].pending_duplicate = engine::PendingDuplicate{99, Instant{}};
  EXPECT_FALSE(drawn_right_of_spinner(app, now));
}

// At a fractional scale the last chip's glyphs, placed on pixels, may end
// past the rectangle they were measured for: nothing the bar draws at its
// right end is clipped away.
TEST(StatusBar, TheLastChipIsDrawnWholeAtFractionalScales) {
  for (const float scale : {0.8f, 1.1f, 1.3f}) {
    SCOPED_TRACE(scale);
    kit::testing::Headless h;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.DisplaySize = ImVec2(1280.0f / scale, 800.0f / scale);
    AppState app;
    app.tabs.push_back(ui::testing::make_tab({{"qty"}}, 4));
    runner::FrameInput input;
    runner::WidgetMemory widgets;
    runner::Frame frame(input, runner::Frame::Info{}, RepaintHandle(), widgets);
    const UpdateIndicator indicator;
    const std::optional<std::string> notice;
    const kit::Rect bar{{0, io.DisplaySize.y - 30}, {io.DisplaySize.x, io.DisplaySize.y}};
    float cut = 0.0f;
    for (int i = 0; i < 3; ++i) {
      if (h.kit.fonts().needs_rebuild() || h.kit.fonts().pixels_per_point() != scale)
        h.kit.fonts().rebuild(*io.Fonts, scale);
      h.frame([&] {
        kit::DrawContext dc{h.kit, frame, ui::palette(app.prefs.theme), kit::make_measurer(h.kit),
                            Instant{}};
        ImDrawList& dl = *ImGui::GetWindowDrawList();
        const int first_cmd = dl.CmdBuffer.Size - 1;
        draw_status_bar(dc, app, bar, {indicator, notice});
        dl._PopUnusedDrawCmd();
        cut = 0.0f;
        // The rightmost 40 points: the file format chip.
        for (int c = std::max(first_cmd, 0); c < dl.CmdBuffer.Size; ++c) {
          const ImDrawCmd& cmd = dl.CmdBuffer[c];
          for (unsigned e = 0; e < cmd.ElemCount; ++e) {
            const ImDrawVert& v = dl.VtxBuffer[static_cast<int>(
                cmd.VtxOffset + dl.IdxBuffer[static_cast<int>(cmd.IdxOffset + e)])];
            if (v.pos.x > bar.max.x - 40) cut = std::max(cut, v.pos.x - cmd.ClipRect.z);
          }
        }
        dl.AddDrawCmd();
      });
    }
    EXPECT_LE(cut, 0.0f) << "drawn " << cut << " points past the clip";
  }
}

}  // namespace
}  // namespace velmora::app::window
