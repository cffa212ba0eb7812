/*
 * Works out which group headers stay pinned at the top of a scrolled grouped table, and lays out
 * the band of aggregate cards that goes with them. The scroll position and group offsets give a
 * pinned stack, whose height then tells how much of the body is covered. For the band, the
 * geometry is computed first; card placement and the fade colour both build on it, and placement
 * also needs cards whose widths were prepared beforehand. Nothing is kept between calls, and only
 * the collapse toggle changes what it is given: the view and the grid state.
 */
#include "grid_model/pinned_groups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "grid_model/group_rows.hpp"
#include "view/rule_ops.hpp"

namespace velmora::grid {
namespace {

// A header that may be pinned: its display row and its index among the headers.
struct Candidate {
  std::uint64_t offset = 0;
  std::uint64_t header = 0;
};

// A header that takes up no display row shares its offset with the next one. Reads entry i + 1, so
// i must lie below the last offset.
bool hidden(std::span<const std::uint32_t> offsets, std::size_t i) {
  return offsets[i] == offsets[i + 1];
}

// Weighted mean with the fraction cut off: 100 and 201 at 3 to 1 give 501 / 4 = 125.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, unsigned wa, unsigned wb) {
  return static_cast<std::uint8_t>((wa * a + wb * b) / (wa + wb));
}

ui::Rgba mix_colors(ui::Rgba a, ui::Rgba b, unsigned wa, unsigned wb) {
  return {mix(a.r, b.r, wa, wb), mix(a.g, b.g, wa, wb), mix(a.b, b.b, wa, wb), 255};
}

}  // namespace

float top_row_overhang(float body_top, std::optional<float> row_top, float h) {
  if (!row_top) return 0.0f;
  // The pixels of the top row that lie above the body: body top 100 and row top 92 give 8. The
  // upper bound is kept from going negative because std::clamp needs ordered bounds.
  return std::clamp(body_top - *row_top, 0.0f, std::max(h, 0.0f));
}

PinnedStack choose_pinned_headers(std::span<const std::uint32_t> offsets,
                                  std::span<const compute::GroupHeader> headers,
                                  std::uint64_t max_depth, std::uint64_t first_row, float h,
                                  float s) {
  PinnedStack out;
  if (offsets.size() < 2) return out;
  // The last offset closes the final group and has no header of its own, hence one less than the
  // offsets.
  const std::size_t n = std::min(offsets.size() - 1, headers.size());
  if (n == 0) return out;
  const std::uint64_t t = first_row;

  // k: the last header whose row is at or above T (the visible one among
  // headers sharing an offset).
  const auto it =
      std::upper_bound(offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(n), t,
                       [](std::uint64_t r, std::uint32_t o) { return r < o; });
  std::vector<Candidate> candidates;
  if (it != offsets.begin()) {
    const auto k = static_cast<std::size_t>(it - offsets.begin()) - 1;
    // The row position at the top of the view. A header row stands for the start of its group;
    // below it, the header's own row is subtracted: offset 10, start 40 and t 13 give 42.
    const std::uint64_t p =
        offsets[k] == t ? headers[k].start : headers[k].start + (t - offsets[k] - 1);
    // The headers holding position p are header k and its ancestors (ranges
    // nest, and a header before k that is not its ancestor ends before k
    // starts). They are reached through the parent links, which always point
    // back: walking back over the headers instead would cost every frame as
    // many steps as the top group has subgroups.
    for (std::size_t b = k;;) {
      if (!hidden(offsets, b) && p >= headers[b].start && p < headers[b].end)
        candidates.push_back({offsets[b], b});
      const std::uint32_t parent = headers[b].parent;
      // Requiring the parent to lie before b makes the index fall on each turn, so the walk ends
      // whatever the links hold.
      if (headers[b].depth == 0 || parent == compute::kNoParent || parent >= b) break;
      b = parent;
    }
  }
  // Headers just below the top row are needed too, because they push the pinned ones upwards as
  // they arrive.
  for (const auto& [header, row] : group_rows_in_range(offsets, t + 1, t + max_depth + 2))
    if (header < n) candidates.push_back({row, header});
  // Lowest header first: each position below depends on the limits set by the headers further
  // down.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.offset > b.offset; });

  // Depth is capped so that the table has at most 256 slots; deeper headers share the last one.
  const std::size_t levels = static_cast<std::size_t>(std::min<std::uint64_t>(max_depth, 254)) + 2;
  std::vector<float> limit(levels, std::numeric_limits<float>::infinity());
  for (const Candidate& c : candidates) {
    const std::size_t d = std::min<std::size_t>(headers[c.header].depth, levels - 1);
    // Where the header would be drawn without pinning. The rows are subtracted as doubles, since
    // float can't tell large neighbouring row numbers apart.
    const float natural =
        static_cast<float>((static_cast<double>(c.offset) - static_cast<double>(t)) * h) - s;
    // A header rests at its depth's slot but gives way to the next one. With h 20, s 5 and t 10, a
    // depth 0 header on row 11 sits at 15; one on row 4 would rest at 0 but is pushed to 15 - 20 =
    // -5.
    const float y_pin = std::min(limit[d] - h, std::max(static_cast<float>(d) * h, natural));
    // A header still at its natural place is drawn by the body and isn't pinned; the margin
    // absorbs float rounding.
    if (y_pin > natural + 0.1f) out.pinned.push_back({c.header, y_pin});
    // A header limits its own depth and deeper ones, never its ancestors, which stay put while
    // their subgroups change.
    for (std::size_t k = d; k < levels; ++k)
      limit[k] = std::min(limit[k], y_pin);
  }
  std::stable_sort(out.pinned.begin(), out.pinned.end(),
                   [&](const HeaderEntry& a, const HeaderEntry& b) {
                     // Deeper headers come first, so their ancestors follow them in the list.
                     return headers[a.header].depth > headers[b.header].depth;
                   });
  for (const HeaderEntry& e : out.pinned)
    out.height = std::max(out.height, e.y + h);
  return out;
}

