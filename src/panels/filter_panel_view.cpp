/*
 * Draws the filter editor in immediate mode and collects what the user did to each condition row.
 * filter_panel draws the tabs, narrows the content region and calls filter_panel_body, which draws
 * the rows through filter_value_field. Column, operator and text edits go straight into the
 * FilterEditRow, while removal, drops, submits and focus changes come back in a FilterRowResult.
 * Those results are applied to the panel and the tab only after all existing rows are drawn, so
 * the row list is not changed while it is being walked. The new-condition row is drawn and applied
 * last.
 */
#include "panels/filter_panel_view.hpp"

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "panel_logic/rules_bar.hpp"

namespace velmora::ui {

namespace {

constexpr float kRowHeight = 22.0f;
constexpr float kHandleWidth = 15.0f;
constexpr float kGap = 6.0f;
// The column list's width, unless the operator takes two values; then between_row_widths sets it.
constexpr float kColumnWidth = 120.0f;
constexpr float kOpWidth = 104.0f;
constexpr float kToWidth = 16.0f;
constexpr float kRemoveWidth = 20.0f;
constexpr float kAddWidth = 54.0f;
constexpr char32_t kGrip = 0xE0EB;
constexpr char32_t kRemove = 0xE1B2;
// The type tag of a dragged row. Source and target must use the same one, or ImGui does not
// deliver the payload; ImGui allows at most 32 characters.
constexpr const char* kRowPayload = "vl_filter_row";

// Draws one tab and returns true in the frame it is clicked. The underline lies 4 below the
// allocated 22-high rectangle, so it takes no layout space of its own and needs room beneath the
// tabs.
bool filter_mode_tab(kit::DrawContext& dc, std::string_view text, bool selected, WidgetId id) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float w = text_width(dc, text, Family::Proportional, 12.5f) + 8.0f;
  Response r = kit::allocate(dc.kit, {w, 22.0f}, kit::Sense::Click, id);
  Rgba c = selected ? legible_color(dc.palette, pal::kAccent) : dc.palette[pal::kSecondaryText];
  paint_text(dc, dl, r.rect, text, Family::Proportional, 12.5f, c, 0.5f);
  if (selected) {
    float y = r.rect.max.y + 4.0f;
    stroke_line(dl, {r.rect.min.x, y}, {r.rect.max.x, y}, dc.palette[pal::kAccent], 2.0f);
  }
  if (r.hovered) kit::set_pointing_hand_cursor();
  return r.clicked;
}

// A combo of labels; returns the entry clicked and reports the hovered one.
std::optional<std::uint64_t> choice_combo(kit::DrawContext& dc, WidgetId id, Vec2 pos, float width,
                                          std::string_view preview,
                                          const std::vector<std::string_view>& labels,
                                          std::uint64_t current,
                                          std::optional<std::uint64_t>* hovered) {
  std::optional<std::uint64_t> clicked;
  ImGui::SetCursorScreenPos(kit::to_im(pos));
  ImGui::SetNextItemWidth(width);
  ImGui::PushID(static_cast<int>(id));
  // BeginCombo needs a terminated string, which a string_view does not promise.
  std::string preview_text(preview);
  if (ImGui::BeginCombo("##combo", preview_text.c_str())) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 2));
    for (std::uint64_t i = 0; i < labels.size(); ++i) {
      kit::RowButtonSpec spec;
      kit::StyledText t;
      t.text = std::string(labels[i]);
      spec.left.push_back(std::move(t));
      spec.selected = i == current;
      // The index keeps the ImGui ids of entries apart even when two labels are equal, as column
      // names may be.
      ImGui::PushID(static_cast<int>(i));
      Response r = kit::wide_button(dc.kit, spec);
      ImGui::PopID();
      // `hovered` may be null; the operator list passes null because nothing uses its hover.
      if (r.hovered && hovered) *hovered = i;
      if (r.clicked) {
        clicked = i;
        ImGui::CloseCurrentPopup();
      }
    }
    ImGui::PopStyleVar();
    ImGui::EndCombo();
  }
  ImGui::PopID();
  return clicked;
}

}  // namespace

