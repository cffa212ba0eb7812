#pragma once
// Text layout jobs: a text split into sections with their own family, size,
// colour and background, laid out with a wrap width, a maximum row count, an
// overflow mark and word or anywhere breaks, into a Galley of placed glyphs
// that knows whether it was cut. Positions are Unicode scalar values, never
// bytes. Pure: glyph metrics come through FontMetrics, so a fake font with
// fixed advances tests all of it.
//
// Text handling: "\n", "\r\n" and a lone "\r" end a row; a tab counts as a
// space; other control characters and bytes that are not UTF-8 show as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/font_defs.hpp"
#include "style/color.hpp"
#include "style/style.hpp"

namespace velmora::kit {

enum class VAlign : std::uint8_t { Bottom, Center, Top };
enum class HAlign : std::uint8_t { Left, Center, Right };

inline constexpr char32_t kEllipsis = 0x2026;
inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct TextFormat {
  Family family = Family::Proportional;
  float size = 12.5f;                  // points
  ui::Rgba color{230, 230, 223, 255};  // premultiplied
  ui::Rgba background{0, 0, 0, 0};     // transparent: none
  VAlign valign = VAlign::Bottom;      // within a row of mixed sizes
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct Section {
  float leading_space = 0;  // points before the section's first glyph (not after a wrap)
  std::size_t byte_begin = 0, byte_end = 0;
  TextFormat format;
  friend bool operator==(const Section&, const Section&) = default;
};

struct TextWrap {
  float max_width = kUnbounded;
  std::size_t max_rows = std::numeric_limits<std::size_t>::max();
  // Word mode breaks after spaces and hyphens and around CJK characters; a
  // word longer than a row is cut at the row's end with the overflow mark.
  bool break_anywhere = false;
  std::optional<char32_t> overflow = kEllipsis;  // none: cut without a mark
  friend bool operator==(const TextWrap&, const TextWrap&) = default;
};

struct LayoutJob {
  std::string text;
  std::vector<Section> sections;  // in text order, covering what is shown
  TextWrap wrap;
  HAlign halign = HAlign::Left;

  void append(std::string_view piece, float leading_space, const TextFormat& format);
  static LayoutJob simple(std::string_view text, const TextFormat& format,
                          float max_width = kUnbounded);
  friend bool operator==(const LayoutJob&, const LayoutJob&) = default;
};

// Glyph metrics in points. A face is a (family, size) handle, valid for the
// duration of one layout. The real implementation (FontSet) also records
// code points the font lacks, so the next atlas build adds them.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  virtual std::uint32_t face(Family family, float size) = 0;
  virtual float advance(std::uint32_t face, char32_t c) = 0;
  virtual float line_height(std::uint32_t face) = 0;
};

struct PlacedGlyph {
  float x = 0;  // left edge from the galley's left, alignment included
  float advance = 0;
  char32_t c = 0;                // the character drawn (tabs as spaces, controls as U+FFFD)
  std::uint32_t section = 0;     // its format
  std::uint32_t char_index = 0;  // scalar position in the job text
  bool is_overflow = false;      // the overflow mark
};

struct GalleyRow {
  std::uint32_t glyph_begin = 0, glyph_end = 0;  // into Galley::glyphs
  float x = 0;                                   // left edge of the row's content
  float y = 0;                                   // top
  float width = 0;                               // without trailing white space
  float height = 0;                              // tallest line height in the row
  std::size_t char_begin = 0, char_end = 0;      // scalar range the row shows
};

struct Galley {
  std::vector<TextFormat> formats;  // one per job section
  std::vector<float> line_heights;  // one per job section
  std::vector<PlacedGlyph> glyphs;
  std::vector<GalleyRow> rows;  // at least one, even for empty text
  float width = 0, height = 0;
  bool elided = false;         // text was left out (rows, width or a long word)
  std::size_t char_count = 0;  // scalars in the job text

  ui::Vec2 size() const { return {width, height}; }
  // The text of the glyphs as laid out, overflow mark included.
  std::string shown_text() const;
};

Galley layout_text(const LayoutJob& job, FontMetrics& metrics);

// One row, no wrapping: its width in points.
float text_width(FontMetrics& metrics, std::string_view text, Family family, float size);

// `text` unchanged when it fits in `max_width`; otherwise the longest prefix
// of n scalars (n < count) followed by "…" that fits; "…" alone when none
// does. Cuts only between scalars.
std::string ellipsize_text(FontMetrics& metrics, std::string_view text, Family family, float size,
                           float max_width);

}  // namespace velmora::kit
