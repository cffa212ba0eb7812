#pragma once
// Row lists of the compute worker. A fresh list of millions of rows costs
// more in first-touch page faults than in the work that fills it, so large
// lists are backed by transparent huge pages where the system offers them.

#include <cstddef>

#include "compute/compute_worker.hpp"

namespace velmora::compute {

// n zeros, with room for `capacity` (at least n) rows; the room past n is
// not touched.
RowList zeroed_rows(std::size_t n, std::size_t capacity = 0);

// 0, 1, ..., n - 1, filled in parallel for long lists, with room as above.
RowList identity_rows(std::size_t n, std::size_t capacity = 0);

// Hands the whole pages between the list's size and its capacity back to the
// system: a list grown into room made
// ahead keeps its capacity, not the memory of the unused part. The entries
// past size() are no longer there, and those pages read as zero when the
// list grows into them again.
void release_unused_room(const RowList& rows);

}  // namespace velmora::compute
