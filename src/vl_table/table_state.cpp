/*
 * Converts a TableState to compact RON text through a value tree, and back through a typed reader.
 * Both directions depend on the same two field names, so they must change together. Reading is all
 * or nothing: one bad entry discards the whole state.
 */
#include "vl_table/table_state.hpp"

#include <array>
#include <utility>

#include "ron/typed.hpp"
#include "ron/write.hpp"

namespace vl_table {

namespace ron = velmora::ron;

namespace {

// The order matters: the reader addresses these by index, 0 for col_widths and 1 for parent_width.
constexpr std::array<std::string_view, 2> kFields = {"col_widths", "parent_width"};

// Stops at the first key or width that does not read; of entries with equal ids, the last one
// wins.
velmora::Result<std::map<Id, float>> read_widths(const ron::In& in) {
  auto entries = in.map();
  if (!entries) return tl::unexpected(entries.error());
  std::map<Id, float> out;
  for (const auto& [key, value] : *entries) {
    auto id = key.u64();
    if (!id) return tl::unexpected(id.error());
    auto w = value.f32();
    if (!w) return tl::unexpected(w.error());
    out.insert_or_assign(*id, *w);
  }
  return out;
}

}  // namespace

std::string table_state_to_ron(const TableState& state) {
  ron::Value widths = ron::Value::map();
  for (const auto& [id, w] : state.col_widths)
    widths.add_entry(ron::Value::u64(id), ron::Value::f32(w));
  ron::Value record =
      ron::Value::record()
          .field("col_widths", std::move(widths))
          .field("parent_width",
                 ron::option_from(state.parent_width, [](float w) { return ron::Value::f32(w); }));
  // Only strings can fail to write, and this record has none.
  auto text = ron::write(record, ron::Style::Compact);
  return text ? std::move(*text) : std::string();
}

std::optional<TableState> table_state_from_ron(std::string_view text) {
  auto read = [](const ron::In& in) -> velmora::Result<TableState> {
    auto f = in.record("TableState", kFields);
    if (!f) return tl::unexpected(f.error());
    TableState s;
    f->req(0, s.col_widths, read_widths);
    f->opt(1, s.parent_width, ron::option_of(ron::read_f32));
    // The calls to req and opt are not checked one by one; their failures surface here.
    if (auto done = f->done(); !done) return tl::unexpected(done.error());
    return s;
  };
  auto state = ron::read_text(text, read);
  if (!state) return std::nullopt;
  return std::move(*state);
}

}  // namespace vl_table
