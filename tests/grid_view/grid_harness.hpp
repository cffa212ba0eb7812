#pragma once
// Headless frames of a tab's grid: the kit's fonts baked into an ImGui
// context without a window, input built as SDL events and taken through the
// runner's event layer and frame passes, as the running program takes it.

#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "grid_view/grid_frame.hpp"
#include "grid_view/tab_grid.hpp"
#include "kit/draw_context.hpp"
#include "kit/kit.hpp"
#include "runner/frame_passes.hpp"
#include "runner/headless_gui.hpp"
#include "runner/store.hpp"
#include "style/style.hpp"
#include "vl_table/ids.hpp"
#include "vl_table/memory.hpp"
#include "vl_table/region.hpp"
#include "vl_table/table.hpp"

namespace velmora::grid::testing {

using runner::testing::button_event;
using runner::testing::key_event;
using runner::testing::motion_event;

class GridHarness : public ::testing::Test {
 protected:
  static constexpr vl_table::Id kTagPaneRegion = 0x766c5f70616e6521;  // as the pane names it

  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    runner::install_imgui_platform(io);
    kit_.apply_theme(ui::Theme::Dark, ui::Density::Compact);
    kit_.fonts().rebuild(*io.Fonts, 1.0f);
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  void push(const SDL_Event& e) { ASSERT_TRUE(collector_.push(e)); }

  // One presented frame drawing `tab` over the whole display.
  void show(engine::TabDocument& tab) {
    using namespace runner;
    if (kit_.fonts().needs_rebuild() || fonts_ppp_ != pixels_per_point_) {
      kit_.fonts().rebuild(*ImGui::GetIO().Fonts, pixels_per_point_);
      fonts_ppp_ = pixels_per_point_;
    }
    FrameInput in = collector_.take_frame(now_, 1.0f);
    now_ += dt_;
    in.dt = dt_;
    Frame::Info info;
    info.pixels_per_point = pixels_per_point_;
    info.interface_scale = pixels_per_point_;
    Frame frame(in, info, RepaintHandle(), widgets_);
    ImGuiIO& io = ImGui::GetIO();
    PassSteps steps;
    steps.begin = [&](int pass) {
      feed_imgui(io, collector_, in,
                 {display_.x, display_.y, pixels_per_point_, pass == 0 ? dt_ : 1e-4f});
      ImGui::NewFrame();
      hide_consumed_from_imgui(io, collector_, in);
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(display_);
      ImGui::Begin("host", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                       ImGuiWindowFlags_NoScrollWithMouse);
    };
    steps.drop = [this] {
      ImGui::End();
      kit_.end_frame();
      ImGui::EndFrame();
    };
    run_frame_passes(frame, steps, [&](Frame& f) {
      kit_.begin_frame({});
      kit::DrawContext dc{kit_, f, ui::palette(ui::Theme::Dark), kit::make_measurer(kit_),
                          Instant{}};
      outcome_ = show_tab_grid(dc, tables_, tab, {{0, 0}, {display_.x, display_.y}}, prefs_);
    });
    ImGui::End();
    kit_.end_frame();
    in.set_consume_hook(nullptr);
    ImGui::Render();
  }
  void settle(engine::TabDocument& tab, int frames = 4) {
    for (int i = 0; i < frames; ++i)
      show(tab);
  }

  // The widget's identity of the tab's table, as the pane builds it.
  static vl_table::Id table_of(const engine::TabDocument& tab) {
    const vl_table::Id region =
        vl_table::derive_id(kTagPaneRegion, vl_table::Salt::TableRegion, tab.tab_id);
    return vl_table::derive_id(region, vl_table::Salt::Table, tab.tab_id);
  }
  // The centre of the resize handle on the right border of data column `column`.
  std::optional<ImVec2> border_handle(const engine::TabDocument& tab, std::uint64_t column) {
    const vl_table::Id table = table_of(tab);
    const vl_table::TableTemp* temp = tables_.find_temp(table);
    if (!temp) return std::nullopt;
    auto it = temp->handles.find(
        vl_table::derive_id(table, vl_table::Salt::Handle, column_width_id(column)));
    if (it == temp->handles.end()) return std::nullopt;
    if (!it->second.rect) return std::nullopt;
    const ui::Vec2 c = it->second.rect->center();
    return ImVec2(c.x, c.y);
  }
  // The width in points the widget holds for data column `column`.
  std::optional<float> stored_width(const engine::TabDocument& tab, std::uint64_t column) {
    std::optional<vl_table::TableState> s = tables_.load_table_state(table_of(tab));
    if (!s) return std::nullopt;
    auto it = s->col_widths.find(column_width_id(column));
    if (it == s->col_widths.end()) return std::nullopt;
    return it->second;
  }

  // The table's scroll area: the active child window with the most content.
  static const ImGuiWindow* scroll_area() {
    const ImGuiWindow* best = nullptr;
    for (const ImGuiWindow* w : GImGui->Windows)
      if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) &&
          (!best || w->ContentSize.y > best->ContentSize.y))
        best = w;
    return best;
  }

  // Press at `from`, move to `to` in `steps` frames, release there.
  // With `last_move_with_release` the final move comes in the release's frame.
  void drag(engine::TabDocument& tab, ImVec2 from, ImVec2 to, int steps = 4,
            bool last_move_with_release = false) {
    auto at = [](ImVec2 p) {
      return std::pair<int, int>(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    auto [x0, y0] = at(from);
    push(motion_event(x0, y0));
    show(tab);
    push(button_event(true, x0, y0));
    show(tab);
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(steps);
      auto [x, y] = at(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
      push(motion_event(x, y));
      if (i < steps || !last_move_with_release) show(tab);
    }
    auto [x1, y1] = at(to);
    push(button_event(false, x1, y1));
    show(tab);
    show(tab);
  }

  ImVec2 display_{800, 600};       // points
  float pixels_per_point_ = 1.0f;  // the UI size
  float dt_ = 1.0f / 60;
  double now_ = 1.0;
  runner::InputCollector collector_;
  runner::WidgetMemory widgets_;
  vl_table::TableMemory tables_{&widgets_};
  kit::Kit kit_;
  GridDisplayPrefs prefs_;
  PaneOutcome outcome_;  // what the last frame's pane returned

 private:
  ImGuiContext* ctx_ = nullptr;
  float fonts_ppp_ = 1.0f;
};

}  // namespace velmora::grid::testing
