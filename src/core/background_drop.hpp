#pragma once
// Frees big values off the calling thread. Returning tens of megabytes to the
// system (unmapping, and on this kind of machine handing the pages back to
// the host) costs the main thread a visible frame; a value handed here is
// destroyed on one long-lived background thread instead, in hand-over order.
// Thread-safe; values must own everything they reference.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

// The destroyer of everything handed over. Runs `destroy` on the background
// thread; when no thread can be started, runs it on the caller.
void run_in_background_drop(std::function<void()> destroy);

// Blocks until everything handed over so far is destroyed (tests).
void wait_for_background_drops();

// Takes `value` and destroys it on the background thread.
template <class T>
void drop_in_background(T&& value) {
  static_assert(!std::is_lvalue_reference_v<T>, "hand the value over with std::move");
  auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  run_in_background_drop([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace velmora
