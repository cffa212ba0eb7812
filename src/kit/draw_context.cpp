#include "kit/draw_context.hpp"

#include "kit/text_layout.hpp"

namespace velmora::kit {

// The two enums name the same four families in the same order.
static_assert(static_cast<int>(Family::Proportional) ==
              static_cast<int>(ui::TextFamily::Proportional));
static_assert(static_cast<int>(Family::Monospace) == static_cast<int>(ui::TextFamily::Monospace));
static_assert(static_cast<int>(Family::MonoBold) == static_cast<int>(ui::TextFamily::MonoBold));
static_assert(static_cast<int>(Family::Lucide) == static_cast<int>(ui::TextFamily::Lucide));

ui::Measurer make_measurer(Kit& kit) {
  return [&kit](ui::TextFamily family, float size, std::string_view text) {
    return text_width(kit.fonts(), text, static_cast<Family>(family), size);
  };
}

}  // namespace velmora::kit
