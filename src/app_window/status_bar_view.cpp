/*
 * Draws the status bar in two parts and returns at most one action. draw_status_bar measures the
 * right part first, gives the left what remains and clips it there, so crowded chips are cut off
 * before the divider. left_part walks a Row from left to right, and the place where it ends
 * decides whether the aggregates are still drawn. Both parts can report an action; the right one
 * wins.
 */
#include "app_window/status_bar_view.hpp"

#include <algorithm>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/copy_selection.hpp"
#include "app_model/tabs.hpp"
#include "app_window/paint.hpp"
#include "app_window/type_chip_popover.hpp"
#include "engine/conversion_notice.hpp"
#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"
#include "panel_logic/status_texts.hpp"
#include "panel_logic/update_notice.hpp"
#include "panels/status_aggregates_view.hpp"
#include "panels/status_right_view.hpp"
#include "runner/frame.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::app::window {

namespace {

constexpr float kChipSize = 11.5f;

// The fixed name seeds the hash of the key and ImGui's id stack plays no part, so a name and key
// together must stand for one widget in a frame.
kit::WidgetId id_of(const char* fixed, std::uint64_t key = 0) {
  return ImHashData(&key, sizeof key, ImHashStr(fixed));
}

ui::Rgba legible(const ui::Palette& p, std::size_t n) {
  return ui::ensure_contrast(p[ui::pal::kWindowFill], p[n]);
}

// Lays items out left to right (or right to left) along the bar's centre line.
class Row {
 public:
  Row(kit::Kit& kit, float x, float limit, float cy, bool rightwards, float gap)
      : kit_(kit), x_(x), limit_(limit), cy_(cy), rightwards_(rightwards), gap_(gap) {}

  // The rectangle for an item of `size`, after the gap.
  kit::Rect take(kit::Vec2 size) {
    // The gap goes before each item except the first. With gap 6, a 40 wide item placed at 12
    // covers 12 to 52 and the next starts at 58; leftwards from 200 it covers 160 to 200 and the
    // next ends at 154.
    if (!first_) x_ += rightwards_ ? gap_ : -gap_;
    first_ = false;
    float x0 = rightwards_ ? x_ : x_ - size.x;
    x_ = rightwards_ ? x_ + size.x : x_ - size.x;
    return {{x0, cy_ - size.y * 0.5f}, {x0 + size.x, cy_ + size.y * 0.5f}};
  }
  kit::Response chip(std::string_view text, ui::Rgba color, kit::WidgetId id) {
    auto g = text_galley(kit_, text, kit::Family::Monospace, kChipSize, color);
    kit::Rect r = take(g->size());
    kit::paint_galley(kit_, ImGui::GetWindowDrawList(), r.min, *g);
    return kit::interact(kit_, id, r, kit::Sense::Hover);
  }
  void separator(const ui::Palette& p) {
    kit::Rect r = take({1, 13});
    ui::Rgba c = ui::scaled(p[ui::pal::kQuietIcon], 0.55f);
    line(ImGui::GetWindowDrawList(), {r.min.x + 0.5f, r.center().y - 6.5f},
         {r.min.x + 0.5f, r.center().y + 6.5f}, c);
  }
  float x() const { return x_; }
  float limit() const { return limit_; }  // the far edge items are laid out towards

