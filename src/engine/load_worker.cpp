#include "engine/load_worker.hpp"

#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "compute/width_sampling.hpp"
#include "core/cancel.hpp"
#include "core/startup_hold.hpp"
#include "engine/load_error_info.hpp"
#include "engine/open_table_source.hpp"

namespace velmora::engine {

namespace {

// A window that takes longer than this to start gets no more of the cores.
constexpr std::chrono::milliseconds kLongestStartupHold{1000};

// Content errors can be repaired or skipped; every other kind (read errors
// first of all) ends the load.
bool is_content_error(const Error& e) {
  return e.kind == ErrorKind::Compute || e.kind == ErrorKind::SchemaMismatch;
}

class LoadWorker {
 public:
  LoadWorker(Sender<LoadMsg>& messages, LoadWorkerInputs& in) : messages_(messages), in_(in) {}

  void run();

 private:
  enum class Step { Continue, End };

  bool send(LoadMsg m) { return send_load_msg(messages_, std::move(m), in_.cancel); }
  void repaint() const { in_.repaint.request_repaint(); }
  bool cancelled() const { return is_cancelled(in_.cancel); }
  void fail(const std::string& text) {
    send(load_msg::Failed{text});
    repaint();
  }

  Step deliver(frame::Table batch);
  Step recover(const Error& error);
  std::vector<load_msg::ColumnAsText> force_unfit_columns(const Error& error);
  Step ask_user(ParseErrorInfo info);

