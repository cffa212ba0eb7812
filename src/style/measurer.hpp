#pragma once
// Text measuring injected into the layout logic of the grid and the panels,
// so their arithmetic runs without a GUI context (tests pass a fake; the
// drawing code wraps the toolkit's text layout at the current scale).

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora::ui {

enum class TextFamily : std::uint8_t { Proportional, Monospace, MonoBold, Lucide };

// Width in points of `text` on one line, unwrapped, in `family` at `size` points.
using Measurer = std::function<float(TextFamily family, float size, std::string_view text)>;

}  // namespace velmora::ui
