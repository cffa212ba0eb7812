#pragma once
// A small JSON tree that keeps object members in order, duplicates included,
// so record readers can tell a repeated field from a map entry that replaces
// an earlier one. Parsing is strict: one value, only JSON white space around
// it, no byte-order mark, at most 127 levels of arrays and objects.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace velmora::update {

struct JsonNode {
  // Defined where the node is complete: an object's members hold nodes.
  JsonNode();
  ~JsonNode();
  JsonNode(const JsonNode&);
  JsonNode(JsonNode&&) noexcept;
  JsonNode& operator=(const JsonNode&);
  JsonNode& operator=(JsonNode&&) noexcept;

  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string text;
  std::vector<JsonNode> items;                            // Array
  std::vector<std::pair<std::string, JsonNode>> members;  // Object, in input order
};

inline constexpr int kMaxJsonDepth = 127;

// The error text is the reader's message.
tl::expected<JsonNode, std::string> parse_json(std::string_view bytes);

// "a string", "a map", ... for messages.
std::string describe(const JsonNode& node);

}  // namespace velmora::update
