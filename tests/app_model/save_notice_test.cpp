// Telling a failing save once: per kind, rearmed by a success, and the two
// kinds failing a moment apart told in one notice.

#include "app_model/save_notice.hpp"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using namespace std::chrono_literals;

const SaveOutcome kOk{};
const SaveOutcome kDenied{false, "cannot create /d/app.ron.7-0.tmp: Permission denied"};
const SaveOutcome kSessionDenied{false, "cannot create /d/session/1.ron.tmp: Permission denied"};

TEST(SaveFailureNotice, EachKindIsToldOnceUntilItSavesAgain) {
  struct Step {
    std::optional<SaveOutcome> prefs, session;
    Nanos later;
    std::optional<std::string> told;
  };
  const std::string prefs_text = "Could not save the preferences: " + kDenied.reason;
  const std::string session_text = "Could not save the session: " + kSessionDenied.reason;
  const std::string both_text = "Could not save the preferences or the session: " + kDenied.reason;
  const Step steps[] = {
      {kOk, kOk, 0s, std::nullopt},
      {kDenied, std::nullopt, 30s, prefs_text},
      {std::nullopt, kSessionDenied, 0s, both_text},  // while the first is up: widened
      {kDenied, kSessionDenied, 30s, std::nullopt},   // failing again: quiet
      {kDenied, kSessionDenied, 30s, std::nullopt},
      {kOk, std::nullopt, 30s, std::nullopt},  // saved again: told at the next failure
      {kDenied, kSessionDenied, 30s, prefs_text},
      {std::nullopt, kOk, 30s, std::nullopt},
      {std::nullopt, kSessionDenied, 30s, session_text},  // the earlier notice is gone
  };
  SaveFailureNotice notice(6s);
  Instant now{};
  int i = 0;
  for (const Step& s : steps) {
    now += s.later;
    EXPECT_EQ(notice.take(s.prefs, s.session, now), s.told) << "step " << i;
    ++i;
  }
}

}  // namespace
}  // namespace velmora::app
