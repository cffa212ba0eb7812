/*
 * Breaks a job's text into rows of placed glyphs. decode_items turns the sections into one list of
 * measured characters, RowBuilder takes them in order and closes rows into the Galley, and
 * align_rows then shifts the glyphs and stacks the rows. The open row stays outside the Galley
 * until it closes, so a break or a cut can still take glyphs back. The row limit can stop the feed
 * early, and then finish() is not called. ellipsize_text measures its candidates with whole
 * layouts, while text_width just adds up advances.
 */
#include "kit/text_layout.hpp"

#include <algorithm>
#include <cmath>

#include "kit/utf8.hpp"

namespace velmora::kit {

namespace {

// Tolerance in points for the fit tests: summed float advances can land slightly above a width
// measured from the same text, and the last glyph would wrap without it.
constexpr float kFitSlack = 1e-3f;

struct Item {
  char32_t c = 0;
  std::uint32_t section = 0;
  std::uint32_t char_index = 0;
  float advance = 0;
  float leading = 0;
  bool newline = false;
  bool space = false;
  bool cjk = false;
  bool break_after = false;  // hyphens
};

// A row may break on either side of these. U+3000 is in is_space as well, so it can also hang at a
// row's end.
bool is_cjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000);
}

// A space may hang past the row width and a row may break after it. U+00A0 is left out, so it
// holds its neighbours together.
bool is_space(char32_t c) {
  return c == ' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F;
}

// Decodes every section into items, one per scalar (a "\r\n" pair is one
// newline item; the "\r" still counts as a position).
std::vector<Item> decode_items(const LayoutJob& job, FontMetrics& metrics,
                               std::vector<std::uint32_t>& faces) {
  std::vector<Item> items;
  items.reserve(job.text.size());
  std::string_view text = job.text;
  std::size_t prev_end = 0;
  std::uint32_t char_index = 0;
  for (std::uint32_t s = 0; s < job.sections.size(); ++s) {
    const Section& sec = job.sections[s];
    std::size_t begin = std::min(sec.byte_begin, text.size());
    std::size_t end = std::clamp(sec.byte_end, begin, text.size());
    // Text between sections is not shown but still counts, so char_index stays a position in the
    // whole job text.
    if (begin > prev_end) {
      char_index +=
          static_cast<std::uint32_t>(decoded_length(text.substr(prev_end, begin - prev_end)));
    }
    prev_end = std::max(prev_end, end);
    bool first = true;
    for (std::size_t pos = begin; pos < end;) {
      char32_t c = decode_utf8(text, pos);
      Item it;
      it.section = s;
      // Counted before the "\r\n" test below, so in "a\r\nb" the b has index 3.
      it.char_index = char_index++;
      if (c == '\r' && pos < end && text[pos] == '\n') continue;  // the '\n' ends the row
      if (c == '\n' || c == '\r') {
        it.newline = true;
        items.push_back(it);
        first = false;
        continue;
      }
      if (c == '\t') c = ' ';
      if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = kReplacementChar;
      it.c = c;
      it.space = is_space(c);
      it.cjk = is_cjk(c);
      it.break_after = c == '-' || c == 0x2010;
      it.advance = metrics.advance(faces[s], c);
      it.leading = first ? sec.leading_space : 0.0f;
      first = false;
      items.push_back(it);
    }
  }
  return items;
}

// Call add() for each item in text order, then finish() unless add() returned false. While a row
// is open, row_ holds the glyphs to emit and row_items_ the matching items, needed to place them
// again after a break. max_rows must be at least 1.
class RowBuilder {
 public:
  RowBuilder(const LayoutJob& job, FontMetrics& metrics, const std::vector<std::uint32_t>& faces,
             Galley& out)
      : job_(job), metrics_(metrics), faces_(faces), out_(out) {
    // NaN would fail every fit test, so it counts as no limit; a negative width counts as 0.
    max_width_ = std::isnan(job.wrap.max_width) ? kUnbounded : std::max(job.wrap.max_width, 0.0f);
  }

