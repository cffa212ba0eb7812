#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/imgui_util.hpp"
#include "kit/indent.hpp"
#include "kit/rows.hpp"
#include "kit/scroll_area.hpp"
#include "kit/text_layout.hpp"
#include "kit/text_paint.hpp"
#include "kit/theme.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/app_windows.hpp"
#include "toolbar/window_parts.hpp"

namespace velmora::ui {

namespace {

constexpr float kMaxWidth = 660.0f;
constexpr std::string_view kIntro =
    "Velmora bundles the open-source software listed below. The same texts ship inside the "
    "installed package, under `licenses/`.";

void filter_chips(kit::Kit& kit, LicencesWindowState& state, const LicenceNotices& notices) {
  const float max_x = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  kit::WrapRow row(max_x, ImGui::GetStyle().ItemSpacing.x);
  const ThemeStyle& t = kit.style().values;
  std::size_t i = 0;
  for (const LicenceChip& chip : licence_chips(notices, state)) {
    const float w =
        kit::text_width(kit.fonts(), chip.label, kit::family_of(t.body.family), t.body.size) +
        2 * t.button_padding.x;
    row.next(w);
    if (selectable_text(kit, id_of("vl_lic_chip", i++), chip.label, chip.selected, w).clicked)
      choose_licence_chip(state, chip);
  }
}

void entry_row(kit::Kit& kit, LicencesWindowState& state, const LicenceEntry& entry,
               std::size_t index) {
  const bool opened = state.opened_entry == index;
  const kit::Response r =
      selectable_text(kit, id_of("vl_lic_entry", index), entry.label, opened, -1.0f);
  kit::show_tooltip_text(kit, r, opened ? "Hide text" : "Show text");
  if (r.clicked) click_licence_entry(state, index);
}

// The licence text as it is shown in the read-only field, wrapped for its
// width. Rebuilt only when another entry opens or the width changes; one
// entry is open at a time. Main thread.
struct WrappedText {
  std::size_t entry = SIZE_MAX;
  std::size_t columns = 0;
  std::string text;
};

// A read-only multi-line field in the monospace style: the user selects with
// the pointer (or Ctrl+A) and copies with Ctrl+C, which the field handles
// itself. It is as tall as its lines, so the list around it does the
// scrolling.
void licence_text_field(kit::Kit& kit, const Palette& palette, const LicenceEntry& entry,
                        std::size_t index, float width) {
  static WrappedText cache;
  const TextStyle& mono = kit.style().values.monospace;
  const kit::Family family = kit::family_of(mono.family);
  ImFont* font = kit.fonts().font(family, mono.size);
  if (!font) return;
  const float advance = std::max(kit::text_width(kit.fonts(), "0", family, mono.size), 1.0f);
  const float padding = ImGui::GetStyle().FramePadding.x;
  const auto columns = static_cast<std::size_t>(std::max((width - 2 * padding) / advance, 8.0f));
  if (cache.entry != index || cache.columns != columns) {
    cache = WrappedText{index, columns, wrap_licence_text(entry.text, columns)};
    // Measuring records the code points the baked font lacks, so the next
    // atlas build adds them (copyright signs, accented names).
    kit::text_width(kit.fonts(), cache.text, family, mono.size);
  }
  ImGui::PushFont(font);
  const float line_h = ImGui::GetTextLineHeight();
  const auto lines = static_cast<float>(std::count(cache.text.begin(), cache.text.end(), '\n') + 1);
  const float height = lines * line_h + 2 * ImGui::GetStyle().FramePadding.y + 2.0f;
  ImGui::PushStyleColor(ImGuiCol_Text, kit::to_im_color(palette[pal::kText]));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::InputTextMultiline("##vl_lic_text", cache.text.data(), cache.text.size() + 1,
                            ImVec2(width, height), ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(2);
  ImGui::PopFont();
}

// The opened entry's block, in the toolkit's indent with its guide line:
// every package, wrapped to the list's width, then the licence text.
void packages_block(kit::Kit& kit, const Palette& palette, const LicenceEntry& entry,
                    std::size_t index) {
  std::string joined;
  for (const std::string& p : entry.packages)
    joined += (joined.empty() ? "" : ", ") + p;
  ImGui::PushID("vl_lic_pkgs");
  {
    kit::IndentGuide indent(kit);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    small_label(kit, joined, palette[pal::kSecondaryText], width);
    vertical_space(4);
    licence_text_field(kit, palette, entry, index, width);
  }
  ImGui::PopID();
}

}  // namespace

bool licences_window(kit::Kit& kit, const Palette& palette, LicencesWindowState& state,
                     const LicenceNotices& notices, float screen_height) {
  const float max_height = std::max(0.8f * screen_height, 240.0f);
  const float content_w = kMaxWidth - 2 * ImGui::GetStyle().WindowPadding.x;
  ImGui::Dummy(ImVec2(content_w, 0.0f));
  heading_label(kit, "Third-party licences");
  vertical_space(4);
  body_label(kit, kIntro, palette[pal::kSecondaryText], content_w);
  vertical_space(8);
  small_label(kit, "Filter by licence", palette[pal::kSecondaryText]);
  vertical_space(2);
  filter_chips(kit, state, notices);
  vertical_space(8);
  ImGui::Separator();
  vertical_space(4);

  const float list_h = std::max(max_height - 190.0f, 140.0f);
  const std::vector<std::size_t> shown = visible_licence_entries(notices, state);
  kit::begin_scroll_area(kit, "##vl_lic_list", {content_w, list_h},
                         kit::ScrollBarShown::WhenNeeded);
  if (!state.opened_entry) {
    const float row_h = 20.0f + ImGui::GetStyle().ItemSpacing.y;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), row_h);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const std::size_t e = shown[static_cast<std::size_t>(i)];
        entry_row(kit, state, notices.entries[e], e);
      }
    }
  } else {
    for (std::size_t e : shown) {
      entry_row(kit, state, notices.entries[e], e);
      if (state.opened_entry == e) {
        ImGui::PushID(static_cast<int>(e));
        packages_block(kit, palette, notices.entries[e], e);
        ImGui::PopID();
      }
      vertical_space(6);
    }
  }
  kit::end_scroll_area(kit);
  vertical_space(8);
  return window_close_button(kit);
}

}  // namespace velmora::ui
