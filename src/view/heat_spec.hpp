#pragma once
// Heat-map colouring of one column. The scale itself is computed elsewhere;
// this is only the user's choice as stored in the view.

#include <cstdint>
#include <optional>
#include <utility>

namespace velmora::view {

enum class HeatMode : std::uint8_t { Linear = 0, Log = 1, Diverging = 2 };

// Codes are the ones saved in the session file; menus may list them in another order.
enum class HeatColor : std::uint8_t {
  Accent = 0,
  Green = 1,
  Orange = 2,
  Red = 3,
  Purple = 4,
  Viridis = 5,
  Custom = 6,
};

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

struct HeatSpec {
  HeatMode mode = HeatMode::Linear;
  HeatColor color = HeatColor::Accent;
  // User overrides of the scale; unset = taken from the data.
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> mid;
  // Stops of the Custom colour.
  Rgb custom_min;
  Rgb custom_mid;
  Rgb custom_max;
  // First and last display row (inclusive) that get the colour; unset = all rows.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
  bool operator==(const HeatSpec&) const = default;
};

}  // namespace velmora::view
