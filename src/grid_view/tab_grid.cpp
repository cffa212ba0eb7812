// One grid pane: the banners stacked at the top, then the load-state
// placeholder or the table, the group figures request, and the dialogs.

#include "grid_view/tab_grid.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "grid_pane/pane_logic.hpp"
#include "grid_view/cell_delegate.hpp"
#include "grid_view/grid_frame.hpp"
#include "grid_view/grid_paint.hpp"
#include "grid_view/pane_dialogs.hpp"
#include "kit/icons.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"

namespace velmora::grid {

namespace {

// Each visible banner moves the content below it down by this much: with both showing, the table
// starts 56 points under the top of the area.
constexpr float kBannerHeight = 28.0f;
constexpr float kBannerInset = 10.0f;   // the message starts this far from the left
constexpr float kBannerItemGap = 8.0f;  // between the message and its button
constexpr std::string_view kReloadLabel = "Reload";
constexpr std::uint64_t kTagWatchBanner = 0x766c5f7761746368;  // "vl_watch"
constexpr std::uint64_t kTagPaneRegion = 0x766c5f70616e6521;   // "vl_pane!"

// The strip of a banner: window fill with a line along its bottom.
Rect banner_strip(ImDrawList* dl, const ui::Palette& pal, const kit::Rect& area, float y) {
  const Rect b{area.min.x, y, area.max.x, y + kBannerHeight};
  fill_rect(dl, b, pal[ui::pal::kWindowFill]);
  // Half a point up, the one-point line lies wholly inside the strip: for a strip from 0 to 28 it
  // is centred on 27.5 and covers 27 to 28.
  stroke_line(dl, b.min.x, b.max.y - 0.5f, b.max.x, b.max.y - 0.5f, pal[ui::pal::kBorder], 1.0f);
  return b;
}

// Takes `y` as the top of the strip and moves it to the bottom. With no banner `y` is left alone,
// so whatever comes next takes the space.
BannerAction disk_banner_strip(kit::DrawContext& dc, engine::TabDocument& tab,
                               const kit::Rect& area, float& y) {
  BannerAction action = BannerAction::None;
  const std::optional<DiskBanner> banner = disk_banner(tab);
  if (!banner) return action;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Palette& pal = dc.palette;
  const Rect b = banner_strip(dl, pal, area, y);
  const float cy = b.center().y;
  const ui::Rgba color = ui::ensure_contrast(pal[ui::pal::kWindowFill], pal[banner->colour]);
  // The painted width places the button: a text 200 wide in a strip starting at 0 puts Reload at
  // 10 + 200 + 8 = 218.
  const float text_w = paint_text_left(dc.kit, dl, banner->text, kit::Family::Proportional, 12.5f,
                                       color, b.min.x + kBannerInset, cy);
  ImGui::PushID(static_cast<int>(grid_widget_id(kTagWatchBanner, tab.tab_id)));
  if (banner->reload) {
    const float bh = kit::accent_button_size(dc.kit, kReloadLabel, false).y;
    ImGui::SetCursorScreenPos(
        ImVec2(b.min.x + kBannerInset + text_w + kBannerItemGap, cy - bh * 0.5f));
    if (kit::accent_button(dc.kit, pal, kReloadLabel, true, {}, false, false).clicked)
      action = BannerAction::Reload;
  }
  // A square at the right end, as wide as the strip is high, so the click target is much larger
  // than the icon.
  const Rect dismiss{b.max.x - 28.0f, b.min.y, b.max.x, b.max.y};
  kit::Response r = kit::interact(dc.kit, grid_widget_id(kTagWatchBanner, tab.tab_id, 1),
                                  {{dismiss.min.x, dismiss.min.y}, {dismiss.max.x, dismiss.max.y}},
                                  kit::Sense::Click);
  paint_text_centered(dc.kit, dl, utf8_of(kit::kIconClose), kit::Family::Lucide, 11.0f,
                      r.hovered ? pal[ui::pal::kText] : pal[ui::pal::kQuietIcon],
                      dismiss.center().x, cy);
  kit::show_tooltip_text(dc.kit, r, "Dismiss");
  // Tested after Reload, so Dismiss wins should both report a click in one frame.
  if (r.clicked) action = BannerAction::Dismiss;
  ImGui::PopID();
  y = b.max.y;
  return action;
}

void reshape_banner_strip(kit::DrawContext& dc, engine::TabDocument& tab, const kit::Rect& area,
                          float& y) {
  const std::optional<std::string> label = reshape_banner_label(tab, dc.now);
  if (!label) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Palette& pal = dc.palette;
  const Rect b = banner_strip(dl, pal, area, y);
  const float cy = b.center().y;
  // The spinner's box is 13 points square, from 10 to 23; the label at 31 leaves a gap of 8 after
  // it.
  kit::paint_spinner(dl, {{b.min.x + 10.0f, cy - 6.5f}, {b.min.x + 23.0f, cy + 6.5f}},
                     pal[ui::pal::kAccent], dc.kit.time());
  // Each frame asks for the next one while the banner is up; otherwise the spinner would stand
  // still until some other event caused a redraw.
  dc.kit.request_repaint();
  paint_text_left(dc.kit, dl, *label, kit::Family::Proportional, 12.0f, pal[ui::pal::kText],
                  b.min.x + 31.0f, cy);
  y = b.max.y;
}

// Fills the space left under the disk banner with either a spinner or a line of text. The spinner
// returns early and shows no text, and it requests repaints to keep turning.
void placeholder(kit::DrawContext& dc, const Placeholder& p, const kit::Rect& rest) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Palette& pal = dc.palette;
  const Rect b{rest.min.x, rest.min.y, rest.max.x, rest.max.y};
  if (p.kind == PlaceholderKind::Spinner) {
    const float s = kit::kDefaultSpinnerSize;
    kit::paint_spinner(dl,
                       {{b.center().x - s / 2, b.center().y - s / 2},
                        {b.center().x + s / 2, b.center().y + s / 2}},
                       ui::ensure_contrast(pal[ui::pal::kWindowFill], pal[ui::pal::kAccent]),
                       dc.kit.time());
    dc.kit.request_repaint();
    return;
  }
  // A palette colour is adjusted to stay readable on the window fill; without one the normal text
  // colour is used as it is.
  const ui::Rgba color = p.colour ? ui::ensure_contrast(pal[ui::pal::kWindowFill], pal[*p.colour])
                                  : dc.kit.style().values.text;
  paint_text_centered(dc.kit, dl, p.text, kit::Family::Proportional, 12.5f, color, b.center().x,
                      b.center().y);
}

}  // namespace

