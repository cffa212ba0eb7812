#pragma once
// The contents of the three application windows the top bar shows as
// modal dialogs. Each returns whether its content asked to close (its
// "Close" button); the modal's own closing (Escape, backdrop) is the top
// bar's. Main thread, inside the modal.

#include "kit/kit.hpp"
#include "toolbar_logic/about_window.hpp"
#include "toolbar_logic/licence_notices.hpp"

namespace velmora::ui {

// The link to the licences window changes `flags` (follow_licences_link).
bool about_window(kit::Kit& kit, WindowFlags& flags);

bool licences_window(kit::Kit& kit, const Palette& palette, LicencesWindowState& state,
                     const LicenceNotices& notices, float screen_height);

bool shortcuts_window(kit::Kit& kit, const Palette& palette, float screen_width,
                      float screen_height);

}  // namespace velmora::ui
