// Opening and loading a file through the load worker: byte-order marks,
// UTF-16, `sep=` lines and legacy encodings, small batches so that the
// repairs and the dialog meet later batches, and scripted dialog answers.
// With bit 6 of the answers byte a load runs with the output size for the
// worker copy and the huge-page regions lowered from 1 MiB to 1 KiB: those
// paths are reached by batches of a few hundred bytes. Inputs of a few KiB
// (the fuzzer's length limit follows the longest seed) cost milliseconds
// each under the sanitizers, most of them in per-column work, so the seeds
// stay below 1 KiB and the wide one has 30 columns, not hundreds.
// The worker runs on this thread with an unbounded message channel; its probe
// thread must be joined by the time the source is gone (leak checking stays
// on). The reader's pool keeps one worker thread besides this one: the
// batches still go to it (the background copy, the parallel loops), but every
// instrumented loop bumps the same coverage counters, so a copy spread over
// all cores spent its time moving their cache lines between them.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include <tbb/global_control.h>

#include "engine/load_worker.hpp"
#include "frame/csv_assemble.hpp"
#include "fuzz_input.hpp"

using namespace velmora;
using namespace velmora::engine;

namespace {

// The input lives in one memory file, rewritten for every input and reached
// by the loader through a link whose name carries the extension: no file
// system write per input.
class MemoryFile {
 public:
  MemoryFile() {
    dir_ =
        std::filesystem::temp_directory_path() / ("velmora-fuzz-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    fd_ = memfd_create("fuzz-load-input", MFD_CLOEXEC);
    if (fd_ < 0) fuzz::finding("memfd_create failed");
    const std::string target = "/proc/self/fd/" + std::to_string(fd_);
    for (const char* name : {"in.csv", "in.tsv"}) {
      std::filesystem::remove(dir_ / name);
      std::filesystem::create_symlink(target, dir_ / name);
    }
    csv_ = (dir_ / "in.csv").string();
    tsv_ = (dir_ / "in.tsv").string();
  }
  // The path under which the loader finds `bytes`. The file's pages are
  // written over and only its tail is cut: emptying it first would free and
  // zero them again for every input.
  const std::string& hold(std::string_view bytes, bool tsv) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t w =
          pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (w <= 0) fuzz::finding("pwrite failed");
      done += static_cast<std::size_t>(w);
    }
    if (ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) fuzz::finding("ftruncate failed");
    return tsv ? tsv_ : csv_;
  }

 private:
  std::filesystem::path dir_;
  std::string csv_;
  std::string tsv_;
  int fd_ = -1;
};

struct Print {
  void operator()(const load_msg::ColumnNames& x) const {
    std::fprintf(stderr, "ColumnNames %zu\n", x.names.size());
  }
  void operator()(const load_msg::Chunk& x) const {
    std::fprintf(stderr, "Chunk %zux%zu\n", x.table.height(), x.table.width());
  }
  void operator()(const load_msg::ParseError& x) const {
    std::fprintf(stderr, "ParseError %s\n", x.info.message.c_str());
  }
  void operator()(const load_msg::Failed& x) const {
    std::fprintf(stderr, "Failed %s\n", x.text.c_str());
  }
  void operator()(const load_msg::ExtraColumns& x) const {
    std::fprintf(stderr, "ExtraColumns %zu\n", x.ragged.names.size());
  }
  void operator()(const load_msg::ColumnAsText& x) const {
    std::fprintf(stderr, "ColumnAsText %s\n", x.name.c_str());
  }
  template <class Other>
  void operator()(const Other&) const {
    std::fprintf(stderr, "other\n");
  }
};

void print_message(const LoadMsg& m) {
  std::visit(Print{}, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::uint8_t answers = in.byte();
  const std::string_view bytes = in.rest();

  static tbb::global_control pool(tbb::global_control::max_allowed_parallelism, 2);
  static MemoryFile file;
  const std::string& path = file.hold(bytes, (choice & 1) != 0);

  LoadOptions options;
  options.first_chunk_bytes = 16u << ((choice >> 1) & 7);  // 16 B .. 2 KiB
  options.chunk_bytes = 64u << ((choice >> 4) & 7);        // 64 B .. 8 KiB
  options.max_record_bytes = 1u << 16;
  if (choice & 0x80) options.text_columns = {"a", "b"};

  auto [tx, rx] = make_unbounded_channel<LoadMsg>();
  auto [dtx, drx] = make_unbounded_channel<ParseDecision>();
  // Up to three answers, then the dialog is closed.
  for (int k = 0; k < 3; ++k) {
    const int a = (answers >> (2 * k)) & 3;
    if (a == 3) break;
    dtx.try_send(static_cast<ParseDecision>(a));
  }
  dtx.close();
  auto panicked = std::make_shared<std::atomic<bool>>(false);
  LoadWorkerInputs inputs{std::move(tx),
                          std::move(drx),
                          path,
                          options,
                          RepaintHandle{},
                          std::make_shared<std::atomic<bool>>(false),
                          {},
                          panicked};
  {
    std::optional<frame::detail::ScopedBigOutputBytes> lowered;
    if (answers & 0x40) lowered.emplace(1024);
    load_worker(std::move(inputs));
  }
  VELMORA_FUZZ_CHECK(!panicked->load());

  // The stream: batches agree on their width with the names and the columns
  // added since; nothing follows End or Failed.
  std::size_t width = 0;
  bool finished = false;
  // Replaying a finding with VELMORA_FUZZ_VERBOSE=1 prints the stream.
  static const bool verbose = std::getenv("VELMORA_FUZZ_VERBOSE") != nullptr;
  for (;;) {
    TryRecv<LoadMsg> m = rx.try_recv();
    if (m.status != RecvStatus::Value) break;
    if (verbose) print_message(*m.value);
    VELMORA_FUZZ_CHECK(!finished);
    if (const auto* names = std::get_if<load_msg::ColumnNames>(&*m.value)) {
      width = names->names.size();
    } else if (const auto* extra = std::get_if<load_msg::ExtraColumns>(&*m.value)) {
      if (width != 0) width += extra->ragged.names.size();
    } else if (const auto* chunk = std::get_if<load_msg::Chunk>(&*m.value)) {
      VELMORA_FUZZ_CHECK(chunk->table.width() == width);
    } else if (std::holds_alternative<load_msg::End>(*m.value) ||
               std::holds_alternative<load_msg::Failed>(*m.value)) {
      finished = true;
    }
  }
  return 0;
}
