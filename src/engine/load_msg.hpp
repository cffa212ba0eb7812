#pragma once
// What a load worker tells its tab, and what the tab answers after a parse error.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/width_sampling.hpp"
#include "core/channel.hpp"
#include "engine/table_source.hpp"
#include "frame/table.hpp"
#include "view/view_spec.hpp"

namespace velmora::engine {

struct ParseErrorInfo {
  std::string message;                // the error text up to its first blank line, trimmed
  std::optional<std::string> value;   // the offending value
  std::optional<std::string> column;  // the column it was met in
  std::string text;                   // the whole error text
};

namespace load_msg {
// The per-column lists of a fresh table come with the names, made and
// touched on the load worker: for 200,000 columns they are tens of MB of
// fresh pages, which cost the tab's thread a long frame. A message built
// without them (empty lists) is still sound: the tab then makes its own.
struct ColumnNames {
  buffer::SharedList<std::string> names;
  std::vector<buffer::ColumnRange> ranges;  // one absent range per name
  view::ViewSpec columns;                   // default column settings for the names
};
// The names with their per-column lists for a fresh table. Any thread.
ColumnNames column_names_message(buffer::SharedList<std::string> names);

// The ranges are computed where the message is made (on the load worker), so
// the tab's thread only appends: a scan of every value of a chunk there made
// the frames that take in chunks the slowest of a load.
struct Chunk {
  explicit Chunk(frame::Table t)
      : table(std::move(t)), ranges(buffer::batch_min_max(table.columns())) {}
  frame::Table table;
  std::vector<buffer::ColumnRange> ranges;  // batch_min_max(table.columns())
  // While the first rows are still arriving: the grid's width sample of the
  // first rows read so far, this chunk's included.
  std::optional<compute::HeadSample> head;
};
struct ParseError {
  ParseErrorInfo info;
};
struct End {};
struct Failed {
  std::string text;
};
struct DeclaredDelimiter {
  char delimiter;
};
struct Encoding {
  SourceEncoding encoding;
};
struct Delimiter {
  char delimiter;
};
// `index` addresses the column when known, so duplicate header names cannot
// convert the wrong column.
struct ColumnAsText {
  std::string name;
  std::optional<std::size_t> index;
};
struct ExtraColumns {
  RaggedRows ragged;
};
}  // namespace load_msg

// Variants in protocol order.
using LoadMsg =
    std::variant<load_msg::ColumnNames, load_msg::Chunk, load_msg::ParseError, load_msg::End,
                 load_msg::Failed, load_msg::DeclaredDelimiter, load_msg::Encoding,
                 load_msg::Delimiter, load_msg::ColumnAsText, load_msg::ExtraColumns>;

enum class ParseDecision : std::uint8_t { Retry = 0, Ignore = 1, Cancel = 2 };

inline constexpr std::size_t kLoadChannelCapacity = 4;

}  // namespace velmora::engine
