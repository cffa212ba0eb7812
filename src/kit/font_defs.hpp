#pragma once
// Font families as ordered fallback lists of font keys, and the program's
// font installation on top of the toolkit defaults. Pure data: the atlas side
// (kit/font_set.hpp) bakes whatever these lists say.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::kit {

// The families text can ask for. The first four match ui::TextFamily.
enum class Family : std::uint8_t { Proportional, Monospace, MonoBold, Lucide, MonoItalic };
inline constexpr std::size_t kFamilyCount = 5;

// "proportional", "monospace", "mono_bold", "lucide", "mono_italic".
std::string_view family_name(Family f);

struct FontDefinitions {
  std::vector<std::string> font_keys;  // registered fonts, in registration order
  // Family name -> font keys; a glyph comes from the first font that has it.
  std::map<std::string, std::vector<std::string>, std::less<>> families;

  bool has_font(std::string_view key) const;
  // The list of `family`, empty when there is no such family.
  const std::vector<std::string>& family(std::string_view name) const;
  friend bool operator==(const FontDefinitions&, const FontDefinitions&) = default;
};

// What the toolkit offers before the program adds its own fonts: DejaVu Sans
// for proportional text, DejaVu Sans Mono for monospace, each falling back to
// Droid Sans Fallback for CJK.
FontDefinitions default_font_definitions();

// Registers "JetBrainsMono" in front of the monospace family, "mono_bold" as
// bold, regular, then the rest of the monospace family, "mono_italic" as
// italic, then the rest of the monospace family (an upright glyph is better
// than none), and "lucide" holding "Lucide" alone. Proportional stays as it is.
void install_program_fonts(FontDefinitions& defs);

// One step over the monospace family, skipping "JetBrainsMono": the next
// other key at or after `cursor` (which moves past it), or nothing once the
// family is exhausted or missing.
std::optional<std::string> next_other_font_name(const FontDefinitions& defs, std::size_t& cursor);

}  // namespace velmora::kit
