#include "engine/charset.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace velmora::engine {

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

struct NameMap {
  std::string_view detector;
  std::string_view whatwg;
};

// Detector names (upper case) whose WHATWG encoding has another name. The
// WHATWG rules read ASCII and ISO-8859-1 as windows-1252, ISO-8859-9 as
// windows-1254 and ISO-8859-11 as windows-874.
constexpr std::array<NameMap, 13> kNames{{
    {"ASCII", "windows-1252"},
    {"US-ASCII", "windows-1252"},
    {"ISO-8859-1", "windows-1252"},
    {"ISO-8859-9", "windows-1254"},
    {"ISO-8859-11", "windows-874"},
    {"TIS-620", "windows-874"},
    {"SHIFT_JIS", "Shift_JIS"},
    {"BIG5", "Big5"},
    {"GB18030", "gb18030"},
    {"GB2312", "GBK"},
    {"MAC-CYRILLIC", "x-mac-cyrillic"},
    {"UTF-16", "UTF-16LE"},
    {"UTF-8", "UTF-8"},
}};

// Detector names that are already WHATWG names (only the case may differ).
constexpr std::array<std::string_view, 20> kSameNames{
    "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",
    "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
    "ISO-8859-15", "ISO-8859-16", "KOI8-R",      "KOI8-U",      "IBM866",
    "EUC-JP",      "EUC-KR",      "ISO-2022-JP", "UTF-16BE",    "UTF-16LE",
};

bool converter_exists(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name.c_str(), &err);
  if (c) ucnv_close(c);
  return U_SUCCESS(err) && c != nullptr;
}

// Every malformed or unmapped sequence becomes one U+FFFD (the converters'
// own substitute is U+001A for some single-byte code pages).
void replacement_callback(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

}  // namespace

std::string whatwg_encoding_name(std::string_view detector_name) {
  std::string up = upper_ascii(detector_name);
  if (up.empty()) return "windows-1252";
  if (up.starts_with("WINDOWS-")) return "windows-" + up.substr(8);
  for (const auto& m : kNames)
    if (m.detector == up) return std::string(m.whatwg);
  for (auto same : kSameNames)
    if (same == up) return std::string(same);
  if (converter_exists(up)) return up;
  return "windows-1252";
}

BareUtf16 bare_utf16_order(std::string_view head) {
  constexpr std::size_t kWindow = 65536;
  head = head.substr(0, std::min(head.size(), kWindow));
  const std::size_t units = head.size() / 2;
  if (units == 0 || std::memchr(head.data(), 0, head.size()) == nullptr) return BareUtf16::No;
  std::size_t nul_even = 0, nul_odd = 0;
  for (std::size_t i = 0; i < units; ++i) {
    nul_even += head[2 * i] == 0;
    nul_odd += head[2 * i + 1] == 0;
  }
  // "Nearly every": at least 90 % of the units, and at most 10 % the other way.
  auto most = [&](std::size_t n) { return n * 10 >= units * 9; };
  auto few = [&](std::size_t n) { return n * 10 <= units; };
  if (most(nul_odd) && few(nul_even)) return BareUtf16::LittleEndian;
  if (most(nul_even) && few(nul_odd)) return BareUtf16::BigEndian;
  return BareUtf16::No;
}

std::string guess_encoding(std::string_view bytes) {
  // One detector per thread, reset before each guess: a new one builds every
  // prober of every language (hundreds of allocations), more than judging a
  // small file costs.
  struct Detector {
    uchardet_t ud = uchardet_new();
    ~Detector() {
      if (ud) uchardet_delete(ud);
    }
  };
  thread_local Detector detector;
  uchardet_t ud = detector.ud;
  std::string name;
  if (ud) {
    uchardet_reset(ud);
    uchardet_handle_data(ud, bytes.data(), bytes.size());
    uchardet_data_end(ud);
    const char* c = uchardet_get_charset(ud);
    if (c) name = c;
  }
  return whatwg_encoding_name(name);
}

struct TextDecoder::State {
  std::string encoding;
  UConverter* source = nullptr;  // the file's encoding, to UTF-16
  UConverter* utf8 = nullptr;    // UTF-16 to UTF-8; holds a lead surrogate between calls
  // Scratch, written by the converter before it is read: left uninitialised,
  // as zeroing 16 KiB per decoder costs more than decoding a small file.
  std::array<UChar, 8192> units;

  ~State() {
    if (source) ucnv_close(source);
    if (utf8) ucnv_close(utf8);
  }
};

TextDecoder::TextDecoder(std::unique_ptr<State> s) : s_(std::move(s)) {}
TextDecoder::TextDecoder(TextDecoder&&) noexcept = default;
TextDecoder& TextDecoder::operator=(TextDecoder&&) noexcept = default;
TextDecoder::~TextDecoder() = default;

const std::string& TextDecoder::encoding() const {
  return s_->encoding;
}

Result<TextDecoder> TextDecoder::open(std::string_view encoding) {
  auto s = std::make_unique_for_overwrite<State>();  // no zeroing of the scratch
  s->encoding = std::string(encoding);
  UErrorCode err = U_ZERO_ERROR;
  s->source = ucnv_open(s->encoding.c_str(), &err);
  if (U_FAILURE(err) || !s->source)
    return fail(ErrorKind::InvalidArgument, fmt::format("unknown text encoding '{}'", encoding));
  err = U_ZERO_ERROR;
  ucnv_setToUCallBack(s->source, replacement_callback, nullptr, nullptr, nullptr, &err);
  err = U_ZERO_ERROR;
  s->utf8 = ucnv_open("UTF-8", &err);
  if (U_FAILURE(err) || !s->utf8) return fail(ErrorKind::Internal, "no UTF-8 converter");
  return TextDecoder(std::move(s));
}

void decode_chunk(TextDecoder& decoder, std::string_view input, frame::PodVector<char>& out,
                  bool last) {
  TextDecoder::State& s = *decoder.s_;
  const char* src = input.data();
  const char* const src_end = input.data() + input.size();
  // Two steps through a UTF-16 scratch area: the file's bytes to UTF-16, then
  // UTF-16 to UTF-8. Each converter keeps its own partial character. (The
  // combined ucnv_convertEx drops a truncated character on an empty flush.)
  while (true) {
    UErrorCode to_err = U_ZERO_ERROR;
    UChar* units_end = s.units.data();
    ucnv_toUnicode(s.source, &units_end, s.units.data() + s.units.size(), &src, src_end, nullptr,
                   last, &to_err);
    const bool more = to_err == U_BUFFER_OVERFLOW_ERROR;
    const UChar* u = s.units.data();
    // A UTF-16 unit gives at most 3 UTF-8 bytes; the slack covers a held
    // lead surrogate and the substitute for a lone one.
    std::size_t room = static_cast<std::size_t>(units_end - u) * 3 + 16;
    UErrorCode from_err;
    do {
      from_err = U_ZERO_ERROR;
      const std::size_t base = out.size();
      out.resize(base + room);
      char* dst = out.data() + base;
      ucnv_fromUnicode(s.utf8, &dst, out.data() + base + room, &u, units_end, nullptr,
                       last && !more, &from_err);
      out.resize(static_cast<std::size_t>(dst - out.data()));
    } while (from_err == U_BUFFER_OVERFLOW_ERROR);
    if (!more) break;
  }
  if (last) {
    ucnv_resetToUnicode(s.source);
    ucnv_resetFromUnicode(s.utf8);
  }
}

}  // namespace velmora::engine
