/*
 * Pins the text that about_version_text builds from update::kRunningVersion, and checks that
 * follow_licences_link closes the About window and opens the licences window with its old filter
 * and entry cleared.
 */
#include <gtest/gtest.h>

#include "toolbar_logic/about_window.hpp"
#include "update/semver.hpp"

namespace velmora::ui {
namespace {

TEST(AboutWindow, ShowsTheVersionTheUpdateCheckComparesAgainst) {
  EXPECT_EQ(about_version_text(), "Version " + std::string(update::kRunningVersion));
  // The literal must be changed together with kRunningVersion.
  EXPECT_EQ(about_version_text(), "Version 0.3.1-beta.0");
}

TEST(AboutWindow, LicencesLinkHandsOverWithEveryLicenceListedAndNoEntryOpened) {
  WindowFlags flags;
  flags.about_open = true;
  flags.licences = {false, std::string("MIT"), 3};  // what it showed last time
  follow_licences_link(flags);
  EXPECT_FALSE(flags.about_open);
  EXPECT_TRUE(flags.licences.open);
  EXPECT_FALSE(flags.licences.filter);
  EXPECT_FALSE(flags.licences.opened_entry);
}

}  // namespace
}  // namespace velmora::ui
