#pragma once
// The column type badges the shell shows beside column names: the kit draws
// them, the column kinds are the application's. Main thread, inside an ImGui
// window.

#include "kit/shared_widgets.hpp"
#include "numparse/number_format.hpp"
#include "style/style.hpp"

namespace velmora::ui {

using numparse::ColumnKind;

// " NUM " or " TXT " in mono_bold 9, accent style when highlighted or text.
kit::StyledText dtype_badge_text(ColumnKind kind, const Palette& palette, bool highlighted);
// The badge as a clickable label under `id`, highlighted while it was
// hovered last frame; the pointing hand while hovered.
kit::Response dtype_badge(kit::Kit& kit, ColumnKind kind, const Palette& palette, kit::WidgetId id);

}  // namespace velmora::ui
