/*
 * Sets the stored widths of chosen columns in a view, in units of the character width ch. A
 * column's entry is either cleared, set to a small minimum, or fitted to its longest value and its
 * header. Fitting may also spread long text over several lines and turn on wrapping for that
 * column.
 */
#include "grid_model/width_mode.hpp"

#include <algorithm>
#include <cmath>

#include "core/sat_cast.hpp"
#include "core/unicode.hpp"
#include "frame/cast.hpp"
#include "frame/text_kernels.hpp"
#include "numparse/number_format.hpp"

namespace velmora::grid {
namespace {

constexpr float kLineHeight = 18.0f;  // per unit of table-text scale

std::uint32_t ceil_u32(double v) {
  return sat_cast<std::uint32_t>(std::ceil(v));
}

// Lines a text column of longest value `b` characters is spread over.
std::uint32_t fit_line_count(std::uint8_t row_lines, double ch, std::uint32_t b, double h_auto,
                             double h_fit) {
  // With L lines the text is ch * b / L wide and h * L / aspect tall, so L = sqrt(ch * b / h)
  // gives the wanted aspect. For ch 8, b 400 and h 36 that is 9.4, hence 10 lines; the automatic
  // case stops at 3. An empty column gives 0 there, which the caller treats as no wrapping.
  if (row_lines == 255) return std::max(1u, ceil_u32(std::sqrt(ch * b / h_fit)));
  if (row_lines == 0) return std::min(3u, ceil_u32(std::sqrt(ch * b / h_auto)));
  return row_lines;
}

}  // namespace

// Reads every value of the column, casting other types to text first. Nulls are skipped and
// characters are counted, not bytes; a missing column or a cast that yields no text gives 0.
std::uint32_t longest_value_chars(const buffer::TableBuffer& table, std::size_t column) {
  if (!table.frame || column >= table.frame->width()) return 0;
  const frame::Column& col = table.frame->column(column);
  const frame::Column text = col.type() == frame::DataType::Utf8 ? col : frame::cast_to_string(col);
  if (text.type() != frame::DataType::Utf8) return 0;
  std::size_t longest = 0;
  for (const frame::ChunkPtr& chunk : text.chunks()) {
    for (std::size_t i = 0; i < chunk->length; ++i) {
      if (!chunk->is_valid(i)) continue;
      longest = std::max(longest, frame::utf8_char_count(chunk->text(i)));
    }
  }
  return static_cast<std::uint32_t>(std::min<std::size_t>(longest, UINT32_MAX));
}

void apply_width_mode(view::ViewSpec& view, const WidthInputs& inputs,
                      std::span<const std::uint64_t> columns, WidthMode mode, float ch, float scale,
                      float auto_wrap_aspect, float fit_wrap_aspect) {
  // Written as a negation so that NaN is turned away too; ch is a divisor below.
  if (!(ch > 0.0f)) return;
  // Extra room in characters: at scale 1 and ch 8 it is 46 / 8 = 5.75.
  const double k = (34.0 * scale + 12.0) / ch;
  const double h_auto = static_cast<double>(auto_wrap_aspect) * kLineHeight * scale;
  const double h_fit = static_cast<double>(fit_wrap_aspect) * kLineHeight * scale;
  for (std::uint64_t c : columns) {
    if (c >= view.col_widths.size()) continue;
    std::optional<view::ColumnWidth>& entry = view.col_widths[c];
    switch (mode) {
      case WidthMode::Auto:
        entry.reset();
        break;
      case WidthMode::Minimum: {
        // Starts from the existing entry, so its other fields survive the change of mode.
        view::ColumnWidth w = entry.value_or(view::ColumnWidth{});
        w.source = view::WidthSource::Minimum;
        w.ch = (14.0f * scale + 6.0f + ch) / ch;
        entry = w;
        break;
      }
      case WidthMode::FitToData: {
        // A sample's max_len spares the scan of the whole column.
        const std::uint32_t b = inputs.samples && c < inputs.samples->size()
                                    ? (*inputs.samples)[c].max_len
                                    : longest_value_chars(inputs.table, c);
        const std::uint32_t header =
            c < inputs.table.names.size()
                ? static_cast<std::uint32_t>(scalar_count(inputs.table.names[c]))
                : 0;
        const bool numeric = inputs.table.frame && c < inputs.table.frame->width() &&
                             numparse::column_kind(inputs.table.frame->column(c).type()) ==
                                 numparse::ColumnKind::Number;
        std::uint32_t width = std::max(header, b);
        if (!numeric) {
          const std::uint32_t lines = fit_line_count(view.row_lines, ch, b, h_auto, h_fit);
          if (lines > 1) {
            if (c < view.col_wrap.size()) view.col_wrap[c] = true;
            // The header may take two lines: with b 90 on 3 lines and a header of 40, the width is
            // max(30, 20) = 30.
            width = std::max(ceil_u32(static_cast<double>(b) / lines),
                             ceil_u32(static_cast<double>(header) / 2.0));
          }
        }
        entry = view::ColumnWidth{view::WidthSource::Fit, b,
                                  static_cast<float>(static_cast<double>(width) + k)};
        break;
      }
    }
  }
}

}  // namespace velmora::grid
