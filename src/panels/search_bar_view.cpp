/*
 * Draws the row that shows either the rules, the Go to field or the Find controls of a tab.
 * search_bar_host picks the tab, and in split view the other pane's tab, draws the two border
 * lines and calls search_bar, which chooses the face from the tab's search state. In find_face the
 * widgets write the query and options straight into that state and note what changed in a
 * FindEdits. apply_find_edits then acts on those notes once, and the match counter is painted
 * after it.
 */
#include "panels/search_bar_view.hpp"

#include <cmath>

#include <imgui.h>

#include "app_model/split_view.hpp"
#include "engine/tab_search.hpp"
#include "kit/imgui_util.hpp"
#include "panel_logic/rules_bar.hpp"
#include "panel_logic/search_bar_logic.hpp"
#include "panels/rules_bar_view.hpp"
#include "panels/scope_picker_view.hpp"
#include "search/matcher.hpp"

namespace velmora::ui {

namespace {

constexpr float kStart = 8.0f;
constexpr float kGap = 6.0f;
constexpr char32_t kFindGlyph = 0xE151;
constexpr char32_t kGotoGlyph = 0xE459;
constexpr char32_t kPrevGlyph = 0xE070;
constexpr char32_t kNextGlyph = 0xE06D;
constexpr char32_t kCloseGlyph = 0xE1B2;

// The offset is rounded down to a whole number: a box 20 high in a row 33 high starts 6 below the
// top, not 6.5.
Rect vcentered(float x, float w, float h, const Rect& row) {
  float y = row.min.y + std::floor((row.height() - h) * 0.5f);
  return {{x, y}, {x + w, y + h}};
}

Response search_icon_button(kit::DrawContext& dc, const Rect& rect, Rgba color, char32_t glyph,
                            WidgetId id, std::string_view hover) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Response r = click_area(dc, id, rect, hover);
  if (r.hovered) fill_rect(dl, rect, with_alpha(dc.palette[pal::kQuietIcon], 55), 4.0f);
  paint_glyph(dc, dl, rect, glyph, 12.0f, color);
  return r;
}

// Text 14 wide or less gets the minimum of 24; text 29 wide gets 39.
float toggle_width(kit::DrawContext& dc, std::string_view text) {
  return std::max(24.0f, text_width(dc, text, Family::Monospace, 12.0f) + 10.0f);
}

bool search_toggle_button(kit::DrawContext& dc, const Rect& rect, std::string_view text,
                          bool& value, WidgetId id, std::string_view hover) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Response r = click_area(dc, id, rect, hover);
  const Palette& p = dc.palette;
  // Switched on: the accent tint; switched off: no fill, hovered or not.
  if (value) fill_rect(dl, rect, with_alpha(p[pal::kAccent], 41), 4.0f);
  stroke_rect(dl, rect, p[pal::kBorder], 4.0f);
  paint_text(dc, dl, rect, text, Family::Monospace, 12.0f,
             value ? p[pal::kText] : p[pal::kSecondaryText], 0.5f);
  // The value flips after painting, so the tint follows in the next frame, while the caller
  // already reads the new value when this returns true.
  if (r.clicked) value = !value;
  return r.clicked;
}

bool search_close_button(kit::DrawContext& dc, const Rect& rect, engine::TabDocument& tab) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Response r = click_area(dc, panel_id("vl_search_close", tab.tab_id), rect, "Close  (Escape)");
  if (r.hovered) fill_rect(dl, rect, with_alpha(dc.palette[pal::kQuietIcon], 55), 4.0f);
  stroke_rect(dl, rect, dc.palette[pal::kBorder], 4.0f);
  paint_glyph(dc, dl, rect, kCloseGlyph, 11.0f, dc.palette[pal::kQuietIcon]);
  if (r.clicked) tab.grid.search.open = false;
  return r.clicked;
}

// The field's focus request: taken once, with the cursor put at the end.
bool take_focus_request(engine::TabDocument& tab) {
  bool f = tab.grid.search.focus_request;
  tab.grid.search.focus_request = false;
  return f;
}

Rect close_rect(const Rect& row) {
  return vcentered(row.max.x - kStart - 22.0f, 22.0f, 20.0f, row);
}

