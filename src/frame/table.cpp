/*
 * Holds a table's names and columns in two shared lists and copies a list only when a change meets
 * another holder. Reads go through names() and columns(), which fall back on the static empty
 * lists while a pointer is null; changes go through own_names() and own_columns(). The changing
 * methods check their arguments first, then take ownership, then write, so a refused call leaves
 * the table as it was. height_ is stored apart from the columns and has to be updated with them.
 */
#include "frame/table.hpp"

#include <atomic>

#include <fmt/format.h>

namespace velmora::frame {

namespace {

// The list itself when no other table holds it, else a copy that this table
// holds from now on. use_count() is a relaxed read: the fence orders our
// writes after the reads of a copy another thread dropped, which its release
// of the reference published. (gcc's ThreadSanitizer refuses fences.)
template <class T>
std::vector<T>& own(std::shared_ptr<std::vector<T>>& list) {
  if (!list) {
    list = std::make_shared<std::vector<T>>();
  } else if (list.use_count() != 1) {
    // The other holders keep the old list. A reference obtained from names() or columns() before
    // this point may still refer to that one, so changes must go through the reference returned
    // here.
    list = std::make_shared<std::vector<T>>(*list);
  } else {
#ifndef __SANITIZE_THREAD__
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
  }
  return *list;
}

}  // namespace

const std::vector<std::string>& Table::no_names() {
  // Allocated once and never deleted, so references handed out stay valid even while other statics
  // are destroyed at exit.
  static const auto* none = new std::vector<std::string>();
  return *none;
}

const std::vector<Column>& Table::no_columns() {
  static const auto* none = new std::vector<Column>();
  return *none;
}

std::vector<std::string>& Table::own_names() {
  return own(names_);
}

std::vector<Column>& Table::own_columns() {
  return own(columns_);
}

std::string_view dtype_name(DataType t) {
  switch (t) {
    case DataType::Null:
      return "Null";
    case DataType::Bool:
      return "Boolean";
    case DataType::Int64:
      return "Int64";
    case DataType::Float64:
      return "Float64";
    case DataType::Utf8:
      return "String";
  }
  return "?";
}

Result<Table> Table::make(std::vector<std::string> names, std::vector<Column> columns) {
  if (names.size() != columns.size()) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("{} names for {} columns", names.size(), columns.size()));
  }
  Table t;
  // The first column sets the height and the loop holds the others to it: sizes 3, 3, 2 fail at
  // the third. The count check above is what makes names[i] valid in that message.
  t.height_ = columns.empty() ? 0 : columns[0].size();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].size() != t.height_) {
      return fail(ErrorKind::InvalidArgument, fmt::format("column '{}' has {} rows, expected {}",
                                                          names[i], columns[i].size(), t.height_));
    }
  }
  t.names_ = std::make_shared<std::vector<std::string>>(std::move(names));
  t.columns_ = std::make_shared<std::vector<Column>>(std::move(columns));
  return t;
}

Schema Table::schema() const {
  const std::vector<std::string>& names = this->names();
  const std::vector<Column>& columns = this->columns();
  Schema s;
  s.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i)
    s.push_back({names[i], columns[i].type()});
  return s;
}

std::ptrdiff_t Table::find(std::string_view name) const {
  const std::vector<std::string>& names = this->names();
  // A linear scan, so the cost grows with the width. Names may repeat: for "a", "b", "a", looking
  // up "a" gives 0.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

Result<void> Table::append(const Table& below) {
  if (below.width() != width()) {
    return fail(ErrorKind::SchemaMismatch,
                fmt::format("cannot append a table of {} columns to one of {} columns",
                            below.width(), width()));
  }
  const std::vector<std::string>& names = this->names();
  const std::vector<std::string>& below_names = below.names();
  const std::vector<Column>& below_columns = below.columns();
  // Everything is checked before anything changes, so a mismatch leaves the
  // table as it was; then each column grows in place. Batches of one load
  // share their name list, which spares the comparison of every name.
  for (std::size_t i = 0; i < width(); ++i) {
    if (names_ != below.names_ && names[i] != below_names[i]) {
      return fail(ErrorKind::SchemaMismatch,
                  fmt::format("column {} is named '{}' here and '{}' in the appended table", i + 1,
                              names[i], below_names[i]));
    }
    if (auto t = columns()[i].stacked_type(below_columns[i]); !t) {
      return fail(ErrorKind::SchemaMismatch,
                  fmt::format("column '{}': {}", names[i], t.error().message));
    }
  }
  // The widths matched, so neither table has columns here and only the heights add up.
  if (width() == 0) {
    height_ += below.height_;
    return {};
  }
  // Kept alive while the columns grow: `below` may be this table.
  const std::shared_ptr<std::vector<Column>> from = below.columns_;
  // When `below` shares this table's list, or is this table, `from` counts as a further holder.
  // own_columns() then copies the list, and the loop reads the columns as they were while it grows
  // the new ones.
  std::vector<Column>& columns = own_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    (void)columns[i].append((*from)[i]);  // checked above
  // Also right for a table appended to itself: 3 rows become 3 + 3 = 6, as the old height is read
  // before the sum is stored.
  height_ += below.height_;
  return {};
}

Result<void> Table::replace_column(std::size_t i, Column column) {
  if (i >= width()) {
    return fail(ErrorKind::InvalidArgument, fmt::format("no column {}", i));
  }
  if (column.size() != height_) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("replacement for '{}' has {} rows, expected {}", names()[i],
                            column.size(), height_));
  }
  // Only this table's list changes; tables that shared it keep the previous column.
  own_columns()[i] = std::move(column);
  return {};
}

Result<void> Table::add_column(std::string name, Column column) {
  if (width() != 0 && column.size() != height_) {
    return fail(ErrorKind::InvalidArgument, fmt::format("new column '{}' has {} rows, expected {}",
                                                        name, column.size(), height_));
  }
  // The first column decides the height. This must come before the push below, after which width()
  // is no longer 0.
  if (width() == 0) height_ = column.size();
  // A name already present is accepted; find() keeps returning the earlier column.
  own_names().push_back(std::move(name));
  own_columns().push_back(std::move(column));
  return {};
}

Table Table::rechunked() const {
  // The copy shares both lists with this table, so own_columns() below gives it a column list of
  // its own and this table keeps its chunks. The names stay shared.
  Table t = *this;
  if (width() == 0) return t;
  for (auto& c : t.own_columns())
    c = c.rechunked();
  return t;
}

Table Table::slice(std::size_t offset, std::size_t length) const {
  Table t;
  t.names_ = names_;
  if (width() == 0) return t;
  std::vector<Column>& columns = t.own_columns();
  columns.clear();
  columns.reserve(width());
  for (const auto& c : this->columns())
    columns.push_back(c.slice(offset, length));
  // Taken from the sliced column rather than from `length`, so the height matches what the slices
  // really hold.
  t.height_ = columns[0].size();
  return t;
}

}  // namespace velmora::frame
