#include "engine/conversion_jobs.hpp"

#include <atomic>
#include <optional>
#include <span>
#include <utility>

#include <tbb/parallel_for.h>

#include "buffer/classify_buffer.hpp"
#include "core/unicode.hpp"
#include "engine/tab_columns.hpp"
#include "frame/chunk.hpp"
#include "numparse/parse_number.hpp"

namespace velmora::engine {
namespace {

// The rows of chunks [begin, end) of `in` parsed into one chunk.
frame::ChunkPtr parse_chunks(std::span<const frame::ChunkPtr> in,
                             const numparse::SentinelSet& sentinels, numparse::NumberFormat format,
                             frame::DataType target, std::uint64_t& nulled) {
  std::size_t rows = 0;
  for (const frame::ChunkPtr& c : in)
    rows += c->length;
  frame::ChunkBuilder out(target, rows);
  std::uint64_t lost = 0;
  for (const frame::ChunkPtr& chunk : in) {
    const frame::Chunk& c = *chunk;
    for (std::size_t i = 0; i < c.length; ++i) {
      if (!c.is_valid(i)) {
        out.push_null();
        continue;
      }
      const std::string_view cell = c.text(i);
      if (target == frame::DataType::Int64) {
        if (auto v = numparse::parse_integer_cell_with_sentinels(cell, sentinels, format)) {
          out.push_i64(*v);
          continue;
        }
      } else if (auto v = numparse::parse_cell_with_sentinels(cell, sentinels, format)) {
        out.push_f64(*v);
        continue;
      }
      out.push_null();
      ++lost;
    }
  }
  nulled = lost;
  return out.finish();
}

struct ChunkRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The input chunks each output chunk is parsed from: runs of small chunks are
// merged as the rechunk job merges them (a wide table's load leaves thousands
// of chunks of a few rows, and a chunk each would cost more in allocations
// than in parsing); a big chunk stays on its own, parsed in parallel.
std::vector<ChunkRun> chunk_runs(const std::vector<frame::ChunkPtr>& chunks) {
  std::vector<ChunkRun> runs;
  ChunkRun run;
  std::size_t run_rows = 0;
  auto close = [&](std::size_t at) {
    run.end = at;
    if (run.end > run.begin) runs.push_back(run);
    run.begin = at;
    run_rows = 0;
  };
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t n = chunks[i]->length;
    if (n >= kSmallChunkRows) {
      close(i);
      close(i + 1);
      continue;
    }
    if (run_rows + n > kMergedChunkRows) close(i);
    run_rows += n;
  }
  close(chunks.size());
  return runs;
}

}  // namespace

bool is_null_like(std::string_view token) {
  const std::string_view t = trim_white_space(token);
  if (t.empty() || t.size() > 4) return false;
  std::string up(t);
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (std::string_view n : {"-", "*", ".", "?", "NA", "N/A", "NAN", "NULL", "NONE"}) {
    if (up == n) return true;
  }
  return false;
}

frame::Column merge_small_chunks(const frame::Column& column) {
  const std::vector<frame::ChunkPtr>& chunks = column.chunks();
  if (chunks.size() <= 1) return column;
  std::vector<frame::ChunkPtr> out;
  std::vector<frame::ChunkPtr> run;
  std::size_t run_rows = 0;
  bool merged = false;
  auto flush = [&] {
    if (run.size() == 1) {
      out.push_back(run.front());
    } else if (!run.empty()) {
      for (frame::ChunkPtr& c : frame::concat_chunks(column.type(), run))
        out.push_back(std::move(c));
      merged = true;
    }
    run.clear();
    run_rows = 0;
  };
  for (const frame::ChunkPtr& c : chunks) {
    if (c->length >= kSmallChunkRows) {
      flush();
      out.push_back(c);
      continue;
    }
    if (run_rows + c->length > kMergedChunkRows) flush();
    run.push_back(c);
    run_rows += c->length;
  }
  flush();
  return merged ? frame::Column(column.type(), std::move(out)) : column;
}