FilterRowResult filter_value_field(kit::DrawContext& dc, const buffer::TableBuffer& table,
                                   FilterEditRow& row, bool existing, std::uint64_t key,
                                   bool focus_request, std::uint64_t id_salt) {
  FilterRowResult out;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  // Must come before the row's column and operator are used below, as the table may have changed
  // since they were chosen.
  clamp_filter_edit_row(table, row);
  Vec2 start = kit::from_im(ImGui::GetCursorScreenPos());
  float avail = ImGui::GetContentRegionAvail().x;
  Rect area = Rect::from_size(start, {avail, kRowHeight});
  // All ids made until the matching PopID depend on the salt. When filter_panel_body passes a new
  // rows_generation, the widgets get new ids and do not inherit the editing state of the row that
  // had this index before.
  ImGui::PushID(static_cast<int>(id_salt));
  float x = start.x;

  if (existing) {
    Rect handle = Rect::from_size({x, start.y}, {kHandleWidth, kRowHeight});
    Response h = click_area(dc, panel_id("vl_filter_row", key), handle, "Drag to reorder", true,
                            kit::Sense::Drag);
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
      // ImGui copies the bytes, so the address of a parameter is enough. The key is the row's
      // index in panel.rows and comes back as `dropped` in the row it is released on.
      ImGui::SetDragDropPayload(kRowPayload, &key, sizeof key);
      // The handle's own grip glyph, through the kit: ImGui's font would show
      // a character outside its baked ranges as the missing glyph.
      const kit::StyledText grip = kit::icon_text(kGrip, 12.0f);
      kit::label(dc.kit,
                 *dc.kit.layout(kit::LayoutJob::simple(grip.text, grip.format(p[pal::kText]))));
      ImGui::EndDragDropSource();
    }
    bool lit = h.hovered || h.held || h.dragged;
    paint_glyph(dc, dl, handle, kGrip, 12.0f, lit ? p[pal::kText] : p[pal::kQuietIcon]);
  }
  // The new row has no handle but skips the same space, which keeps its fields in line with those
  // above.
  x += kHandleWidth + kGap;

  // A "between" row narrows its parts to keep both bounds before the button.
  const float button_x = area.max.x - (existing ? kRemoveWidth : kAddWidth);
  // With 414 available, an existing row has its button at 394 and its first field at 21, so
  // between_row_widths gets 394 - 6 - 21 = 367 to share out. The new row's wider button leaves
  // 333.
  BetweenRowWidths between{kColumnWidth, 58.0f};
  if (filter_row_op(table, row).values == 2)
    between = between_row_widths(button_x - kGap - x, kToWidth, kGap);

  // Column list.
  std::vector<std::string_view> names(table.names.begin(), table.names.end());
  // Even after clamping there is no valid index in a table without columns, so the preview is then
  // empty.
  std::string_view col_name = row.col < names.size() ? names[row.col] : std::string_view();
  std::optional<std::uint64_t> hovered_col;
  float combo_y = start.y + (kRowHeight - ImGui::GetFrameHeight()) * 0.5f;
  if (auto c = choice_combo(dc, panel_id("vl_fp_col", key), {x, combo_y}, between.column, col_name,
                            names, row.col, &hovered_col)) {
    // The call stands left of the || so that it runs even if `changed` is already set.
    out.changed = choose_filter_column(table, row, *c) || out.changed;
  }
  out.hovered_column = hovered_col;
  x += between.column + kGap;

  // Operator list.
  auto ops = filter_ops(filter_column_kind(table, row.col));
  std::vector<std::string_view> op_labels;
  for (const auto& e : ops)
    op_labels.push_back(e.label);
  const FilterOpEntry& op = filter_row_op(table, row);
  if (auto o = choice_combo(dc, panel_id("vl_fp_op", key), {x, combo_y}, kOpWidth, op.label,
                            op_labels, row.op, nullptr)) {
    out.changed = choose_filter_op(row, *o) || out.changed;
  }
  x += kOpWidth + kGap;

  // Values.
  const FilterOpEntry& cur = filter_row_op(table, row);
  float fh = text_field_height(dc);
  float fy = start.y + (kRowHeight - fh) * 0.5f;
  // Folds each field's result into the row's. Enter also takes the focus from a field, so it is
  // tested first and counts as a submit; leaving the field any other way counts as lost focus,
  // unless an earlier field of the row has submitted.
  auto note = [&](const TextFieldResult& f) {
    out.has_focus = out.has_focus || f.has_focus;
    if (f.lost_focus && f.enter) {
      out.submitted = true;
    } else if (f.lost_focus && !out.submitted) {
      out.lost_focus = true;
    }
  };
  if (cur.values == 2) {
    // The lower bound shares its id with the single value field below, so both are the same widget
    // to ImGui when the operator changes. Only this bound takes the focus request; the upper one
    // is reached by the user.
    TextFieldResult a = text_field(dc, panel_id("vl_fp_value", key), {x, fy}, between.bound,
                                   row.value_text, "min", focus_request);
    note(a);
    x += between.bound + kGap;
    paint_text(dc, dl, Rect::from_size({x, start.y}, {kToWidth, kRowHeight}), "to",
               Family::Proportional, 12.5f, p[pal::kSecondaryText]);
    x += kToWidth + kGap;
    TextFieldResult b = text_field(dc, panel_id("vl_fp_value2", key), {x, fy}, between.bound,
                                   row.value2_text, "max", false);
    note(b);
    x += between.bound + kGap;
  } else if (cur.values == 1) {
    float w = filter_value_field_width(area.max.x - x, existing);
    TextFieldResult a =
        text_field(dc, panel_id("vl_fp_value", key), {x, fy}, w, row.value_text,
                   filter_value_hint(filter_column_kind(table, row.col)), focus_request);
    note(a);
    x += w + kGap;
  }

  // Remove, or "Add".
  if (existing) {
    Rect rm = Rect::from_size({button_x, start.y}, {kRemoveWidth, kRowHeight});
    Response r = click_area(dc, panel_id("vl_fp_remove", key), rm, "Remove filter");
    if (r.hovered) fill_rect(dl, rm, with_alpha(p[pal::kQuietIcon], 55), 4.0f);
    paint_glyph(dc, dl, rm, kRemove, 11.0f, p[pal::kQuietIcon]);
    out.button = r.clicked;
  } else {
    ImGui::SetCursorScreenPos(kit::to_im({button_x, combo_y}));
    ImGui::PushID("vl_fp_add");
    // The button is enabled only while the new row forms a valid condition.
    Response add = kit::accent_button(dc.kit, p, "Add", new_filter_row_valid(table, row),
                                      {kAddWidth, ImGui::GetFrameHeight()}, true, false);
    ImGui::PopID();
    out.button = add.clicked;
  }

  // The whole row is the target, not just its handle. The new row is left out, so a rule cannot be
  // dropped on it.
  if (existing &&
      ImGui::BeginDragDropTargetCustom(ImRect(kit::to_im(area.min), kit::to_im(area.max)),
                                       panel_id("vl_fp_drop", key))) {
    if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload(kRowPayload)) {
      if (pl->DataSize == sizeof(std::uint64_t)) {
        std::uint64_t src = 0;
        // Copied bytewise, since the payload is untyped memory with no promised alignment; the
        // size is checked first.
        std::memcpy(&src, pl->Data, sizeof src);
        out.dropped = src;
      }
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::PopID();
  // The widgets above were placed at absolute positions and left the cursor anywhere. Going back
  // to the start and adding one item of the row's full size makes the layout advance by exactly
  // one row.
  ImGui::SetCursorScreenPos(kit::to_im(start));
  ImGui::Dummy(ImVec2(avail, kRowHeight));
  return out;
}

