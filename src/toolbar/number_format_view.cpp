// The number format panel: scope line, the five display styles (shown,
// not built), and the decimal and thousands separator rows.

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/choice_row.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/number_format_panel.hpp"

namespace velmora::ui {

namespace {

// Turns the panel logic's choices into the label and value pairs that choice_row draws, in the
// same order.
std::vector<ChoiceButton> buttons(const std::vector<SeparatorChoice>& choices) {
  std::vector<ChoiceButton> out;
  for (const SeparatorChoice& c : choices)
    out.push_back({c.label, c.value});
  return out;
}

}  // namespace

void number_format_panel(kit::DrawContext& dc, float width, app::AppState& app) {
  ImGui::PushItemWidth(width);
  // With no tab open this stays null. The panel is still drawn then, from a default format, and
  // nothing is applied at the end.
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  const Rgba grey = dc.palette[pal::kQuietIcon];
  const std::vector<std::uint64_t>& scope = app.number_format_scope_cache.get(tab);
  toolbar_label(dc, number_format_scope_line(scope.size()), 10.0f, grey, kit::Family::Proportional,
                0.7f);
  ImGui::Separator();
  for (const DisplayStyleRow& row : display_style_rows()) {
    kit::RowButtonSpec spec;
    spec.left.push_back(kit::StyledText{row.label});
    kit::StyledText sample{row.sample};
    sample.color = grey;
    spec.right.push_back(std::move(sample));
    // These rows are disabled and their clicks are not read; they only show a sample and a
    // tooltip.
    spec.enabled = false;
    spec.selected = false;
    kit::show_tooltip_text(dc.kit, kit::wide_button(dc.kit, spec), kDisplayStyleHover);
  }
  ImGui::Separator();
  toolbar_space(6.0f);

  const SeparatorValues now = separator_values(tab);
  // An empty scope greys out both separator rows and also blocks the apply step below.
  const bool disabled = scope.empty();
  // A working copy that both rows edit in turn. The tab's own format changes only through
  // apply_number_format.
  numparse::NumberFormat chosen = tab ? tab->grid.number_format_choice : numparse::NumberFormat{};
  toolbar_label(dc, "Decimal separator", 10.0f, grey);
  toolbar_space(4.0f);
  if (auto v = choice_row(dc, "decimal", buttons(decimal_choices()), now.decimal, disabled))
    chosen = choose_decimal(chosen, static_cast<std::uint8_t>(*v));
  toolbar_space(8.0f);
  toolbar_label(dc, "Thousands separator", 10.0f, grey);
  toolbar_space(4.0f);
  // Read after the decimal row, so a decimal picked in this frame already counts here. 0 means no
  // thousands separator: if has_thousands is false, 0 is passed whatever `thousands` holds.
  const std::uint8_t thousands_now = chosen.has_thousands ? chosen.thousands : 0;
  // The choices on offer depend on the decimal separator just chosen, so this row has to come
  // second.
  if (auto v = choice_row(dc, "thousands", buttons(thousands_choices(chosen.decimal)),
                          thousands_now, disabled))
    chosen = choose_thousands(chosen, static_cast<std::uint8_t>(*v));
  // Runs on every frame, not only after a click; number_format_plan decides whether there is
  // anything to apply by returning a plan or nothing.
  if (tab && !disabled) {
    if (const auto plan = number_format_plan(*tab, chosen)) apply_number_format(*tab, *plan);
  }
  ImGui::PopItemWidth();
}

}  // namespace velmora::ui
