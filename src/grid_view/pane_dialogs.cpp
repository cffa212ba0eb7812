/*
 * Draws a tab's two load modals and turns the user's clicks into changes on the tab. Each show
 * function works out from the tab on every call whether its modal should be open and hands that to
 * begin_modal. While the body is drawn, clicks are only noted in locals. After end_modal those
 * notes and any close request go to a resolve function, and a repaint is requested if the user did
 * something that counts.
 */
#include "grid_view/pane_dialogs.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "grid_pane/pane_logic.hpp"
#include "grid_view/cell_delegate.hpp"
#include "kit/indent.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"
#include "panel_logic/load_prompts.hpp"

namespace velmora::grid {

namespace {

constexpr std::uint64_t kTagParseModal = 0x76656c6d5f706172;   // "velm_par"
constexpr std::uint64_t kTagRaggedModal = 0x76656c6d5f726167;  // "velm_rag"

void space(float h) {
  ImGui::Dummy(ImVec2(0, h));
}

// Text in an auto-sized modal wraps at its largest content width, never at
// the window's current width: a new modal starts narrow, and text wrapped to
// that would make it tall for its first frames.
float modal_wrap_width(float max_width) {
  // With a maximum of 520 and a padding of 8 the text wraps at 504. The floor of 1 keeps the width
  // positive when the padding uses up the whole maximum.
  return std::max(max_width - 2.0f * ImGui::GetStyle().WindowPadding.x, 1.0f);
}

// One row of links and texts that wraps when full; a clicked link sets `clicked`.
void ragged_items(kit::Kit& kit, const std::vector<ui::RaggedItem>& items, float wrap,
                  std::optional<std::uint64_t>& clicked) {
  // Without horizontal spacing the items read as one running line, so any gap between them has to
  // come from their own text. The vertical spacing stays for wrapped lines.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
  // A screen coordinate, to match the cursor position tested below. The caller draws the items
  // inside an IndentGuide, so one indent is taken off the wrap width.
  const float right = ImGui::GetCursorScreenPos().x + wrap - ImGui::GetStyle().IndentSpacing;
  bool first = true;
  for (const ui::RaggedItem& item : items) {
    const ui::Rgba color = item.kind == ui::RaggedItem::Kind::Link   ? kit.style().values.hyperlink
                           : item.kind == ui::RaggedItem::Kind::Weak ? kit.style().weak_text()
                                                                     : kit.style().values.text;
    const kit::TextFormat f = kit.style().body(color);
    const float w = kit::text_width(kit.fonts(), item.text, f.family, f.size);
    if (!first) {
      // SameLine comes first so that the test sees where the item would really start; NewLine then
      // moves it down if it would cross the edge. The first item never wraps, and an item wider
      // than a whole line still gets drawn, past the edge.
      ImGui::SameLine();
      if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
    }
    first = false;
    if (item.kind == ui::RaggedItem::Kind::Link) {
      // The row number keeps links with equal text apart.
      ImGui::PushID(static_cast<int>(item.row));
      // Set on a click but never reset, so two lists can share one result and a click in the first
      // survives drawing the second.
      if (kit::link(kit, item.text).clicked) clicked = item.row;
      ImGui::PopID();
    } else {
      kit::text_label(kit, item.text, f);
    }
  }
  ImGui::PopStyleVar();
}

}  // namespace

void show_parse_error_dialog(kit::DrawContext& dc, engine::TabDocument& tab) {
  kit::Kit& kit = dc.kit;
  // Null unless the load is paused on a parse error. It points into the tab's load status, so it
  // must not be used once a decision has been applied.
  const auto* paused = std::get_if<engine::load_status::ParseError>(&tab.load_status);
  kit::ModalOptions options;
  options.max_width = 520.0f;
  const kit::ModalFrame frame =
      kit::begin_modal(kit, grid_widget_id(kTagParseModal, tab.tab_id), paused != nullptr, options);
  if (!frame.visible) return;
  std::optional<engine::ParseDecision> chosen;
  if (paused) {
    const engine::ParseErrorInfo& info = paused->info;
    const ui::Palette& pal = dc.palette;
    const float wrap = modal_wrap_width(options.max_width);
    // ImGui takes the wrap position in window coordinates, so the cursor's x is added to the
    // width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    kit::text_label(kit, "Parse error",
                    kit.style().format(kit.style().values.heading, kit.style().values.text));
    space(6);
    kit::text_label(kit,
                    fmt::format("{} row(s) loaded so far. The next chunk could not be parsed:",
                                rows_loaded(tab)),
                    kit.style().body(), wrap);
    space(4);
    const ui::Rgba c = ui::ensure_contrast(pal[ui::pal::kWindowFill], pal[ui::pal::kRed]);
    // The specific sentence needs both parts: value "abc" and column "price" give "Value `abc` in
    // column `price` does not fit the column's type." If either is absent, the general message is
    // shown.
    const std::string sentence =
        info.value && info.column
            ? fmt::format("Value `{}` in column `{}` does not fit the column's type.", *info.value,
                          *info.column)
            : info.message;
    kit::text_label(kit, sentence, kit.style().body(c), wrap);
    space(6);
    // ImGui remembers whether a header is expanded by its id, so the tab id in the scope gives
    // each tab its own state.
    ImGui::PushID(static_cast<int>(tab.tab_id));
    if (ImGui::CollapsingHeader("Details##velm_parse_details"))
      kit::text_label(kit, info.text,
                      kit.style().format(kit.style().values.monospace, kit.style().values.text),
                      wrap);
    ImGui::PopID();
    space(10);
    bool first = true;
    for (const ui::ParseChoice& choice : ui::kParseChoices) {
      if (!first) ImGui::SameLine();
      first = false;
      ImGui::PushID(static_cast<int>(choice.decision));
      // Only the accent button yields a Response by itself. For a plain ImGui button it is filled
      // in from the last item, before anything else is drawn, so that tooltip and click are
      // handled alike for both.
      kit::Response r = choice.accent
                            ? kit::accent_button(kit, pal, choice.label, true, {}, false, false)
                            : kit::Response{};
      if (!choice.accent) {
        const std::string label(choice.label);
        if (ImGui::Button(label.c_str())) r.clicked = true;
        r.hovered = ImGui::IsItemHovered();
        r.rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                  {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
        r.id = ImGui::GetItemID();
      }
      kit::show_tooltip_text(kit, r, choice.tooltip);
      if (r.clicked) chosen = choice.decision;
      ImGui::PopID();
    }
    ImGui::PopTextWrapPos();
  }
  kit::end_modal(kit);
  // A closed dialog is resolved together with the buttons, so closing can lead to a decision too.
  // No decision leaves the tab as it is.
  const std::optional<engine::ParseDecision> decision =
      resolve_parse_dialog(chosen, frame.request != kit::CloseRequest::None);
  if (decision) {
    apply_parse_decision(tab, *decision);
    kit.request_repaint();
  }
}

std::optional<bool> show_ragged_notice(kit::DrawContext& dc, engine::TabDocument& tab,
                                       bool hide_ragged_row_notice) {
  kit::Kit& kit = dc.kit;
  // Stays empty unless the checkbox was toggled, which lets the caller tell "no change" from
  // "changed to false".
  std::optional<bool> hide;
  kit::ModalOptions options;
  options.max_width = ui::kRaggedNoticeMaxWidth;
  // Read once, so drawing and resolving go by the same answer within this frame.
  const bool open = ragged_notice_shown(tab);
  const kit::ModalFrame frame =
      kit::begin_modal(kit, grid_widget_id(kTagRaggedModal, tab.tab_id), open, options);
  if (!frame.visible) return hide;
  RaggedNoticeOutcome outcome;
  if (open) {
    const ui::RaggedLists lists = ui::ragged_notice_lists(tab.ragged_rows, tab.ragged_count);
    const float wrap = modal_wrap_width(options.max_width);
    kit::text_label(kit, ui::kRaggedHeading,
                    kit.style().format(kit.style().values.heading, kit.style().values.text),
                    ui::kRaggedNoticeMaxWidth);
    space(6);
    kit::text_label(kit, ui::kRaggedIntro, kit.style().body(), wrap);
    space(8);
    ImGui::PushID(static_cast<int>(tab.tab_id));
    {
      // The guide ends with this block, which leaves the checkbox and button below unindented.
      kit::IndentGuide indent(kit);
      ragged_items(kit, lists.first, wrap, outcome.clicked_row);
      if (lists.show_all) {
        space(4);
        if (ImGui::CollapsingHeader("Show all##velm_ragged_all"))
          ragged_items(kit, lists.rest, wrap, outcome.clicked_row);
      }
    }
    space(10);
    // The checkbox works on a copy; the preference itself is for the caller to store.
    bool checked = hide_ragged_row_notice;
    if (kit::list_row(kit, dc.palette, checked, ui::kRaggedHideLabel).changed) hide = checked;
    space(6);
    outcome.got_it =
        kit::accent_button(kit, dc.palette, ui::kRaggedDoneLabel, true, {}, false, false).clicked;
    ImGui::PopID();
  }
  kit::end_modal(kit);
  outcome.close_requested = frame.request != kit::CloseRequest::None;
  if (open) {
    // Runs on every open frame, even with an empty outcome, but only a user action asks for a
    // repaint, so an idle notice causes no constant redrawing.
    resolve_ragged_notice(tab, outcome);
    if (outcome.clicked_row || outcome.got_it || outcome.close_requested) kit.request_repaint();
  }
  return hide;
}

}  // namespace velmora::grid
