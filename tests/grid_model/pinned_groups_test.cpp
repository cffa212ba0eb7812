// The pinned group-header stack, band geometry, cards and their paging,
// band colours, aggregate lookups and pinned toggles.

#include <cmath>

#include <gtest/gtest.h>

#include "compute/grouped_layout.hpp"
#include "grid_model/pinned_groups.hpp"

namespace velmora::grid {
namespace {

using agg::AggFn;
using agg::AggGroup;
using agg::AggGroupChoice;
using compute::GroupHeader;
using compute::kNoParent;

const ui::Palette& pal() {
  return ui::palette(ui::Theme::Dark);
}

struct Grouped {
  std::vector<GroupHeader> headers;
  compute::GroupedLayout layout;
  Grouped(std::vector<GroupHeader> h, view::CollapsedSet c = {})
      : headers(std::move(h)), layout(compute::build_grouped_layout(headers, c)) {}
  PinnedStack pin(std::uint64_t t, float h, float s) const {
    return choose_pinned_headers(layout.offsets, headers, layout.max_depth, t, h, s);
  }
};

// Three levels: A > A/b > A/b/c over rows 0..50, then B > B/d > B/d/e over 50..60.
Grouped three_levels() {
  return Grouped({{"A", 0, 50, kNoParent, 0},
                  {"b", 0, 50, 0, 1},
                  {"c", 0, 50, 1, 2},
                  {"B", 50, 60, kNoParent, 0},
                  {"d", 50, 60, 3, 1},
                  {"e", 50, 60, 4, 2}});
}

TEST(PinnedHeaders, AncestorsStackByDepthDeepestFirst) {
  const Grouped g = three_levels();
  ASSERT_EQ(g.layout.offsets, (std::vector<std::uint32_t>{0, 1, 2, 53, 54, 55, 66}));
  const PinnedStack st = g.pin(20, 10.0f, 4.0f);
  EXPECT_EQ(st.pinned, (std::vector<HeaderEntry>{{2, 20}, {1, 10}, {0, 0}}));
  EXPECT_FLOAT_EQ(st.height, 30.0f);
}

TEST(PinnedHeaders, TopHeaderAtTheTopIsPinnedOnlyWhenPartlyScrolled) {
  const Grouped g({{"A", 0, 5, kNoParent, 0}, {"B", 5, 9, kNoParent, 0}});  // [0, 6, 11]
  EXPECT_TRUE(g.pin(0, 10.0f, 0.0f).pinned.empty());
  EXPECT_EQ(g.pin(0, 10.0f, 3.0f).pinned, (std::vector<HeaderEntry>{{0, 0}}));
}

TEST(PinnedHeaders, IncomingHeaderPushesThePinnedOneUp) {
  const Grouped g({{"A", 0, 5, kNoParent, 0}, {"B", 5, 9, kNoParent, 0}});  // B at row 6
  const float h = 10.0f;
  // Row 5 on top, 4 points scrolled: B's natural y is 6; A leaves by 4.
  EXPECT_EQ(g.pin(5, h, 4.0f).pinned, (std::vector<HeaderEntry>{{0, -4}}));
  // B far enough below: A sits in its slot.
  EXPECT_EQ(g.pin(3, h, 0.0f).pinned, (std::vector<HeaderEntry>{{0, 0}}));
  // B exactly on top with s = 0 is in its own slot: nothing pinned.
  EXPECT_TRUE(g.pin(6, h, 0.0f).pinned.empty());
}

TEST(PinnedHeaders, DeeperHeaderIsPushedByAShallowerOne) {
  const Grouped g = three_levels();
  const float h = 10.0f;
  // T = 51 (position 48 of A/b/c): B at 53 has natural y 20, below the
  // depth-2 slot's bottom (3h), so the depth-2 header moves up to 20 - h
  // and slides under the depth-1 header; depths 1 and 0 keep their slots.
  const PinnedStack st = g.pin(51, h, 0.0f);
  EXPECT_EQ(st.pinned, (std::vector<HeaderEntry>{{2, 10}, {1, 10}, {0, 0}}));
  // B 5 points below the top pushes the whole stack up: each header ends
  // h above B.
  const PinnedStack late = g.pin(52, h, 5.0f);
  EXPECT_EQ(late.pinned, (std::vector<HeaderEntry>{{2, -5}, {1, -5}, {0, -5}}));
  EXPECT_FLOAT_EQ(late.height, 5.0f);
  EXPECT_FLOAT_EQ(st.height, 20.0f);
}

TEST(PinnedHeaders, HiddenHeadersAreNeverPinned) {
  // A collapsed: its child a is hidden; B expanded below.
  const Grouped g({{"A", 0, 3, kNoParent, 0},
                   {"a", 0, 3, 0, 1},
                   {"B", 3, 40, kNoParent, 0},
                   {"b", 3, 40, 2, 1}},
                  view::CollapsedSet{{"A"}});
  ASSERT_EQ(g.layout.offsets, (std::vector<std::uint32_t>{0, 1, 1, 2, 40}));
  for (std::uint64_t t = 0; t < 40; ++t)
    for (const HeaderEntry& e : g.pin(t, 10.0f, 2.0f).pinned)
      EXPECT_NE(e.header, 1u) << t;
  EXPECT_TRUE(Grouped({}).pin(0, 10, 0).pinned.empty());
}

TEST(PinnedHeaders, ManyCandidatesKeepTheirOrder) {
  // Twenty-two nested levels over the same rows; T deep inside.
  std::vector<GroupHeader> hs;
  for (std::uint8_t d = 0; d < 22; ++d)
    hs.push_back({"g", 0, 100, d == 0 ? kNoParent : std::uint32_t(d - 1u), d});
  const Grouped g(hs);
  const PinnedStack st = g.pin(60, 10.0f, 0.0f);
  ASSERT_EQ(st.pinned.size(), 22u);
  for (std::size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(st.pinned[i].header, 21 - i);
    EXPECT_FLOAT_EQ(st.pinned[i].y, 10.0f * static_cast<float>(21 - i));
  }
}

TEST(PinnedHeaders, StackComesFromTheParentLinksNotAWalkOverEarlierSubgroups) {
  // One top group of 2000 one-row subgroups, scrolled to the last one. The
  // stack needs only the top row's header and its ancestors; a walk back
  // over the headers would visit every earlier subgroup on every frame. The
  // earlier subgroups here claim the top row's position too (a list no
  // grouping makes), so any header the walk reads besides the parent chain
  // would show up in the stack.
  constexpr std::uint32_t kSubgroups = 2000;
  std::vector<GroupHeader> hs{{"A", 0, kSubgroups, kNoParent, 0}};
  for (std::uint32_t i = 0; i < kSubgroups; ++i)
    hs.push_back({"a", i, i + 1, 0, 1});
  Grouped g(hs);
  for (std::uint32_t i = 1; i < kSubgroups; ++i)
    g.headers[i].end = kSubgroups;
  const std::uint64_t last_row = g.layout.offsets[kSubgroups];  // the last subgroup's header
  const PinnedStack st = g.pin(last_row + 1, 10.0f, 0.0f);
  EXPECT_EQ(st.pinned, (std::vector<HeaderEntry>{{kSubgroups, 10}, {0, 0}}));
}

TEST(PinnedHeaders, VisibleEntriesAndCoveredHeight) {
  const Grouped g = three_levels();
  EXPECT_EQ(visible_header_entries(g.layout.offsets, 1, 5, 10.0f, 2.0f),
            (std::vector<HeaderEntry>{{1, -2}, {2, 8}}));
  const PinnedStack none;
  EXPECT_FLOAT_EQ(covered_top_height(none, g.layout.offsets, 0, 10.0f), 30.0f);
  EXPECT_FLOAT_EQ(covered_top_height(none, g.layout.offsets, 3, 10.0f), 0.0f);
  EXPECT_FLOAT_EQ(top_row_overhang(100.0f, 96.0f, 10.0f), 4.0f);
  EXPECT_FLOAT_EQ(top_row_overhang(100.0f, 80.0f, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(top_row_overhang(100.0f, 104.0f, 10.0f), 0.0f);
  EXPECT_FLOAT_EQ(top_row_overhang(100.0f, std::nullopt, 10.0f), 0.0f);
}

TEST(BandGeometry, CardAreaAndFade) {
  BandInput in;
  in.left = 0;
  in.right = 1010;
  in.scroll_inner_right = 1000;
  in.gutter_header_right = 40;
  in.rightmost_header_edge = 900;
  const BandGeometry g = band_geometry(in);
  EXPECT_FLOAT_EQ(g.right, 1000);
  EXPECT_FLOAT_EQ(g.cards_begin, 40 + 280);
  EXPECT_FLOAT_EQ(g.cards_end, 1000);
  EXPECT_FALSE(g.fade);

  in.scroll_inner_right.reset();
  in.scroll_bar_room = 210;  // R = 800: label room clamps to 224, 28% of 800
  in.rightmost_header_edge = 900;
  in.fade_strength = 0.5f;
  in.fade_size = 50;
  const BandGeometry f = band_geometry(in);
  EXPECT_FLOAT_EQ(f.right, 800);
  EXPECT_FLOAT_EQ(f.cards_begin, 40 + 224);
  EXPECT_TRUE(f.fade);
  EXPECT_FLOAT_EQ(f.cards_end, 750);
  EXPECT_EQ(fade_color(ui::Rgba{200, 100, 50, 255}, in, f), (ui::Rgba{100, 50, 25, 128}));

  in.scroll_bar_room = 2000;  // R can not pass L
  EXPECT_FLOAT_EQ(band_geometry(in).right, 0);
}

TEST(BandColor, MixesAndGreyedWhileReshaping) {
  const ui::Rgba a = pal()[2], b = pal()[16];
  const ui::Rgba m31{static_cast<std::uint8_t>((3 * a.r + b.r) / 4),
                     static_cast<std::uint8_t>((3 * a.g + b.g) / 4),
                     static_cast<std::uint8_t>((3 * a.b + b.b) / 4), 255};
  EXPECT_EQ(band_color(pal(), false, false), m31);
  EXPECT_EQ(band_color(pal(), false, true).r, (a.r + b.r) / 2);
  const auto grey = static_cast<int>(std::lround(0.299 * m31.r + 0.587 * m31.g + 0.114 * m31.b));
  const ui::Rgba greyed{static_cast<std::uint8_t>((m31.r + grey) / 2),
                        static_cast<std::uint8_t>((m31.g + grey) / 2),
                        static_cast<std::uint8_t>((m31.b + grey) / 2), 255};
  EXPECT_EQ(band_color(pal(), true, true), ui::with_alpha(greyed, 150));
}

// Every character 1 point wide, whatever the font.
const Measurer kOnePerByte = [](ui::TextFamily, float, std::string_view text) {
  return static_cast<float>(text.size());
};

TEST(Cards, LabelModesAndWidths) {
  EXPECT_EQ(agg_label(AggFn::NUniq, AggLabelMode::Long), "Unique");
  EXPECT_EQ(agg_label(AggFn::NUniq, AggLabelMode::Short), "UNIQ");
  EXPECT_EQ(agg_label(AggFn::NUniq, AggLabelMode::Symbol), "UNIQ");
  EXPECT_EQ(agg_label(AggFn::Avg, AggLabelMode::Long), "Average");
  EXPECT_EQ(agg_label(AggFn::Stddev, AggLabelMode::Symbol), "σ");

  const CardSizes sizes{1.0f, kOnePerByte};
  // "price" 5 + 8, then Sum/Average/Count/Unique (3+7+5+6) + 4 x 60.
  const LabelWidth w = sticky_label_width("price", AggGroupChoice::preset(AggGroup::General),
                                          AggLabelMode::Long, sizes);
  EXPECT_FLOAT_EQ(w.aggregates, 21 + 240);
  EXPECT_FLOAT_EQ(w.total, 13 + 261);
  EXPECT_FLOAT_EQ(
      sticky_label_width("x", AggGroupChoice::custom({}), AggLabelMode::Long, sizes).total, 9);

  // Long is 274 > 210; Short (3+3+5+4 = 15) gives 253 > 210; Symbol whatever it is.
  const PreparedCard p =
      prepare_card({"price", AggGroupChoice::preset(AggGroup::General), 0}, sizes);
  EXPECT_EQ(p.mode, AggLabelMode::Symbol);
  const PreparedCard one = prepare_card({"a", AggGroupChoice::custom({AggFn::Sum}), 0}, sizes);
  EXPECT_EQ(one.mode, AggLabelMode::Long);
  EXPECT_FLOAT_EQ(one.width, 100.0f);  // the minimum
  const PreparedCard two =
      prepare_card({"name", AggGroupChoice::custom({AggFn::Median, AggFn::Median}), 0}, sizes);
  EXPECT_EQ(two.mode, AggLabelMode::Long);  // 4 + 8 + 2 x 66 = 144
  EXPECT_FLOAT_EQ(two.width, 144.0f);
}

TEST(Cards, FitAndPaging) {
  const std::vector<PreparedCard> cards(4, PreparedCard{AggLabelMode::Long, 100.0f});
  BandGeometry band;
  band.cards_begin = 0;
  band.cards_end = 240;  // room for two cards and a Next button
  const CardStrip first = layout_cards(cards, 0, band, 50.0f, 1.0f);
  EXPECT_FALSE(first.prev);
  ASSERT_EQ(first.cards.size(), 2u);
  EXPECT_EQ(first.cards[0], (PlacedCard{0, 0.0f, std::nullopt}));
  EXPECT_EQ(first.cards[1], (PlacedCard{1, 117.0f, 108.0f}));
  EXPECT_EQ(first.next, (Rect{226, 43, 240, 57}));

  const std::uint64_t index = apply_page_step(0, PageStep::Next, cards.size());
  EXPECT_EQ(index, 1u);
  const CardStrip second = layout_cards(cards, index, band, 50.0f, 1.0f);
  EXPECT_EQ(second.prev, (Rect{0, 43, 14, 57}));
  ASSERT_FALSE(second.cards.empty());
  EXPECT_EQ(second.cards[0].index, 1u);
  EXPECT_FLOAT_EQ(second.cards[0].x, 18.0f);

  // The last card needs no room for a Next button.
  const std::vector<PreparedCard> two(2, PreparedCard{AggLabelMode::Long, 100.0f});
  band.cards_end = 217;
  const CardStrip both = layout_cards(two, 0, band, 50.0f, 1.0f);
  EXPECT_EQ(both.cards.size(), 2u);
  EXPECT_FALSE(both.next);

  EXPECT_EQ(apply_page_step(3, PageStep::Next, 4), 3u);
  EXPECT_EQ(apply_page_step(9, PageStep::Previous, 4), 3u);
  EXPECT_EQ(apply_page_step(0, PageStep::Previous, 4), 0u);
  EXPECT_EQ(apply_page_step(2, PageStep::Next, 0), 2u);
  EXPECT_TRUE(layout_cards(cards, 9, band, 0, 1).cards.size() <= 1);
  EXPECT_EQ(layout_cards(cards, 9, band, 0, 1).cards.front().index, 3u);  // clamped

  band.cards_end = 13;  // narrower than a button
  EXPECT_EQ(layout_cards(cards, 0, band, 0, 1), CardStrip{});
  EXPECT_EQ(layout_cards({}, 0, BandGeometry{0, 500, 0, 500, false}, 0, 1), CardStrip{});
}

TEST(AggCell, LookupMissingAndPending) {
  agg::ColumnAggregates col{
      AggGroupChoice::custom({AggFn::Count, AggFn::Sum, AggFn::Max}),
      4,
      {agg::AggValue::of_count(7), agg::AggValue::of_number(2.5), agg::AggValue::empty()}};
  const std::optional<std::vector<agg::GroupAggregates>> results =
      std::vector<agg::GroupAggregates>{{3, {col}}};
  EXPECT_EQ(group_agg_cell(results, 3, 4, 0, AggFn::Count, false),
            (AggCell{AggCell::Kind::Count, 7, 0.0}));
  EXPECT_EQ(group_agg_cell(results, 3, 4, 1, AggFn::Sum, false),
            (AggCell{AggCell::Kind::Number, 0, 2.5}));
  EXPECT_EQ(group_agg_cell(results, 3, 4, 2, AggFn::Max, true).kind, AggCell::Kind::Missing);
  EXPECT_EQ(group_agg_cell(results, 3, 4, 1, AggFn::Avg, true).kind, AggCell::Kind::Missing);
  EXPECT_EQ(group_agg_cell(results, 3, 4, 5, AggFn::Sum, true).kind, AggCell::Kind::Missing);
  EXPECT_EQ(group_agg_cell(results, 3, 9, 0, AggFn::Sum, true).kind, AggCell::Kind::Pending);
  EXPECT_EQ(group_agg_cell(results, 8, 4, 0, AggFn::Sum, false).kind, AggCell::Kind::Missing);
  EXPECT_EQ(group_agg_cell(std::nullopt, 3, 4, 0, AggFn::Sum, true).kind, AggCell::Kind::Pending);

  EXPECT_EQ(group_row_count_text({"x", 2, 9, kNoParent, 0}), "7 rows");
  EXPECT_EQ(group_row_count_text({"x", 9, 2, kNoParent, 0}), "0 rows");
}

TEST(PinnedToggle, CollapsingScrollsToTheHeaderExpandingDoesNot) {
  const Grouped g({{"A", 0, 5, kNoParent, 0}, {"B", 5, 9, kNoParent, 0}});  // [0, 6, 11]
  view::ViewSpec view;
  GridState st;
  toggle_pinned_header(view, g.headers, g.layout.offsets, 1, st);
  EXPECT_TRUE(view.collapsed.contains(view::GroupPath{"B"}));
  EXPECT_TRUE(st.layout_changed);
  EXPECT_EQ(st.scroll_to_row, 6u);

  st = GridState{};
  toggle_pinned_header(view, g.headers, g.layout.offsets, 1, st);
  EXPECT_FALSE(view.collapsed.contains(view::GroupPath{"B"}));
  EXPECT_TRUE(st.layout_changed);
  EXPECT_FALSE(st.scroll_to_row);

  EXPECT_EQ(next_hovered_group(2, 5), 2u);
  EXPECT_EQ(next_hovered_group(std::nullopt, 5), 5u);
  EXPECT_EQ(next_hovered_group(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace velmora::grid