void goto_face(kit::DrawContext& dc, const Rect& row, float x, engine::TabDocument& tab) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto& s = tab.grid.search;
  float gw = paint_text(dc, dl, {{x, row.min.y}, row.max}, glyph_text(kGotoGlyph), Family::Lucide,
                        13.0f, dc.palette[pal::kSecondaryText]);
  x += gw + kGap;
  // The field's width is chosen from what remains between the glyph and the row's right end.
  float avail = row.max.x - x;
  float fw = search_field_width(avail);
  float fh = text_field_height(dc);
  Rect field = vcentered(x, fw, fh, row);
  TextFieldResult f =
      text_field(dc, panel_id("vl_goto_input", tab.tab_id), field.min, fw, s.goto_input,
                 "Row, +N, -N, N%, row:col, or column", take_focus_request(tab));
  s.input_focused = f.has_focus;
  Rect close = close_rect(row);
  search_close_button(dc, close, tab);
  // Judged after the field was drawn, so it sees the text typed in this frame. The message is set
  // right-aligned between the field and the close button.
  if (!goto_input_valid(tab)) {
    Rect label{{field.max.x + kGap, row.min.y}, {close.min.x - kGap, row.max.y}};
    paint_text(dc, dl, label, "not found", Family::Proportional, 12.5f,
               legible_color(dc.palette, pal::kRed), 1.0f);
  }
}

void find_face(kit::DrawContext& dc, const Rect& row, engine::TabDocument& tab,
               engine::TabDocument* other, bool tab_is_left) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  auto& s = tab.grid.search;
  // The divider's offset is rounded to steps of 1/32: 100.02 becomes 3201 / 32 = 100.03125.
  float divider = row.min.x + std::round(search_divider_offset(row.width()) * 32.0f) / 32.0f;
  stroke_line(dl, {divider + 0.5f, row.min.y}, {divider + 0.5f, row.max.y}, p[pal::kBorder]);
  float x = divider + kGap;

  // Collects what the widgets below report. Nothing acts on it until apply_find_edits, so several
  // changes in one frame are handled together.
  FindEdits edits;
  float gw = paint_text(dc, dl, {{x, row.min.y}, row.max}, glyph_text(kFindGlyph), Family::Lucide,
                        13.0f, p[pal::kSecondaryText]);
  x += gw + kGap;
  float fw = search_field_width(row.max.x - x);
  Rect field = vcentered(x, fw, text_field_height(dc), row);
  TextFieldResult f = text_field(dc, panel_id("vl_search_query", tab.tab_id), field.min, fw,
                                 s.query, "Find", take_focus_request(tab));
  s.input_focused = f.has_focus;
  edits.query_changed = f.changed;
  x = field.max.x + kGap;

  Rect prev = vcentered(x, 20.0f, 20.0f, row);
  if (search_icon_button(dc, prev, p[pal::kSecondaryText], kPrevGlyph,
                         panel_id("vl_search_prev", tab.tab_id), "Previous match  (Shift+Enter)")
          .clicked) {
    // Stepping happens at once, on the matches the tab holds now, and does not go through `edits`.
    engine::step_search_match(tab, true);
  }
  x = prev.max.x + 2.0f;
  Rect next = vcentered(x, 20.0f, 20.0f, row);
  if (search_icon_button(dc, next, p[pal::kSecondaryText], kNextGlyph,
                         panel_id("vl_search_next", tab.tab_id), "Next match  (Enter)")
          .clicked) {
    engine::step_search_match(tab, false);
  }
  x = next.max.x + kGap;

  // Ties a button to the stored option it flips (`field`) and to the flag that says it was clicked
  // in this frame (`switched`).
  struct Toggle {
    std::string_view text;
    bool* field;
    std::string_view hover;
    bool* switched;
  };
  bool rows_switched = false;
  // Read before the loop, because the button flips s.by_row in place.
  bool was_by_row = s.by_row;
  Toggle toggles[] = {
      {"Aa", &s.case_sensitive, "Match case", &edits.case_switched},
      {".*", &s.regex, "Regular expression", &edits.regex_switched},
      {"Rows", &s.by_row, "Search by row (highlight and step whole rows)", &rows_switched},
  };
  // The key keeps the three buttons' ids apart, since they share one name and one tab id.
  std::uint64_t n = 0;
  for (Toggle& t : toggles) {
    float w = toggle_width(dc, t.text);
    Rect r = vcentered(x, w, 20.0f, row);
    *t.switched = search_toggle_button(dc, r, t.text, *t.field,
                                       panel_id("vl_search_toggle", tab.tab_id, n++), t.hover);
    x = r.max.x + kGap;
  }
  // True only for the step from off to on. Switching "Rows" off leaves it false, although
  // rows_switched is true then.
  edits.rows_switched_on = rows_switched && !was_by_row;

  Rect close = close_rect(row);
  float sw = search_scope_button_width(dc, tab);
  // The scope button gets what is left before the close button: with x at 520 and the close button
  // at 600 that is 74, so a wanted 96 shrinks to 74. When nothing is left, neither the button nor
  // its popup is drawn.
  sw = std::min(sw, std::max(close.min.x - kGap - x, 0.0f));
  if (sw > 0) edits.scope_changed = search_scope_popup(dc, vcentered(x, sw, 20.0f, row), tab);

  // Built after the field and the toggles, so it judges this frame's query and options. Here it
  // only tells whether the regular expression is invalid.
  search::SearchMatcher m = search::build_search_matcher(s.query, s.case_sensitive, s.regex);
  bool bad = std::holds_alternative<search::matcher::InvalidRegex>(m);
  search_close_button(dc, close, tab);

  // Has to come after the last widget that fills `edits`, and before the step and the counter,
  // which work on the state it leaves behind.
  FindOutcome out = apply_find_edits(tab, edits);
  if (out.step_forward) engine::step_search_match(tab, false);

  // The counter takes the space left of the divider with a margin of 12 at both ends: a row from 0
  // with its divider at 200 gives 12 to 188. A narrow row can make this negative, and then no
  // counter is drawn.
  Rect counter{{row.min.x + 12.0f, row.min.y}, {divider - 12.0f, row.max.y}};
  if (counter.width() > 0) {
    PaneCounts mine{tab.search.cell_matches, tab.search.row_matches};
    std::optional<std::pair<PaneCounts, PaneCounts>> split;
    if (other) {
      PaneCounts theirs{other->search.cell_matches, other->search.row_matches};
      // The pair goes left pane first, whichever pane this tab is in.
      split = tab_is_left ? std::pair{mine, theirs} : std::pair{theirs, mine};
    }
    CounterText ct = search_counter_text(bad, s.query, split, mine, tab.grid.search_match_number,
                                         counter.width(), dc.measure, search_in_progress(tab));
    ImGui::PushClipRect(kit::to_im(counter.min), kit::to_im(counter.max), true);
    switch (ct.style) {
      case CounterStyle::Error:
        paint_text(dc, dl, counter, ct.text, Family::Proportional, 12.5f,
                   legible_color(p, pal::kRed));
        break;
      case CounterStyle::Counts:
        paint_text(dc, dl, counter, ct.text, Family::Monospace, 11.5f, p[pal::kText]);
        break;
      case CounterStyle::Quiet:
        paint_text(dc, dl, counter, ct.text, Family::Proportional, 12.5f, p[pal::kSecondaryText]);
        break;
      case CounterStyle::None:
        break;
    }
    ImGui::PopClipRect();
  }
  // A restarted search has new results to show, so a further frame is asked for.
  if (out.restarted) dc.kit.request_repaint();
}

}  // namespace

