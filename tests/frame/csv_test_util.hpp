#pragma once
// Helpers of the CSV tests: a byte-at-a-time reference parser driven by
// scan_step (the definition of the quote rules), table comparison cell by
// cell, and generators of awkward inputs.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame/csv_reader.hpp"
#include "frame/csv_scan.hpp"
#include "frame/table.hpp"

namespace velmora::frame::testing {

// A cell as text; nullopt = null (an empty unquoted field).
using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Records of `in` by the quote rules alone, no typing.
inline Rows reference_records(std::string_view in, char delim) {
  Rows rows;
  std::vector<Cell> record;
  std::string text;
  bool quoted = false;
  bool record_open = false;
  std::size_t last_text_at = std::string::npos;  // input offset of the last byte added to text
  ScanState s = ScanState::FieldStart;
  ScanEvent ev;
  auto end_field = [&] {
    if (!quoted && text.empty()) {
      record.emplace_back(std::nullopt);
    } else {
      record.emplace_back(text);
    }
    text.clear();
    quoted = false;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    ScanState before = s;
    s = scan_step(s, c, delim, ev);
    record_open = true;
    if (ev.record_end) {
      if (i > 0 && in[i - 1] == '\r' && last_text_at == i - 1) text.pop_back();
      end_field();
      rows.push_back(std::move(record));
      record.clear();
      record_open = false;
      continue;
    }
    if (ev.field_end) {
      end_field();
      continue;
    }
    if (before == ScanState::FieldStart && s == ScanState::Quoted) {
      quoted = true;
    } else if (before == ScanState::Quoted && s == ScanState::QuoteInQuoted) {
      // a close or the first of "": decided by the next byte
    } else if (before == ScanState::QuoteInQuoted && s == ScanState::Quoted) {
      text.push_back('"');
      last_text_at = i;
    } else {
      text.push_back(c);
      last_text_at = i;
    }
  }
  if (record_open) {
    end_field();
    rows.push_back(std::move(record));
  }
  return rows;
}

// The cells of a table, every column read as text.
inline Rows table_rows(const Table& t) {
  Rows rows(t.height());
  for (std::size_t c = 0; c < t.width(); ++c) {
    const Column& col = t.column(c);
    for (std::size_t r = 0; r < t.height(); ++r) {
      Value v = col.value(r);
      if (is_null(v)) {
        rows[r].emplace_back(std::nullopt);
      } else {
        rows[r].emplace_back(std::string(std::get<std::string_view>(v)));
      }
    }
  }
  return rows;
}

// Same names, types, height and values (compared with Column::value).
inline void expect_same_table(const Table& a, const Table& b) {
  ASSERT_EQ(a.names(), b.names());
  ASSERT_EQ(a.schema(), b.schema());
  ASSERT_EQ(a.height(), b.height());
  for (std::size_t c = 0; c < a.width(); ++c) {
    for (std::size_t r = 0; r < a.height(); ++r) {
      Value x = a.column(c).value(r), y = b.column(c).value(r);
      if (x != y) {
        ADD_FAILURE() << "cell (" << r << ", " << c << ") differs: '" << display_text(x) << "' vs '"
                      << display_text(y) << "'";
        return;
      }
    }
  }
}

inline Table read_ok(std::string_view in, const CsvOptions& o) {
  auto r = read_csv(in, o);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  if (!r) return {};
  return std::move(r->table);
}

// Reads `in` in inputs of `step` bytes (grown while no record is complete),
// each cut at its last complete record, and stacks the tables.
inline Table read_in_batches(std::string_view in, std::size_t step, CsvOptions o) {
  Table all;
  std::size_t pos = 0;
  bool first = true;
  while (pos < in.size()) {
    std::size_t len = step;
    Result<CsvResult> r;
    for (;;) {
      std::size_t avail = std::min(len, in.size() - pos);
      o.final_input = pos + avail == in.size();
      o.has_header = first && o.has_header;
      r = read_csv(in.substr(pos, avail), o);
      if (!r) {
        ADD_FAILURE() << r.error().message;
        return all;
      }
      if (r->consumed > 0 || o.final_input) break;
      len *= 2;
    }
    if (first) {
      all = r->table;
    } else {
      auto ok = all.append(r->table);
      EXPECT_TRUE(ok.has_value()) << (ok ? "" : ok.error().message);
    }
    first = false;
    pos += r->consumed;
  }
  return all;
}

// Rows of mixed awkward content: quoted fields with delimiters, LFs and "",
// CRLF endings, stray quotes in unquoted fields, empty fields, non-ASCII text.
inline std::string awkward_csv(std::size_t rows, std::uint32_t seed, bool header = true) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string s = header ? "id,num,text,note\n" : "";
  for (std::size_t i = 0; i < rows; ++i) {
    s += std::to_string(i) + ",";
    int k = pick(20);
    if (k == 0) {
      // empty: null
    } else if (k == 1) {
      s += "\"\"";
    } else {
      s += std::to_string(pick(100000) - 50000) + "." + std::to_string(pick(100));
    }
    s += ",";
    switch (pick(8)) {
      case 0:
        s += "\"a, b\"";
        break;
      case 1:
        s += "\"line one\nline two\"";
        break;
      case 2:
        s += "\"say \"\"hi\"\"\"";
        break;
      case 3:
        s += "5\" pipe";
        break;  // a stray quote: literal
      case 4:
        s += "Zürich";
        break;
      case 5:
        s += "\"\"\"\"";
        break;
      case 6:
        break;
      default:
        s += "plain";
        break;
    }
    s += ",";
    s += pick(3) == 0 ? "x\"y\"z" : "n";
    s += pick(4) == 0 ? "\r\n" : "\n";
  }
  return s;
}

}  // namespace velmora::frame::testing
