/*
 * Turns the active tab's grouping, sort and filter rules into a one-line bar of pills and applies
 * the clicks and drops made on them. In the drawing direction, the view's rules become a list of
 * items, each item becomes a pill description, the descriptions are measured, and the widths
 * decide which run of items fits at the current scroll offset. In the other direction, a frame's
 * pill events are reduced to one per kind and action, then applied to the rule vectors. Items and
 * events carry an index into their own kind's vector, so an item list must be rebuilt once the
 * rules change.
 */
#include "panel_logic/rules_bar.hpp"

#include <algorithm>
#include <utility>

#include "compute/filter_caption.hpp"
#include "core/unicode.hpp"
#include "view/rule_ops.hpp"

namespace velmora::ui {
namespace {

constexpr float kBadgeWidth = 18.0f;
constexpr float kSecondWidth = 17.0f;

// A rule whose column is past the table's names gets a blank label instead of an out-of-range
// read.
std::string column_name(const engine::TabDocument& tab, std::size_t col) {
  return col < tab.buffer.names.size() ? tab.buffer.names[col] : std::string();
}

// `to` is the item's final position, counted after the erase: moving 0 to 2 in A B C D gives B C A
// D. Since `to` is below the old size, it is at most the end of the shortened vector, which is
// still a valid insert position.
template <typename T>
bool move_item(std::vector<T>& v, std::size_t from, std::size_t to) {
  if (from >= v.size() || to >= v.size() || from == to) return false;
  T item = std::move(v[from]);
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
  return true;
}

template <typename T>
bool erase_at(std::vector<T>& v, std::size_t i) {
  if (i >= v.size()) return false;
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

// The last index of each event of one kind in this frame.
struct KindEvents {
  std::optional<std::size_t> toggle;
  std::optional<std::size_t> second;
  std::optional<std::size_t> remove;
  std::optional<std::pair<std::size_t, std::size_t>> drop;  // (source, target)
};

// When several pills of one kind report the same action, the later event in the span overwrites
// the earlier one. For a drop, the event's own index is the target and `dropped` holds the source.
KindEvents collect(std::span<const RulesPillEvent> events, RulesItemKind kind) {
  KindEvents k;
  for (const auto& e : events) {
    if (e.kind != kind) continue;
    if (e.toggle) k.toggle = e.index;
    if (e.second) k.second = e.index;
    if (e.remove) k.remove = e.index;
    if (e.dropped) k.drop = std::pair{*e.dropped, e.index};
  }
  return k;
}

}  // namespace

// Separators stand only between sections that have rules: two groups and one filter give Group 0,
// Group 1, Separator, Filter 0, AddFilter. A view without rules gives no items, not even the add
// button.
std::vector<RulesItem> rules_bar_items(const view::ViewSpec& view) {
  std::vector<RulesItem> items;
  const std::size_t groups = view.group_by.size();
  const std::size_t sorts = view.sorts.size();
  const std::size_t filters = view.filters.size();
  if (groups + sorts + filters == 0) return items;
  for (std::size_t i = 0; i < groups; ++i)
    items.push_back({RulesItemKind::Group, i});
  if (groups > 0 && sorts + filters > 0) items.push_back({RulesItemKind::Separator, 0});
  for (std::size_t i = 0; i < sorts; ++i)
    items.push_back({RulesItemKind::Sort, i});
  if (sorts > 0 && filters > 0) items.push_back({RulesItemKind::Separator, 0});
  for (std::size_t i = 0; i < filters; ++i)
    items.push_back({RulesItemKind::Filter, i});
  items.push_back({RulesItemKind::AddFilter, 0});
  return items;
}

// `item` must come from the current rules, because `at` throws on a stale index. Group and sort
// pills get a badge, counted from 1, only when there are at least two keys and their order
// matters.
RulesPill rules_pill(const engine::TabDocument& tab, RulesItem item) {
  const auto& view = tab.view;
  RulesPill p;
  p.kind = item.kind;
  p.index = item.index;
  switch (item.kind) {
    case RulesItemKind::Group: {
      const auto& key = view.group_by.at(item.index);
      p.widget_id = "vl_group_pill";
      p.base_color = pal::kPurple;
      p.icon = rules_glyph::kGroup;
      if (view.group_by.size() >= 2) p.badge = item.index + 1;
      p.label = column_name(tab, key.col);
      p.enabled = key.enabled;
      break;
    }
    case RulesItemKind::Sort: {
      const auto& key = view.sorts.at(item.index);
      p.widget_id = "vl_sort_pill";
      p.base_color = pal::kAccent;
      if (view.sorts.size() >= 2) p.badge = item.index + 1;
      p.second = key.dir == view::SortDir::Desc ? rules_glyph::kSortDesc : rules_glyph::kSortAsc;
      p.second_hover = "Toggle sort direction";
      p.label = column_name(tab, key.col);
      p.enabled = key.enabled;
      break;
    }
    case RulesItemKind::Filter: {
      const auto& rule = view.filters.at(item.index);
      p.widget_id = "vl_filter_pill";
      p.base_color = pal::kGreen;
      p.icon = rules_glyph::kFilter;
      p.second = rules_glyph::kEditFilter;
      p.second_hover = "Edit filter";
      p.label = compute::filter_rule_caption(tab.buffer, rule);
      p.enabled = rule.enabled;
      break;
    }
    case RulesItemKind::Separator:
    case RulesItemKind::AddFilter:
      break;
  }
  p.toggle_hover = p.enabled ? "Click to disable this rule" : "Click to enable this rule";
  return p;
}

std::string_view rules_payload_type(RulesItemKind kind) {
  switch (kind) {
    case RulesItemKind::Group:
      return "vl_rules_group";
    case RulesItemKind::Sort:
      return "vl_rules_sort";
    case RulesItemKind::Filter:
      return "vl_rules_filter";
    case RulesItemKind::Separator:
    case RulesItemKind::AddFilter:
      break;
  }
  return "";
}

std::string glyph_text(char32_t glyph) {
  std::string s;
  append_utf8(s, glyph);
  return s;
}

// The toggle area spans everything up to the second glyph, including 5 of padding at each end.
// With a badge, an icon 10 wide and a label 40 wide it is 5 + 18 + 14 + 40 + 5 = 82.
RulesPillAreas rules_pill_areas(const Measurer& measure, bool badge, std::optional<char32_t> icon,
                                std::string_view label, bool second_glyph) {
  RulesPillAreas a;
  a.toggle = 5.0f + (badge ? kBadgeWidth : 0.0f) +
             (icon ? measure(TextFamily::Lucide, 10.0f, glyph_text(*icon)) + 4.0f : 0.0f) +
             measure(TextFamily::Monospace, 11.0f, label) + 5.0f;
  a.second = second_glyph ? kSecondWidth : 0.0f;
  return a;
}

float rules_pill_width(const Measurer& measure, bool badge, std::optional<char32_t> icon,
                       std::string_view label, bool second_glyph) {
  return rules_pill_areas(measure, badge, icon, label, second_glyph).width();
}

// Gives one width per item in the same order, so the positions fit_rules_items returns index the
// item list too. The arguments come from rules_pill, which keeps the measured text equal to the
// pill's label.
std::vector<float> rules_item_widths(const Measurer& measure, const engine::TabDocument& tab,
                                     std::span<const RulesItem> items) {
  std::vector<float> widths;
  widths.reserve(items.size());
  for (const auto& item : items) {
    if (item.kind == RulesItemKind::Separator) {
      widths.push_back(1.0f);
    } else if (item.kind == RulesItemKind::AddFilter) {
      widths.push_back(measure(TextFamily::Proportional, 11.0f, kAddFilterLabel) + 16.0f);
    } else {
      const RulesPill p = rules_pill(tab, item);
      widths.push_back(
          rules_pill_width(measure, p.badge.has_value(), p.icon, p.label, p.second.has_value()));
    }
  }
  return widths;
}

// Picks the run [first, end) to draw and writes the corrected offset back. With four widths of 50,
// a gap of 5, offset 1 and a room of 110, items 1 and 2 take 105 and item 3 would make 160, so the
// run is [1, 3).
RulesRun fit_rules_items(std::span<const float> widths, float bar_width, float gap,
                         std::uint64_t& rules_offset) {
  const std::size_t n = widths.size();
  RulesRun run;
  float total = 0.0f;
  for (float w : widths)
    total += w;
  // The empty case is tested first because n - 1 would wrap around for zero items.
  if (n == 0 || bar_width >= total + static_cast<float>(n - 1) * gap) {
    rules_offset = 0;
    run.end = n;
    return run;
  }
  // The offset may date from a longer list, so it is limited to the last item.
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(rules_offset, n - 1));
  const float room = std::max(bar_width - 2.0f * (kRulesArrowWidth + gap), 0.0f);
  // The first item counts without a room test, so one wider than the bar is still shown and
  // scrolling can get past it.
  float sum = widths[first];
  std::size_t stop = n;
  for (std::size_t i = first + 1; i < n; ++i) {
    sum += gap + widths[i];
    if (sum > room) {
      stop = i;
      break;
    }
  }
  run.first = first;
  run.end = std::min(std::max(stop, first + 1), n);
  run.arrows = true;
  run.left_enabled = first > 0;
  run.right_enabled = run.end < n;
  rules_offset = first;
  return run;
}

void rules_scroll_left(const RulesRun& run, std::uint64_t& rules_offset) {
  if (run.first > 0) rules_offset = run.first - 1;
}

void rules_scroll_right(const RulesRun& run, std::size_t items, std::uint64_t& rules_offset) {
  // Moves on by one item, not by a whole run. `run.end < items` also guarantees at least one item,
  // so the subtraction cannot wrap.
  if (run.end < items) rules_offset = std::min(items - 1, run.first + 1);
}

std::uint8_t rules_opacity(std::uint8_t base, bool enabled) {
  // H = 0.4 as the exact fraction 2/5, so the truncation never depends on
  // float rounding.
  return enabled ? base : static_cast<std::uint8_t>(base * 2 / 5);
}

// Disabled pills dim to 0.4: translucent fills go through rules_opacity, solid colours through
// `scaled`. The hover fill is the exception and stays at 55 for both states.
RulesPillColors rules_pill_colors(const Palette& palette, std::size_t base_color, bool enabled,
                                  bool strip_active) {
  const Rgba g = palette.at(base_color);
  const float h = enabled ? 1.0f : 0.4f;
  RulesPillColors c;
  c.body_fill = with_alpha(g, rules_opacity(20, enabled));
  c.body_outline = with_alpha(g, rules_opacity(90, enabled));
  c.strip_fill = with_alpha(g, rules_opacity(strip_active ? 34 : 16, enabled));
  c.strip_line = with_alpha(g, rules_opacity(60, enabled));
  c.text = ensure_contrast(palette[pal::kWindowFill], g);
  c.grip = scaled(c.text, strip_active ? h : 0.75f * h);
  c.area_hover = with_alpha(g, 55);
  c.badge_fill = with_alpha(g, rules_opacity(41, enabled));
  c.badge_text = scaled(c.text, h);
  c.icon = scaled(c.text, h);
  c.label = scaled(palette[pal::kText], h);
  c.second = scaled(c.text, h);
  c.remove = scaled(palette[pal::kQuietIcon], h);
  return c;
}

// Indices are checked against the current vectors, and within each kind toggles come before
// removal because erasing shifts the later positions. `changed` refers to the tab's own flag and
// is only ever raised here, so an earlier request to refresh the view survives.
app::UiAction apply_rules_pill_events(engine::TabDocument& tab,
                                      std::span<const RulesPillEvent> events) {
  app::UiAction action;
  auto& view = tab.view;
  bool& changed = tab.grid.view_changed;

  const KindEvents g = collect(events, RulesItemKind::Group);
  bool groups_changed = false;
  if (g.toggle && *g.toggle < view.group_by.size()) {
    view.group_by[*g.toggle].enabled = !view.group_by[*g.toggle].enabled;
    groups_changed = true;
  }
  if (g.remove && erase_at(view.group_by, *g.remove)) groups_changed = true;
  if (g.drop && move_item(view.group_by, g.drop->first, g.drop->second)) groups_changed = true;
  if (groups_changed) {
    // Collapse state is not carried over to a changed grouping; a group drop that moves nothing
    // leaves it alone.
    view.collapsed.clear();
    changed = true;
  }

  const KindEvents s = collect(events, RulesItemKind::Sort);
  if (s.second && *s.second < view.sorts.size()) {
    auto& dir = view.sorts[*s.second].dir;
    dir = dir == view::SortDir::Asc ? view::SortDir::Desc : view::SortDir::Asc;
    changed = true;
  }
  if (s.toggle && *s.toggle < view.sorts.size()) {
    view.sorts[*s.toggle].enabled = !view.sorts[*s.toggle].enabled;
    changed = true;
  }
  if (s.remove && erase_at(view.sorts, *s.remove)) changed = true;
  if (s.drop) {
    move_item(view.sorts, s.drop->first, s.drop->second);
    changed = true;
  }

  const KindEvents f = collect(events, RulesItemKind::Filter);
  // The edit glyph changes no rule, so it only returns an action and leaves `changed` as it was.
  if (f.second && *f.second < view.filters.size()) action = app::ui_action::EditFilter{*f.second};
  if (f.toggle && *f.toggle < view.filters.size()) {
    view.filters[*f.toggle].enabled = !view.filters[*f.toggle].enabled;
    changed = true;
  }
  if (f.remove && erase_at(view.filters, *f.remove)) changed = true;
  if (f.drop) view::move_filter_rule(view, f.drop->first, f.drop->second, changed);
  return action;
}

}  // namespace velmora::ui
