/*
 * Checks which update notice the status bar shows, what it says, how wide it is and how long it
 * stays, along with the zoom steps beside it. A snapshot of the updater, plus the version just
 * installed if there is one, is reduced to a kind, and the kind is turned into a text. A dismissed
 * notice is remembered by that text, which then hides later notices with the same wording. Time is
 * passed in, so each deadline is compared with a fixed instant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel_fixture.hpp"
#include "panel_logic/status_texts.hpp"
#include "panel_logic/update_notice.hpp"

namespace velmora::ui {
namespace {

using K = UpdateNoticeKind::Kind;
using S = update::UpdateStatus::Kind;

// Set well after the zero point of the clock, so that a deadline five seconds earlier is still an
// ordinary value.
const Instant kNow = Instant{} + std::chrono::seconds(100);

// Builds a snapshot from a status, an optional deadline and a version, so that a case names only
// what it needs.
update::UpdateSnapshot snap(S kind, std::optional<Instant> until = std::nullopt,
                            std::string version = {}) {
  return {{kind, std::move(version)}, until};
}

TEST(UpdateNoticeKindMapping, JustUpdatedWinsAndPassingStatusesNeedAFutureDeadline) {
  const auto later = kNow + std::chrono::seconds(5);
  const auto earlier = kNow - std::chrono::seconds(5);
  struct Case {
    std::optional<std::string> just_updated;
    update::UpdateSnapshot s;
    UpdateNoticeKind want;
  };
  // Ready and Failed stay whatever the deadline says, as the failure with a past one shows.
  // Checking, UpToDate and Downloading need a deadline still ahead, and a missing one counts as
  // passed. Idle shows nothing even with time left.
  const std::vector<Case> cases = {
      {"0.4.0", snap(S::Ready, std::nullopt, "0.5.0"), {K::JustUpdated, "0.4.0"}},
      {"0.4.0", snap(S::Failed), {K::JustUpdated, "0.4.0"}},
      {std::nullopt, snap(S::Idle, later), {K::None, ""}},
      {std::nullopt, snap(S::Ready, std::nullopt, "0.5.0"), {K::Ready, "0.5.0"}},
      {std::nullopt, snap(S::Failed, earlier), {K::Failed, ""}},
      {std::nullopt, snap(S::Checking, later), {K::Checking, ""}},
      {std::nullopt, snap(S::UpToDate, later), {K::UpToDate, ""}},
      {std::nullopt, snap(S::Downloading, later), {K::Downloading, ""}},
      {std::nullopt, snap(S::Checking, earlier), {K::None, ""}},
      {std::nullopt, snap(S::Checking, kNow), {K::None, ""}},  // reached counts as passed
      {std::nullopt, snap(S::UpToDate), {K::None, ""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_notice_kind(c.just_updated, c.s, kNow), c.want);

  // An expiry is reported only when the notice shown will vanish by itself. Ready gives none
  // although its snapshot has a deadline, and a version just installed hides the timed status
  // together with its expiry.
  EXPECT_EQ(update_notice_expiry(std::nullopt, snap(S::Checking, later), kNow), later);
  EXPECT_EQ(update_notice_expiry(std::nullopt, snap(S::Checking, earlier), kNow), std::nullopt);
  EXPECT_EQ(update_notice_expiry(std::nullopt, snap(S::Ready, later, "1"), kNow), std::nullopt);
  EXPECT_EQ(update_notice_expiry("1", snap(S::Checking, later), kNow), std::nullopt);
}

TEST(UpdateStatusText, Table) {
  struct Case {
    UpdateNoticeKind kind;
    UpdateNotice want;
  };
  // The last flag is the close box, which Checking and Downloading lack. Of the three flags before
  // it, Failed, JustUpdated and Ready each set a different one.
  const std::vector<Case> cases = {
      {{K::Ready, "0.5.0"}, {"Restart to update", "Version 0.5.0", false, false, true, true}},
      {{K::JustUpdated, "0.4.0"}, {"Updated to 0.4.0", std::nullopt, false, true, false, true}},
      {{K::Failed, ""}, {"Update check failed", std::nullopt, true, false, false, true}},
      {{K::Checking, ""}, {"Checking for updates\u2026", std::nullopt, false, false, false, false}},
      {{K::UpToDate, ""}, {"Up to date", std::nullopt, false, false, false, true}},
      {{K::Downloading, ""},
       {"Downloading update\u2026", std::nullopt, false, false, false, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_status_text(c.kind), c.want);
  // The default kind is None and has no text, so callers must test the result before using it.
  EXPECT_EQ(update_status_text({}), std::nullopt);
}

TEST(DismissedNotice, HidesEveryNoticeWithTheSameText) {
  const UpdateNoticeKind failed{K::Failed, ""};
  const std::optional<std::string> dismissed = update_status_text(failed)->text;
  EXPECT_EQ(shown_update_notice(failed, dismissed), std::nullopt);  // a later failure too
  // Another text is not affected by the dismissal.
  EXPECT_TRUE(shown_update_notice({K::UpToDate, ""}, dismissed));
  EXPECT_TRUE(shown_update_notice(failed, std::nullopt));

  // The text decides, not the detail: a newer staged version reads the same.
  const std::optional<std::string> ready = update_status_text({K::Ready, "0.5.0"})->text;
  EXPECT_EQ(shown_update_notice({K::Ready, "0.5.0"}, ready), std::nullopt);
  EXPECT_EQ(shown_update_notice({K::Ready, "0.6.0"}, ready), std::nullopt);
  // Once "Updated to {}" is dismissed, nothing shows for the rest of the run.
  const std::optional<std::string> updated = update_status_text({K::JustUpdated, "0.4.0"})->text;
  EXPECT_EQ(shown_update_notice({K::JustUpdated, "0.4.0"}, updated), std::nullopt);
}

TEST(UpdateNoticeSizes, BarAndZoomGroupAndStepButtons) {
  const Measurer m = testing::fake_measurer();               // chars × size × 0.6
  const auto failed = *update_status_text({K::Failed, ""});  // 19 chars
  // The 32 is 16 more than for a notice without a close box, and that difference is the room for
  // the box.
  EXPECT_FLOAT_EQ(update_notice_width(failed, m), 19 * 11 * 0.6f + 32);
  const auto checking = *update_status_text({K::Checking, ""});  // 21 chars, no close box
  // The ellipsis is measured as one character, so the text counts 21.
  EXPECT_FLOAT_EQ(update_notice_width(checking, m), 21 * 11 * 0.6f + 16);

  const auto z = zoom_group_widths(1.0f, m);  // "100%"
  // Four characters at size 11.5 give 27.6, and with 16 added 43.6. The rest of the group adds 14.
  EXPECT_FLOAT_EQ(z.percent, 4 * 11.5f * 0.6f + 16);
  EXPECT_FLOAT_EQ(z.total(), z.percent + 14);

  // One character would need 6.6 + 10 = 16.6, so the lower limit of 18 applies. The longer text is
  // above the limit and gets its measured 36.4.
  EXPECT_FLOAT_EQ(zoom_step_button_width(kZoomPlusText, m), 18.0f);
  EXPECT_FLOAT_EQ(zoom_step_button_width("100%", m), 4 * 11 * 0.6f + 10);
}

TEST(ZoomSteps, LimitsNaNAndRounding) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two rows have limits of their own: the first goes down to 0.6, the second only to 0.8.
  const auto& table = kZoomRows[0];
  const auto& iface = kZoomRows[1];
  EXPECT_FALSE(table.sets_zoom_factor);
  EXPECT_TRUE(iface.sets_zoom_factor);

  EXPECT_EQ(apply_zoom_step(ZoomStep::Plus, 2.0f, table.min, table.max), 2.0f);
  // A step is 0.1 and the result is held to the limits: 1.95 would become 2.05 and stops at 2.0,
  // and 0.85 would become 0.75 and stops at 0.8.
  EXPECT_EQ(apply_zoom_step(ZoomStep::Plus, 1.95f, table.min, table.max), 2.0f);
  EXPECT_EQ(apply_zoom_step(ZoomStep::Minus, 0.6f, table.min, table.max), 0.6f);
  EXPECT_EQ(apply_zoom_step(ZoomStep::Minus, 0.85f, iface.min, iface.max), 0.8f);
  // NaN compares false with everything, so a plain clamp could pass it on. Here a step from NaN
  // lands on the limit in its direction, and a reset gives 1.0 without looking at the old value.
  EXPECT_EQ(apply_zoom_step(ZoomStep::Plus, nan, table.min, table.max), 2.0f);
  EXPECT_EQ(apply_zoom_step(ZoomStep::Minus, nan, iface.min, iface.max), 0.8f);
  EXPECT_EQ(apply_zoom_step(ZoomStep::Reset, nan, iface.min, iface.max), 1.0f);

  float v = 1.0f;
  for (int i = 0; i < 3; ++i)
    v = apply_zoom_step(ZoomStep::Plus, v, table.min, table.max);
  // Three float additions of 0.1 need not give exactly 1.3, hence the tolerance. The percent text
  // must still come out as a whole 130.
  EXPECT_NEAR(v, 1.3f, 1e-5f);
  EXPECT_EQ(zoom_percent_text(v), "130%");
}

}  // namespace
}  // namespace velmora::ui
