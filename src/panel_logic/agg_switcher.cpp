/*
 * Works out what the group switcher and the function picker show, and carries out a choice made in
 * either. Both read the choice in effect through resolve_agg_group and write through
 * apply_agg_choice, so the selection decides which columns change. The picker stores its result as
 * a custom set even when it started from a preset, while the switcher hands the custom set it
 * replaces back to the caller as an action.
 */
#include "panel_logic/agg_switcher.hpp"

#include <algorithm>

#include "frame/types.hpp"
#include "panel_logic/agg_slots.hpp"
#include "panel_logic/agg_tables.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {

namespace {

using agg::AggFn;
using agg::AggGroupChoice;

AggGroupChoice current_choice(const engine::TabDocument& tab) {
  return resolve_agg_group(tab).choice.value_or(AggGroupChoice::preset(agg::AggGroup::General));
}

}  // namespace

// With content from 0 to 600 and an anchor from 570 to 590, 10 is free below and 570 above, so the
// popup opens upwards with its bottom at 565. An anchor whose right edge is at 100 would put a 260
// wide popup at -160, so x becomes 8.
PopupPlacement anchored_popup(const Rect& anchor, const Rect& content, float width) {
  const float room_below = content.max.y - anchor.max.y;
  const float room_above = anchor.min.y - content.min.y;
  PopupPlacement p;
  p.x = std::max(anchor.max.x - width, kPopupMinX);
  // NaN rooms compare false: open upwards, the usual case at the window's foot.
  p.upwards = !(room_below >= room_above);
  p.y = p.upwards ? anchor.min.y - kPopupAnchorGap : anchor.max.y + kPopupAnchorGap;
  return p;
}

std::string agg_codes_joined(std::span<const AggFn> fns) {
  std::string out;
  for (AggFn f : fns) {
    // The separator goes in front of every code but the first; this relies on codes never being
    // empty.
    if (!out.empty()) out += " \u00B7 ";
    out += agg_header_text(f, kAggHeaderCode);
  }
  return out;
}

std::vector<AggSwitcherRow> agg_switcher_rows(const std::optional<AggGroupChoice>& current,
                                              std::span<const std::vector<AggFn>> recent) {
  const AggGroupChoice cur = current.value_or(AggGroupChoice::preset(agg::AggGroup::General));
  std::vector<AggSwitcherRow> rows;
  for (agg::AggGroup g : agg::kAllAggGroups) {
    const std::string name(agg::agg_group_display_name(g));
    AggGroupChoice c = AggGroupChoice::preset(g);
    // Compared before `c` is moved into the row.
    const bool selected = c == cur;
    rows.push_back({std::move(c), name, name, selected, false});
  }
  for (std::size_t i = 0; i < recent.size(); ++i) {
    AggGroupChoice c = AggGroupChoice::custom(recent[i]);
    const bool selected = c == cur;
    // Recent sets use their index as id, so it does not depend on the label. The label already
    // lists the codes, which is why agg_switcher_detail shows only a dash for these rows.
    rows.push_back({std::move(c), std::to_string(i), agg_codes_joined(recent[i]), selected, true});
  }
  return rows;
}

std::string agg_switcher_detail(const std::vector<AggSwitcherRow>& rows,
                                std::optional<std::size_t> hovered_row) {
  if (!hovered_row || *hovered_row >= rows.size() || rows[*hovered_row].recent) return "\u2014";
  return agg_codes_joined(agg::choice_fns(rows[*hovered_row].choice));
}

app::UiAction choose_agg_switcher_row(engine::TabDocument& tab, const AggGroupChoice& chosen) {
  // The set being left is read before the choice overwrites it.
  const std::optional<AggGroupChoice> before = resolve_agg_group(tab).choice;
  apply_agg_choice(tab, chosen);
  tab.grid.agg_switcher_open = false;
  // Without a selection `before` is empty: nothing was stored, so there is no set to remember.
  if (before && !before->is_preset()) return app::ui_action::PushRecentAggSet{before->fns};
  return app::ui_action::None{};
}

std::optional<std::uint64_t> agg_picker_open_slot(grid::GridState& g,
                                                  std::span<const std::uint64_t> drawn_slots) {
  if (!g.agg_picker_slot) return std::nullopt;
  // A slot can drop out of view when the row is scrolled or the group gets shorter.
  if (std::find(drawn_slots.begin(), drawn_slots.end(), *g.agg_picker_slot) == drawn_slots.end()) {
    g.agg_picker_slot.reset();
    return std::nullopt;
  }
  return g.agg_picker_slot;
}

std::optional<AggFn> agg_slot_current_fn(const engine::TabDocument& tab, std::uint64_t slot) {
  const AggGroupChoice cur = current_choice(tab);
  const auto fns = agg::choice_fns(cur);
  if (slot >= fns.size()) return std::nullopt;
  return fns[slot];
}

std::vector<AggFn> agg_offered_fns(const engine::TabDocument& tab) {
  const auto& sel = tab.grid.selection;
  if (!sel) return {};
  const std::vector<std::size_t>& visible =
      tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by);
  const std::uint64_t hi = std::max(sel->c1, sel->c2);
  if (hi >= visible.size()) return {};
  const auto& table = tab.buffer.frame;
  bool numeric = false;
  bool text = false;
  for (std::uint64_t d = std::min(sel->c1, sel->c2); d <= hi; ++d) {
    const std::size_t c = visible[d];
    // A column without a table, or past its width, counts as text.
    const bool is_num = table && c < table->width() && frame::is_numeric(table->column(c).type());
    (is_num ? numeric : text) = true;
  }
  std::vector<AggFn> out;
  for (std::size_t i = 0; i < agg::kAggFnCount; ++i) {
    // Relies on the function values running from 0 to kAggFnCount - 1 without gaps.
    const auto f = static_cast<AggFn>(i);
    const bool length = f == AggFn::MinLen || f == AggFn::MaxLen;
    const bool text_fn = f == AggFn::Count || f == AggFn::NullCount || f == AggFn::NUniq || length;
    if ((numeric && text) || (numeric && !length) || (text && text_fn)) out.push_back(f);
  }
  return out;
}

void choose_agg_picker_fn(engine::TabDocument& tab, std::uint64_t slot, AggFn fn) {
  const AggGroupChoice cur = current_choice(tab);
  const auto fns = agg::choice_fns(cur);
  // An editable copy of the whole set, since a choice is replaced as a unit: Sum, Average, Count
  // with Max picked in slot 1 is stored as Sum, Max, Count.
  std::vector<AggFn> list(fns.begin(), fns.end());
  if (slot < list.size()) list[slot] = fn;
  apply_agg_choice(tab, AggGroupChoice::custom(std::move(list)));
  // The picker closes even when there is no selection and apply_agg_choice stored nothing.
  tab.grid.agg_picker_slot.reset();
}

}  // namespace velmora::ui