void filter_panel_body(kit::DrawContext& dc, app::AppState& app) {
  FilterPanelState& panel = app.filter_panel;
  engine::TabDocument* tab = app::active_tab(app);
  FilterBody body = filter_body_kind(tab);
  // The code below dereferences `tab`, so filter_body_kind must not answer Rows for a null tab.
  if (body != FilterBody::Rows) {
    kit::wrapped_label(dc.kit, filter_body_message(body));
    return;
  }
  begin_filter_builder_frame(panel, *tab);
  const buffer::TableBuffer& table = tab->buffer;
  std::vector<FilterRowResult> results;
  ImGuiStorage* store = ImGui::GetStateStorage();
  // Made outside the rows' id scope, so the flag is still found after rows_generation changes.
  const ImGuiID focus_new_key = panel_id("vl_fp_focus_new");
  for (std::uint64_t j = 0; j < panel.rows.size(); ++j) {
    bool selected = panel.selected == j;
    Vec2 top = kit::from_im(ImGui::GetCursorScreenPos());
    // Painted before the row so that it lies behind the widgets, reaching 2 beyond them on each
    // side.
    if (selected) {
      float w = ImGui::GetContentRegionAvail().x;
      fill_rect(ImGui::GetWindowDrawList(),
                Rect::from_size({top.x - 2.0f, top.y - 2.0f}, {w + 4.0f, kRowHeight + 4.0f}),
                with_alpha(dc.palette[pal::kGreen], 30), 4.0f);
    }
    // One result per row, in row order: results[j] belongs to panel.rows[j]. The selected row also
    // asks for the focus in its value field.
    results.push_back(
        filter_value_field(dc, table, panel.rows[j], true, j, selected, panel.rows_generation));
    ImGui::Dummy(ImVec2(0, 4));
  }
  // Runs before the new row is drawn, which therefore already uses the current rows_generation.
  FilterBodyOutcome a = apply_filter_rows(panel, *tab, results);
  bool focus_new = store->GetBool(focus_new_key, false);
  // The flag holds for one frame. It is cleared before apply_new_filter_row can set it again, so a
  // request made now moves the focus in the next frame.
  store->SetBool(focus_new_key, false);
  FilterRowResult nr = filter_value_field(dc, table, panel.new_row, false, kNewFilterRowKey,
                                          focus_new, panel.rows_generation);
  FilterBodyOutcome b = apply_new_filter_row(panel, *tab, nr);
  if (b.focus_new_row) store->SetBool(focus_new_key, true);
  if (a.repaint || b.repaint) dc.kit.request_repaint();
}

