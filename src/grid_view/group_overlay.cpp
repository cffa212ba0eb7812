/*
 * Picks the group headers to show for the current scroll position, records their groups in the
 * tab, and paints them in two passes with one painter: first the rows in view into the caller's
 * draw list, then the pinned rows into a window of their own above them. The painter only collects
 * hover, toggle and paging while it draws; the tab's state changes after both passes, so all bands
 * of a frame are drawn from the same state. The column edges it reads from the cell delegate are
 * recorded by the header cells, which therefore have to run first.
 */
#include "grid_view/group_overlay.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "agg/agg_group.hpp"
#include "grid_model/pinned_groups.hpp"
#include "grid_view/grid_paint.hpp"
#include "kit/layers.hpp"
#include "kit/widgets.hpp"
#include "panel_logic/agg_text.hpp"

namespace velmora::grid {

namespace {

constexpr std::uint64_t kKeyPrev = 0x70726576;  // "prev"
constexpr std::uint64_t kKeyNext = 0x6e657874;  // "next"
// Values have ids of their own: one shared with a band's hit target would
// take its clicks too.
constexpr std::uint64_t kTagValue = 0x766c5f6167677673;  // "vl_aggvs"

kit::Rect kit_rect(const Rect& b) {
  return {{b.min.x, b.min.y}, {b.max.x, b.max.y}};
}

// One selected column as the bands show it: its name and aggregates, the prepared form the strip
// layout works on, and the number format of its cells. Without a format, values fall back to a
// fixed one.
struct Card {
  CardRecord record;
  PreparedCard prepared;
  std::optional<ColumnDisplayInfo> display;
};

// Opens a borderless, unpadded window over the table that only takes the
// pointer, raised below popups. `exact_size` lifts ImGui's minimum window
// size, for items smaller than it. Closed with ImGui::End().
void begin_input_window(const char* name, ImVec2 pos, ImVec2 size, bool exact_size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  if (exact_size) ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
  // Begin has already read the style values, so they can go at once and do not leak into what the
  // window holds. The count has to match the pushes above: three with exact_size, two without.
  ImGui::PopStyleVar(exact_size ? 3 : 2);
  kit::raise_below_popups();
}

// Makes one card for each visible column the selection spans, in display order. The two selection
// corners may come in either order and are clamped to the last visible column: with 4 visible
// columns, a selection from 5 to 9 becomes 3 to 3 and yields one card. The early return for an
// empty column list also keeps n - 1 from wrapping.
std::vector<Card> selected_cards(GroupOverlayInput& in, const CardSizes& sizes) {
  std::vector<Card> cards;
  const GridState& g = in.tab.grid;
  if (!g.selection || in.visible.empty()) return cards;
  const std::uint64_t n = in.visible.size();
  const std::uint64_t a = std::min(std::min(g.selection->c1, g.selection->c2), n - 1);
  const std::uint64_t b = std::min(std::max(g.selection->c1, g.selection->c2), n - 1);
  const buffer::TableBuffer& table = in.tab.buffer;
  for (std::uint64_t j = a; j <= b; ++j) {
    const std::size_t col = in.visible[j];
    // The frame may be absent or narrower than the column index; the column then counts as text
    // when its aggregates are chosen.
    const frame::DataType type = table.frame && col < table.frame->width()
                                     ? table.frame->column(col).type()
                                     : frame::DataType::Utf8;
    Card c;
    c.record.name = col < table.names.size() ? table.names[col] : std::string();
    c.record.aggregates = agg::effective_agg_choice(in.tab.view.col_agg_group, col, type);
    c.record.column = col;
    c.prepared = prepare_card(c.record, sizes);
    // Display info is looked up by the position among the visible columns, whereas names, types
    // and aggregates use the source column index.
    c.display = in.cells.display_info(j);
    cards.push_back(std::move(c));
  }
  return cards;
}

// Draws one band for each call of row() and gathers what the pointer did. The same object serves
// both passes, so step and item_windows carry over from the rows in view to the pinned ones; dl
// and interactive are switched in between. The prepared list runs parallel to cards, because the
// strip layout returns indexes that are then used on cards.
struct RowPainter {
  GroupOverlayInput& in;
  ImDrawList* dl;
  const BandGeometry& band;
  std::vector<Card>& cards;
  std::vector<PreparedCard> prepared;
  bool interactive = false;  // a pinned row in the input layer
  std::optional<std::uint64_t> hovered;
  std::optional<std::uint64_t> toggle;
  PageStep step = PageStep::None;
  Rect body;             // where rows in view may take the pointer
  int item_windows = 0;  // input windows opened this frame for rows in view

