/*
 * Styles a column kind's badge and lays it out as a clickable label. The style is needed before
 * the label exists, so hover comes from the response stored under the same id, which must stay
 * stable between frames.
 */
#include "widgets/type_badges.hpp"

#include <string>

#include "kit/interact.hpp"
#include "kit/text_paint.hpp"

namespace velmora::ui {

kit::StyledText dtype_badge_text(ColumnKind kind, const Palette& p, bool highlighted) {
  kit::StyledText t;
  t.text = std::string(numparse::column_kind_badge(kind));
  t.family = kit::Family::MonoBold;
  t.size = 9.0f;
  // Text columns have the accent style anyway, so hovering restyles just the other kinds.
  if (highlighted || kind == ColumnKind::Text) {
    t.color = ensure_contrast(p[pal::kWindowFill], p[pal::kAccent]);
    t.background = with_alpha(p[pal::kAccent], 0x29);
  } else {
    t.color = p[pal::kQuietIcon];
  }
  return t;
}

kit::Response dtype_badge(kit::Kit& kit, ColumnKind kind, const Palette& p, kit::WidgetId id) {
  const kit::Response* before = kit.responses().previous(id);
  kit::StyledText t = dtype_badge_text(kind, p, before && before->hovered);
  auto galley = kit.layout(kit::LayoutJob::simple(t.text, t.format(kit.style().values.text)));
  kit::Response r = kit::label(kit, *galley, kit::Sense::Click, id);
  if (r.hovered) kit::set_pointing_hand_cursor();
  return r;
}

}  // namespace velmora::ui
