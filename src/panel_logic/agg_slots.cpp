/*
 * Turns the tab's selection and aggregate results into status bar slots that fit the row.
 * resolve_agg_group picks the functions, agg_slot_values pairs them with results, and
 * fit_agg_slots measures the slots and returns a layout without touching the tab. The result lists
 * carry no function names, so the pairing rests on order alone: the functions passed in must be
 * those the results were computed for, in the same order. The click handlers and apply_agg_choice
 * are the part that writes, to the grid state and the per-column choices.
 */
#include "panel_logic/agg_slots.hpp"

#include <algorithm>

#include "engine/tab_aggregates.hpp"
#include "panel_logic/agg_tables.hpp"
#include "panel_logic/agg_text.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {
namespace {

constexpr std::string_view kDash = "—";
// Digit budgets of the second fitting stage, tried from 14 down to 6, so at most nine passes.
constexpr int kFirstBudget = 14;
constexpr int kLastBudget = 6;

// Entry p is the data column shown at visible position p. Selection bounds are visible positions
// and must go through this list before they index per-column data.
const std::vector<std::size_t>& visible_order(const engine::TabDocument& tab) {
  return tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by);
}

// A pending slot is measured as its spinner, although its text is a dash.
float value_width(const AggSlotValue& v, const std::string& text, const Measurer& m) {
  if (v.kind == AggSlotValue::Kind::Pending) return kAggSpinnerWidth;
  return m(TextFamily::Monospace, kAggValueSize, text);
}

float row_width(std::span<const float> widths, float g) {
  float sum = 0;
  for (float w : widths)
    sum += w;
  // Spacing goes between slots only: widths 40, 50 and 30 with g = 8 give 120 + 16 = 136. The
  // empty case is split off because size() - 1 would wrap around.
  return widths.empty() ? 0 : sum + static_cast<float>(widths.size() - 1) * g;
}

// A slot is its header, a gap and its value side by side. The three vectors in `out` must already
// have one entry per slot.
void measure_all(AggLayout& out, const std::vector<AggSlot>& slots, const Measurer& m) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    out.widths[i] =
        m(TextFamily::Proportional, kAggHeaderSize, agg_header_text(slots[i].fn, out.levels[i])) +
        kAggHeaderGap + value_width(slots[i].value, out.texts[i], m);
}

}  // namespace

AggResolution resolve_agg_group(const engine::TabDocument& tab) {
  AggResolution r;
  if (!tab.grid.selection) {
    const auto fns = agg::agg_group_fns(agg::AggGroup::General);
    r.fns.assign(fns.begin(), fns.end());
    return r;
  }
  r.choice = engine::selection_aggregates(tab, tab.grid.selection->c1, tab.grid.selection->c2);
  const auto fns = agg::choice_fns(*r.choice);
  r.fns.assign(fns.begin(), fns.end());
  return r;
}

std::optional<grid::NumericShape> agg_selection_profile(const engine::TabDocument& tab) {
  const auto& sel = tab.grid.selection;
  // Several columns have no common number shape, so only a one-column selection goes on.
  if (!sel || sel->c1 != sel->c2 || !tab.fitted_widths) return std::nullopt;
  const auto& order = visible_order(tab);
  if (sel->c1 >= order.size()) return std::nullopt;
  // The shapes are indexed by data column, not by visible position.
  const std::size_t col = order[sel->c1];
  const auto& shapes = tab.fitted_widths->shapes;
  if (col >= shapes.size()) return std::nullopt;
  return shapes[col];
}