  // The pointer response of one card item (a paging button or a value). A
  // pinned row answers in its own input layer; a row in view gets a small
  // window of the item's size over the table, so the item takes the pointer
  // and the cells around it keep theirs.
  kit::Response item(kit::WidgetId id, const Rect& r) {
    if (interactive) return kit::interact(in.dc.kit, id, kit_rect(r), kit::Sense::Click);
    // Cutting the item to the body keeps the part that lies under the pinned stack or outside the
    // band from taking the pointer. An item with nothing left opens no window and reports neither
    // hover nor click.
    const Rect c{std::max(r.min.x, body.min.x), std::max(r.min.y, body.min.y),
                 std::min(r.max.x, body.max.x), std::min(r.max.y, body.max.y)};
    if (c.width() <= 0 || c.height() <= 0) return {};
    char name[64];
    // The running number keeps the names apart within a frame (the first item gets _0, the next
    // _1), and the region id separates several grids. The widget id passed to interact does not
    // depend on this number.
    std::snprintf(name, sizeof name, "##vl_group_item_%016llx_%d",
                  static_cast<unsigned long long>(in.region_id), item_windows++);
    begin_input_window(name, ImVec2(c.min.x, c.min.y), ImVec2(c.width(), c.height()), true);
    const kit::Response resp = kit::interact(in.dc.kit, id, kit_rect(c), kit::Sense::Click);
    ImGui::End();
    return resp;
  }

  float text(std::string_view s, kit::Family fam, float size, ui::Rgba c, float x, float cy) {
    return paint_text_left(in.dc.kit, dl, s, fam, size, c, x, cy);
  }

  bool button(std::uint64_t header, std::uint64_t key, const Rect& b, char32_t glyph) {
    const ui::Palette& pal = in.dc.palette;
    // The response is needed before painting, since hover decides the fill. The corner radius is
    // half the height but at most 6: a button 20 high gets 6, one 8 high gets 4.
    const kit::Response r = item(grid_widget_id(key, in.tab.tab_id, header), b);
    const bool clicked = r.clicked, hot = r.hovered;
    const float radius = std::round(std::min(b.height() / 2.0f, 6.0f));
    fill_rect(dl, b,
              hot ? ui::with_alpha(pal[ui::pal::kQuietIcon], 0x37) : pal[ui::pal::kWindowFill],
              radius);
    paint_text_centered(in.dc.kit, dl, utf8_of(glyph), kit::Family::Lucide, 11.0f * in.scale,
                        pal[ui::pal::kText], b.center().x, b.center().y);
    return clicked;
  }

  // Paints the band from back to front: fill, border lines, cards, label. The header index is used
  // unchecked here, so the caller has to skip entries outside the header list.
  void row(const HeaderEntry& e) {
    const ui::Palette& pal = in.dc.palette;
    const float top = in.body_top + e.y;
    const float cy = top + in.h * 0.5f;
    const compute::GroupHeader& hdr = in.headers[e.header];
    // The highlight comes from the stored hovered group, because this pass learns its own hover
    // only after the band has been filled.
    const bool hov = in.tab.grid.hovered_group && *in.tab.grid.hovered_group == e.header;
    fill_rect(dl, Rect{band.left, top, band.right, top + in.h},
              band_color(pal, in.reshape == ReshapeKind::Other, hov));
    stroke_line(dl, band.left, top + 0.5f, band.right, top + 0.5f, pal[ui::pal::kBorder], 1.0f);
    stroke_line(dl, band.left, top + in.h - 0.5f, band.right, top + in.h - 0.5f,
                pal[ui::pal::kBorder], 1.0f);
    cards_part(e, cy);
    label_part(hdr, e.header, cy);
    // The whole band last: the first item over a point takes the pointer, so
    // the paging buttons and values keep theirs and the rest collapses.
    if (interactive && !in.dc.frame.input().mods.alt) {
      kit::Response r =
          kit::interact(in.dc.kit, grid_widget_id(kTagSticky, in.tab.tab_id, e.header),
                        kit_rect(Rect{band.left, top, band.right, top + in.h}), kit::Sense::Click);
      if (r.hovered) hovered = e.header;
      if (r.clicked) toggle = e.header;
    }
  }

