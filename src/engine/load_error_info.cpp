#include "engine/load_error_info.hpp"

#include "core/unicode.hpp"

namespace velmora::engine {

std::optional<std::string> text_between_chars(std::string_view text, char open, char close) {
  std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(start + 1);
  std::size_t end = rest.find(close);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, end));
}

ParseErrorInfo parse_error_info(const Error& error) {
  ParseErrorInfo info;
  info.text = error.message;
  std::string_view head = error.message;
  if (std::size_t blank = head.find("\n\n"); blank != std::string_view::npos) {
    head = head.substr(0, blank);
  }
  info.message = std::string(trim_white_space(head));
  if (error.parse) {
    const ParseFault& fault = *error.parse;
    if (fault.kind == ParseFault::Kind::UnfitValue) {
      info.value = fault.value;
      if (!fault.column_name.empty() || fault.column_index) info.column = fault.column_name;
    }
  } else {
    info.value = text_between_chars(info.message, '`', '`');
    info.column = text_between_chars(info.message, '\'', '\'');
  }
  return info;
}

}  // namespace velmora::engine
