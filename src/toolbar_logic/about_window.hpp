#pragma once
// The About window's texts and the rules of the three application windows
// the top bar shows: the version label, the two credit rows, and the hand-over
// from the About window to the licences window in one frame. Pure.

#include <string>
#include <string_view>

#include "toolbar_logic/licence_notices.hpp"

namespace velmora::ui {

inline constexpr std::string_view kAboutHeading = "Velmora";
inline constexpr std::string_view kLicencesLinkText = "Third-party licences";
inline constexpr float kAboutMaxWidth = 280.0f;

// A label followed by a hyperlink.
struct CreditRow {
  std::string_view label;
  std::string_view link_text;
  std::string_view url;
};
const CreditRow& about_author_credit();
const CreditRow& about_product_credit();

// "Version {}" with the version the self-update check compares against.
std::string about_version_text();

// The window flags the top bar owns, as it sees them within one frame.
struct WindowFlags {
  bool about_open = false;
  bool shortcuts_open = false;
  LicencesWindowState licences;
};

// The About window's "Third-party licences" link: the About window closes
// and the licences window opens in the same frame, listing every licence
// with no entry opened, whatever it showed the last time.
void follow_licences_link(WindowFlags& flags);

}  // namespace velmora::ui
