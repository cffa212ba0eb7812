#pragma once
// A table: ordered, named, typed, nullable columns of equal height. A value
// type with cheap copies: the name and column lists themselves are shared
// between copies, and a change to one copy first gives it lists of its own
// (column data is shared, never changed in place). A copy of a table of
// 200,000 columns therefore costs two reference counts, not 200,000 columns.
// Owned by one thread at a time; copies may go to other threads.

#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "frame/column.hpp"
#include "frame/types.hpp"

namespace velmora::frame {

class Table {
 public:
  Table() = default;
  // Fails (InvalidArgument) when the counts differ or the heights are unequal.
  static Result<Table> make(std::vector<std::string> names, std::vector<Column> columns);

  std::size_t height() const { return height_; }
  std::size_t width() const { return columns().size(); }
  const std::vector<std::string>& names() const { return names_ ? *names_ : no_names(); }
  // The name list itself, for an owner that shares it on the same terms
  // (changed in place only while it is the sole holder). Null while empty.
  std::shared_ptr<const std::vector<std::string>> shared_names() const { return names_; }
  const std::vector<Column>& columns() const { return columns_ ? *columns_ : no_columns(); }
  const Column& column(std::size_t i) const { return columns().at(i); }
  Schema schema() const;
  // First column with exactly this name, or -1.
  std::ptrdiff_t find(std::string_view name) const;

  // Stacks `below` under this table, columns matched by position. A schema
  // mismatch error names what differs (count, name or type); on error this
  // table is unchanged.
  Result<void> append(const Table& below);
  // Same height required (an empty table takes any height).
  Result<void> replace_column(std::size_t i, Column column);
  Result<void> add_column(std::string name, Column column);
  // Every column in at most one chunk.
  Table rechunked() const;
  Table slice(std::size_t offset, std::size_t length) const;

 private:
  static const std::vector<std::string>& no_names();
  static const std::vector<Column>& no_columns();
  // The lists to change: this table's own, copied first while shared.
  std::vector<std::string>& own_names();
  std::vector<Column>& own_columns();

  // Null while empty. Never changed while another table shares them.
  std::shared_ptr<std::vector<std::string>> names_;
  std::shared_ptr<std::vector<Column>> columns_;
  std::size_t height_ = 0;
};

}  // namespace velmora::frame
