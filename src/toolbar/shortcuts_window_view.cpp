#include <imgui.h>

#include <algorithm>

#include "app_model/shortcut_table.hpp"
#include "kit/text_layout.hpp"
#include "toolbar/app_windows.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/shortcuts_table.hpp"

namespace velmora::ui {

namespace {

using app::ShortcutRow;
using app::ShortcutSection;
using app::ShortcutTable;

constexpr float kMinCellWidth = 150.0f;

float row_height(kit::Kit& kit) {
  const ThemeStyle& t = kit.style().values;
  return kit.fonts().line_height(kit.fonts().face(kit::family_of(t.body.family), t.body.size)) +
         ImGui::GetStyle().ItemSpacing.y;
}

// The description column is as wide as its widest text, at least 150.
void section_grid(kit::Kit& kit, const Palette& palette, const ShortcutSection& section,
                  ShortcutStyle style) {
  const ThemeStyle& t = kit.style().values;
  float desc_w = kMinCellWidth;
  for (const ShortcutRow& row : section.rows)
    desc_w = std::max(desc_w, kit::text_width(kit.fonts(), row.description,
                                              kit::family_of(t.body.family), t.body.size));
  desc_w += ImGui::GetStyle().ItemSpacing.x;
  for (const ShortcutRow& row : section.rows) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    body_label(kit, row.description, t.text);
    // Screen coordinates: inside a group, SameLine offsets count from the group.
    ImGui::SetCursorScreenPos(ImVec2(start.x + desc_w, start.y));
    body_label(kit, app::shortcut_key_cell(row, style), palette[pal::kSecondaryText]);
  }
}

void column(kit::Kit& kit, const Palette& palette, const std::vector<ShortcutSection>& sections,
            ShortcutStyle style) {
  for (const ShortcutSection& section : sections) {
    small_label(kit, section.title, palette[pal::kSecondaryText]);
    vertical_space(2);
    ImGui::PushID(section.title.c_str());
    section_grid(kit, palette, section, style);
    ImGui::PopID();
    vertical_space(10);
  }
}

float column_height(kit::Kit& kit, const std::vector<ShortcutSection>& sections) {
  float h = 0;
  for (const ShortcutSection& s : sections)
    h += row_height(kit) * static_cast<float>(s.rows.size() + 1) + 12.0f;
  return h;
}

}  // namespace

bool shortcuts_window(kit::Kit& kit, const Palette& palette, float screen_width,
                      float screen_height) {
  const WindowSize size = shortcuts_window_size(screen_width, screen_height);
  const ImGuiStyle& s = ImGui::GetStyle();
  const float content_w = size.width - 2 * s.WindowPadding.x;
  ImGui::Dummy(ImVec2(content_w, 0.0f));
  heading_label(kit, "Keyboard Shortcuts");
  vertical_space(6);

  const ShortcutTable& table = app::shortcut_table();
  const ShortcutStyle style = platform_shortcut_style(false);
  const float natural = std::max(column_height(kit, table.left), column_height(kit, table.right));
  // Heading, spaces, the close button and the window's margins take the rest.
  const float chrome = 2 * s.WindowPadding.y + 70.0f;
  const float body_h = std::min(natural, std::max(size.max_height - chrome, 100.0f));
  ImGui::BeginChild("##vl_shortcuts_body", ImVec2(content_w, body_h), false);
  const float col_w = (ImGui::GetContentRegionAvail().x - s.ItemSpacing.x) / 2;
  const ImVec2 top = ImGui::GetCursorPos();
  ImGui::BeginGroup();
  column(kit, palette, table.left, style);
  ImGui::EndGroup();
  ImGui::SetCursorPos(ImVec2(top.x + col_w + s.ItemSpacing.x, top.y));
  ImGui::BeginGroup();
  column(kit, palette, table.right, style);
  ImGui::EndGroup();
  ImGui::EndChild();
  vertical_space(4);
  return window_close_button(kit);
}

}  // namespace velmora::ui
