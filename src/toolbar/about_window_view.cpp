/*
 * Lays out the about dialog from top to bottom: heading, two credit lines, version, licences link
 * and Close button, with texts and addresses supplied by the toolbar logic.
 */
#include <imgui.h>

#include "kit/widgets.hpp"
#include "toolbar/app_windows.hpp"
#include "toolbar/window_parts.hpp"

namespace velmora::ui {

namespace {

void credit_row(kit::Kit& kit, const CreditRow& row) {
  body_label(kit, row.label, kit.style().values.text);
  ImGui::SameLine();
  kit::hyperlink(kit, row.link_text, row.url);
}

}  // namespace

bool about_window(kit::Kit& kit, WindowFlags& flags) {
  // The modal is sized by its content; this keeps it at its fixed width.
  ImGui::Dummy(ImVec2(kAboutMaxWidth, 0.0f));
  heading_label(kit, kAboutHeading);
  vertical_space(8);
  credit_row(kit, about_author_credit());
  credit_row(kit, about_product_credit());
  vertical_space(8);
  body_label(kit, about_version_text(), kit.style().values.text);
  vertical_space(6);
  const kit::Response link = kit::link(kit, kLicencesLinkText);
  if (link.clicked) follow_licences_link(flags);
  vertical_space(10);
  // Only this button decides the return value; a click on the licences link is passed on through
  // `flags` alone.
  return window_close_button(kit);
}

}  // namespace velmora::ui
