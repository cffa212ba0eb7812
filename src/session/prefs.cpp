/*
 * Converts the preferences to and from one RON record and limits the two scale factors to their
 * ranges. The enum name tables serve both directions, so a written theme or density reads back as
 * the same value. Any read error discards the whole record in favour of the defaults, and reading
 * does not clamp: a caller that needs usable scales passes the result through clamp_prefs.
 */
#include "session/prefs.hpp"

#include <array>
#include <cmath>

#include "core/unicode.hpp"
#include "ron/typed.hpp"
#include "ron/write.hpp"
#include "session/agg_fn_list.hpp"

namespace velmora::session {

namespace {

constexpr std::array<std::string_view, 2> kThemes = {"Dark", "Light"};
constexpr std::array<std::string_view, 2> kDensities = {"Compact", "Comfortable"};
// read_record refers to these names by index and write_prefs spells them out again, so all three
// places change together. A name inserted before "recent", for example, would take index 2 and
// shift every later field by one.
constexpr std::array<std::string_view, 10> kFields = {"theme",
                                                      "density",
                                                      "recent",
                                                      "check_for_updates",
                                                      "auto_wrap",
                                                      "compact_numbers",
                                                      "hide_ragged_row_notice",
                                                      "recent_agg_sets",
                                                      "interface_scale",
                                                      "cell_font_scale"};

Result<std::filesystem::path> read_path(const ron::In& in) {
  auto s = in.str();
  if (!s) return tl::unexpected(s.error());
  return std::filesystem::path(std::move(*s));
}

Result<Prefs> read_record(const ron::In& in) {
  auto f = in.record("Prefs", kFields);
  if (!f) return tl::unexpected(f.error());
  // Starts with the defaults of Prefs, which are the values the optional fields hold until they
  // are read.
  Prefs p;
  f->req(0, p.theme, ron::enum_of<ui::Theme>(kThemes));
  f->req(1, p.density, ron::enum_of<ui::Density>(kDensities));
  f->opt(2, p.recent, ron::list_of(read_path));
  f->opt(3, p.check_for_updates, ron::read_bool);
  f->opt(4, p.auto_wrap, ron::read_bool);
  f->opt(5, p.compact_numbers, ron::read_bool);
  f->opt(6, p.hide_ragged_row_notice, ron::read_bool);
  f->opt(7, p.recent_agg_sets, ron::list_of(read_agg_fn_list));
  f->opt(8, p.interface_scale, ron::read_f32);
  f->opt(9, p.cell_font_scale, ron::read_f32);
  // The reads above are not checked one by one; an error comes out here, so p must not be used
  // before this check.
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return p;
}

float clamp_scale(float v, float lo, float hi) {
  // The finite test has to come first: a NaN fails both comparisons below and would pass through
  // unchanged. Infinities also become 1.0, not the nearer limit. With the interface range of 0.8
  // to 2.0, 0.5 gives 0.8 and 3.0 gives 2.0.
  if (!std::isfinite(v)) return 1.0f;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

Prefs read_prefs(const std::string* stored) {
  if (!stored) return Prefs{};
  auto p = ron::read_text(*stored, read_record);
  return p ? *p : Prefs{};
}

Prefs clamp_prefs(Prefs p) {
  p.interface_scale = clamp_scale(p.interface_scale, kMinInterfaceScale, kMaxInterfaceScale);
  p.cell_font_scale = clamp_scale(p.cell_font_scale, kMinCellFontScale, kMaxCellFontScale);
  return p;
}

std::string write_prefs(const Prefs& p) {
  ron::Value recent = ron::Value::list();
  for (const std::filesystem::path& path : p.recent) {
    // Tested path by path, so that one unusable name drops out alone and does not make the write
    // of the whole record fail.
    if (is_valid_utf8(path.native())) recent.push(ron::Value::str(path.native()));
  }
  ron::Value sets = ron::list_from(p.recent_agg_sets, write_agg_fn_list);
  ron::Value v = ron::Value::record()
                     .field("theme", ron::enum_ident(p.theme, kThemes))
                     .field("density", ron::enum_ident(p.density, kDensities))
                     .field("recent", std::move(recent))
                     .field("check_for_updates", ron::Value::boolean(p.check_for_updates))
                     .field("auto_wrap", ron::Value::boolean(p.auto_wrap))
                     .field("compact_numbers", ron::Value::boolean(p.compact_numbers))
                     .field("hide_ragged_row_notice", ron::Value::boolean(p.hide_ragged_row_notice))
                     .field("recent_agg_sets", std::move(sets))
                     .field("interface_scale", ron::Value::f32(p.interface_scale))
                     .field("cell_font_scale", ron::Value::f32(p.cell_font_scale));
  // Every string left is valid UTF-8, so writing cannot fail.
  auto text = ron::write(v, ron::Style::Compact);
  return text ? *text : std::string();
}

}  // namespace velmora::session
