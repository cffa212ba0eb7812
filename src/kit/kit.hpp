#pragma once
// The kit context: fonts, the layout cache, widget responses, tooltip and
// auto-id state, the theme, and what the frame asks of the runner (repaints,
// URLs to open). One per ImGui context; everything is main-thread only.
//
// Per frame: begin_frame() after ImGui::NewFrame(), widgets, end_frame()
// before ImGui::Render(); then take_repaint() and hand it to the runner.
// end_frame closes the popup on top on an Escape nothing took, and asks for
// the frames ImGui needs to finish showing what this frame began.
// Between frames: when fonts().needs_rebuild(), have the runner rebuild the
// atlas (it calls fonts().build(atlas, ppp) through the application).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/font_set.hpp"
#include "kit/layout_cache.hpp"
#include "kit/response.hpp"
#include "kit/row_focus.hpp"
#include "kit/theme.hpp"

namespace velmora::kit {

struct TooltipState {
  WidgetId hover_id = 0;
  double hover_start = 0;
  double last_shown = -1e9;                // when a tooltip was last on screen
  bool touched = false;                    // a tooltip-capable widget was hovered this frame
  int pushed_colors = 0, pushed_vars = 0;  // style pushes of the open tooltip
};

struct RegionState {
  Vec2 work_max, content_max;  // the window's rectangles to restore
  bool options_clip = false;
  bool disabled = false;
};

struct LayerState {
  std::vector<bool> area_clipped;  // per begun area: whether it pushed a clip rectangle
  std::vector<RegionState> regions;
  WidgetId last_ended_area = 0;  // the window of the area end_area ended last
};

struct KitFrameInput {
  // Opens a URL in the browser (the runner's launcher); may be empty.
  std::function<void(std::string_view)> open_url;
};

class Kit {
 public:
  struct Repaint {
    bool now = false;
    std::optional<double> after_s;
  };

  explicit Kit(FontDefinitions defs = program_font_definitions());
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  FontSet& fonts() { return fonts_; }
  LayoutCache& layouts() { return layouts_; }
  ResponseMemory& responses() { return responses_; }
  TooltipState& tooltips() { return tooltips_; }
  LayerState& layers() { return layers_; }
  RowFocus& row_focus() { return row_focus_; }

  void begin_frame(KitFrameInput in = {});
  void end_frame();

  // Sets ImGui's style and the kit's own theme values.
  void apply_theme(ui::Theme theme, ui::Density density);
  const KitStyle& style() const { return style_; }
  const ui::Palette& palette() const { return style_.palette(); }

  // Lays `job` out through the cache (recording glyphs the atlas lacks).
  std::shared_ptr<const Galley> layout(const LayoutJob& job);
  float pixels_per_point() const { return fonts_.pixels_per_point(); }
  double time() const;

  // Ids for widgets without an explicit one: the n-th auto id under the
  // current ID-stack top this frame, so they stay put while the UI's shape
  // does and never depend on label text.
  WidgetId auto_id();

  void request_repaint() { repaint_.now = true; }
  void request_repaint_after(double seconds);
  Repaint take_repaint();

  void open_url(std::string_view url);
  // URLs opened this frame (kept even without a launcher; tests read them).
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

 private:
  FontSet fonts_;
  LayoutCache layouts_;
  ResponseMemory responses_;
  TooltipState tooltips_;
  LayerState layers_;
  RowFocus row_focus_;
  KitStyle style_;
  KitFrameInput frame_in_;
  std::unordered_map<WidgetId, int> auto_counters_;
  void close_top_popup_on_escape();
  void request_frames_imgui_needs();

  Repaint repaint_;
  std::vector<std::string> opened_urls_;
  int popups_at_begin_ = 0;  // ImGui's open popups when the frame began
};

}  // namespace velmora::kit