std::uint64_t pinned_rows_over(std::span<const std::uint32_t> offsets,
                               std::span<const compute::GroupHeader> headers,
                               std::uint64_t max_depth, std::uint64_t row) {
  if (offsets.size() < 2) return 0;
  const std::vector<RowPair> own = group_rows_in_range(offsets, row, row + 1);
  // A header row can only have its ancestors above it, which is as many as its depth: a header of
  // depth 2 has 2. For a member row every level counts, including that of its own group.
  if (!own.empty() && own.front().first < headers.size()) return headers[own.front().first].depth;
  return max_depth + 1;
}

std::vector<HeaderEntry> visible_header_entries(std::span<const std::uint32_t> offsets,
                                                std::uint64_t first_row, std::uint64_t end_row,
                                                float h, float s) {
  std::vector<HeaderEntry> out;
  for (const auto& [header, row] : group_rows_in_range(offsets, first_row, end_row)) {
    // The distance is taken from the first row of the range, then moved up by s.
    const double dy = (static_cast<double>(row) - static_cast<double>(first_row)) * h;
    out.push_back({header, static_cast<float>(dy) - s});
  }
  return out;
}

float covered_top_height(const PinnedStack& stack, std::span<const std::uint32_t> offsets,
                         std::uint64_t first_row, float h) {
  std::uint64_t run = 0;
  if (offsets.size() >= 2) {
    const auto headers_end = offsets.end() - 1;
    const std::uint64_t total = offsets.back();
    // Counts header rows that follow each other without a gap from the top row; they cover the
    // body even if none is pinned. Three of them at height 20 give 60, which wins over a stack of
    // 40.
    for (std::uint64_t r = first_row; r < total; ++r) {
      if (!std::binary_search(offsets.begin(), headers_end, r,
                              [](std::uint64_t a, std::uint64_t b) { return a < b; }))
        break;
      ++run;
    }
  }
  return std::max(stack.height, static_cast<float>(run) * h);
}

BandGeometry band_geometry(const BandInput& in) {
  BandGeometry g;
  g.left = in.left;
  // The measured inner edge of the scroll bar is preferred; the assumed room serves only when
  // there is none.
  const float room = in.scroll_inner_right ? in.right - *in.scroll_inner_right : in.scroll_bar_room;
  g.right = std::max(in.left, in.right - room);
  // Names get 28% of the band within fixed limits: at scale 1, a width of 1000 gives 280, 300
  // gives 140 and 2000 gives 320.
  const float label_room =
      std::clamp(0.28f * (g.right - g.left), 140.0f * in.scale, 320.0f * in.scale);
  g.cards_begin = std::min(g.right, in.gutter_header_right + label_room);
  g.cards_end = g.right;
  // Cards give up room for the fade only when the headers run on past the right edge.
  if (in.fade_strength > 0.0f && in.rightmost_header_edge > g.right) {
    g.fade = true;
    g.cards_end = std::max(g.cards_begin, g.right - in.fade_size);
  }
  return g;
}

