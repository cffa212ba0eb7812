/*
 * Builds one SDL cursor per visible shape at construction, then switches between them on request.
 * Most shapes come straight from SDL; the two hands go from text rows through cursor_pixels to an
 * RGBA surface and then a colour cursor. The handles sit in an array indexed by the Cursor value,
 * and the set owns them until its destructor frees them. A handle that could not be made stays
 * null, and show falls back to the arrow for it.
 */
#include "runner/cursors.hpp"

#include <SDL_events.h>
#include <SDL_mouse.h>
#include <SDL_surface.h>

namespace velmora::runner {

const CursorBitmap& grab_bitmap() {
  // Rows must be 16 characters wide, since cursor_pixels reads columns 0 to 15 without checking
  // the length. The hot spot is in unscaled cells, so 8, 8 becomes 16, 16 at scale 2.
  static const CursorBitmap b{{
                                  "       ##       ",
                                  "   ## #..###    ",
                                  "  #..##..#..#   ",
                                  "  #..##..#..# # ",
                                  "   #..#..#..##.#",
                                  "   #..#..#..#..#",
                                  " ## #.......#..#",
                                  "#..##..........#",
                                  "#...#.........# ",
                                  " #............# ",
                                  "  #...........# ",
                                  "  #..........#  ",
                                  "   #.........#  ",
                                  "    #.......#   ",
                                  "     #......#   ",
                                  "     ########   ",
                              },
                              8,
                              8};
  return b;
}

const CursorBitmap& grabbing_bitmap() {
  static const CursorBitmap b{{
                                  "                ",
                                  "                ",
                                  "                ",
                                  "    ## ## ##    ",
                                  "   #..#..#..##  ",
                                  "   #........#.# ",
                                  "    #..........#",
                                  "   ##..........#",
                                  "  #............#",
                                  "  #...........# ",
                                  "  #...........# ",
                                  "   #.........#  ",
                                  "    #........#  ",
                                  "     #......#   ",
                                  "     #......#   ",
                                  "     ########   ",
                              },
                              8,
                              8};
  return b;
}

// Each output pixel finds its source cell by integer division: at scale 2 the picture is 32 by 32
// pixels (4096 bytes), and pixel x 17, y 5 takes column 8 of row 2. The buffer starts zeroed,
// which leaves blank cells fully transparent.
std::vector<std::uint8_t> cursor_pixels(const CursorBitmap& b, int scale) {
  int size = 16 * scale;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4), 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      char c = b.rows[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
      std::uint8_t* p = &px[static_cast<std::size_t>((y * size + x) * 4)];
      if (c == '#') {
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
      } else if (c == '.') {
        p[0] = p[1] = p[2] = 255;
        p[3] = 255;
      }
    }
  }
  return px;
}

namespace {

SDL_Cursor* make_bitmap_cursor(const CursorBitmap& b, int scale) {
  std::vector<std::uint8_t> px = cursor_pixels(b, scale);
  int size = 16 * scale;
  // The surface borrows px instead of copying it, so px must outlive the surface. RGBA32 means R,
  // G, B, A in memory order on either endianness, as cursor_pixels writes them.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), size, size, 32, size * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_Cursor* c = SDL_CreateColorCursor(s, b.hot_x * scale, b.hot_y * scale);
  SDL_FreeSurface(s);
  return c;
}

}  // namespace

CursorSet::CursorSet(int scale) {
  if (scale < 1) scale = 1;
  auto set = [&](Cursor c, SDL_Cursor* sdl) { cursors_[static_cast<std::size_t>(c)] = sdl; };
  set(Cursor::Arrow, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
  set(Cursor::Text, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM));
  set(Cursor::ResizeAll, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL));
  set(Cursor::ResizeNS, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS));
  set(Cursor::ResizeEW, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE));
  set(Cursor::ResizeNESW, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW));
  set(Cursor::ResizeNWSE, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE));
  set(Cursor::PointingHand, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
  set(Cursor::NotAllowed, SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO));
  set(Cursor::Grab, make_bitmap_cursor(grab_bitmap(), scale));
  set(Cursor::Grabbing, make_bitmap_cursor(grabbing_bitmap(), scale));
}

CursorSet::~CursorSet() {
  for (SDL_Cursor* c : cursors_) {
    // The Hidden slot is null because no handle is ever made for it.
    if (c) SDL_FreeCursor(c);
  }
}

void CursorSet::show(Cursor c) {
  int index = static_cast<int>(c);
  if (index == current_) return;
  // current_ starts at -1, which matches no Cursor value, so the first call always reaches SDL.
  current_ = index;
  if (c == Cursor::Hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor* sdl = cursors_[static_cast<std::size_t>(index)];
  // If the arrow is missing too, the shape is left as it was, but the pointer is still made
  // visible, which undoes an earlier Hidden.
  if (!sdl) sdl = cursors_[static_cast<std::size_t>(Cursor::Arrow)];
  if (sdl) SDL_SetCursor(sdl);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace velmora::runner
