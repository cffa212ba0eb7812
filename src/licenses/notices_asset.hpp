#pragma once
// The third-party notices built into the executable at build time, and
// their parse, made on first use and then kept unchanged for the run.

#include <string_view>

#include "toolbar_logic/licence_notices.hpp"

namespace velmora::ui {

std::string_view builtin_licence_notices_text();
const LicenceNotices& builtin_licence_notices();

}  // namespace velmora::ui