ui::Rgba fade_color(ui::Rgba background, const BandInput& in, const BandGeometry& band) {
  float k = 1.0f;
  // The fade grows with the hidden width: 10 pixels past the edge with a fade size of 40 gives a
  // quarter. Without a size it is either full or absent, which also avoids dividing by zero.
  if (in.fade_size > 0.0f)
    k = std::clamp((in.rightmost_header_edge - band.right) / in.fade_size, 0.0f, 1.0f);
  else if (in.rightmost_header_edge <= band.right)
    k = 0.0f;
  return ui::scaled(background, k * in.fade_strength);
}

ui::Rgba band_color(const ui::Palette& palette, bool reshaped_other, bool hovered) {
  const ui::Rgba a = palette[ui::pal::kWindowFill];
  const ui::Rgba b = palette[ui::pal::kPurple];
  const ui::Rgba three_to_one = mix_colors(a, b, 3, 1);
  // Moves each channel halfway to the grey of equal brightness and makes the result translucent.
  // Hovering has no effect in this case.
  if (reshaped_other) {
    const double grey_d =
        std::round(0.299 * three_to_one.r + 0.587 * three_to_one.g + 0.114 * three_to_one.b);
    const auto grey = static_cast<unsigned>(std::clamp(grey_d, 0.0, 255.0));
    const auto half = [grey](std::uint8_t c) { return static_cast<std::uint8_t>((c + grey) / 2); };
    return ui::with_alpha({half(three_to_one.r), half(three_to_one.g), half(three_to_one.b), 255},
                          150);
  }
  return hovered ? mix_colors(a, b, 1, 1) : three_to_one;
}

std::string_view agg_label(agg::AggFn fn, AggLabelMode mode) {
  switch (mode) {
    case AggLabelMode::Long:
      return agg::agg_fn_label(fn);
    case AggLabelMode::Short:
      return agg::agg_fn_short_code(fn);
    case AggLabelMode::Symbol:
      break;
  }
  return agg::agg_fn_symbol(fn);
}

LabelWidth sticky_label_width(std::string_view name, const agg::AggGroupChoice& choice,
                              AggLabelMode mode, const CardSizes& sizes) {
  const float s = sizes.scale;
  LabelWidth w;
  for (agg::AggFn fn : agg::choice_fns(choice)) {
    const float label =
        sizes.measure ? sizes.measure(kCardLabelFamily, 11.0f * s, agg_label(fn, mode)) : 0.0f;
    // Every aggregate adds its label plus 60 scaled units of fixed space. Without a measure
    // function, text counts as 0 and only the fixed parts remain.
    w.aggregates += label + 46.0f * s + 4.0f * s + 10.0f * s;
  }
  const float name_width = sizes.measure ? sizes.measure(kCardNameFamily, 12.0f * s, name) : 0.0f;
  w.total = name_width + 8.0f * s + w.aggregates;
  return w;
}

PreparedCard prepare_card(const CardRecord& card, const CardSizes& sizes) {
  const float limit = 210.0f * sizes.scale;
  PreparedCard p;
  float width = sticky_label_width(card.name, card.aggregates, AggLabelMode::Long, sizes).total;
  // Tries shorter labels until the card fits the limit. Symbols are the last resort and are kept
  // even if the card is still too wide.
  for (AggLabelMode next : {AggLabelMode::Short, AggLabelMode::Symbol}) {
    if (width <= limit) break;
    p.mode = next;
    width = sticky_label_width(card.name, card.aggregates, next, sizes).total;
  }
  p.width = std::max(width, 100.0f * sizes.scale);
  return p;
}