  // Returns false once the row limit stops the layout.
  bool add(const Item& it) {
    // An item after the last allowed row means text is left out: with one row, "a\nb" shows "a…",
    // while "a\n" stays uncut.
    if (full()) {
      mark_last_row_cut();
      return false;
    }
    if (it.newline) {
      end_paragraph(it);
      return true;
    }
    if (overrun_) {
      // The rest of a word longer than the row is dropped up to its next break.
      if (!it.space && !it.cjk) return true;
      // The cut row gets its mark once the long word is over. A space here is used up by the
      // break; a CJK character goes on to open the next row.
      if (!finish_row(true)) return false;
      from_wrap_ = true;
      if (it.space) return true;
    }
    if (it.cjk && !row_.empty()) last_break_ = row_.size();
    for (;;) {
      float gap = (row_.empty() && from_wrap_) ? 0.0f : it.leading;
      bool fits = x_ + gap + it.advance <= max_width_ + kFitSlack;
      // An empty row takes its first glyph whatever its width, so each pass makes progress; a
      // space is taken too and hangs over the edge.
      if (row_.empty() || it.space || fits) {
        place(it, gap);
        return true;
      }
      std::size_t k = job_.wrap.break_anywhere ? row_.size() : last_break_;
      // No break point in this row, so the rest of the word is skipped. With break_anywhere k is
      // at least 1 and this is not reached.
      if (k == 0 || k > row_.size()) {
        overrun_ = true;
        return true;
      }
      if (rows_left() == 1) {
        row_.resize(k);
        row_items_.resize(k);
        finish_row(true);
        return false;
      }
      // The unfinished word moves down and is placed again from x 0. With 10-point glyphs and a
      // width of 60, "ab cdefgh" overflows at f: the break is at 3, "ab " closes, c, d and e go to
      // 0, 10 and 20, and the next pass puts f at 30.
      std::vector<Item> carry(row_items_.begin() + static_cast<std::ptrdiff_t>(k),
                              row_items_.end());
      row_.resize(k);
      row_items_.resize(k);
      if (!finish_row(false)) return false;
      from_wrap_ = true;
      for (std::size_t i = 0; i < carry.size(); ++i)
        place(carry[i], i == 0 ? 0.0f : carry[i].leading);
    }
  }

  // Closes the open row after the last item. Empty text, or text ending in a newline, gets an
  // empty row here if the limit leaves room.
  void finish() {
    if (full()) return;
    if (overrun_) {
      finish_row(true);
      return;
    }
    finish_row(false, true);
  }

 private:
  bool full() const { return out_.rows.size() >= job_.wrap.max_rows; }
  std::size_t rows_left() const { return job_.wrap.max_rows - out_.rows.size(); }

  void place(const Item& it, float gap) {
    PlacedGlyph g;
    g.x = x_ + gap;
    g.advance = it.advance;
    g.c = it.c;
    g.section = it.section;
    g.char_index = it.char_index;
    if (row_.empty()) row_char_begin_ = it.char_index;
    x_ = g.x + g.advance;
    row_.push_back(g);
    row_items_.push_back(it);
    row_section_ = it.section;
    if (it.space || it.break_after || it.cjk) last_break_ = row_.size();
  }

  // An empty row takes its position and height from the newline itself. The newline belongs to no
  // row's range: "ab\ncd" gives 0 to 2 and 3 to 5, ends excluded. Clearing from_wrap_ lets leading
  // space count again in the new paragraph.
  void end_paragraph(const Item& nl) {
    if (row_.empty()) {
      row_char_begin_ = nl.char_index;
      row_section_ = nl.section;
    }
    if (!finish_row(overrun_, !overrun_)) return;
    from_wrap_ = false;
    row_char_begin_ = nl.char_index + 1;
    row_section_ = nl.section;
  }