PaneOutcome show_tab_grid(kit::DrawContext& dc, vl_table::TableMemory& tables,
                          engine::TabDocument& tab, const kit::Rect& area,
                          const GridDisplayPrefs& prefs) {
  PaneOutcome out;
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  // The running top edge of the free space. The banner functions advance it, so the order of their
  // calls is the order on screen.
  float y = area.min.y;
  out.banner = disk_banner_strip(dc, tab, area, y);

  // While there is a placeholder, the reshape banner, the table and finish_pane_frame are all
  // skipped.
  if (const std::optional<Placeholder> p = load_placeholder(tab)) {
    placeholder(dc, *p, {{area.min.x, y}, area.max});
  } else {
    reshape_banner_strip(dc, tab, area, y);
    const ImRect rect(ImVec2(area.min.x, y), ImVec2(area.max.x, area.max.y));
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The id comes from the tab, not the screen position, so it stays the same when the pane moves
    // or a banner appears. Clipping to the window's own rectangle as well keeps the table from
    // painting outside a partly hidden pane.
    vl_table::Region region(
        vl_table::derive_id(kTagPaneRegion, vl_table::Salt::TableRegion, tab.tab_id), rect,
        vl_table::intersect(rect, window->ClipRect), window->DrawList);
    region.set_cursor(rect.Min);
    // Uses the same frame time as the reshape banner, so both judge the tab's state at one moment.
    const GridFrameResult r =
        show_grid_table(dc, tables, tab, region, prefs, pane_table_inputs(tab, dc.now));
    out.rows_drawn = r.rows_drawn;
    out.copy_requested = r.copy_requested;
    finish_pane_frame(tab);
  }

  // Both dialogs run whichever branch was taken, since each decides from the tab whether it is
  // open, and a load can pause with or without a table on screen.
  show_parse_error_dialog(dc, tab);
  out.hide_ragged_row_notice = show_ragged_notice(dc, tab, prefs.hide_ragged_row_notice);
  // Drawing moved the cursor; putting it back means the pane takes no part in the caller's layout
  // position.
  ImGui::SetCursorScreenPos(cursor);
  return out;
}

}  // namespace velmora::grid
