/*
 * Keeps typed table states in front of the persisted text, so lookups try the map first and saves
 * write through on change.
 */
#include "vl_table/memory.hpp"

#include "runner/store.hpp"

namespace vl_table {

std::optional<TableState> TableMemory::load_table_state(Id table_id) {
  if (auto it = states_.find(table_id); it != states_.end()) return it->second;
  if (!persisted_) return std::nullopt;
  const std::string* text = persisted_->get(table_id);
  if (!text) return std::nullopt;
  std::optional<TableState> state = table_state_from_ron(*text);
  // Text that fails to parse is not cached, so the next load tries it again.
  if (state) states_.emplace(table_id, *state);
  return state;
}

void TableMemory::save_table_state(Id table_id, const TableState& state) {
  auto [it, inserted] = states_.try_emplace(table_id, state);
  if (!inserted) {
    if (it->second == state) return;
    it->second = state;
  }
  if (persisted_) persisted_->set(table_id, table_state_to_ron(state));
}

const TableTemp* TableMemory::find_temp(Id table_id) const {
  auto it = temp_.find(table_id);
  // Unlike temp(), a lookup here creates no entry.
  return it == temp_.end() ? nullptr : &it->second;
}

}  // namespace vl_table