  // White space where a row wraps hangs past its width; at the end of a
  // paragraph (`ends_paragraph`) it is text and counts, up to the row width,
  // so a label that ends in a space keeps its gap to what follows. With
  // `cut`, glyphs are dropped from the end until the overflow mark fits, and
  // the mark is added.
  bool finish_row(bool cut, bool ends_paragraph = false) {
    if (full()) {
      mark_last_row_cut();
      return false;
    }
    if (cut) append_overflow();
    GalleyRow row;
    row.glyph_begin = static_cast<std::uint32_t>(out_.glyphs.size());
    out_.glyphs.insert(out_.glyphs.end(), row_.begin(), row_.end());
    row.glyph_end = static_cast<std::uint32_t>(out_.glyphs.size());
    row.width = visible_width(row_);
    if (ends_paragraph && !row_.empty()) {
      // With 10-point glyphs and a width of 25, a closing "ab " is 20 wide without its space and
      // 30 with it, so the row reports 25.
      const float full = row_.back().x + row_.back().advance;
      row.width = std::max(row.width, std::min(full, max_width_));
    }
    row.height = 0;
    for (const PlacedGlyph& g : row_)
      row.height = std::max(row.height, out_.line_heights[g.section]);
    if (row_.empty() && !out_.line_heights.empty()) row.height = out_.line_heights[row_section_];
    row.char_begin = row_.empty() ? row_char_begin_ : row_.front().char_index;
    row.char_end = row.char_begin;
    for (const PlacedGlyph& g : row_) {
      // The mark carries the index of the first character left out, so counting it would stretch
      // the range over hidden text.
      if (!g.is_overflow) row.char_end = std::max<std::size_t>(row.char_end, g.char_index + 1);
    }
    out_.rows.push_back(row);
    row_.clear();
    row_items_.clear();
    x_ = 0;
    last_break_ = 0;
    overrun_ = false;
    return true;
  }

  static float visible_width(const std::vector<PlacedGlyph>& row) {
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
      if (!is_space(it->c)) return it->x + it->advance;
    }
    return 0;
  }

  // Drops glyphs from row_ until the mark fits; row_items_ is not shortened along with it, as
  // finish_row clears both afterwards. With 10-point glyphs and a width of 50, "abcdefg" holds a
  // to e; e goes, and the mark sits at x 40 with index 4. A row cut down to nothing takes the mark
  // even if it is too wide.
  void append_overflow() {
    out_.elided = true;
    if (!job_.wrap.overflow) return;
    char32_t mark = *job_.wrap.overflow;
    std::uint32_t section = row_.empty() ? row_section_ : row_.back().section;
    std::uint32_t first_cut =
        row_.empty() ? static_cast<std::uint32_t>(row_char_begin_) : row_.back().char_index + 1;
    while (!row_.empty() && is_space(row_.back().c))
      row_.pop_back();
    for (;;) {
      if (!row_.empty()) section = row_.back().section;
      float adv = metrics_.advance(faces_[section], mark);
      float end = visible_width(row_);
      if (row_.empty() || end + adv <= max_width_ + kFitSlack) {
        PlacedGlyph g;
        g.x = end;
        g.advance = adv;
        g.c = mark;
        g.section = section;
        g.char_index = row_.empty() ? first_cut : row_.back().char_index + 1;
        g.is_overflow = true;
        row_.push_back(g);
        return;
      }
      row_.pop_back();
      while (!row_.empty() && is_space(row_.back().c))
        row_.pop_back();
    }
  }

  // More text follows but the row limit is reached: the last row shows the mark.
  void mark_last_row_cut() {
    out_.elided = true;
    if (out_.rows.empty()) return;
    GalleyRow& last = out_.rows.back();
    if (last.glyph_end > last.glyph_begin && out_.glyphs[last.glyph_end - 1].is_overflow) return;
    // Reopens the closed row: its glyphs are the tail of out_.glyphs, so they can move back into
    // row_. The row must be popped before finish_row, which would otherwise find the galley full
    // and call back here.
    row_.assign(out_.glyphs.begin() + last.glyph_begin, out_.glyphs.begin() + last.glyph_end);
    out_.glyphs.resize(last.glyph_begin);
    row_char_begin_ = last.char_begin;
    out_.rows.pop_back();
    finish_row(true);
  }

  const LayoutJob& job_;
  FontMetrics& metrics_;
  const std::vector<std::uint32_t>& faces_;
  Galley& out_;
  float max_width_ = kUnbounded;

  std::vector<PlacedGlyph> row_;
  std::vector<Item> row_items_;
  float x_ = 0;
  std::size_t last_break_ = 0;  // a break may fall before row_[last_break_]
  bool overrun_ = false;
  bool from_wrap_ = false;
  std::size_t row_char_begin_ = 0;
  std::uint32_t row_section_ = 0;
};