  void cards_part(const HeaderEntry& e, float cy) {
    const ui::Palette& pal = in.dc.palette;
    const float s = in.scale;
    // Without a selection there are no cards, and a strip narrower than 14 scaled units is left
    // empty.
    if (!cards.empty() && band.cards_begin + 14.0f * s <= band.cards_end) {
      const CardStrip strip = layout_cards(prepared, in.tab.grid.card_index, band, cy, s);
      // The button call stands first in the condition because it also paints the button; testing
      // step first would make the buttons vanish once a step is set. Every band repeats the
      // buttons, and the first click found wins, so a frame moves by one page step at most.
      if (strip.prev && button(e.header, kKeyPrev, *strip.prev, kGlyphChevronLeft) &&
          step == PageStep::None)
        step = PageStep::Previous;
      for (const PlacedCard& pc : strip.cards) {
        if (pc.separator_x)
          stroke_line(dl, *pc.separator_x, cy - 7, *pc.separator_x, cy + 7, pal[ui::pal::kBorder],
                      1.0f);
        const Card& card = cards[pc.index];
        // From here x is the pen position: each text call returns its width, and the gap to the
        // next piece is added to it.
        float x = pc.x;
        x += text(card.record.name, kit::Family::MonoBold, 12.0f * s, pal[ui::pal::kSecondaryText],
                  x, cy) +
             8.0f * s;
        const auto fns = agg::choice_fns(card.record.aggregates);
        for (std::size_t j = 0; j < fns.size(); ++j) {
          x += text(agg_label(fns[j], card.prepared.mode), kit::Family::Proportional, 11.0f * s,
                    pal[ui::pal::kSecondaryText], x, cy) +
               4.0f * s;
          const AggCell v = group_agg_cell(in.tab.group_agg_results, e.header, card.record.column,
                                           j, fns[j], in.aggregates_pending);
          // A pending figure takes a fixed 20 scaled units, half of them spinner, and asks for
          // another frame so that the spinner keeps turning.
          if (v.kind == AggCell::Kind::Pending) {
            const float sz = 10.0f * s;
            kit::paint_spinner(dl, kit_rect(Rect{x, cy - sz / 2, x + sz, cy + sz / 2}),
                               pal[ui::pal::kAccent], in.dc.kit.time());
            in.dc.kit.request_repaint();
            x += 20.0f * s;
            continue;
          }
          // The text stays empty for a cell that is neither a count nor a number. An empty text
          // shows the missing-value mark instead and gets no hit target, so it cannot be copied.
          std::string value;
          if (v.kind == AggCell::Kind::Count) {
            value = std::to_string(v.count);
          } else if (v.kind == AggCell::Kind::Number) {
            value = card.display ? ui::agg_value_text(card.display->frac_digits, card.display->kind,
                                                      v.number)
                                 : ui::agg_value_text(0, 2, v.number);
          }
          if (value.empty()) {
            x += text(kMissingValueText, kit::Family::MonoBold, 11.5f * s,
                      pal[ui::pal::kSecondaryText], x, cy) +
                 10.0f * s;
            continue;
          }
          // The width is measured before painting because the hover fill has to go beneath the
          // text and needs its extent.
          const float w = text_width(in.dc.kit, value, kit::Family::MonoBold, 11.5f * s);
          {
            // The hit box is slightly larger than the text. At scale 1 with x = 50, w = 30 and cy
            // = 100 it spans 48 to 82 across and 90 to 110 down.
            const Rect vb{x - 2, cy - 8 * s - 2, x + w + 2, cy + 8 * s + 2};
            const kit::Response r =
                item(grid_widget_id(kTagValue, in.tab.tab_id, e.header,
                                    card.record.column << 8 | static_cast<std::uint64_t>(fns[j])),
                     vb);
            if (r.hovered) fill_rect(dl, vb, ui::with_alpha(pal[ui::pal::kQuietIcon], 55), 2.0f);
            // The clipboard receives the formatted text as shown, not the underlying number at
            // full precision.
            if (r.clicked) in.dc.frame.set_clipboard_text(value);
          }
          text(value, kit::Family::MonoBold, 11.5f * s, pal[ui::pal::kText], x, cy);
          x += w + 10.0f * s;
        }
      }
      if (strip.next && button(e.header, kKeyNext, *strip.next, kGlyphChevronRight) &&
          step == PageStep::None)
        step = PageStep::Next;
    }
  }

