/*
 * Copies an error's full text, cuts a short message from it, and adds value and column from an
 * unfit-value fault.
 */
#include "engine/load_error_info.hpp"

#include "core/unicode.hpp"

namespace velmora::engine {

ParseErrorInfo parse_error_info(const Error& error) {
  ParseErrorInfo info;
  info.text = error.message;
  std::string_view head = error.message;
  if (std::size_t blank = head.find("\n\n"); blank != std::string_view::npos) {
    head = head.substr(0, blank);
  }
  info.message = std::string(trim_white_space(head));
  if (error.parse && error.parse->kind == ParseFault::Kind::UnfitValue) {
    const ParseFault& fault = *error.parse;
    info.value = fault.value;
    // A column known only by its position gets an empty name, which stays distinct from no column
    // at all.
    if (!fault.column_name.empty() || fault.column_index) info.column = fault.column_name;
  }
  return info;
}

}  // namespace velmora::engine
