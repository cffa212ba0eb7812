/*
 * Turns a whole Session into RON text and back. Writing builds one value tree from the record
 * builders, leaves out tabs whose path is not valid UTF-8 and adjusts the active index to the tabs
 * that remain. Reading goes down the same nesting, from session to tab to nested record. A new
 * field therefore needs its name in the table, a line in the builder and a call in the reader. The
 * version is carried along as it stands and is not compared here.
 */
#include "session/session_text.hpp"

#include <array>

#include "core/unicode.hpp"
#include "ron/typed.hpp"
#include "ron/write.hpp"
#include "session/session_codec.hpp"

namespace velmora::session {

namespace {

using ron::Value;
using namespace codec;

constexpr std::array<std::string_view, 3> kSessionFields = {"version", "tabs", "active"};
// read_tab uses these positions, 0 to 17, so a name added in the middle shifts the number of every
// call after it; adding at the end avoids that.
constexpr std::array<std::string_view, 18> kTabFields = {
    "path",      "sorts",          "filters",          "group_by",  "collapsed",
    "heat",      "hidden_cols",    "col_order",        "wrap_cols", "col_widths",
    "row_lines", "uniform_height", "viewport_top_row", "search",    "size",
    "mtime",     "col_agg_group",  "col_type"};

Value opt_u64(const std::optional<std::uint64_t>& v) {
  return ron::option_from(v, [](std::uint64_t x) { return Value::u64(x); });
}

// The path is written as a plain string, unlike the other texts, so the caller must have checked
// that it is valid UTF-8, as write_session_text does before each call.
Value tab_value(const SessionTab& t) {
  auto strings = [](const std::vector<std::string>& path) {
    return ron::list_from(path, text_value);
  };
  return Value::record()
      .field("path", Value::str(t.path))
      .field("sorts", ron::list_from(t.sorts, sort_value))
      .field("filters", ron::list_from(t.filters, filter_value))
      .field("group_by", ron::list_from(t.group_by, group_value))
      .field("collapsed", ron::list_from(t.collapsed, strings))
      .field("heat", ron::list_from(t.heat, heat_value))
      .field("hidden_cols", ron::list_from(t.hidden_cols, col_ref_value))
      .field("col_order", ron::list_from(t.col_order, col_ref_value))
      .field("wrap_cols", ron::list_from(t.wrap_cols, wrap_value))
      .field("col_widths", ron::list_from(t.col_widths, col_width_value))
      .field("row_lines", Value::u64(t.row_lines))
      .field("uniform_height", Value::boolean(t.uniform_height))
      .field("viewport_top_row", Value::u64(t.viewport_top_row))
      .field("search", search_value(t.search))
      .field("size", opt_u64(t.size))
      .field("mtime", opt_u64(t.mtime))
      .field("col_agg_group", ron::list_from(t.col_agg_group, col_agg_group_value))
      .field("col_type", ron::list_from(t.col_type, col_type_value));
}

// Only size and mtime may be absent. The lists are required even when empty, which fits tab_value,
// as it writes every field. The path is read as a plain string, since it is never saved as bytes.
Result<SessionTab> read_tab(const ron::In& in) {
  auto f = in.record("SessionTab", kTabFields);
  if (!f) return tl::unexpected(f.error());
  SessionTab t;
  f->req(0, t.path, ron::read_str);
  f->req(1, t.sorts, ron::list_of(read_sort));
  f->req(2, t.filters, ron::list_of(read_filter));
  f->req(3, t.group_by, ron::list_of(read_group));
  // Two levels of list: each collapsed entry is itself a path of texts, and each text may be a
  // string or bytes.
  f->req(4, t.collapsed, ron::list_of(ron::list_of(read_text_value)));
  f->req(5, t.heat, ron::list_of(read_heat));
  f->req(6, t.hidden_cols, ron::list_of(read_col_ref));
  f->req(7, t.col_order, ron::list_of(read_col_ref));
  f->req(8, t.wrap_cols, ron::list_of(read_wrap));
  f->req(9, t.col_widths, ron::list_of(read_col_width));
  f->req(10, t.row_lines, ron::read_uint<std::uint8_t>);
  f->req(11, t.uniform_height, ron::read_bool);
  f->req(12, t.viewport_top_row, ron::read_u64);
  f->req(13, t.search, read_search);
  f->opt(14, t.size, ron::option_of(ron::read_u64));
  f->opt(15, t.mtime, ron::option_of(ron::read_u64));
  f->req(16, t.col_agg_group, ron::list_of(read_col_agg_group));
  f->req(17, t.col_type, ron::list_of(read_col_type));
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return t;
}

// The active index is taken as read and not compared with the number of tabs, so whoever uses the
// session must check it before indexing.
Result<Session> read_session(const ron::In& in) {
  auto f = in.record("Session", kSessionFields);
  if (!f) return tl::unexpected(f.error());
  Session s;
  f->req(0, s.version, ron::read_uint<std::uint32_t>);
  f->req(1, s.tabs, ron::list_of(read_tab));
  f->req(2, s.active, ron::read_u64);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return s;
}

}  // namespace

std::string write_session_text(const Session& s) {
  Value tabs = Value::list();
  // One flag for each tab of s, in the same order, so that indexes into s.tabs also work here.
  std::vector<bool> saved;
  for (const SessionTab& t : s.tabs) {
    // Paths are kept as text, so a path that is not valid UTF-8 leaves its
    // tab out; every other text has a form that reads back (text_value).
    saved.push_back(is_valid_utf8(t.path));
    if (saved.back()) tabs.push(tab_value(t));
  }
  // `active` keeps naming the same tab among those saved; the first one when
  // the active tab itself was left out. A value past the end is kept.
  std::uint64_t active = s.active;
  // With four tabs of which the second is left out, the flags are 1, 0, 1, 1. An active index of 3
  // becomes 2, the number of saved tabs before it; an index of 1 becomes 0; an index of 9 stays 9.
  if (s.active < saved.size()) {
    active = 0;
    if (saved[s.active])
      for (std::size_t i = 0; i < s.active; ++i)
        active += saved[i] ? 1 : 0;
  }
  Value root = Value::record()
                   .field("version", Value::u64(s.version))
                   .field("tabs", std::move(tabs))
                   .field("active", Value::u64(active));
  // Every string left is valid UTF-8, so writing cannot fail.
  auto text = ron::write(root, ron::Style::Pretty);
  return text ? std::move(*text) : std::string();
}

Result<Session> read_session_text(std::string_view text) {
  return ron::read_text(text, read_session);
}

}  // namespace velmora::session