void filter_panel(kit::DrawContext& dc, app::AppState& app, float width) {
  FilterPanelState& panel = app.filter_panel;
  ImGui::Dummy(ImVec2(width, 0));
  ImGui::Dummy(ImVec2(10.0f, 0));
  ImGui::SameLine(0, 0);
  if (filter_mode_tab(dc, "Builder", panel.mode == FilterPanelMode::Builder,
                      panel_id("vl_fp_builder"))) {
    panel.mode = FilterPanelMode::Builder;
  }
  ImGui::SameLine();
  if (filter_mode_tab(dc, "SQL query", panel.mode == FilterPanelMode::SqlQuery,
                      panel_id("vl_fp_sql"))) {
    panel.mode = FilterPanelMode::SqlQuery;
  }
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::Separator();
  // Applies to windows begun while it is pushed. The current window's padding is already fixed,
  // hence the spacers and the indent of 13 around the content.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(13, 13));
  ImGui::Dummy(ImVec2(0, 13));
  ImGui::Indent(13.0f);
  ImGui::PushItemWidth(width - 26.0f);
  Vec2 start = kit::from_im(ImGui::GetCursorScreenPos());
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Rows take their width from GetContentRegionAvail, so the right edges are moved in for the
  // body: a width of 440 leaves 414. Both belong to the host's window and must be put back
  // afterwards, or later content would be cut to this width.
  float saved_max = w->WorkRect.Max.x;
  float saved_content = w->ContentRegionRect.Max.x;
  w->WorkRect.Max.x = start.x + width - 26.0f;
  w->ContentRegionRect.Max.x = w->WorkRect.Max.x;
  if (panel.mode == FilterPanelMode::SqlQuery) {
    // InputTextMultiline wants a writable buffer, so the constant is copied; the size passed
    // includes the terminator.
    std::string sql(kFilterSqlExample);
    ImGui::BeginDisabled();
    ImGui::InputTextMultiline("##vl_fp_sql_text", sql.data(), sql.size() + 1,
                              ImVec2(width - 26.0f, 60.0f), ImGuiInputTextFlags_ReadOnly);
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0, 8));
    kit::TextFormat f;
    f.size = 11.0f;
    f.color = dc.palette[pal::kQuietIcon];
    kit::text_label(dc.kit, kFilterSqlNote, f);
  } else {
    filter_panel_body(dc, app);
  }
  w->WorkRect.Max.x = saved_max;
  w->ContentRegionRect.Max.x = saved_content;
  ImGui::PopItemWidth();
  ImGui::Unindent(13.0f);
  ImGui::Dummy(ImVec2(0, 13));
  ImGui::PopStyleVar();
}

}  // namespace velmora::ui
