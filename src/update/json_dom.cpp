/*
 * Turns JSON text into a tree of JsonNode values by feeding nlohmann's event parser into a builder
 * that keeps a stack of open containers. Each finished value goes to the innermost open container,
 * or becomes the root when none is open. Members are appended rather than looked up, so order and
 * repeated keys survive for the record readers. A handler that returns false stops the parse, and
 * the message recorded by then is what the caller gets.
 */
#include "update/json_dom.hpp"

#include <nlohmann/json.hpp>

namespace velmora::update {

JsonNode::JsonNode() = default;
JsonNode::~JsonNode() = default;
JsonNode::JsonNode(const JsonNode&) = default;
JsonNode::JsonNode(JsonNode&&) noexcept = default;
JsonNode& JsonNode::operator=(const JsonNode&) = default;
JsonNode& JsonNode::operator=(JsonNode&&) noexcept = default;
namespace {

// The public names and signatures are the SAX interface nlohmann::json requires, so renaming one
// breaks the template instantiation.
class DomBuilder {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return put(JsonNode{}); }
  bool boolean(bool v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Bool;
    n.boolean = v;
    return put(std::move(n));
  }
  // The parser reports integers with a minus sign here and the rest through number_unsigned: -5 is
  // Signed, 5 is Unsigned. An integer too large for 64 bits arrives as a float.
  bool number_integer(number_integer_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Signed;
    n.signed_value = v;
    return put(std::move(n));
  }
  bool number_unsigned(number_unsigned_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Unsigned;
    n.unsigned_value = v;
    return put(std::move(n));
  }
  bool number_float(number_float_t v, const string_t&) {
    JsonNode n;
    n.kind = JsonNode::Kind::Float;
    n.float_value = v;
    return put(std::move(n));
  }
  // The parser hands over its own buffer by mutable reference, so the text can be moved instead of
  // copied.
  bool string(string_t& v) {
    JsonNode n;
    n.kind = JsonNode::Kind::String;
    n.text = std::move(v);
    return put(std::move(n));
  }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
  bool key(string_t& k) {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  std::string error_;
  JsonNode root_;
  bool have_root_ = false;

 private:
  bool fail(std::string msg) {
    error_ = std::move(msg);
    return false;
  }
  bool open(JsonNode::Kind kind) {
    // Counts the containers already open: with 127 on the stack, a 128th nested array or object is
    // refused.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
      return fail("recursion limit exceeded");
    JsonNode n;
    n.kind = kind;
    // The key must be parked with its container, because keys inside it will overwrite
    // pending_key_.
    stack_.push_back({std::move(n), std::move(pending_key_)});
    return true;
  }
  // The container is attached only once it is complete; its own key is put back first so that put
  // files it under the right name in the parent.
  bool close() {
    auto [node, key_name] = std::move(stack_.back());
    stack_.pop_back();
    pending_key_ = std::move(key_name);
    return put(std::move(node));
  }
  bool put(JsonNode n) {
    if (stack_.empty()) {
      root_ = std::move(n);
      have_root_ = true;
      return true;
    }
    JsonNode& parent = stack_.back().first;
    if (parent.kind == JsonNode::Kind::Array)
      parent.items.push_back(std::move(n));
    else
      parent.members.emplace_back(std::move(pending_key_), std::move(n));
    return true;
  }

  std::vector<std::pair<JsonNode, std::string>> stack_;  // open container and the key it sits under
  std::string pending_key_;
};

}  // namespace

tl::expected<JsonNode, std::string> parse_json(std::string_view bytes) {
  // The lexer would skip a byte-order mark silently; the format does not allow one.
  if (bytes.starts_with("\xEF\xBB\xBF"))
    return tl::unexpected<std::string>("unexpected byte-order mark");
  DomBuilder b;
  bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &b,
                                      nlohmann::json::input_format_t::json, true);
  if (!ok || !b.have_root_)
    return tl::unexpected<std::string>(b.error_.empty() ? "invalid JSON" : b.error_);
  return std::move(b.root_);
}

std::string describe(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::Null:
      return "null";
    case JsonNode::Kind::Bool:
      return "a boolean";
    case JsonNode::Kind::Unsigned:
    case JsonNode::Kind::Signed:
      return "an integer";
    case JsonNode::Kind::Float:
      return "a floating point number";
    case JsonNode::Kind::String:
      return "a string";
    case JsonNode::Kind::Array:
      return "a sequence";
    case JsonNode::Kind::Object:
      return "a map";
  }
  return "a value";
}

}  // namespace velmora::update
