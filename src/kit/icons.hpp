#pragma once
// Code points of the icon font (lucide-static 1.87.0, the pinned package).
// Other panels may use further code points of the same family; they are baked
// on first use.

#include <array>

namespace velmora::kit {

inline constexpr char32_t kIconCheck = 0xE06C;
inline constexpr char32_t kIconChevronDown = 0xE06D;
inline constexpr char32_t kIconChevronLeft = 0xE06E;
inline constexpr char32_t kIconChevronRight = 0xE06F;
inline constexpr char32_t kIconChevronUp = 0xE070;
// "columns" in this font version; E1C6 is "move-horizontal" here.
inline constexpr char32_t kIconColumns = 0xE098;
inline constexpr char32_t kIconClose = 0xE1B2;
inline constexpr char32_t kIconGripVertical = 0xE0EB;
inline constexpr char32_t kIconFilter = 0xE0DC;
inline constexpr char32_t kIconSearch = 0xE151;
inline constexpr char32_t kIconSettings = 0xE154;
inline constexpr char32_t kIconCopy = 0xE09E;
inline constexpr char32_t kIconFolderOpen = 0xE247;
inline constexpr char32_t kIconTable = 0xE17D;
inline constexpr char32_t kIconInfo = 0xE0F9;
inline constexpr char32_t kIconAlert = 0xE193;
inline constexpr char32_t kIconExternalLink = 0xE0B9;

// Baked into every icon font from the start.
inline constexpr std::array<char32_t, 17> kKitIcons = {
    kIconCheck,    kIconChevronDown,  kIconChevronLeft,  kIconChevronRight, kIconChevronUp,
    kIconColumns,  kIconClose,        kIconGripVertical, kIconFilter,       kIconSearch,
    kIconSettings, kIconCopy,         kIconFolderOpen,   kIconTable,        kIconInfo,
    kIconAlert,    kIconExternalLink,
};

}  // namespace velmora::kit
