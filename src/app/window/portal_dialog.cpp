/*
 * Answers every open-file request with an empty outer optional.
 */
#include "app/window/portal_dialog.hpp"

namespace velmora::app::window {

std::optional<std::optional<std::filesystem::path>> portal_open_file() {
  return std::nullopt;
}

}  // namespace velmora::app::window
