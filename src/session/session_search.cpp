// The saved search bar state.

#include <array>
#include <string_view>

#include "session/session_codec.hpp"

namespace velmora::session::codec {

namespace {

// read_search refers to these names by position, 0 for "open" up to 7 for "goto_input".
constexpr std::array<std::string_view, 8> kSearchFields = {
    "open", "mode", "query", "case_sensitive", "regex", "by_row", "scope", "goto_input"};
constexpr std::array<std::string_view, 2> kSearchModes = {"Find", "Goto"};

}  // namespace

// The query and the goto input are written through text_value, so either may become a byte string.
// The scope is a list of full column references, each with name and ordinal.
ron::Value search_value(const SessionSearch& s) {
  using ron::Value;
  return Value::record()
      .field("open", Value::boolean(s.open))
      .field("mode", ron::enum_ident(s.mode, kSearchModes))
      .field("query", text_value(s.query))
      .field("case_sensitive", Value::boolean(s.case_sensitive))
      .field("regex", Value::boolean(s.regex))
      .field("by_row", Value::boolean(s.by_row))
      .field("scope", ron::list_from(s.scope, col_ref_value))
      .field("goto_input", text_value(s.goto_input));
}

// All eight fields are required, even an empty scope or query; if one is missing, done() fails and
// no search state is returned. The two texts use read_text_value to accept both forms that
// search_value can write.
Result<SessionSearch> read_search(const ron::In& in) {
  auto f = in.record("SessionSearch", kSearchFields);
  if (!f) return tl::unexpected(f.error());
  SessionSearch s;
  f->req(0, s.open, ron::read_bool);
  f->req(1, s.mode, ron::enum_of<SessionSearchMode>(kSearchModes));
  f->req(2, s.query, read_text_value);
  f->req(3, s.case_sensitive, ron::read_bool);
  f->req(4, s.regex, ron::read_bool);
  f->req(5, s.by_row, ron::read_bool);
  f->req(6, s.scope, ron::list_of(read_col_ref));
  f->req(7, s.goto_input, read_text_value);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return s;
}

}  // namespace velmora::session::codec
