#include "engine/tab_search.hpp"

#include <span>
#include <vector>

#include "search/query.hpp"
#include "search/step.hpp"
#include "view/column_settings.hpp"

namespace velmora::engine {

std::optional<std::uint64_t> step_search_match(TabDocument& tab, bool backward) {
  // The grid's cursor column is a position in the columns it shows, which
  // follow the group-by rules of the layout on screen, not the edited ones.
  const std::vector<std::size_t>& visible =
      tab.layout_cache.shown_order.get(tab.view, tab.buffer.column_count(), tab.applied_group_keys);
  const search::StepInput in{tab.buffer, std::span<const std::uint32_t>(*tab.display_rows), visible,
                             tab.search};
  const std::optional<std::uint64_t> row =
      search::step_search_match(tab.grid, tab.view, in, backward);
  tab.search.waiting_step.reset();
  if (row) {
    // Display rows are 32-bit positions, so the row always fits.
    expand_groups_containing_row(tab, static_cast<std::uint32_t>(*row));
  } else if (search_may_find_more(tab)) {
    tab.search.waiting_step = backward;
  }
  return row;
}

bool search_may_find_more(const TabDocument& tab) {
  const std::optional<search::SearchQuery> q =
      search::current_search_query(tab.grid.search, tab.view, tab.buffer.column_count());
  return q && search::can_match(q->matcher) && !q->columns.empty() && tab.display_rows &&
         tab.search.scanned() < tab.display_rows->size();
}

}  // namespace velmora::engine
