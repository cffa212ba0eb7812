#pragma once
// Column changes the load drain applies to a tab's table as the worker
// reports them. Main thread.

#include <cstddef>
#include <optional>
#include <string_view>

#include "buffer/table_buffer.hpp"
#include "engine/table_source.hpp"

namespace velmora::engine {

// Turns one numeric column into text in place: the column at `index` when
// given (so duplicate names cannot pick the wrong one), else the first
// column named `name`. Integers become plain digits, floats their exact
// shortest text, nulls stay null; the column's range is cleared. Nothing
// happens without data, for a missing column or for a text column. True
// when the column changed.
bool revert_column_to_text(buffer::TableBuffer& buffer, std::string_view name,
                           std::optional<std::size_t> index = std::nullopt);

// The two halves of revert_column_to_text, so the cast can run elsewhere:
// the position of the numeric column that would change (none when nothing
// would), and putting its text form in place.
std::optional<std::size_t> column_to_revert(const buffer::TableBuffer& buffer,
                                            std::string_view name,
                                            std::optional<std::size_t> index);
bool put_reverted_column(buffer::TableBuffer& buffer, std::size_t at, frame::Column text);

// Appends an all-null text column, as tall as the table, for each name not
// yet in the buffer (names repeated in the list are added once), with an
// absent range. Nothing happens before the first chunk. Returns how many
// columns were added.
std::size_t add_extra_columns(buffer::TableBuffer& buffer, const RaggedRows& ragged);

}  // namespace velmora::engine
