// Writes the wide and huge-cell benchmark files, the same bytes on every run:
//   gen_wide_cells grid COLS ROWS FILE   header c0..c{COLS-1}, ROWS rows of
//                                        numbers with three decimals
//   gen_wide_cells cell BYTES FILE       a 3-column file whose second line
//                                        holds one field of BYTES letters
//   gen_wide_cells cells COLS ROWS BYTES FILE
//                                        COLS x ROWS cells of BYTES letters
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long long state = 88172645463325252ull;
static unsigned long long next(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// A run of lower-case words separated by spaces, so wrapping has places to break.
static void put_text(FILE* f, unsigned long long bytes) {
  static char buf[1 << 16];
  while (bytes > 0) {
    size_t n = bytes < sizeof buf ? (size_t)bytes : sizeof buf;
    for (size_t i = 0; i < n; ++i) {
      unsigned long long r = next();
      buf[i] = (r % 7 == 0) ? ' ' : (char)('a' + (r >> 8) % 26);
    }
    fwrite(buf, 1, n, f);
    bytes -= n;
  }
}

// The header line: PREFIX0,PREFIX1,...
static void put_header(FILE* f, char prefix, long cols) {
  for (long c = 0; c < cols; ++c)
    fprintf(f, "%s%c%ld", c ? "," : "", prefix, c);
  fputc('\n', f);
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "grid") == 0) {
    long cols = atol(argv[2]), rows = atol(argv[3]);
    FILE* f = fopen(argv[4], "wb");
    if (!f) return 1;
    put_header(f, 'c', cols);
    for (long r = 0; r < rows; ++r) {
      for (long c = 0; c < cols; ++c) {
        long v = (long)(next() % 1999999) - 999999;
        long a = v < 0 ? -v : v;
        fprintf(f, "%s%s%ld.%03ld", c ? "," : "", v < 0 ? "-" : "", a / 1000, a % 1000);
      }
      fputc('\n', f);
    }
    return fclose(f) != 0;
  }
  if (argc == 4 && strcmp(argv[1], "cell") == 0) {
    unsigned long long bytes = strtoull(argv[2], 0, 10);
    FILE* f = fopen(argv[3], "wb");
    if (!f) return 1;
    fputs("id,text,note\n1,", f);
    put_text(f, bytes);
    fputs(",first\n", f);
    for (int r = 2; r <= 100; ++r)
      fprintf(f, "%d,short text %d,row %d\n", r, r, r);
    return fclose(f) != 0;
  }
  if (argc == 6 && strcmp(argv[1], "cells") == 0) {
    long cols = atol(argv[2]), rows = atol(argv[3]);
    unsigned long long bytes = strtoull(argv[4], 0, 10);
    FILE* f = fopen(argv[5], "wb");
    if (!f) return 1;
    put_header(f, 't', cols);
    for (long r = 0; r < rows; ++r) {
      for (long c = 0; c < cols; ++c) {
        if (c) fputc(',', f);
        put_text(f, bytes);
      }
      fputc('\n', f);
    }
    return fclose(f) != 0;
  }
  fputs(
      "usage: gen_wide_cells grid COLS ROWS FILE | cell BYTES FILE | cells COLS ROWS BYTES FILE\n",
      stderr);
  return 2;
}
