#pragma once
// The one way code below the GUI asks for a new frame. Copyable and callable
// from any thread; once the window is gone (the sink detached) it does nothing.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

class RepaintHandle {
 public:
  // Receives the delay after which a frame is wanted (zero: now).
  using Sink = std::function<void(std::chrono::nanoseconds)>;

  RepaintHandle() = default;  // a handle that never repaints
  explicit RepaintHandle(Sink sink) : shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
  }

  void request_repaint() const { request_repaint_after(std::chrono::nanoseconds(0)); }
  void request_repaint_after(std::chrono::nanoseconds delay) const {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    if (shared_->sink) shared_->sink(delay);
  }

  // A handle for work started before its window exists: requests do nothing
  // until the window owner attaches its sink, which every copy then reaches.
  static RepaintHandle unattached() {
    RepaintHandle h;
    h.shared_ = std::make_shared<Shared>();
    return h;
  }
  // False for a default handle, which can never be attached.
  bool attachable() const { return shared_ != nullptr; }
  void attach(Sink sink) const {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->sink = std::move(sink);
  }

  // Called by the window owner before it goes away; every copy turns into a no-op.
  void detach() const {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->sink = nullptr;
  }

 private:
  struct Shared {
    std::mutex mutex;
    Sink sink;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace velmora