 private:
  kit::Kit& kit_;
  float x_, limit_, cy_;
  bool rightwards_;
  float gap_;
  bool first_ = true;
};

// The loading and copying spinners can show in the same frame, so the copying one passes its own
// id; with a shared id ImGui could not tell the two apart.
void spinner_item(kit::Kit& kit, Row& row, const ui::Palette& p, std::string_view hover,
                  const char* id = "vl_status_spinner") {
  kit::Rect r = row.take({13, 13});
  kit::SpinnerOptions o;
  o.size = 13;
  o.color = p[ui::pal::kAccent];
  kit::Response s = kit::spinner_in(kit, r, o);
  s = kit::interact(kit, id_of(id), r, kit::Sense::Hover);
  kit::show_tooltip_text(kit, s, hover);
}

// Without a tab, or while a duplicate waits for its source, this returns early and adds neither
// the type chip nor the separators.
void left_part(kit::DrawContext& dc, AppState& app, Row& row, const StatusBarInputs& in) {
  kit::Kit& kit = dc.kit;
  const ui::Palette& p = dc.palette;
  engine::TabDocument* tab = active_tab(app);
  if (!tab) {
    row.chip("no file", p[ui::pal::kQuietIcon], id_of("vl_status_nofile"));
    return;
  }
  if (tab->pending_duplicate) {
    // The spinner is held back for the first 500 ms, so a short wait shows nothing. Until then a
    // later frame is requested, since without input none may come to show it.
    if (dc.now - tab->pending_duplicate->requested_at >= std::chrono::milliseconds(500)) {
      spinner_item(kit, row, p, "Duplicating \u2014 waiting for the source tab to finish loading");
    } else {
      kit.request_repaint_after(0.5);
    }
    return;
  }
  row.chip(ui::rows_columns_chip_text(*tab), p[ui::pal::kText], id_of("vl_status_rows"));
  if (engine::is_loading(tab->load_status)) {
    spinner_item(kit, row, p, "Loading the file");
  } else if (auto chip = ui::load_state_chip(*tab)) {
    const std::size_t colour =
        chip->kind == ui::LoadChipKind::Paused ? ui::pal::kOrange : ui::pal::kRed;
    auto r = row.chip(chip->text, legible(p, colour), id_of("vl_status_load_state"));
    kit::show_tooltip_text(kit, r, chip->hover);
  }
  if (tab->lossy) {
    auto r = row.chip("lossy", legible(p, ui::pal::kOrange), id_of("vl_status_lossy"));
    kit::show_tooltip_text(
        kit, r, "Parse errors were skipped; some cells may be empty and saving may lose data");
  }
  if (auto text = engine::auto_type_notice_text(*tab, tab->gui_context)) {
    auto r = row.chip(*text, p[ui::pal::kSecondaryText], id_of("vl_status_autotype"));
    // The text lists every auto-typed column: a wide table has hundreds of
    // thousands, so it is built only while the chip is under the pointer.
    if (r.hovered) kit::show_tooltip_text(kit, r, ui::auto_type_hover_text(*tab));
  }
  if (auto notice = ui::dropped_rules_notice(*tab, dc.now)) {
    // Asks for a frame at the moment the notice expires, so the chip can go away even when the
    // user does nothing.
    kit.request_repaint_after(std::chrono::duration<double>(notice->expires - dc.now).count());
    if (!notice->text.empty())
      row.chip(notice->text, legible(p, ui::pal::kOrange), id_of("vl_status_dropped"));
  }
  // What the last conversion lost or could not do; long texts (several
  // refused columns) are shortened, the whole text is the hover text.
  if (auto text = engine::conversion_notice_text(*tab, tab->gui_context)) {
    // The chip may take half of the room left in the row, but at least 160: with 400 left it gets
    // 200, with 200 left it gets 160.
    const float room = std::max(0.5f * (row.limit() - row.x()), 160.0f);
    const std::string shown =
        kit::ellipsize_to_width(kit, *text, kit::Family::Monospace, kChipSize, room);
    auto r = row.chip(shown, legible(p, ui::pal::kOrange), id_of("vl_status_conversion"));
    if (shown != *text) kit::show_tooltip_text(kit, r, *text);
  }
  // Looks at every tab, so a running copy keeps showing after the user switches to another one.
  if (std::any_of(app.tabs.begin(), app.tabs.end(), copy_running)) {
    spinner_item(kit, row, p, "Copying the selection to the clipboard", "vl_status_copy_spinner");
    row.chip("Copying\u2026", p[ui::pal::kSecondaryText], id_of("vl_status_copy"));
  }
  if (in.notice) row.chip(*in.notice, legible(p, ui::pal::kOrange), id_of("vl_status_notice"));
  row.separator(p);
  const auto chip = ui::type_chip(*tab);
  ui::settle_type_popover(tab->grid, chip);
  if (!chip) {
    row.chip("\u2014", p[ui::pal::kQuietIcon], id_of("vl_status_type"));
  } else {
    // Tab and column both go into the key: tab 2, column 5 gives 2 * 4099 + 5 = 8203.
    const kit::WidgetId badge_id = id_of("vl_type_chip", tab->tab_id * 4099 + chip->column);
    // Laid out only for its size, so the row can reserve the room; dtype_badge does the drawing,
    // at the cursor set below.
    auto g = kit.layout([&] {
      kit::StyledText t = ui::dtype_badge_text(
          chip->is_text ? ui::ColumnKind::Text : ui::ColumnKind::Number, p, false);
      kit::LayoutJob j;
      j.append(t.text, 0, t.format(p[ui::pal::kText]));
      return j;
    }());
    kit::Rect r = row.take(g->size());
    ImGui::SetCursorScreenPos(kit::to_im(r.min));
    kit::Response b = ui::dtype_badge(
        kit, chip->is_text ? ui::ColumnKind::Text : ui::ColumnKind::Number, p, badge_id);
    kit::show_tooltip_text(kit, b, "Click to convert this column's type");
    type_chip_popover(dc, *tab, chip->column, b.rect, b.clicked);
  }
  row.separator(p);
}

}  // namespace

