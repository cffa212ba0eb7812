#pragma once
// Multi-producer, single-consumer channel, bounded or unbounded.
// Dropping every Sender closes the channel for the receiver (after the queued
// values are taken); dropping the Receiver closes it for the senders.
// Thread-safe: senders and the receiver may live on different threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora {

enum class SendStatus { Sent, Full, Closed };
enum class RecvStatus { Value, Empty, Closed };

template <class T>
struct TryRecv {
  RecvStatus status = RecvStatus::Empty;
  std::optional<T> value;
};

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable readable;  // a value arrived or the last sender left
  std::condition_variable writable;  // room appeared or the receiver left
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0 = unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& o) : Sender(o.state_) {}
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() { close(); }

  // Leaves `value` untouched unless it was sent, so the caller may retry.
  SendStatus try_send(T& value) {
    if (!state_) return SendStatus::Closed;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return SendStatus::Closed;
      if (state_->capacity != 0 && state_->queue.size() >= state_->capacity)
        return SendStatus::Full;
      state_->queue.push_back(std::move(value));
    }
    state_->readable.notify_one();
    return SendStatus::Sent;
  }
  SendStatus try_send(T&& value) { return try_send(value); }

  // Blocks while a bounded channel is full. False when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    {
      std::unique_lock lock(state_->mutex);
      state_->writable.wait(lock, [&] {
        return !state_->receiver_alive || state_->capacity == 0 ||
               state_->queue.size() < state_->capacity;
      });
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->readable.notify_one();
    return true;
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

  // Drops this sender's share of the channel.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->readable.notify_all();
    state_.reset();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  explicit operator bool() const { return state_ != nullptr; }

  // Never blocks. Empty: nothing queued yet; Closed: nothing queued and no sender left.
  TryRecv<T> try_recv() {
    if (!state_) return {RecvStatus::Closed, std::nullopt};
    TryRecv<T> out;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->queue.empty()) {
        out.status = RecvStatus::Value;
        out.value.emplace(std::move(state_->queue.front()));
        state_->queue.pop_front();
      } else {
        out.status = state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
      }
    }
    if (out.value) state_->writable.notify_one();
    return out;
  }

  // Blocks until a value arrives; nullopt once the channel is closed and drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::optional<T> out;
    {
      std::unique_lock lock(state_->mutex);
      state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
      if (state_->queue.empty()) return std::nullopt;
      out.emplace(std::move(state_->queue.front()));
      state_->queue.pop_front();
    }
    state_->writable.notify_one();
    return out;
  }

  // As recv, but gives up after `timeout` with status Empty.
  TryRecv<T> recv_for(std::chrono::nanoseconds timeout) {
    if (!state_) return {RecvStatus::Closed, std::nullopt};
    TryRecv<T> out;
    {
      std::unique_lock lock(state_->mutex);
      state_->readable.wait_for(lock, timeout,
                                [&] { return !state_->queue.empty() || state_->senders == 0; });
      if (!state_->queue.empty()) {
        out.status = RecvStatus::Value;
        out.value.emplace(std::move(state_->queue.front()));
        state_->queue.pop_front();
      } else {
        out.status = state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
      }
    }
    if (out.value) state_->writable.notify_one();
    return out;
  }

  // Senders see Closed from now on; queued values are dropped.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_->writable.notify_all();
    state_.reset();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> make_unbounded_channel() {
  return make_channel<T>(0);
}

}  // namespace velmora
