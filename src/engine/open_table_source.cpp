#include "engine/open_table_source.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/cancel.hpp"
#include "core/unicode.hpp"
#include "engine/chunk_reader.hpp"
#include "engine/wide_delimiter.hpp"

namespace velmora::engine {

namespace {

constexpr std::size_t kSampleBytes = 65536;
constexpr std::size_t kProbeBytes = 1048576;

// The last component when it is a plain name; none for "..", a bare root or
// an empty path. "a/b.csv/" names b.csv, as does "a/b.csv/.".
std::optional<std::string> file_name_of(const std::filesystem::path& path) {
  std::optional<std::string> last;
  for (const auto& part : path) {
    const std::string& s = part.native();
    if (s.empty() || s == ".") continue;
    last = s;
  }
  if (!last || *last == ".." || *last == "/") return std::nullopt;
  return last;
}

// Valid-UTF-8 judgement of a head read from the file. When more of the file
// follows, a character cut by the read boundary does not make it invalid.
bool head_is_utf8(std::string_view bytes, bool at_end) {
  Utf8Check c = check_utf8(bytes);
  return c.valid && (c.incomplete_tail == 0 || !at_end);
}

// The detector judges at most the probe's window: enough for a guess, and a
// first line of hundreds of MiB would otherwise be scanned whole.
std::string guess_for_head(std::string_view bytes) {
  return guess_encoding(bytes.substr(0, std::min(bytes.size(), kProbeBytes)));
}

Result<TextDecoder> decoder_for(const std::string& encoding) {
  auto d = TextDecoder::open(encoding);
  if (d) return d;
  return TextDecoder::open("windows-1252");
}

void start_probe(ReadingState& st) {
  auto [tx, rx] = make_unbounded_channel<ProbeAnswer>();
  // A file no bigger than the sample is judged on the spot, with the same
  // reads and the same answer: a thread would cost more than reading it.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(st.path, ec);
  if (!ec && size <= kSampleBytes) {
    encoding_probe_worker(std::move(tx), st.path, st.probe_cancel);
    st.probe_receiver = std::move(rx);
    return;
  }
  st.probe_thread = ProbeThread::start(
      [tx = std::move(tx), path = st.path, cancel = st.probe_cancel]() mutable {
        encoding_probe_worker(std::move(tx), std::move(path), std::move(cancel));
      },
      st.probe_cancel);
  // Without a thread the source works without a probe; only the encoding
  // restart after a failed first batch is lost.
  if (st.probe_thread.joinable()) st.probe_receiver = std::move(rx);
}

// The first line, read to its LF, except in a head with no LF within the
// first batch's size but with a CR: such a file may end its lines with a lone
// CR (the chunk reader decides), and reading on to an LF would take it whole
// into one line. The bytes read stop there and the rest is read as data.
Result<std::string> read_first_line(BufferedFile& file, const LoadOptions& options) {
  std::string line;
  const std::size_t head =
      static_cast<std::size_t>(std::min(options.first_chunk_bytes, options.max_record_bytes));
  if (auto ok = file.read_line(line, head); !ok) return tl::unexpected(ok.error());
  if (line.size() < head || line.ends_with('\n') || line.find('\r') != std::string::npos)
    return line;
  if (auto ok = file.read_line(line, options.max_record_bytes - head); !ok)
    return tl::unexpected(ok.error());
  return line;
}

// The directive of a first line that a lone CR ends (a file ending some or
// all of its lines so) is its text before that CR.
SepDirective take_head_directive(std::string line) {
  const std::size_t cr = line.find('\r');
  const bool lone_cr = cr != std::string::npos && cr < line.find('\n') &&
                       (cr + 1 == line.size() || line[cr + 1] != '\n');
  if (lone_cr) {
    SepDirective d = take_sep_directive(line.substr(0, cr));
    if (d.has_declared_delimiter) {
      d.data = line.substr(cr + 1);
      return d;
    }
  }
  return take_sep_directive(std::move(line));
}

// A declared byte outside ASCII names a character of the file's encoding,
// not of UTF-8: such a file is decoded (never passed through as UTF-8), and
// the reader splits on the character (wide_delimiter.hpp).
bool declares_non_ascii(const SepDirective& d) {
  return d.has_declared_delimiter && static_cast<unsigned char>(d.delimiter) >= 0x80;
}

// Once the buffer holds the first decoded text: the declared byte becomes
// its character in the decoder's encoding.
void apply_declared_character(ReadingState& st) {
  if (!st.has_declared_delimiter || static_cast<unsigned char>(st.delimiter) < 0x80 || !st.decoder)
    return;
  std::string character = declared_character(st.delimiter, st.decoder->encoding());
  if (character.size() == 1) {
    st.delimiter = character[0];
    return;
  }
  st.wide_delimiter.emplace(st.delimiter, std::move(character));
  st.delimiter = kWideDelimiterByte;
  st.buffer.resize(st.wide_delimiter->rewrite(st.buffer.data(), 0, st.buffer.size()));
}

}  // namespace

Result<void> check_table_extension(const std::filesystem::path& path) {
  constexpr std::string_view kNoExtension =
      "unsupported file: no extension to determine the format";
  auto name = file_name_of(path);
  if (!name) return fail(ErrorKind::Compute, std::string(kNoExtension));
  std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0)
    return fail(ErrorKind::Compute, std::string(kNoExtension));
  std::string ext = name->substr(dot + 1);
  if (!is_valid_utf8(ext)) return fail(ErrorKind::Compute, std::string(kNoExtension));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext != "csv" && ext != "tsv")
    return fail(ErrorKind::Compute, fmt::format("unsupported file format: .{}", ext));
  return {};
}

