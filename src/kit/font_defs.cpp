/*
 * Builds the ordered font lists behind each text family. default_font_definitions gives the base
 * set, and install_program_fonts extends it, walking the monospace family with
 * next_other_font_name to fill the tails of the bold and italic lists. That walk skips the regular
 * font, so both lists can place it second by hand without repeating it.
 */
#include "kit/font_defs.hpp"

#include <algorithm>

namespace velmora::kit {

namespace {
constexpr std::string_view kMono = "monospace";
constexpr std::string_view kProp = "proportional";
constexpr std::string_view kRegular = "JetBrainsMono";
constexpr std::string_view kBold = "JetBrainsMono-Bold";
constexpr std::string_view kItalic = "JetBrainsMono-Italic";

void register_font(FontDefinitions& d, std::string_view key) {
  if (!d.has_font(key)) d.font_keys.emplace_back(key);
}
}  // namespace

std::string_view family_name(Family f) {
  switch (f) {
    case Family::Proportional:
      return kProp;
    case Family::Monospace:
      return kMono;
    case Family::MonoBold:
      return "mono_bold";
    case Family::Lucide:
      return "lucide";
    case Family::MonoItalic:
      return "mono_italic";
  }
  // Reached only by a value outside the enumerators.
  return kProp;
}

bool FontDefinitions::has_font(std::string_view key) const {
  return std::find(font_keys.begin(), font_keys.end(), key) != font_keys.end();
}

const std::vector<std::string>& FontDefinitions::family(std::string_view name) const {
  // Static, so the returned reference stays valid when the name is unknown.
  static const std::vector<std::string> empty;
  auto it = families.find(name);
  return it == families.end() ? empty : it->second;
}

FontDefinitions default_font_definitions() {
  FontDefinitions d;
  d.font_keys = {"DejaVuSans", "DejaVuSansMono", "DroidSansFallback"};
  d.families.emplace(std::string(kProp),
                     std::vector<std::string>{"DejaVuSans", "DroidSansFallback"});
  d.families.emplace(std::string(kMono),
                     std::vector<std::string>{"DejaVuSansMono", "DroidSansFallback"});
  return d;
}

std::optional<std::string> next_other_font_name(const FontDefinitions& defs, std::size_t& cursor) {
  const std::vector<std::string>& mono = defs.family(kMono);
  while (cursor < mono.size()) {
    const std::string& key = mono[cursor++];
    if (key != kRegular) return key;
  }
  return std::nullopt;
}

// Run once per set: registering skips known keys, but the insert below adds another regular entry
// each time.
void install_program_fonts(FontDefinitions& d) {
  register_font(d, kRegular);
  std::vector<std::string>& mono = d.families[std::string(kMono)];
  mono.insert(mono.begin(), std::string(kRegular));

  register_font(d, kBold);
  // With the default definitions this ends as bold, regular, DejaVuSansMono, DroidSansFallback.
  std::vector<std::string> bold = {std::string(kBold), std::string(kRegular)};
  std::size_t cursor = 0;
  while (auto key = next_other_font_name(d, cursor))
    bold.push_back(std::move(*key));
  d.families["mono_bold"] = std::move(bold);

  register_font(d, kItalic);
  std::vector<std::string> italic = {std::string(kItalic), std::string(kRegular)};
  // The first walk left the cursor at the end, so it must restart or the italic list would get no
  // fallbacks.
  cursor = 0;
  while (auto key = next_other_font_name(d, cursor))
    italic.push_back(std::move(*key));
  d.families["mono_italic"] = std::move(italic);

  register_font(d, "Lucide");
  d.families["lucide"] = {"Lucide"};
}

}  // namespace velmora::kit
