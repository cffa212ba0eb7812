#include "engine/load_msg.hpp"

#include <utility>

#include "view/column_settings.hpp"

namespace velmora::engine::load_msg {

ColumnNames column_names_message(buffer::SharedList<std::string> names) {
  ColumnNames m{std::move(names), {}, {}};
  // Filled, not only reserved: the pages are touched here, not on the tab's thread.
  m.ranges.assign(m.names.size(), std::nullopt);
  view::rebuild_column_settings(m.columns, m.names.size());
  return m;
}

}  // namespace velmora::engine::load_msg
