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

namespace {

// What the head reads as in one byte order, unit by unit.
struct Utf16Reading {
  bool valid = true;          // no NUL or control unit but TAB, LF, CR; surrogates paired
  std::size_t structure = 0;  // line ends, delimiter candidates and quotes
  std::size_t ascii = 0;      // units below 0x80
};

Utf16Reading read_as_utf16(std::string_view head, std::size_t units, bool little) {
  auto unit_at = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(head[2 * i]);
    const auto b = static_cast<unsigned char>(head[2 * i + 1]);
    return little ? static_cast<unsigned>(a | b << 8) : static_cast<unsigned>(a << 8 | b);
  };
  Utf16Reading r;
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned u = unit_at(i);
    if (u >= 0xD800 && u < 0xDC00) {
      // A pair cut by the end of the window is no fault of the text.
      if (i + 1 == units) break;
      const unsigned low = unit_at(++i);
      if (low < 0xDC00 || low >= 0xE000) return Utf16Reading{false};
      continue;
    }
    if ((u >= 0xDC00 && u < 0xE000) || u >= 0xFFFE) return Utf16Reading{false};
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return Utf16Reading{false};
    if (u >= 0x80) continue;
    ++r.ascii;
    if (u == '\n' || u == '\r' || u == '\t' || u == ',' || u == ';' || u == '|' || u == '"')
      ++r.structure;
  }
  return r;
}

bool starts_with_sep(std::string_view head) {
  if (head.size() < 4) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(head[0]) == 's' && lower(head[1]) == 'e' && lower(head[2]) == 'p' && head[3] == '=';
}

}  // namespace

BareUtf16 bare_utf16_order(std::string_view head) {
  constexpr std::size_t kWindow = 65536;
  head = head.substr(0, std::min(head.size(), kWindow));
  const std::size_t units = head.size() / 2;
  if (units == 0 || starts_with_sep(head) || std::memchr(head.data(), 0, head.size()) == nullptr)
    return BareUtf16::No;
  const Utf16Reading le = read_as_utf16(head, units, true);
  const Utf16Reading be = read_as_utf16(head, units, false);
  // An order is plausible when its reading is clean text and either its
  // structure characters (each one an ASCII byte paired with a NUL) come at
  // least once per 1024 units, or nearly every unit is ASCII (text without
  // line ends or delimiters). Letters outside Latin pair with no NUL, so
  // counting NULs alone misses Cyrillic, Greek or CJK tables.
  auto plausible = [&](const Utf16Reading& r) {
    return r.valid &&
           ((r.structure > 0 && r.structure * 1024 >= units) || r.ascii * 10 >= units * 9);
  };
  const bool le_ok = plausible(le);
  const bool be_ok = plausible(be);
  if (le_ok && be_ok) {
    // Both readings clean: the one whose structure is the text's wins.
    if (le.structure != be.structure)
      return le.structure > be.structure ? BareUtf16::LittleEndian : BareUtf16::BigEndian;
    if (le.ascii != be.ascii)
      return le.ascii > be.ascii ? BareUtf16::LittleEndian : BareUtf16::BigEndian;
    return BareUtf16::No;
  }
  if (le_ok) return BareUtf16::LittleEndian;
  if (be_ok) return BareUtf16::BigEndian;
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
