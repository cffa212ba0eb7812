#pragma once
// The Lucide icons of the format toolbar, listed once so the font set can
// bake them before the first frame draws them.

#include <array>

#include "kit/icons.hpp"

namespace velmora::ui {

inline constexpr char32_t kGlyphColumns = 0xE099;
inline constexpr char32_t kGlyphWidth = 0xE1C6;
inline constexpr char32_t kGlyphHeight = 0xE1C7;
inline constexpr char32_t kGlyphNumberFormat = 0xE0EF;
inline constexpr char32_t kGlyphHeatmap = 0xE4FF;
inline constexpr char32_t kGlyphWrap = 0xE248;
inline constexpr char32_t kGlyphFreezeColumns = 0xE12A;
inline constexpr char32_t kGlyphFreezeRows = 0xE435;
inline constexpr char32_t kGlyphConvert = 0xE29A;
inline constexpr char32_t kGlyphUp = kit::kIconChevronUp;
inline constexpr char32_t kGlyphDown = kit::kIconChevronDown;

inline constexpr std::array<char32_t, 11> kFormatToolbarGlyphs = {
    kGlyphColumns, kGlyphWidth, kGlyphHeight,        kGlyphNumberFormat,
    kGlyphHeatmap, kGlyphWrap,  kGlyphFreezeColumns, kGlyphFreezeRows,
    kGlyphConvert, kGlyphUp,    kGlyphDown,
};

}  // namespace velmora::ui