SepDirective take_sep_directive(std::string first_line) {
  std::string_view content = first_line;
  if (content.size() >= 2 && content.ends_with("\r\n")) {
    content.remove_suffix(2);
  } else if (content.ends_with('\n')) {
    content.remove_suffix(1);
  }
  if (content.size() == 5 && content[3] == '=') {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(content[0]) == 's' && lower(content[1]) == 'e' && lower(content[2]) == 'p')
      return SepDirective{true, content[4], std::string()};
  }
  return SepDirective{false, ',', std::move(first_line)};
}

void encoding_probe_worker(Sender<ProbeAnswer> sender, std::filesystem::path path,
                           CancelFlag cancel) {
  // Anything thrown here only ends the probe: the dropped sender reads as a
  // closed channel, which the reopen treats as "no guess".
  try {
    auto file = BufferedFile::open(path);
    if (!file) {
      sender.try_send(ProbeAnswer{});
      return;
    }
    // Grows with what is read: a small file costs no 1 MiB buffer, nor a
    // zero-filled read step.
    std::string collected;
    std::array<char, kReadStepBytes> step;
    bool at_end = false;
    while (collected.size() < kProbeBytes) {
      if (is_cancelled(cancel)) return;
      std::size_t want = std::min(kProbeBytes - collected.size(), kReadStepBytes);
      auto got = file->read(step.data(), want);
      if (!got) break;  // judge what was read
      if (*got == 0) {
        at_end = true;
        break;
      }
      collected.append(step.data(), *got);
    }
    if (head_is_utf8(collected, at_end)) {
      sender.try_send(ProbeAnswer{});
    } else {
      sender.try_send(ProbeAnswer{guess_encoding(collected)});
    }
  } catch (...) {
  }
}