CardStrip layout_cards(std::span<const PreparedCard> cards, std::uint64_t paging_index,
                       const BandGeometry& band, float cy, float scale) {
  CardStrip strip;
  const float button = 14.0f * scale;
  // If not even one paging button fits, the strip stays empty.
  if (cards.empty() || band.cards_begin + button > band.cards_end) return strip;
  // The stored index may exceed a card list that has since shrunk, so it is limited to the last
  // card.
  const std::size_t k0 =
      static_cast<std::size_t>(std::min<std::uint64_t>(cards.size() - 1, paging_index));
  const float half = 7.0f * scale;
  float cursor = band.cards_begin;
  if (k0 > 0) {
    strip.prev = Rect{band.cards_begin, cy - half, band.cards_begin + button, cy + half};
    cursor += 18.0f * scale;
  }
  for (std::size_t i = k0; i < cards.size(); ++i) {
    const float gap = i == k0 ? 0.0f : 16.0f * scale + 1.0f;
    const bool further = i + 1 < cards.size();
    // A card with others after it must leave room for the next button; the last card may reach the
    // band's end. If the first card is already too wide, the strip holds buttons but no card.
    const float end = band.cards_end - (further ? 18.0f * scale : 0.0f);
    if (cursor + gap + cards[i].width > end) {
      strip.next = Rect{band.cards_end - button, cy - half, band.cards_end, cy + half};
      break;
    }
    PlacedCard placed;
    placed.index = i;
    if (i != k0) {
      placed.separator_x = cursor + 8.0f * scale;
      cursor += gap;
    }
    placed.x = cursor;
    strip.cards.push_back(placed);
    cursor += cards[i].width;
  }
  return strip;
}

std::uint64_t apply_page_step(std::uint64_t index, PageStep step, std::size_t card_count) {
  if (card_count == 0 || step == PageStep::None) return index;
  const std::uint64_t last = card_count - 1;
  const std::uint64_t moved = step == PageStep::Previous ? (index == 0 ? 0 : index - 1) : index + 1;
  // Also brings an outdated index back into range: index 9 with 4 cards becomes 3 for either
  // direction.
  return std::min(moved, last);
}

AggCell group_agg_cell(const std::optional<std::vector<agg::GroupAggregates>>& results,
                       std::uint64_t header, std::uint64_t column, std::size_t j, agg::AggFn fn,
                       bool slow) {
  const agg::ColumnAggregates* record = nullptr;
  if (results) {
    for (const auto& group : *results) {
      if (group.header != header) continue;
      for (const auto& c : group.columns)
        if (c.column == column) record = &c;
      break;
    }
  }
  AggCell cell;
  if (!record) {
    // A missing result shows as pending only when the caller says the computation is slow.
    if (slow) cell.kind = AggCell::Kind::Pending;
    return cell;
  }
  const auto fns = agg::choice_fns(record->choice);
  // The results may belong to a different choice of functions than the one being drawn, so slot j
  // counts only if it holds the same function.
  if (j >= fns.size() || fns[j] != fn || j >= record->values.size()) return cell;
  const agg::AggValue& v = record->values[j];
  switch (v.kind) {
    case agg::AggValue::Kind::Count:
      cell.kind = AggCell::Kind::Count;
      cell.count = v.count;
      break;
    case agg::AggValue::Kind::Number:
      cell.kind = AggCell::Kind::Number;
      cell.number = v.number;
      break;
    case agg::AggValue::Kind::Empty:
      break;
  }
  return cell;
}

std::string group_row_count_text(const compute::GroupHeader& header) {
  // Bounds in the wrong order count as 0 rows, since the unsigned difference would wrap.
  const std::uint32_t n = header.end > header.start ? header.end - header.start : 0;
  return fmt::format("{} rows", n);
}

void toggle_pinned_header(view::ViewSpec& view, std::span<const compute::GroupHeader> headers,
                          std::span<const std::uint32_t> offsets, std::uint64_t header,
                          GridState& state) {
  if (header >= headers.size()) return;
  const view::GroupPath path = compute::group_header_path(headers, header);
  view::toggle_collapsed_group(view, path, state.layout_changed);
  const bool collapsed = view.collapsed.contains(path);
  // Only collapsing scrolls, to the header's own row, so that the view doesn't stay among rows
  // that vanish. The size check comes first because hidden reads the following offset.
  if (collapsed && header + 1 < offsets.size() && !hidden(offsets, header))
    state.scroll_to_row = offsets[header];
}

std::optional<std::uint64_t> next_hovered_group(std::optional<std::uint64_t> body,
                                                std::optional<std::uint64_t> pinned) {
  // The body's hovered group takes precedence over a pinned one.
  return body ? body : pinned;
}

}  // namespace velmora::grid