  Sender<LoadMsg>& messages_;
  LoadWorkerInputs& in_;
  std::unique_ptr<TableSource> source_;
  bool ignore_errors_ = false;
  bool delimiter_sent_ = false;
  bool names_sent_ = false;
  bool reopened_ = false;
  // Set once the tab was told anything about the columns (names, added or
  // forced-text columns). A source reopened in another encoding starts over
  // and knows none of that, so from then on no reopen is tried.
  bool columns_told_ = false;
  // Columns forced to text since the last good batch: forcing one again would
  // be no repair, and retrying would loop.
  std::set<std::size_t> forced_indices_;
  std::set<std::string> forced_names_;
  // The grid's width sample of the first rows, sent with the chunks that
  // bring them so the tab's thread need not take it.
  compute::HeadWidthSampler head_sampler_;
};

void LoadWorker::run() {
  Result<std::unique_ptr<TableSource>> opened = in_.open(in_.path, in_.options);
  if (!opened || !*opened) {
    fail(opened ? std::string("the file could not be opened") : opened.error().message);
    return;
  }
  source_ = std::move(*opened);

  send(load_msg::Encoding{source_->source_encoding()});
  if (std::optional<char> declared = source_->declared_delimiter()) {
    send(load_msg::DeclaredDelimiter{*declared});
  }
  repaint();
  if (cancelled()) return;

  for (;;) {
    Result<std::optional<frame::Table>> batch = source_->next_batch(ignore_errors_, in_.cancel);
    if (cancelled()) return;
    Step step;
    if (!batch) {
      step = recover(batch.error());
      if (step == Step::Continue && cancelled()) return;
    } else if (!*batch) {
      // A file holding only its sep= line has no batch to tell the
      // delimiter with; the declared one is the effective one all the same.
      if (!delimiter_sent_ && source_->declared_delimiter()) {
        send(load_msg::Delimiter{*source_->declared_delimiter()});
        delimiter_sent_ = true;
      }
      send(load_msg::End{});
      repaint();
      return;
    } else {
      step = deliver(std::move(**batch));
      // The first rows are out; the rest waits while the window starts.
      if (step == Step::Continue) startup_hold().wait(kLongestStartupHold);
    }
    if (step == Step::End) return;
  }
}

LoadWorker::Step LoadWorker::deliver(frame::Table batch) {
  forced_indices_.clear();
  forced_names_.clear();
  if (!delimiter_sent_) {
    if (std::optional<char> d = source_->effective_delimiter()) send(load_msg::Delimiter{*d});
  }
  for (std::string& name : source_->take_text_columns()) {
    std::optional<std::size_t> index;
    if (std::ptrdiff_t i = batch.find(name); i >= 0) index = static_cast<std::size_t>(i);
    columns_told_ = true;
    if (!send(load_msg::ColumnAsText{std::move(name), index})) return Step::End;
  }
  if (!names_sent_) {
    columns_told_ = true;
    // Shares the batch's list: the first chunk brings the very same names.
    load_msg::ColumnNames names =
        load_msg::column_names_message(buffer::SharedList<std::string>(batch.shared_names()));
    if (!send(std::move(names))) return Step::End;
    repaint();
  }
  load_msg::Chunk chunk{std::move(batch)};
  if (!head_sampler_.full()) {
    if (cancelled()) return Step::End;  // the sample of a wide table takes a while
    head_sampler_.add(chunk.table);
    chunk.head = head_sampler_.sample();
  }
  if (!send(std::move(chunk))) return Step::End;
  repaint();
  delimiter_sent_ = true;
  names_sent_ = true;
  return cancelled() ? Step::End : Step::Continue;
}

// Repairs in order: start over in a detected encoding, widen for ragged rows,
// read an unfit column as text; then ask the user. The repairs run after an
// Ignore too: ignoring covers unfit values, not encodings or wide rows, and
// the user's choice stays in force after a repair.
LoadWorker::Step LoadWorker::recover(const Error& error) {
  if (!is_content_error(error)) {
    fail(error.message);
    return Step::End;
  }

  // A reopened source starts over from the first byte in a decoder the probe
  // chose; a second reopen could only repeat that.
  if (!reopened_ && !columns_told_) {
    Result<std::unique_ptr<TableSource>> reopened = source_->reopen_with_detected_encoding(error);
    if (!reopened) {
      fail(reopened.error().message);
      return Step::End;
    }
    if (*reopened) {
      source_ = std::move(*reopened);
      reopened_ = true;
      forced_indices_.clear();
      forced_names_.clear();
      send(load_msg::Encoding{source_->source_encoding()});
      repaint();
      return Step::Continue;
    }
  }

  if (std::optional<RaggedRows> ragged = source_->recover_ragged_rows(error)) {
    columns_told_ = true;
    if (!send(load_msg::ExtraColumns{std::move(*ragged)})) return Step::End;
    repaint();
    return Step::Continue;
  }

  source_->ensure_schema(false);
  if (std::vector<load_msg::ColumnAsText> forced = force_unfit_columns(error); !forced.empty()) {
    columns_told_ = true;
    for (load_msg::ColumnAsText& f : forced) {
      if (!send(std::move(f))) return Step::End;
    }
    repaint();
    return Step::Continue;
  }

  // Ignoring already turns unfit values into nulls; what is left cannot be skipped.
  if (ignore_errors_) {
    fail(error.message);
    return Step::End;
  }
  return ask_user(parse_error_info(error));
}

// A value that does not fit a typed column means the column's type was
// guessed too narrow (n/a among numbers, 10.5 after integers, an integer
// beyond 64 bits): read it as text from now on. The tab turns the rows it
// already holds to text, and the end-of-load typing makes it a number again
// when every value is one. The structured fault addresses the column by
// position, or by name where the reader knew no position. The other columns
// of the batch that would fail next go with the one at fault, so a batch
// with text in many numeric columns is read again once, not once per column.
std::vector<load_msg::ColumnAsText> LoadWorker::force_unfit_columns(const Error& error) {
  std::vector<load_msg::ColumnAsText> out;
  if (!error.parse || error.parse->kind != ParseFault::Kind::UnfitValue) return out;
  const ParseFault& fault = *error.parse;
  if (fault.column_index) {
    std::size_t index = *fault.column_index;
    if (forced_indices_.count(index) || !source_->force_text_column_at(index)) return out;
    forced_indices_.insert(index);
    out.push_back(load_msg::ColumnAsText{fault.column_name, index});
    for (std::size_t i : source_->unfit_numeric_columns()) {
      if (forced_indices_.count(i) || !source_->force_text_column_at(i)) continue;
      forced_indices_.insert(i);
      out.push_back(load_msg::ColumnAsText{source_->column_name_at(i), i});
    }
    return out;
  }
  if (fault.column_name.empty()) return out;
  const std::string& name = fault.column_name;
  if (forced_names_.count(name) || !source_->is_numeric_column(name) ||
      !source_->force_text_column(name)) {
    return out;
  }
  forced_names_.insert(name);
  out.push_back(load_msg::ColumnAsText{name, std::nullopt});
  return out;
}

// Waits for the dialog's answer. It also stops when the cancel flag is set or
// the tab stopped listening, so a release that forgets to send Cancel cannot
// leave the thread blocked for ever.
LoadWorker::Step LoadWorker::ask_user(ParseErrorInfo info) {
  if (!send(load_msg::ParseError{std::move(info)})) return Step::End;
  repaint();
  for (;;) {
    TryRecv<ParseDecision> got = in_.decisions.recv_for(kDecisionPoll);
    if (got.status == RecvStatus::Closed) return Step::End;
    if (got.status == RecvStatus::Value) {
      switch (*got.value) {
        case ParseDecision::Retry:
          ignore_errors_ = false;
          return Step::Continue;
        case ParseDecision::Ignore:
          ignore_errors_ = true;
          return Step::Continue;
        case ParseDecision::Cancel:
          return Step::End;
      }
      return Step::End;  // a byte that names no decision
    }
    if (cancelled() || messages_.is_closed()) return Step::End;
  }
}

}  // namespace

bool send_load_msg(Sender<LoadMsg>& messages, LoadMsg message, const CancelFlag& cancel) {
  for (;;) {
    switch (messages.try_send(message)) {
      case SendStatus::Sent:
        return true;
      case SendStatus::Closed:
        return false;
      case SendStatus::Full:
        if (is_cancelled(cancel)) return false;
        std::this_thread::sleep_for(kFullChannelRetry);
        break;
    }
  }
}

void load_worker(LoadWorkerInputs inputs) {
  // The sender lives outside the guarded part so the panicked flag is raised
  // before the tab can see the channel close.
  Sender<LoadMsg> messages = std::move(inputs.messages);
  std::shared_ptr<std::atomic<bool>> panicked = inputs.panicked;
  try {
    if (!inputs.open) inputs.open = open_table_source;
    LoadWorker worker(messages, inputs);
    worker.run();
  } catch (...) {
    if (panicked) panicked->store(true);
  }
  // Release order: the source (closing the file and stopping the probe) went
  // with the worker; now the channels.
  inputs.decisions.close();
  messages.close();
}

}  // namespace velmora::engine