std::vector<AggSlot> agg_slot_values(const engine::TabDocument& tab,
                                     std::span<const agg::AggFn> fns, Instant now) {
  std::vector<AggSlot> slots(fns.size());
  const auto profile = agg_selection_profile(tab);
  // Without a profile, agg_value_text picks the decimals from the value itself: none for a whole
  // number, else two.
  const std::uint32_t fd = profile ? profile->frac_digits : 0;
  const std::uint8_t kind = profile ? profile->kind : kAggKindNone;
  std::size_t fast_seen = 0;
  std::size_t slow_seen = 0;
  for (std::size_t i = 0; i < fns.size(); ++i) {
    slots[i].fn = fns[i];
    const bool fast = agg_fn_is_fast(fns[i]);
    // Position of this function within its own result list. For Sum, Median, Count the fast list
    // holds Sum at 0 and Count at 1, and the slow list holds Median at 0. The counters must
    // advance before any `continue`, or later slots would read a neighbour's value.
    const std::size_t k = fast ? fast_seen++ : slow_seen++;
    if (!tab.grid.selection) continue;
    const auto& list = fast ? tab.agg_fast_results : tab.agg_sort_results;
    AggSlotValue& v = slots[i].value;
    if (!list) {
      // Until the delay has passed the slot stays Missing and shows a dash, so a quick job causes
      // no spinner flicker.
      if (tab.agg_busy_since && now - *tab.agg_busy_since >= kAggSpinnerDelay)
        v.kind = AggSlotValue::Kind::Pending;
      continue;
    }
    if (k >= list->size()) continue;
    const agg::AggValue& a = (*list)[k];
    switch (a.kind) {
      case agg::AggValue::Kind::Empty:
        break;
      case agg::AggValue::Kind::Count:
        v.kind = AggSlotValue::Kind::Text;
        // Counts get neither full_text nor number, so fitting never shortens them and a click
        // copies this text.
        v.text = std::to_string(a.count);
        break;
      case agg::AggValue::Kind::Number:
        v.kind = AggSlotValue::Kind::Text;
        // The shown text may be rounded; full_text keeps every digit for copying, and number lets
        // the fitting format the value afresh.
        v.text = agg_value_text(fd, kind, a.number);
        v.full_text = shortest_number_text(a.number);
        v.number = a.number;
        break;
    }
  }
  return slots;
}

std::optional<std::string> agg_slot_copy_text(const AggSlotValue& v) {
  if (v.kind != AggSlotValue::Kind::Text) return std::nullopt;
  return v.full_text ? *v.full_text : v.text;
}

AggLayout fit_agg_slots(const std::vector<AggSlot>& slots,
                        const std::optional<grid::NumericShape>& profile, AggFitInput in,
                        const Measurer& measure) {
  AggLayout out;
  const std::size_t n = slots.size();
  // An empty custom list is a valid choice: nothing to fit, nothing to scroll.
  if (n == 0) return out;
  const float avail = std::max(in.available, 0.0f);
  const float g = in.spacing;
  out.levels.assign(n, kAggHeaderFull);
  out.texts.resize(n);
  out.widths.assign(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    out.texts[i] =
        slots[i].value.kind == AggSlotValue::Kind::Text ? slots[i].value.text : std::string(kDash);
  out.end = n;

  // Stage 1: raise the smallest-priority header (leftmost on ties) one level at a time.
  measure_all(out, slots, measure);
  // Each pass raises one level and levels are capped, so the loop ends. Priority belongs to the
  // function, not the level: with Sum, Average, Count, Sum goes to "SUM" and "Σ" first, then Count
  // to "COUNT" and "n", and Average last.
  while (row_width(out.widths, g) > avail) {
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& t = agg_fn_texts(slots[i].fn);
      if (out.levels[i] >= t.max_level) continue;
      if (!pick || t.priority < agg_fn_texts(slots[*pick].fn).priority) pick = i;
    }
    // Every header is at its shortest.
    if (!pick) break;
    ++out.levels[*pick];
    measure_all(out, slots, measure);
  }
  if (row_width(out.widths, g) <= avail) return out;

  // Stage 2: shorter numbers, budget by budget.
  for (int budget = kFirstBudget; budget >= kLastBudget; --budget) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto& v = slots[i].value;
      if (!v.full_text || !v.number) continue;
      // Each budget starts again from the number, not from the text already shortened. When no
      // form fits, the slot keeps the text of an earlier budget.
      if (auto t = agg_budget_text(*v.number, budget, profile)) out.texts[i] = std::move(*t);
    }
    measure_all(out, slots, measure);
    if (row_width(out.widths, g) <= avail) return out;
  }

  // Stage 3: a window of slots between two arrows; slot o is always shown.
  out.scrolled = true;
  // The stored offset can exceed the list after a switch to a shorter group, so it is clamped to
  // the last slot.
  const std::size_t o = static_cast<std::size_t>(std::min<std::uint64_t>(in.offset, n - 1));
  // Each arrow takes its width plus one gap: 200 available with g = 8 leaves 200 - 2 * 22 = 156.
  // Slots 60 wide then use 60, 128 and 196, so two are shown.
  const float room = std::max(avail - 2 * (kAggArrowWidth + g), 0.0f);
  float used = out.widths[o];
  std::size_t e = o + 1;
  while (e < n && used + g + out.widths[e] <= room) {
    used += g + out.widths[e];
    ++e;
  }
  out.first = o;
  out.end = e;
  out.offset = o;
  out.left_enabled = o > 0;
  out.right_enabled = e < n;
  return out;
}