UiAction draw_status_bar(kit::DrawContext& dc, AppState& app, const kit::Rect& bar,
                         const StatusBarInputs& in) {
  const ui::Palette& p = dc.palette;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = bar.center().y;
  const float w = bar.width();

  // The right part is measured first to learn its width R (capped at 60 %).
  ui::StatusRightInputs rin;
  rin.notice = ui::update_notice_kind_of(in.indicator);
  rin.dismissed = &app.dismissed_update_notice;
  rin.tab = active_tab(app);
  rin.table_text_scale = &app.prefs.cell_font_scale;
  rin.interface_scale = &app.prefs.interface_scale;
  rin.zoom_popup_open = &app.zoom_popup_open;
  // On a 1000 wide bar a natural width of 284 gives 300 and puts the divider 700 from the left; a
  // natural width of 700 is capped at 600.
  float r_width = std::min(ui::status_right_natural_width(dc, rin) + 16, 0.6f * w);
  const float divider = bar.max.x - r_width;
  line(dl, {divider + 0.5f, bar.min.y}, {divider + 0.5f, bar.max.y}, p[ui::pal::kBorder]);

  UiAction action;
  // Inset by 12 on both sides. On a 50 wide bar with a 30 wide right part it would run from 12 to
  // 8, which is not positive, so the left part is skipped.
  const kit::Rect left{{bar.min.x + 12, bar.min.y},
                       {bar.min.x + std::max(w - r_width, 1.0f) - 12, bar.max.y}};
  if (left.is_positive()) {
    ImGui::PushClipRect(kit::to_im(left.min), kit::to_im(left.max), true);
    Row row(dc.kit, left.min.x, left.max.x, cy, true, 6);
    left_part(dc, app, row, in);
    ImGui::PopClipRect();
    // A duplicate still waiting for its source shows its spinner and nothing else.
    if (engine::TabDocument* tab = active_tab(app);
        tab && !tab->pending_duplicate && row.x() + 6 < left.max.x) {
      ui::status_aggregates(dc, {{row.x() + 6, bar.min.y}, {left.max.x, bar.max.y}}, *tab,
                            app.prefs.recent_agg_sets, action);
    }
  }
  // The right part comes after the left, and its action replaces the left's.
  UiAction right;
  ui::status_right_part(dc, {{divider + 8, bar.min.y}, {bar.max.x - 8, bar.max.y}}, rin, right);
  // None leaves the left part's action in place, so a click there is not lost.
  if (!std::holds_alternative<ui_action::None>(right)) action = std::move(right);
  return action;
}

}  // namespace velmora::app::window
