#pragma once
// Writing this instance's open tabs to its slot's session file, so the next
// start that claims the same slot reopens them. Called by the runner's save
// (every 30 s and at exit) and before a restart; main thread, while no frame
// runs. The snapshot is taken on the main thread; the write and its fsync run
// on the application's session writer. Every failure is silent and the
// previous file stays whole: the file is only ever replaced by a rename of a
// fully written, flushed temporary.

#include <optional>

#include "app_model/app_state.hpp"
#include "session/session.hpp"

namespace velmora::app {

// Every tab with a path, in tab order, and the position of the active tab
// among them (0 when the active tab has no path or there are no tabs).
session::Session session_of(const AppState& app);

// Writes session_of(app) to "<data dir>/session/<slot>.ron" (the directory is
// made again when it went away). Nothing without a held slot or a data
// directory. Tabs whose path is not valid UTF-8 cannot be stored and are
// left out; the others are still saved. Waits for the write: true when the
// file was replaced.
bool save_session(const AppState& app);

// The same without waiting: the snapshot is handed to the session writer.
// False when there is nothing to save (no slot or no data directory).
bool save_session_in_background(const AppState& app);

// Waits until every session write handed over is done (at exit, before a
// restart). The result of the last write.
bool finish_session_saves(const AppState& app);

}  // namespace velmora::app