app::UiAction search_bar(kit::DrawContext& dc, const Rect& row, engine::TabDocument& tab,
                         engine::TabDocument* other, bool tab_is_left) {
  // The 8-point start is used by the rules and Go to faces; find_face gets the full row and places
  // itself by its divider.
  Rect inner{{row.min.x + kStart, row.min.y}, row.max};
  auto& s = tab.grid.search;
  if (!s.open) {
    app::UiAction action;
    rules_row(dc, inner, tab, other, action);
    return action;
  }
  if (s.mode == grid::SearchMode::Goto) {
    goto_face(dc, row, inner.min.x, tab);
  } else {
    find_face(dc, row, tab, other, tab_is_left);
  }
  // Runs after the face, so a scope edit made in this frame is already in `tab`.
  if (other) search_scope_columns_resolve(tab, *other);
  return app::ui_action::None{};
}

app::UiAction search_bar_host(kit::DrawContext& dc, app::AppState& app, const Rect& row) {
  auto& tabs = app.tabs;
  if (tabs.empty()) return app::ui_action::None{};
  // Both point at elements of app.tabs during the whole call. `other` stays null unless both panes
  // of a split name existing tabs.
  engine::TabDocument* tab = nullptr;
  engine::TabDocument* other = nullptr;
  bool tab_is_left = true;
  const auto& sp = app.split;
  if (!sp.is_split) {
    if (sp.panes[0] >= tabs.size()) return app::ui_action::None{};
    tab = &tabs[sp.panes[0]];
  } else if (sp.panes[0] < tabs.size() && sp.panes[1] < tabs.size()) {
    // Any focus value other than 1 counts as pane 0.
    std::size_t f = sp.focused == 1 ? 1 : 0;
    tab = &tabs[sp.panes[f]];
    other = &tabs[sp.panes[1 - f]];
    tab_is_left = f == 0;
  } else {
    std::size_t f = sp.focused == 1 ? 1 : 0;
    // At least one pane names a tab that does not exist, so the row falls back to a single tab.
    // The focused pane's index is clamped: 5 with three tabs gives tab 2. The list is known not to
    // be empty here, so size() - 1 cannot wrap.
    tab = &tabs[std::min<std::uint64_t>(sp.panes[f], tabs.size() - 1)];
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  stroke_line(dl, {row.min.x, row.min.y + 0.5f}, {row.max.x, row.min.y + 0.5f},
              dc.palette[pal::kBorder]);
  stroke_line(dl, {row.min.x, row.max.y - 0.5f}, {row.max.x, row.max.y - 0.5f},
              dc.palette[pal::kBorder]);
  return search_bar(dc, row, *tab, other, tab_is_left);
}

}  // namespace velmora::ui