// Stops at the last slot: with four slots, offset 3 stays 3. Zero slots are handled first because
// n - 1 would wrap.
std::uint64_t agg_offset_after_right(std::uint64_t o, std::size_t n) {
  if (n == 0) return 0;
  return std::min<std::uint64_t>(o + 1, n - 1);
}

float agg_group_button_width(const Measurer& measure) {
  float widest = 0;
  // The widest label sets the width, so the button does not resize when the group changes. The
  // labels are spelled out here, so a new or renamed group has to be added to this list too.
  for (std::string_view s : {"Number", "Statistics", "Finance", "Text", "Data Quality", "Custom"})
    widest = std::max(widest, measure(TextFamily::Proportional, 10.0f, s));
  return widest + 4 + measure(TextFamily::Lucide, 8.0f, "\xEE\x81\xAD");  // U+E06D
}

float agg_width_reserve(const engine::TabDocument& tab, const std::optional<std::string>& auto_note,
                        float spacing, const Measurer& measure) {
  const auto mono = [&](std::string_view s) {
    return measure(TextFamily::Monospace, kAggValueSize, s);
  };
  // Zero marks a chip that is not drawn and gets no spacing. With spacing 8, a spinner of 13 and a
  // "lossy" of 30 reserve 21 + 38 = 59.
  float parts[3] = {0, 0, 0};
  if (engine::is_loading(tab.load_status))
    parts[0] = kAggSpinnerWidth;
  else if (std::holds_alternative<engine::load_status::ParseError>(tab.load_status))
    parts[0] = mono("paused");
  else if (engine::is_failed(tab.load_status))
    parts[0] = mono("partial");
  if (tab.lossy) parts[1] = mono("lossy");
  if (auto_note) parts[2] = mono(*auto_note);
  float sum = 0;
  for (float p : parts)
    if (p != 0) sum += p + spacing;
  return sum;
}

void agg_click_group_button(grid::GridState& g) {
  g.agg_picker_slot.reset();
  g.agg_switcher_open = !g.agg_switcher_open;
}

void agg_click_header(grid::GridState& g, std::uint64_t slot) {
  g.agg_switcher_open = false;
  // An empty optional equals no slot, so a closed picker opens here.
  if (g.agg_picker_slot == slot)
    g.agg_picker_slot.reset();
  else
    g.agg_picker_slot = slot;
}

void apply_agg_choice(engine::TabDocument& tab, const agg::AggGroupChoice& choice) {
  const auto& sel = tab.grid.selection;
  if (!sel) return;
  const auto& order = visible_order(tab);
  // The selection can run in either direction. With visible order 2, 0, 5 and a selection from 2
  // to 1, the choice goes to data columns 0 and 5.
  const std::uint64_t lo = std::min(sel->c1, sel->c2);
  const std::uint64_t hi = std::max(sel->c1, sel->c2);
  // Checked before the loop, so a selection that runs past the visible columns writes nothing at
  // all, not a part.
  if (hi >= order.size()) return;
  auto& per_column = tab.view.col_agg_group;
  for (std::uint64_t p = lo; p <= hi; ++p) {
    const std::size_t col = order[p];
    if (col < per_column.size()) per_column[col] = choice;
  }
  // Raised even when the columns already had this choice.
  tab.grid.aggregates_changed = true;
}

}  // namespace velmora::ui
