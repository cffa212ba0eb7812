/*
 * Supplies the About window's credit rows, kept as function-local statics so the returned
 * references stay valid, and its version label, and switches the flags from About to an unfiltered
 * licences window.
 */
#include "toolbar_logic/about_window.hpp"

#include <fmt/format.h>

#include "update/semver.hpp"

namespace velmora::ui {

const CreditRow& about_author_credit() {
  static const CreditRow row{"Made by the Velmora developers —", "velmora.dev",
                             "https://velmora.dev/about"};
  return row;
}

const CreditRow& about_product_credit() {
  static const CreditRow row{"Releases and documentation:", "velmora.dev", "https://velmora.dev"};
  return row;
}

std::string about_version_text() {
  return fmt::format("Version {}", update::kRunningVersion);
}

void follow_licences_link(WindowFlags& flags) {
  flags.about_open = false;
  flags.licences.open = true;
  flags.licences.filter.reset();
  flags.licences.opened_entry.reset();
}

}  // namespace velmora::ui