Result<std::unique_ptr<TableSource>> open_table_source(const std::filesystem::path& path,
                                                       LoadOptions options) {
  if (auto ok = check_table_extension(path); !ok) return tl::unexpected(ok.error());
  auto file = BufferedFile::open(path);
  if (!file) return tl::unexpected(file.error());

  auto first = read_first_line(*file, options);
  if (!first) return tl::unexpected(first.error());
  std::string line = std::move(*first);

  ReadingState st;
  st.path = path;
  std::string_view head = line;
  if (head.starts_with("\xEF\xBB\xBF")) {
    st.encoding.kind = SourceEncoding::Kind::Utf8Bom;
    line.erase(0, 3);
  } else if (head.starts_with("\xFF\xFE")) {
    st.encoding.kind = SourceEncoding::Kind::Utf16Le;
    line.erase(0, 2);
  } else if (head.starts_with("\xFE\xFF")) {
    st.encoding.kind = SourceEncoding::Kind::Utf16Be;
    line.erase(0, 2);
  }
  const bool has_mark = st.encoding.kind != SourceEncoding::Kind::Utf8;

  SepDirective dir = take_head_directive(std::move(line));
  st.has_declared_delimiter = dir.has_declared_delimiter;
  st.delimiter = dir.delimiter;

  if (has_mark) {
    if (st.encoding.kind == SourceEncoding::Kind::Utf8Bom && !declares_non_ascii(dir)) {
      st.buffer.append(dir.data.data(), dir.data.size());
    } else {
      // A marked UTF-8 file that declares a byte outside ASCII goes through
      // a UTF-8 decoder too, whose output holds whole characters only.
      const bool le = st.encoding.kind == SourceEncoding::Kind::Utf16Le;
      const char* name = st.encoding.kind == SourceEncoding::Kind::Utf8Bom ? "UTF-8"
                         : le                                              ? "UTF-16LE"
                                                                           : "UTF-16BE";
      auto dec = TextDecoder::open(name);
      if (!dec) return tl::unexpected(dec.error());
      st.decoder.emplace(std::move(*dec));
      decode_chunk(*st.decoder, dir.data, st.buffer, false);
    }
  } else {
    const std::size_t sample_len =
        static_cast<std::size_t>(std::min<std::uint64_t>(options.first_chunk_bytes, kSampleBytes));
    std::string sample = std::move(dir.data);
    while (sample.size() < sample_len) {
      std::size_t want = std::min(sample_len - sample.size(), kReadStepBytes);
      std::size_t old = sample.size();
      sample.resize(old + want);
      auto got = file->read(sample.data() + old, want);
      if (!got) return tl::unexpected(got.error());
      sample.resize(old + *got);
      if (*got == 0) {
        st.at_end = true;
        break;
      }
    }
    // Before the UTF-8 check: UTF-16 of ASCII letters is valid UTF-8 too,
    // NUL bytes and all. A file whose first line declared its delimiter
    // began with the bytes "sep=", which no UTF-16 text does.
    const BareUtf16 order = dir.has_declared_delimiter ? BareUtf16::No : bare_utf16_order(sample);
    if (order != BareUtf16::No) {
      const bool le = order == BareUtf16::LittleEndian;
      st.encoding.kind = le ? SourceEncoding::Kind::Utf16Le : SourceEncoding::Kind::Utf16Be;
      auto dec = TextDecoder::open(le ? "UTF-16LE" : "UTF-16BE");
      if (!dec) return tl::unexpected(dec.error());
      st.decoder.emplace(std::move(*dec));
      decode_chunk(*st.decoder, sample, st.buffer, st.at_end);
    } else if (!declares_non_ascii(dir) && head_is_utf8(sample, st.at_end)) {
      st.buffer.append(sample.data(), sample.size());
    } else {
      auto dec = decoder_for(guess_for_head(sample));
      if (!dec) return tl::unexpected(dec.error());
      st.encoding = SourceEncoding{SourceEncoding::Kind::Detected, dec->encoding()};
      st.decoder.emplace(std::move(*dec));
      decode_chunk(*st.decoder, sample, st.buffer, st.at_end);
    }
    // Only a UTF-8 source can fail a batch with invalid UTF-8, which is the
    // one use of the probe's answer; a decoding source never needs it.
    if (st.encoding.kind == SourceEncoding::Kind::Utf8) start_probe(st);
  }
  apply_declared_character(st);
  st.options = std::move(options);
  st.reader.emplace(std::move(*file));
  return make_chunk_reader(std::move(st));
}

Result<std::unique_ptr<TableSource>> open_table_source_in_encoding(
    const std::filesystem::path& path, const LoadOptions& options, const std::string& encoding) {
  auto file = BufferedFile::open(path);
  if (!file) return tl::unexpected(file.error());
  auto line = read_first_line(*file, options);
  if (!line) return tl::unexpected(line.error());
  SepDirective dir = take_head_directive(std::move(*line));
  auto dec = decoder_for(encoding);
  if (!dec) return tl::unexpected(dec.error());

  ReadingState st;
  st.path = path;
  st.options = options;
  st.encoding = SourceEncoding{SourceEncoding::Kind::Detected, dec->encoding()};
  st.has_declared_delimiter = dir.has_declared_delimiter;
  st.delimiter = dir.delimiter;
  st.decoder.emplace(std::move(*dec));
  decode_chunk(*st.decoder, dir.data, st.buffer, false);
  apply_declared_character(st);
  st.reader.emplace(std::move(*file));
  return make_chunk_reader(std::move(st));
}

}  // namespace velmora::engine
