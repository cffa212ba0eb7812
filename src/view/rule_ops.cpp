/*
 * Edits a view's sort, filter and group rules in place and copies out the enabled ones, keeping
 * their order. The editing functions report through a bool of the caller that they set to true and
 * never clear, so several edits can share one flag and the caller resets it. Changes to rules set
 * view_changed, while folding a group sets only layout_changed.
 */
#include "view/rule_ops.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <variant>

namespace velmora::view {

// A plain click makes `col` the sole key and cycles ascending, descending, none; a multi click
// cycles that key and leaves the others. From A asc, B asc, a plain click on B gives B desc alone,
// and a multi click gives A asc, B desc.
void toggle_header_sort(ViewSpec& view, std::size_t col, bool multi, bool& view_changed) {
  auto& sorts = view.sorts;
  auto it =
      std::find_if(sorts.begin(), sorts.end(), [&](const SortKey& k) { return k.col == col; });
  if (!multi) {
    if (it == sorts.end()) {
      sorts.assign(1, SortKey{col, SortDir::Asc, true});
    } else if (it->dir == SortDir::Asc) {
      sorts.assign(1, SortKey{col, SortDir::Desc, true});
    } else {
      sorts.clear();
    }
  } else {
    if (it == sorts.end()) {
      sorts.push_back(SortKey{col, SortDir::Asc, true});
    } else if (it->dir == SortDir::Asc) {
      // Changed in place, so the key keeps its rank among the others and its enabled flag.
      it->dir = SortDir::Desc;
    } else {
      sorts.erase(it);
    }
  }
  view_changed = true;
}

std::vector<SortKey> enabled_sort_keys(std::span<const SortKey> sorts) {
  std::vector<SortKey> out;
  for (const SortKey& k : sorts)
    if (k.enabled) out.push_back(k);
  return out;
}

std::vector<FilterRule> enabled_filter_rules(std::span<const FilterRule> filters) {
  std::vector<FilterRule> out;
  for (const FilterRule& r : filters)
    if (r.enabled) out.push_back(r);
  return out;
}

std::vector<std::size_t> enabled_group_columns(std::span<const GroupKey> group_keys) {
  std::vector<std::size_t> out;
  for (const GroupKey& k : group_keys)
    if (k.enabled) out.push_back(k.col);
  return out;
}

std::vector<FilterRule> clone_filter_rules(std::span<const FilterRule> filters) {
  return {filters.begin(), filters.end()};
}

bool filter_rules_equal(std::span<const FilterRule> a, std::span<const FilterRule> b) {
  // This form of std::equal also compares lengths, so a prefix is not equal. The same rules in
  // another order are unequal too.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

namespace {

constexpr auto kEveryRule = [](const auto&) { return true; };

// Removes the rules on `col` that `which` picks, from the last to the first,
// one note each.
template <class Rule, class Which = decltype(kEveryRule)>
std::size_t drop_rules(std::vector<Rule>& rules, std::size_t col, std::string_view templ,
                       std::string_view name, std::vector<std::string>& notes,
                       Which which = kEveryRule) {
  std::size_t removed = 0;
  // Going down keeps the indexes still to be visited valid after an erase: with three rules i runs
  // 2, 1, 0. An empty list never enters the loop.
  for (std::size_t i = rules.size(); i-- > 0;) {
    if (rules[i].col != col || !which(rules[i])) continue;
    // A run-time template is not checked at compile time, so each one passed in must be valid for
    // a single argument.
    notes.push_back(fmt::format(fmt::runtime(templ), name));
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
    ++removed;
  }
  return removed;
}

}  // namespace

// Notes come as sorts, then filters, then groups. Disabled rules are dropped as well, and rules on
// other columns keep their column index.
std::vector<std::string> drop_column_rules(ViewSpec& view, std::size_t col, std::string_view name,
                                           bool& view_changed) {
  std::vector<std::string> notes;
  std::size_t removed = drop_rules(view.sorts, col, "sort by {}", name, notes);
  removed += drop_rules(view.filters, col, "filter on {}", name, notes);
  const std::size_t groups = drop_rules(view.group_by, col, "group by {}", name, notes);
  // Collapsed paths are labels of the old grouping; they mean nothing once a level goes.
  if (groups > 0) view.collapsed.clear();
  if (removed + groups > 0) view_changed = true;
  return notes;
}

std::vector<std::string> drop_text_filters(ViewSpec& view, std::size_t col, std::string_view name,
                                           bool& view_changed) {
  std::vector<std::string> notes;
  // The type held in the value decides, so a filter on the same column with any other kind of
  // value stays.
  const auto text = [](const FilterRule& r) {
    return std::holds_alternative<std::string>(r.value);
  };
  if (drop_rules(view.filters, col, "filter on {}", name, notes, text) > 0) view_changed = true;
  return notes;
}

void move_filter_rule(ViewSpec& view, std::size_t from, std::size_t to, bool& view_changed) {
  auto& f = view.filters;
  if (from < f.size() && to < f.size() && from != to) {
    FilterRule rule = std::move(f[from]);
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the final position, counted after the erase: moving 0 to 2 in A B C D gives B C A D.
    // Moving to the last position inserts at the end of the shortened list, which is valid.
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(to), std::move(rule));
  }
  view_changed = true;
}

void toggle_collapsed_group(ViewSpec& view, const GroupPath& path, bool& layout_changed) {
  // The set holds only collapsed paths, so an absent path means an open group and clearing the set
  // opens them all.
  if (auto it = view.collapsed.find(path); it != view.collapsed.end()) {
    view.collapsed.erase(it);
  } else {
    view.collapsed.insert(path);
  }
  layout_changed = true;
}

}  // namespace velmora::view
