#pragma once
// Helpers for the table source tests: files written into a fresh temporary
// directory, and reading a source to its end.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include "engine/chunk_reader.hpp"
#include "engine/open_table_source.hpp"
#include "engine/table_source.hpp"
#include "frame/table.hpp"
#include "frame/value.hpp"

namespace velmora::engine::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-src-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::filesystem::path path_;
};

// `utf8` converted to `encoding` (test data in legacy encodings).
inline std::string encode_as(std::string_view utf8, const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  std::string out(utf8.size() * 4 + 16, '\0');
  int32_t n = ucnv_convert(encoding, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                           utf8.data(), static_cast<int32_t>(utf8.size()), &err);
  EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

inline CancelFlag no_cancel() {
  return std::make_shared<std::atomic<bool>>(false);
}

inline std::unique_ptr<TableSource> open_ok(const std::filesystem::path& p, LoadOptions o = {}) {
  auto src = open_table_source(p, std::move(o));
  EXPECT_TRUE(src.has_value()) << (src ? "" : src.error().message);
  return src ? std::move(*src) : nullptr;
}

inline const ReadingState& state_of(const TableSource& s) {
  return dynamic_cast<const ChunkReader&>(s).state();
}

inline std::string buffered_text(const TableSource& s) {
  const auto& b = state_of(s).buffer;
  return std::string(b.data(), b.size());
}

// Cell text as the tests compare it: "" for null, texts, integers and floats
// in their standard display form.
inline std::string cell(const frame::Table& t, std::size_t row, std::size_t col) {
  return frame::display_text(t.column(col).value(row));
}

struct ReadAll {
  std::vector<frame::Table> batches;
  std::optional<Error> error;  // the first error met
  std::size_t rows() const {
    std::size_t n = 0;
    for (const auto& b : batches)
      n += b.height();
    return n;
  }
};

// next_batch until none or the first error.
inline ReadAll read_all(TableSource& s, bool ignore_errors = false) {
  ReadAll out;
  auto cancel = no_cancel();
  for (int guard = 0; guard < 100000; ++guard) {
    auto b = s.next_batch(ignore_errors, cancel);
    if (!b) {
      out.error = b.error();
      return out;
    }
    if (!*b) return out;
    out.batches.push_back(std::move(**b));
  }
  ADD_FAILURE() << "source never ended";
  return out;
}

// Every row of the batches as shown texts, in order.
inline std::vector<std::vector<std::string>> rows_of(const ReadAll& all) {
  std::vector<std::vector<std::string>> rows;
  for (const frame::Table& b : all.batches) {
    for (std::size_t r = 0; r < b.height(); ++r) {
      std::vector<std::string> row;
      for (std::size_t c = 0; c < b.width(); ++c)
        row.push_back(cell(b, r, c));
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace velmora::engine::testing
