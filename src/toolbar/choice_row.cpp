/*
 * Draws a framed strip of equally wide buttons and reports which one was clicked. It reserves the
 * strip in the layout first, then paints the frame, the fills and the labels at absolute positions
 * inside it, so later items follow below the whole strip. No selection is kept here: the caller
 * passes `current` and must store the returned value for the highlight to move.
 */
#include "toolbar/choice_row.hpp"

#include <algorithm>

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/text_paint.hpp"
#include "toolbar/toolbar_row.hpp"

namespace velmora::ui {

namespace {

constexpr float kInnerMargin = 2.0f;
constexpr float kButtonHeight = 24.0f;
constexpr float kGap = 2.0f;

}  // namespace

std::optional<std::uint64_t> choice_row(kit::DrawContext& dc, std::string_view name,
                                        const std::vector<ChoiceButton>& choices,
                                        std::uint64_t current, bool disabled,
                                        const ChoiceRowStyle& style) {
  std::optional<std::uint64_t> clicked;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, kButtonHeight + 2 * kInnerMargin));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect box{kit::from_im(at), {at.x + width, at.y + kButtonHeight + 2 * kInnerMargin}};
  dl->AddRectFilled(kit::to_im(box.min), kit::to_im(box.max),
                    kit::to_im_color(dc.palette[pal::kExtremeBg]), style.frame_radius);
  dl->AddRect(kit::to_im(box.min), kit::to_im(box.max), kit::to_im_color(dc.palette[pal::kBorder]),
              style.frame_radius, 0, 1.0f);
  // The empty frame is still drawn; returning here also keeps the division by `n` below from
  // dividing by zero.
  if (choices.empty()) return clicked;
  const float inner = box.width() - 2 * kInnerMargin;
  const auto n = static_cast<float>(choices.size());
  // Buttons and gaps together fill the inner width: a 200 point row has 196 inside, so three
  // buttons get (196 - 4) / 3 = 64 each. The floor of 1 keeps very narrow rows from producing
  // negative widths.
  const float bw = std::max((inner - kGap * (n - 1)) / n, 1.0f);
  float x = box.min.x + kInnerMargin;
  for (const ChoiceButton& c : choices) {
    const Rect r{{x, box.min.y + kInnerMargin}, {x + bw, box.min.y + kInnerMargin + kButtonHeight}};
    x += bw + kGap;
    // The id comes from the row name and the choice's value, so values must differ within a row;
    // equal ones would also be highlighted together.
    const kit::Response resp =
        kit::interact(dc.kit, toolbar_id(name, c.value), r, kit::Sense::Click, !disabled);
    const bool selected = c.value == current;
    Rgba text = dc.palette[pal::kSecondaryText];
    // Disabled is tested first, so the current choice of a disabled row gets the faint label too,
    // on top of its accent fill.
    if (disabled) {
      text = dc.palette[pal::kQuietIcon];
    } else if (selected) {
      text = dc.palette[pal::kWindowFill];
    }
    // A disabled row still shows which choice is current.
    if (selected)
      dl->AddRectFilled(kit::to_im(r.min), kit::to_im(r.max),
                        kit::to_im_color(dc.palette[pal::kAccent]), 4.0f);
    kit::TextFormat f;
    f.family = style.bold ? kit::Family::MonoBold : kit::Family::Proportional;
    f.size = 11.0f;
    f.color = text;
    auto g = dc.kit.layout(kit::LayoutJob::simple(c.label, f));
    kit::paint_galley(dc.kit, dl, {r.center().x - g->width / 2, r.center().y - g->height / 2}, *g);
    if (resp.hovered) kit::set_pointing_hand_cursor();
    // Clicking the current choice is reported as well, so callers must accept an unchanged value.
    if (resp.clicked) clicked = c.value;
  }
  return clicked;
}

}  // namespace velmora::ui
