/*
 * Places the toolbar row's items from left to right, frames the drop-down panels, and builds the
 * ids, colours and text jobs they share. A panel is begun, filled and ended; ending it adds its
 * window to a list that raise_toolbar_panels later walks and empties. That list and the panels'
 * last rectangles are function statics that outlive the frame, so raising has to follow the last
 * panel in every frame, or old window pointers stay in the list.
 */
#include "toolbar/toolbar_row.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/popup_frame.hpp"
#include "kit/text_paint.hpp"
#include "kit/utf8.hpp"
#include "style/color.hpp"

namespace velmora::ui {

namespace {

// The panels begun this frame, to raise above what the grid paints later
// in the same frame. Main thread; cleared by raise_toolbar_panels.
std::vector<ImGuiWindow*>& panels_this_frame() {
  static std::vector<ImGuiWindow*> windows;
  return windows;
}

// Last frame's rectangle of each panel: an auto-sized area settles over a
// few frames, and an idle loop would stop on a half-sized one.
std::unordered_map<kit::WidgetId, Rect>& panel_rects() {
  // Entries are not erased, so a reopened panel is first compared with the rectangle it had when
  // last shown.
  static std::unordered_map<kit::WidgetId, Rect> rects;
  return rects;
}

}  // namespace

// The gap goes before each item except the first: from x 10 with a gap of 4, an item 28 wide ends
// at 38 and the next starts at 42.
void ToolbarRow::place(float height) {
  if (!first_) x_ += gap_;
  first_ = false;
  ImGui::SetCursorScreenPos(ImVec2(x_, area_.center().y - height / 2));
}

// Moves x_ past the rectangle itself, so no advance() follows; that would read the edge of some
// earlier item.
Rect ToolbarRow::reserve(kit::Vec2 size) {
  place(size.y);
  const Rect r = Rect::from_size(kit::from_im(ImGui::GetCursorScreenPos()), size);
  x_ = r.max.x;
  return r;
}

// Reads the last ImGui item, so it must be called before anything else is submitted.
void ToolbarRow::advance() {
  x_ = ImGui::GetItemRectMax().x;
}

Rgba toolbar_accent(const Palette& p) {
  return ensure_contrast(p[pal::kWindowFill], p[pal::kAccent]);
}

Rgba toolbar_warning(const Palette& p) {
  return ensure_contrast(p[pal::kWindowFill], p[pal::kOrange]);
}

Rgba toolbar_tint(const Palette& p) {
  return with_alpha(p[pal::kAccent], 41);
}

// Hashes without ImGui's id stack, so the same name and keys give the same id in whichever window
// they are used.
kit::WidgetId toolbar_id(std::string_view name, std::uint64_t key, std::uint64_t key2) {
  const ImGuiID seed = ImHashStr(name.data(), name.size());
  const std::uint64_t keys[2] = {key, key2};
  return ImHashData(keys, sizeof keys, seed);
}

kit::LayoutJob sized_glyph_job(char32_t glyph, Rgba color, float size) {
  std::string text;
  kit::append_utf8(text, glyph);
  kit::TextFormat f;
  f.family = kit::Family::Lucide;
  f.size = size;
  f.color = color;
  f.valign = kit::VAlign::Center;
  return kit::LayoutJob::simple(text, f);
}

void paint_toolbar_glyph(kit::DrawContext& dc, const Rect& rect, char32_t glyph, float size,
                         Rgba color) {
  auto g = dc.kit.layout(sized_glyph_job(glyph, color, size));
  kit::paint_galley(dc.kit, ImGui::GetWindowDrawList(),
                    {rect.center().x - g->width / 2, rect.center().y - g->height / 2}, *g);
}

bool hovered_last_frame(kit::Kit& kit, kit::WidgetId id) {
  const kit::Response* r = kit.responses().previous(id);
  return r && r->hovered;
}

void begin_toolbar_panel(kit::DrawContext& dc, kit::WidgetId id, kit::Vec2 pos, bool upward,
                         float width) {
  kit::AreaOptions o;
  o.pos = pos;
  o.pivot = upward ? kit::Vec2{0, 1} : kit::Vec2{0, 0};
  kit::begin_popup_area(dc.kit, id, o, width);
  ImGui::PushItemWidth(width);
}

Rect end_toolbar_panel(kit::DrawContext& dc) {
  ImGui::PopItemWidth();
  // Fetched before end_popup_area, after which the panel is no longer the current window.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImGuiID id = w->ID;
  panels_this_frame().push_back(w);
  const Rect r = kit::end_popup_area(dc.kit);
  Rect& before = panel_rects()[id];
  // A new panel differs from the default rectangle and asks for another frame; the requests stop
  // once two frames agree on a positive size.
  if (!(before == r) || !r.is_positive()) dc.kit.request_repaint();
  before = r;
  return r;
}

void raise_toolbar_panels() {
  // Not over a popup or menu opened above them.
  if (!kit::any_popup_open()) {
    // Raised in the order they ended, so the last one comes out on top.
    for (ImGuiWindow* w : panels_this_frame())
      ImGui::BringWindowToDisplayFront(w);
  }
  // Emptied even when an open popup prevented the raising.
  panels_this_frame().clear();
}

void toolbar_label(kit::DrawContext& dc, std::string_view text, float size, Rgba color,
                   kit::Family family, float letter_spacing) {
  kit::TextFormat f;
  f.family = family;
  f.size = size;
  f.color = color;
  kit::label(dc.kit, *dc.kit.layout(spaced_text_job(text, f, letter_spacing)));
}

kit::LayoutJob spaced_text_job(std::string_view text, const kit::TextFormat& f,
                               float letter_spacing) {
  if (letter_spacing <= 0) return kit::LayoutJob::simple(text, f);
  // One section per character, each after the extra spacing.
  kit::LayoutJob job;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the UTF-8 length: 0xC3 means 2 bytes, 0xE2 means 3. A stray continuation
    // byte counts as 1, and the next line cuts a sequence that runs past the end.
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    n = std::min(n, text.size() - i);
    // The first character gets no spacing, so three characters at 2 points grow by 4, not 6.
    job.append(text.substr(i, n), i == 0 ? 0.0f : letter_spacing, f);
    i += n;
  }
  return job;
}

void toolbar_space(float height) {
  ImGui::Dummy(ImVec2(1, std::max(height, 0.0f)));
}

}  // namespace velmora::ui
