#pragma once
// Column types and schemas of the data-frame layer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::frame {

// Every column is nullable. Null is the type of a column with no values at all.
enum class DataType : std::uint8_t { Null, Bool, Int64, Float64, Utf8 };

// Names as they appear in messages: "Null", "Boolean", "Int64", "Float64", "String".
std::string_view dtype_name(DataType t);

inline bool is_numeric(DataType t) {
  return t == DataType::Int64 || t == DataType::Float64;
}

struct Field {
  std::string name;
  DataType type = DataType::Utf8;
  bool operator==(const Field&) const = default;
};

using Schema = std::vector<Field>;

}  // namespace velmora::frame
