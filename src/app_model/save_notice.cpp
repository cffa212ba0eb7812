/*
 * Turns save outcomes into at most one message per call: each kind keeps its failure until a
 * success clears the mark, and both kinds are updated before any text is chosen.
 */
#include "app_model/save_notice.hpp"

namespace velmora::app {
namespace {

// True when `outcome` is a failure not told yet; a success rearms.
bool newly_failed(const std::optional<SaveOutcome>& outcome, SaveFailureNotice::Kind& kind,
                  Instant now) {
  if (!outcome) return false;
  if (outcome->ok) {
    kind.told = false;
    return false;
  }
  if (kind.told) return false;
  kind = {true, outcome->reason, now};
  return true;
}

}  // namespace

std::optional<std::string> SaveFailureNotice::take(const std::optional<SaveOutcome>& prefs,
                                                   const std::optional<SaveOutcome>& session,
                                                   Instant now) {
  const bool prefs_new = newly_failed(prefs, prefs_, now);
  const bool session_new = newly_failed(session, session_, now);
  if (!prefs_new && !session_new) return std::nullopt;
  // With a shown time of 5 s, a preferences failure at 0 and a session failure at 3 give the joint
  // text; at 6 the first has lapsed and the session is named alone.
  const auto shown = [&](const Kind& k) { return k.told && now - k.told_at < shown_for_; };
  if (shown(prefs_) && shown(session_))
    return "Could not save the preferences or the session: " + prefs_.reason;
  if (prefs_new) return "Could not save the preferences: " + prefs_.reason;
  return "Could not save the session: " + session_.reason;
}

}  // namespace velmora::app
