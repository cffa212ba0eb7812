#include <imgui.h>

#include <algorithm>

#include "app_model/shortcut_table.hpp"
#include "kit/scroll_area.hpp"
#include "kit/text_layout.hpp"
#include "toolbar/app_windows.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/shortcuts_table.hpp"

namespace velmora::ui {

namespace {

using app::ShortcutRow;
using app::ShortcutSection;
using app::ShortcutTable;

float row_height(kit::Kit& kit) {
  const ThemeStyle& t = kit.style().values;
  return kit.fonts().line_height(kit.fonts().face(kit::family_of(t.body.family), t.body.size)) +
         ImGui::GetStyle().ItemSpacing.y;
}

// The rows of one section: description and key cell side by side, each
// wrapped to its cell (shortcut_cell_widths).
void section_grid(kit::Kit& kit, const Palette& palette, const ShortcutSection& section,
                  ShortcutStyle style, float column_width) {
  const ThemeStyle& t = kit.style().values;
  const kit::Family family = kit::family_of(t.body.family);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float widest_desc = 0.0f, widest_key = 0.0f;
  for (const ShortcutRow& row : section.rows) {
    widest_desc =
        std::max(widest_desc, kit::text_width(kit.fonts(), row.description, family, t.body.size));
    widest_key = std::max(
        widest_key,
        kit::text_width(kit.fonts(), app::shortcut_key_cell(row, style), family, t.body.size));
  }
  const ShortcutCellWidths cells =
      shortcut_cell_widths(widest_desc, widest_key, spacing, column_width);
  const float desc_w = cells.description, key_w = cells.key;
  for (const ShortcutRow& row : section.rows) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    body_label(kit, row.description, t.text, desc_w);
    const float desc_bottom = ImGui::GetCursorScreenPos().y;
    // Screen coordinates: inside a group, SameLine offsets count from the group.
    ImGui::SetCursorScreenPos(ImVec2(start.x + desc_w + spacing, start.y));
    body_label(kit, app::shortcut_key_cell(row, style), palette[pal::kSecondaryText], key_w);
    const float bottom = std::max(desc_bottom, ImGui::GetCursorScreenPos().y);
    ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
  }
}

void column(kit::Kit& kit, const Palette& palette, const std::vector<ShortcutSection>& sections,
            ShortcutStyle style, float width) {
  for (const ShortcutSection& section : sections) {
    small_label(kit, section.title, palette[pal::kSecondaryText]);
    vertical_space(2);
    ImGui::PushID(section.title.c_str());
    section_grid(kit, palette, section, style, width);
    ImGui::PopID();
    vertical_space(10);
  }
}

// The body's height as rows of one line each: the first frame's estimate.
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
  // The body's own height is known once it is drawn, its descriptions
  // wrapped to their cells: kept for the next frame (the dialog finds its
  // size over a few frames anyway); the first frame estimates it by rows.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID measured_id = ImGui::GetID("##vl_shortcuts_measured");
  const float measured = memory->GetFloat(measured_id, 0.0f);
  const float natural =
      measured > 0.0f ? measured
                      : std::max(column_height(kit, table.left), column_height(kit, table.right));
  // Heading, spaces, the close button and the window's margins take the rest.
  const float chrome = 2 * s.WindowPadding.y + 70.0f;
  const float body_h = std::min(natural, std::max(size.max_height - chrome, 100.0f));
  // A floating scroll bar: a solid one's gutter would take the columns' room.
  kit::begin_scroll_area(kit, "##vl_shortcuts_body", {content_w, body_h},
                         kit::ScrollBarShown::WhenNeeded);
  const float col_w = (ImGui::GetContentRegionAvail().x - s.ItemSpacing.x) / 2;
  const ImVec2 top = ImGui::GetCursorPos();
  ImGui::BeginGroup();
  column(kit, palette, table.left, style, col_w);
  ImGui::EndGroup();
  const float left_h = ImGui::GetItemRectSize().y;
  ImGui::SetCursorPos(ImVec2(top.x + col_w + s.ItemSpacing.x, top.y));
  ImGui::BeginGroup();
  column(kit, palette, table.right, style, col_w);
  ImGui::EndGroup();
  const float drawn = std::max(left_h, ImGui::GetItemRectSize().y);
  kit::end_scroll_area(kit);
  if (drawn != natural) {
    memory->SetFloat(measured_id, drawn);
    kit.request_repaint();
  }
  vertical_space(4);
  return window_close_button(kit);
}

}  // namespace velmora::ui
