#pragma once
// The per-column lists of a view: fitting them to the table's column count
// and mapping display positions to data columns. Main thread only.

#include <cstddef>
#include <span>
#include <vector>

#include "view/rules.hpp"
#include "view/view_spec.hpp"

namespace velmora::view {

// Fits the per-column lists to a table of n columns. Nothing happens when
// col_visible already has n entries. When the table gained columns (a load
// found extra fields) every list keeps its entries and grows with defaults
// (visible, unset; col_order gets the new columns appended), so choices made
// so far, including a re-applied session view, survive. Any other change of
// the count means a different table and rebuilds the lists. Row rules are
// never touched and no flag is set.
void reset_column_settings(ViewSpec& view, std::size_t n);

// Replaces every per-column list by n default entries (identity order),
// keeping the row rules. For a column set that was rebuilt, such as a new load.
void rebuild_column_settings(ViewSpec& view, std::size_t n);

// reset_column_settings(view, n), but with the lists of `fresh` moved in
// when the view has no per-column list yet and `fresh` holds n default
// entries in each (rebuild_column_settings(fresh, n), made where its fresh
// pages cost no frame): then no list is made here. `fresh` is left with
// whatever was not taken. Row rules are never touched.
void adopt_column_settings(ViewSpec& view, std::size_t n, ViewSpec& fresh);

// A default view (no rules, no settings) holding the per-column lists of
// `old`, emptied: refilled in place, a very wide table's settings touch no
// fresh memory (tens of MB).
ViewSpec empty_view_keeping_lists(ViewSpec old);

// The data column shown at each display position: the enabled group-by
// columns first (in group-by order, shown even when hidden), then the visible
// columns of the base order (col_order when it is a permutation of the n
// columns, else the identity). Group columns past n are left out. group_keys
// are the view's own group_by, except for the grid, which passes the group-by
// rules of the layout it currently shows.
std::vector<std::size_t> visible_column_order(const ViewSpec& view, std::size_t n,
                                              std::span<const GroupKey> group_keys);

}  // namespace velmora::view
