#include "engine/reading_state.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cancel.hpp"
#include "core/startup_hold.hpp"

namespace velmora::engine {

Result<void> fill_read_buffer(ReadingState& st, std::uint64_t target, const CancelFlag& cancel) {
  if (st.buffer.size() >= target || st.at_end) return {};
  if (!st.reader) {
    st.at_end = true;
    return {};
  }
  // A cancel also stops the read-ahead, so a cancelled source holds no
  // thread busy reading; the next fill resumes it where the queue ends.
  if (is_cancelled(cancel)) {
    st.reader->stop_read_ahead();
    return {};
  }
  std::array<char, kReadStepBytes> scratch_storage;
  bool spread = false;  // the last read was spread: nothing is left to read ahead
  while (true) {
    if (is_cancelled(cancel)) {
      st.reader->stop_read_ahead();
      return {};
    }
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(target - st.buffer.size(), kReadStepBytes));
    const std::size_t before = st.buffer.size();
    if (st.decoder) {
      auto got = st.reader->read(scratch_storage.data(), want);
      if (!got) return tl::unexpected(got.error());
      if (*got == 0) {
        st.at_end = true;
        decode_chunk(*st.decoder, {}, st.buffer, true);
      } else {
        decode_chunk(*st.decoder, std::string_view(scratch_storage.data(), *got), st.buffer, false);
      }
    } else {
      // Undecoded text goes straight into the buffer's tail, a big fill in
      // parts read at once.
      const std::size_t old = st.buffer.size();
      const std::uint64_t left = target - old;
      spread = left >= kSpreadReadBytes;
      const std::size_t n = spread ? static_cast<std::size_t>(left) : want;
      st.buffer.resize(old + n);
      auto got = spread ? st.reader->read_spread(st.buffer.data() + old, n)
                        : st.reader->read(st.buffer.data() + old, n);
      st.buffer.resize(old + (got ? *got : 0));
      if (!got) return tl::unexpected(got.error());
      if (*got == 0) st.at_end = true;
    }
    if (st.wide_delimiter)
      st.buffer.resize(st.wide_delimiter->rewrite(st.buffer.data(), before, st.buffer.size()));
    if (st.cr_line_ends)
      st.cr_line_ends->rewrite(st.buffer.data(), before, st.buffer.size(), st.at_end);
    if (st.buffer.size() >= target || st.at_end) {
      // Started once this fill is done, not before: the first fill (a small
      // first batch) then reads directly instead of waiting for a new thread,
      // and the next bytes are read while this batch is parsed. Not while the
      // window starts: the load waits then, and 8 MiB of fresh pieces would
      // take page faults and CPU from the first frame for no gain.
      if (!st.at_end && !spread && !startup_hold().is_closed()) st.reader->start_read_ahead();
      return {};
    }
  }
}

void drop_front(frame::PodVector<char>& buffer, std::size_t n) {
  n = std::min(n, buffer.size());
  const std::size_t rest = buffer.size() - n;
  if (rest) std::memmove(buffer.data(), buffer.data() + n, rest);
  buffer.resize(rest);
}

void consume_front(ReadingState& state, std::size_t n) {
  n = std::min(n, state.buffer.size());
  drop_front(state.buffer, n);
  if (state.cr_line_ends) state.cr_line_ends->front_replaced(n, 0);
}

}  // namespace velmora::engine
