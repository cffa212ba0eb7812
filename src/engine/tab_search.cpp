#include "engine/tab_search.hpp"

#include <span>
#include <vector>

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
  // Display rows are 32-bit positions, so the row always fits.
  if (row) expand_groups_containing_row(tab, static_cast<std::uint32_t>(*row));
  return row;
}

}  // namespace velmora::engine
