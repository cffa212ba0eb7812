#include "frame/table.hpp"

#include <fmt/format.h>

namespace velmora::frame {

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
  t.height_ = columns.empty() ? 0 : columns[0].size();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].size() != t.height_) {
      return fail(ErrorKind::InvalidArgument, fmt::format("column '{}' has {} rows, expected {}",
                                                          names[i], columns[i].size(), t.height_));
    }
  }
  t.names_ = std::move(names);
  t.columns_ = std::move(columns);
  return t;
}

Schema Table::schema() const {
  Schema s;
  s.reserve(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i)
    s.push_back({names_[i], columns_[i].type()});
  return s;
}

std::ptrdiff_t Table::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

Result<void> Table::append(const Table& below) {
  if (below.width() != width()) {
    return fail(ErrorKind::SchemaMismatch,
                fmt::format("cannot append a table of {} columns to one of {} columns",
                            below.width(), width()));
  }
  // Everything is checked before anything changes, so a mismatch leaves the
  // table as it was; then each column grows in place.
  for (std::size_t i = 0; i < width(); ++i) {
    if (names_[i] != below.names_[i]) {
      return fail(ErrorKind::SchemaMismatch,
                  fmt::format("column {} is named '{}' here and '{}' in the appended table", i + 1,
                              names_[i], below.names_[i]));
    }
    if (auto t = columns_[i].stacked_type(below.columns_[i]); !t) {
      return fail(ErrorKind::SchemaMismatch,
                  fmt::format("column '{}': {}", names_[i], t.error().message));
    }
  }
  for (std::size_t i = 0; i < width(); ++i)
    (void)columns_[i].append(below.columns_[i]);  // checked above
  height_ += below.height_;
  return {};
}

Result<void> Table::replace_column(std::size_t i, Column column) {
  if (i >= columns_.size()) {
    return fail(ErrorKind::InvalidArgument, fmt::format("no column {}", i));
  }
  if (column.size() != height_) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("replacement for '{}' has {} rows, expected {}", names_[i],
                            column.size(), height_));
  }
  columns_[i] = std::move(column);
  return {};
}

Result<void> Table::add_column(std::string name, Column column) {
  if (!columns_.empty() && column.size() != height_) {
    return fail(ErrorKind::InvalidArgument, fmt::format("new column '{}' has {} rows, expected {}",
                                                        name, column.size(), height_));
  }
  if (columns_.empty()) height_ = column.size();
  names_.push_back(std::move(name));
  columns_.push_back(std::move(column));
  return {};
}

Table Table::rechunked() const {
  Table t = *this;
  for (auto& c : t.columns_)
    c = c.rechunked();
  return t;
}

Table Table::slice(std::size_t offset, std::size_t length) const {
  Table t;
  t.names_ = names_;
  for (const auto& c : columns_)
    t.columns_.push_back(c.slice(offset, length));
  t.height_ = t.columns_.empty() ? 0 : t.columns_[0].size();
  return t;
}

}  // namespace velmora::frame
