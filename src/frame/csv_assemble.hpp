#pragma once
// Turns parsed pieces into column chunks (internal to the reader).
//
// The big vectors are carved out of huge-page mappings that consecutive calls
// share, and are first touched by the workers that copy the pieces in. Column data of a loaded file
// is otherwise made of thousands of small vectors (a few hundred KiB per 8 MiB batch), each paying
// 4 KiB page faults, which cost more than the parse itself.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "frame/chunk.hpp"
#include "frame/csv_parse_piece.hpp"
#include "frame/csv_workers.hpp"

namespace velmora::frame::detail {

// A call's output size from which its copy runs on the workers and its
// vectors come from the shared huge-page regions; there, a vector of at
// least a sixteenth of it takes whole pages of its own.
inline constexpr std::size_t kBigOutputBytes = std::size_t{1} << 20;

// Lowers that size for its lifetime, so that a fuzz target reaches the
// worker copy and the regions with inputs of a few KiB. Only while no read
// runs on another thread.
class ScopedBigOutputBytes {
 public:
  explicit ScopedBigOutputBytes(std::size_t bytes);
  ~ScopedBigOutputBytes();
  ScopedBigOutputBytes(const ScopedBigOutputBytes&) = delete;
  ScopedBigOutputBytes& operator=(const ScopedBigOutputBytes&) = delete;

 private:
  std::size_t saved_;
};

// The first Utf8 column whose text in `pieces` passes the chunk text limit.
// The reader assembles at most 64 MiB of input at a time, so only a record
// of gigabytes can get there.
std::optional<std::size_t> text_over_limit(std::span<PieceScratch* const> pieces,
                                           const std::vector<DataType>& types);

// One chunk per column holding the rows of `pieces` in order (nullptr for a
// column when there are no rows), filled in the background: the chunks are
// allocated at construction and the workers copy into them until `finish`.
// `pieces` must stay alive and unchanged until then (or until destruction,
// which waits too). No column's text may pass the chunk text limit (see
// text_over_limit). Owned by one thread.
class ChunkAssembly {
 public:
  ChunkAssembly(std::span<PieceScratch* const> pieces, const std::vector<DataType>& types,
                Workers& workers);
  ChunkAssembly(const ChunkAssembly&) = delete;
  ChunkAssembly& operator=(const ChunkAssembly&) = delete;
  ~ChunkAssembly();

  // Waits for the copy; the chunks, once.
  std::vector<ChunkPtr> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The same, waited for at once.
std::vector<ChunkPtr> assemble_chunks(std::span<PieceScratch* const> pieces,
                                      const std::vector<DataType>& types, Workers& workers);

}  // namespace velmora::frame::detail
