#pragma once
// Pointer shapes. SDL has system cursors for most of them; grab and grabbing
// (the open and the closed hand) it lacks, so they are built from bitmaps.
// Main thread only; needs SDL video.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

struct SDL_Cursor;

namespace velmora::runner {

enum class Cursor : std::uint8_t {
  Arrow,
  Text,
  ResizeAll,
  ResizeNS,
  ResizeEW,
  ResizeNESW,
  ResizeNWSE,
  PointingHand,
  NotAllowed,
  Grab,
  Grabbing,
  Hidden,
  kCount,
};

// A cursor picture: rows of '#' (outline, black), '.' (fill, white) and ' '
// (transparent), plus the hot spot.
struct CursorBitmap {
  std::array<std::string_view, 16> rows;
  int hot_x = 0, hot_y = 0;
};
const CursorBitmap& grab_bitmap();
const CursorBitmap& grabbing_bitmap();

// RGBA pixels of a bitmap scaled by an integer factor (nearest neighbour).
std::vector<std::uint8_t> cursor_pixels(const CursorBitmap& b, int scale);

class CursorSet {
 public:
  // `scale` enlarges the bitmap cursors on HiDPI displays.
  explicit CursorSet(int scale);
  ~CursorSet();
  CursorSet(const CursorSet&) = delete;
  CursorSet& operator=(const CursorSet&) = delete;

  // Shows `c`; does nothing when it is already shown.
  void show(Cursor c);

 private:
  std::array<SDL_Cursor*, static_cast<std::size_t>(Cursor::kCount)> cursors_{};
  int current_ = -1;
};

}  // namespace velmora::runner
