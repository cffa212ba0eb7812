// gen_csv.c - deterministic generator of a ~1 GB mixed-type CSV for load benchmarks.
// Build: gcc -O2 -o gen_csv gen_csv.c (the project builds it as velmora-gen-csv)
// Usage: ./gen_csv ROWS > file.csv (default ROWS = 10000000; NO_EMBEDDED_NL=1 for a variant
// without newlines in quotes)
// Columns: id,int_val,float_val,qty,date,ts,name,category,comment
//  - comment is always quoted; ~10% contain commas, ~1% embedded newline, ~1% doubled quotes ("").
//  - ~2% of int_val / float_val are empty (NULL).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t s = 0x9E3779B97F4A7C15ull;
static inline uint64_t rnd(void) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}
static inline uint32_t rn(uint32_t n) {
  return (uint32_t)(rnd() % n);
}

static const char* words[] = {"alpha",  "bravo",    "charlie", "delta",     "echo",    "foxtrot",
                              "golf",   "hotel",    "india",   "juliet",    "kilo",    "lima",
                              "mike",   "november", "oscar",   "papa",      "quebec",  "romeo",
                              "sierra", "tango",    "uniform", "victor",    "whiskey", "xray",
                              "yankee", "zulu",     "Zürich",  "São Paulo", "Kraków",  "naïve"};
static const char* cats[] = {"A", "B", "C", "D", "E", "north", "south", "east", "west", "misc"};
#define NW (sizeof(words) / sizeof(words[0]))
#define NC (sizeof(cats) / sizeof(cats[0]))

int main(int argc, char** argv) {
  long rows = argc > 1 ? atol(argv[1]) : 10000000L;
  int no_nl = getenv("NO_EMBEDDED_NL") != NULL;  // variant: replace embedded newlines by spaces
  static char buf[1 << 20];
  setvbuf(stdout, buf, _IOFBF, sizeof buf);
  fputs("id,int_val,float_val,qty,date,ts,name,category,comment\n", stdout);
  for (long i = 1; i <= rows; i++) {
    // id
    printf("%ld,", i);
    // int_val
    if (rn(50) == 0)
      putchar(',');
    else
      printf("%d,", (int)rn(2000001) - 1000000);
    // float_val
    if (rn(50) == 0)
      putchar(',');
    else
      printf("%.4f,", ((double)rnd() / (double)UINT64_MAX) * 200000.0 - 100000.0);
    // qty (small int, never empty)
    printf("%u,", rn(10000));
    // date
    int y = 2000 + rn(26), m = 1 + rn(12), d = 1 + rn(28);
    printf("%04d-%02d-%02d,", y, m, d);
    // ts
    printf("%04d-%02d-%02d %02d:%02d:%02d,", y, m, d, rn(24), rn(60), rn(60));
    // name (unquoted, 1-2 words)
    fputs(words[rn(NW)], stdout);
    if (rn(2)) {
      putchar(' ');
      fputs(words[rn(NW)], stdout);
    }
    putchar(',');
    // category
    fputs(cats[rn(NC)], stdout);
    putchar(',');
    // comment, quoted
    putchar('"');
    int nwords = 2 + rn(3);
    uint32_t kind = rn(100);
    for (int w = 0; w < nwords; w++) {
      if (w) {
        if (kind < 10 && w == 1)
          fputs(", ", stdout);  // comma inside quotes
        else if (kind == 10 && w == 1)
          fputs(no_nl ? " " : "\n", stdout);  // newline inside quotes
        else
          putchar(' ');
      }
      fputs(words[rn(NW)], stdout);
    }
    if (kind == 11) fputs(" \"\"quoted\"\" bit", stdout);  // escaped quotes
    fputs("\"\n", stdout);
  }
  return 0;
}