buffer::TableBuffer rechunk_job(buffer::TableBuffer table) {
  if (!table.frame) return table;
  frame::Table& t = *table.frame;
  for (std::size_t c = 0; c < t.width(); ++c) {
    if (t.column(c).chunk_count() > 1) (void)t.replace_column(c, merge_small_chunks(t.column(c)));
  }
  return table;
}

std::vector<numparse::ColumnClass> sentinel_classify_job(const buffer::TableBuffer& table,
                                                         std::uint8_t delimiter) {
  return buffer::classify_text_columns(table, delimiter);
}

frame::DataType number_target_type(const frame::Column& text, numparse::NumberFormat format) {
  return numparse::all_integer_under(text, format) ? frame::DataType::Int64
                                                   : frame::DataType::Float64;
}

frame::Column parse_text_column(const frame::Column& text, const numparse::SentinelSet& sentinels,
                                numparse::NumberFormat format, frame::DataType target,
                                std::uint64_t* nulled) {
  const std::vector<frame::ChunkPtr>& in = text.chunks();
  const std::vector<ChunkRun> runs = chunk_runs(in);
  std::vector<frame::ChunkPtr> out(runs.size());
  std::vector<std::uint64_t> lost(runs.size(), 0);
  auto parse_run = [&](std::size_t r) {
    std::span<const frame::ChunkPtr> part(in.data() + runs[r].begin, runs[r].end - runs[r].begin);
    out[r] = parse_chunks(part, sentinels, format, target, lost[r]);
  };
  if (runs.size() == 1) {
    parse_run(0);  // no task for a column of one run: wide tables have thousands
  } else {
    tbb::parallel_for(std::size_t{0}, runs.size(), parse_run);
  }
  if (nulled) {
    *nulled = 0;
    for (std::uint64_t n : lost)
      *nulled += n;
  }
  return frame::Column(target, std::move(out));
}

ConversionResult sentinel_cast_job(std::vector<PendingConversion> casts, buffer::TableBuffer table,
                                   std::vector<std::uint64_t> to_text) {
  ConversionResult result;
  if (table.frame) {
    frame::Table& t = *table.frame;
    // The columns are parsed in parallel (a wide table has thousands of small
    // ones), then put in place in request order. Only the first request for a
    // column applies: after it the column is no longer text.
    std::vector<std::optional<frame::Column>> parsed(casts.size());
    std::vector<std::uint64_t> nulled(casts.size(), 0);
    std::vector<bool> first(casts.size(), false);
    {
      std::vector<bool> seen(t.width(), false);
      for (std::size_t k = 0; k < casts.size(); ++k) {
        const std::size_t c = casts[k].column;
        if (c >= t.width() || seen[c]) continue;
        seen[c] = true;
        first[k] = t.column(c).type() == frame::DataType::Utf8;
      }
    }
    tbb::parallel_for(std::size_t{0}, casts.size(), [&](std::size_t k) {
      if (!first[k]) return;
      const PendingConversion& p = casts[k];
      const frame::Column& col = t.column(p.column);
      const frame::DataType target =
          p.target_type ? *p.target_type : number_target_type(col, p.format);
      parsed[k] = parse_text_column(col, p.sentinels, p.format, target, &nulled[k]);
    });
    for (std::size_t k = 0; k < casts.size(); ++k) {
      if (!parsed[k]) continue;
      const PendingConversion& p = casts[k];
      if (!t.replace_column(p.column, std::move(*parsed[k]))) continue;
      if (p.column < table.ranges.size()) table.ranges.own()[p.column].reset();
      // A classified cast loses only its sentinels, by design; a user cast
      // turns every non-number to null, which the user is told about.
      if (!p.target_type && nulled[k] > 0) result.nulled.push_back({p.column, nulled[k]});
    }
  }
  for (std::uint64_t col : to_text) {
    if (!table.frame || col >= table.frame->width()) continue;
    revert_column_to_text(table, table.names[col], static_cast<std::size_t>(col));
  }
  buffer::recompute_column_ranges(table);
  result.table = std::move(table);
  return result;
}

}  // namespace velmora::engine
