#include "toolbar/rules_toolbar_view.hpp"

namespace velmora::ui {

void rules_toolbar_host(kit::DrawContext&, app::AppState&, ToolbarAnchors&) {}

}  // namespace velmora::ui
