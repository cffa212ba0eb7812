/*
 * Draws spinners and link underlines into the window's draw list and reports the pointer through a
 * Response. Spinners keep no state: their angles come from the kit's clock, and each one painted
 * requests another frame, which keeps it turning.
 */
#include "kit/widgets.hpp"

#include <cmath>

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/text_paint.hpp"

namespace velmora::kit {

void paint_spinner(ImDrawList* dl, const Rect& rect, ui::Rgba color, double t) {
  // The inset leaves room for the outer half of the 3 point stroke; a 16 point square gives a
  // radius of 6.
  float radius = std::min(rect.width(), rect.height()) * 0.5f - 2.0f;
  if (radius <= 0.5f) return;
  constexpr double kTau = 6.283185307179586;
  double start = t * kTau;
  // The start turns once a second while the sweep swings between 240 degrees either way with
  // sin(t), so at t = 0 the arc has no length.
  double end = start + (240.0 / 360.0) * kTau * std::sin(t);
  Vec2 c = rect.center();
  dl->PathClear();
  constexpr int kPoints = 20;
  for (int i = 0; i < kPoints; ++i) {
    double a = start + (end - start) * i / (kPoints - 1);
    dl->PathLineTo(ImVec2(c.x + radius * static_cast<float>(std::cos(a)),
                          c.y + radius * static_cast<float>(std::sin(a))));
  }
  dl->PathStroke(to_im_color(color), ImDrawFlags_None, 3.0f);
}

namespace {
ui::Rgba spinner_color(const Kit& kit, const SpinnerOptions& o) {
  return o.color ? *o.color : kit.style().values.accent_text;
}
}  // namespace

// A spinner only reports whether the pointer is over it: a hover item of
// its own would take ImGui 1.86's hover from the item its owner registers
// over it for a hover text, which then never shows.
Response spinner(Kit& kit, const SpinnerOptions& options) {
  // Read before ItemSize, which moves the cursor past the spinner.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const Rect rect = Rect::from_size(from_im(pos), {options.size, options.size});
  ImGui::ItemSize(ImVec2(options.size, options.size));
  Response r = register_hover_area(kit, kit.auto_id(), rect);
  // Out of view, it neither paints nor asks for frames.
  if (ImGui::IsRectVisible(to_im(rect.min), to_im(rect.max))) {
    paint_spinner(ImGui::GetWindowDrawList(), rect, spinner_color(kit, options), kit.time());
    kit.request_repaint();
  }
  return r;
}

// Only the centre of rect is used, so a larger spinner reaches past its edges. Visibility is not
// tested: each call requests a frame.
Response spinner_in(Kit& kit, const Rect& rect, const SpinnerOptions& options) {
  Vec2 c = rect.center();
  float h = options.size * 0.5f;
  Rect r{{c.x - h, c.y - h}, {c.x + h, c.y + h}};
  Response resp = register_hover_area(kit, kit.auto_id(), r);
  paint_spinner(ImGui::GetWindowDrawList(), r, spinner_color(kit, options), kit.time());
  kit.request_repaint();
  return resp;
}

Response link(Kit& kit, std::string_view text) {
  TextFormat f = kit.style().body(kit.style().values.hyperlink);
  auto galley = kit.layout(LayoutJob::simple(text, f));
  Response r = label(kit, *galley, Sense::Click);
  if (r.hovered) {
    set_pointing_hand_cursor();
    float y = r.rect.max.y - 1.0f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(r.rect.min.x, y), ImVec2(r.rect.max.x, y),
                                        to_im_color(f.color), 1.0f);
  }
  return r;
}

Response hyperlink(Kit& kit, std::string_view text, std::string_view url) {
  Response r = link(kit, text);
  if (r.clicked || r.middle_clicked) kit.open_url(url);
  return r;
}

}  // namespace velmora::kit