  // The chevron, label and row count in the column of the group's level.
  void label_part(const compute::GroupHeader& hdr, std::uint64_t header, float cy) {
    const ui::Palette& pal = in.dc.palette;
    const float s = in.scale;
    // Table column 0 is the gutter, so a group at depth 0 puts its label in column 1 and one at
    // depth 1 in column 2.
    const std::uint64_t level_col = static_cast<std::uint64_t>(hdr.depth) + 1;
    const std::optional<float> edge = in.cells.col_left.at(level_col);
    // A column without a recorded left edge gives the label no place to start, so the band stays
    // without chevron, label and count.
    if (!edge) return;
    float x = *edge + 6.0f;
    const bool collapsed =
        in.tab.view.collapsed.count(compute::group_header_path(in.headers, header)) != 0;
    x += text(utf8_of(collapsed ? kGlyphChevronRight : kGlyphChevronDown), kit::Family::Lucide,
              11.0f * s, pal[ui::pal::kSecondaryText], x, cy) +
         6.0f;
    x += text(hdr.label, kit::Family::Monospace, 12.0f * s, pal[ui::pal::kText], x, cy) + 8.0f;
    x += text(group_row_count_text(hdr), kit::Family::Proportional, 0.9f * 12.0f * s,
              pal[ui::pal::kSecondaryText], x, cy);
    // Only groups of the deepest current level announce that a further level is being computed.
    if (hdr.depth == in.tab.grouped_layout.max_depth &&
        in.reshape == ReshapeKind::GroupingExtended) {
      // The centre is chosen so that the spinner starts 8 after the count. At scale 1 with x = 100
      // the centre is 113.5, the spinner spans 108 to 119 and the text begins at 125.
      const float cx = x + 8.0f + 5.5f * s;
      const float sz = 11.0f * s;
      kit::paint_spinner(dl, kit_rect(Rect{cx - sz / 2, cy - sz / 2, cx + sz / 2, cy + sz / 2}),
                         pal[ui::pal::kAccent], in.dc.kit.time());
      in.dc.kit.request_repaint();
      text("Grouping…", kit::Family::Proportional, 0.9f * 12.0f * s, pal[ui::pal::kSecondaryText],
           cx + sz / 2 + 6.0f, cy);
    }
  }
};

}  // namespace

GroupOverlayResult paint_sticky_group_headers(GroupOverlayInput& in, ImDrawList* dl) {
  GroupOverlayResult out;
  // The tab's viewport must be set before the call, as it is read without a test.
  const TableViewport& vp = *in.tab.table_viewport;
  const std::uint64_t first = vp.row_begin;
  // Both selections below use this one overhang value, so pinned headers and rows in view are
  // placed against the same scroll position.
  const float s_over = top_row_overhang(in.body_top, in.cells.rows.top_of(first), in.h);
  const PinnedStack stack = choose_pinned_headers(
      in.offsets, in.headers, in.tab.grouped_layout.max_depth, first, in.h, s_over);
  const std::vector<HeaderEntry> shown =
      visible_header_entries(in.offsets, first, vp.row_end, in.h, s_over);

  // The groups on screen, for the group figures request.
  for (const auto* list : {&shown, &stack.pinned}) {
    for (const HeaderEntry& e : *list) {
      if (e.header >= in.headers.size()) continue;
      const compute::GroupHeader& h = in.headers[e.header];
      in.tab.visible_groups.push_back({e.header, h.start, h.end});
    }
  }
  // A header can be both in view and pinned, so it may have been added twice. Sorting by header
  // index brings the copies together for unique to drop: 4, 5, 6 followed by 0, 4 ends as 0, 4, 5,
  // 6.
  std::sort(
      in.tab.visible_groups.begin(), in.tab.visible_groups.end(),
      [](const agg::VisibleGroup& a, const agg::VisibleGroup& b) { return a.header < b.header; });
  in.tab.visible_groups.erase(
      std::unique(in.tab.visible_groups.begin(), in.tab.visible_groups.end()),
      in.tab.visible_groups.end());

  BandInput bi;
  bi.left = in.table.min.x;
  bi.right = in.table.max.x;
  bi.scroll_bar_room = ImGui::GetStyle().ScrollbarSize;
  bi.gutter_header_right = in.cells.gutter_header_right;
  bi.rightmost_header_edge = in.cells.header_right;
  bi.scale = in.scale;
  const BandGeometry band = band_geometry(bi);
  std::vector<Card> cards = selected_cards(in, CardSizes{in.scale, in.dc.measure});
  // The fields are set by position, so this list has to follow their order in the struct. The
  // prepared cards and the body are filled in just below, before the first row is painted.
  RowPainter painter{in, dl, band, cards, {}, false, {}, {}, PageStep::None, {}, 0};
  // Rows in view take the pointer only below the pinned stack.
  const float pinned_bottom =
      stack.pinned.empty() ? in.body_top : std::min(in.body_top + stack.height, in.table.max.y);
  painter.body = Rect{in.table.min.x, pinned_bottom, band.right, in.table.max.y};
  for (const Card& c : cards)
    painter.prepared.push_back(c.prepared);

  // The top row can be partly scrolled off; the clip keeps its band from painting over the column
  // header.
  dl->PushClipRect(ImVec2(in.table.min.x, in.body_top), ImVec2(in.table.max.x, in.table.max.y),
                   true);
  for (const HeaderEntry& e : shown)
    if (e.header < in.headers.size()) painter.row(e);
  dl->PopClipRect();

  if (!stack.pinned.empty()) {
    // The pinned rows take the pointer: a window of their own over them.
    const float bottom = std::min(in.body_top + stack.height, in.table.max.y);
    char name[48];
    std::snprintf(name, sizeof name, "##vl_sticky_%016llx",
                  static_cast<unsigned long long>(in.region_id));
    // Each side is at least 1, because ImGui takes a window size of 0 as a request to fit that
    // axis to the content.
    begin_input_window(
        name, ImVec2(in.table.min.x, in.body_top),
        ImVec2(std::max(band.right - band.left, 1.0f), std::max(bottom - in.body_top, 1.0f)),
        false);
    ImDrawList* top = ImGui::GetWindowDrawList();
    top->PushClipRect(ImVec2(in.table.min.x, in.body_top), ImVec2(in.table.max.x, bottom), true);
    // From here rows go to the pinned window's draw list, above the bands already painted, and
    // their items answer directly in that window instead of opening small ones.
    painter.dl = top;
    painter.interactive = true;
    for (const HeaderEntry& e : stack.pinned)
      if (e.header < in.headers.size()) painter.row(e);
    top->PopClipRect();
    ImGui::End();
  }

  // Results.
  if (painter.step != PageStep::None && !cards.empty()) {
    in.tab.grid.card_index = apply_page_step(in.tab.grid.card_index, painter.step, cards.size());
    in.dc.kit.request_repaint();
  }
  if (painter.toggle) {
    toggle_pinned_header(in.tab.view, in.headers, in.offsets, *painter.toggle, in.tab.grid);
    in.dc.kit.request_repaint();
  }
  out.hovered = painter.hovered;
  out.stack_height = covered_top_height(stack, in.offsets, first, in.h);
  return out;
}

}  // namespace velmora::grid