// Rows align within the widest row, not the wrap width: beside a row of 100, one of 60 moves by 20
// when centred and by 40 at the right. Glyphs shift in place, so this must run once per galley.
void align_rows(Galley& g, HAlign halign) {
  float y = 0;
  g.width = 0;
  for (const GalleyRow& r : g.rows)
    g.width = std::max(g.width, r.width);
  for (GalleyRow& r : g.rows) {
    float dx = 0;
    if (halign == HAlign::Center) dx = (g.width - r.width) * 0.5f;
    if (halign == HAlign::Right) dx = g.width - r.width;
    r.x = dx;
    r.y = y;
    y += r.height;
    for (std::uint32_t i = r.glyph_begin; i < r.glyph_end; ++i)
      g.glyphs[i].x += dx;
  }
  g.height = y;
}

}  // namespace

void LayoutJob::append(std::string_view piece, float leading_space, const TextFormat& format) {
  Section s;
  s.leading_space = leading_space;
  s.byte_begin = text.size();
  text.append(piece);
  s.byte_end = text.size();
  s.format = format;
  sections.push_back(s);
}

LayoutJob LayoutJob::simple(std::string_view text, const TextFormat& format, float max_width) {
  LayoutJob job;
  job.append(text, 0.0f, format);
  job.wrap.max_width = max_width;
  return job;
}

// Wrapped rows are joined with a newline too, so the result can hold more line breaks than the job
// text.
std::string Galley::shown_text() const {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    for (std::uint32_t i = rows[r].glyph_begin; i < rows[r].glyph_end; ++i)
      append_utf8(out, glyphs[i].c);
  }
  return out;
}

Galley layout_text(const LayoutJob& job, FontMetrics& metrics) {
  Galley g;
  g.char_count = decoded_length(job.text);
  std::vector<std::uint32_t> faces;
  faces.reserve(job.sections.size());
  for (const Section& s : job.sections) {
    std::uint32_t f = metrics.face(s.format.family, s.format.size);
    faces.push_back(f);
    g.formats.push_back(s.format);
    g.line_heights.push_back(metrics.line_height(f));
  }
  // The builder needs room for at least one row, so a limit of zero is answered here with no rows.
  if (job.wrap.max_rows == 0) {
    g.elided = g.char_count > 0;
    return g;
  }
  if (job.sections.empty()) {
    g.rows.push_back(GalleyRow{});
    return g;
  }
  std::vector<Item> items = decode_items(job, metrics, faces);
  RowBuilder rows(job, metrics, faces, g);
  bool going = true;
  for (const Item& it : items) {
    if (!(going = rows.add(it))) break;
  }
  if (going) rows.finish();
  align_rows(g, job.halign);
  return g;
}

float text_width(FontMetrics& metrics, std::string_view text, Family family, float size) {
  std::uint32_t face = metrics.face(family, size);
  float w = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = decode_utf8(text, pos);
    if (c == '\t') c = ' ';
    w += metrics.advance(face, c);
  }
  return w;
}

std::string ellipsize_text(FontMetrics& metrics, std::string_view text, Family family, float size,
                           float max_width) {
  TextFormat fmt;
  fmt.family = family;
  fmt.size = size;
  auto width_of = [&](std::string_view t) {
    return layout_text(LayoutJob::simple(t, fmt), metrics).width;
  };
  if (width_of(text) <= max_width) return std::string(text);
  std::size_t count = decoded_length(text);
  auto candidate = [&](std::size_t n) {
    std::string s(utf8_prefix(text, n));
    append_utf8(s, kEllipsis);
    return s;
  };
  // Widths grow with n, so the largest n that fits is found by bisection:
  // lo fits (or is 0), hi does not.
  std::size_t lo = 0, hi = count;
  // With seven 10-point glyphs, a 10-point mark and a width of 50, mid goes 3 (40, fits), 5 (60,
  // too wide), 4 (50, fits), and four characters stay. hi can start at count untested, as the full
  // text was too wide even without a mark.
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (width_of(candidate(mid)) <= max_width) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) {
    std::string mark;
    append_utf8(mark, kEllipsis);
    return mark;
  }
  return candidate(lo);
}

}  // namespace velmora::kit
