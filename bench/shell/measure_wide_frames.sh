#!/usr/bin/env bash
# update_frame while scrolling very wide tables and tables of huge cells, with
# the frame trace under Xvfb (GL, 1280x800), and their load time against the
# 10 M-row reference file, per byte. Generates (once, into DIR) the files:
#   wide.csv    200,000 columns x 50 rows of numbers
#   square.csv  10,000 columns x 10,000 rows of numbers
#   cell50.csv  one 50 MB text field in the second line, 99 short rows
#   cells.csv   10 x 1,000 cells of 100 KB text
# Each is opened from the command line in a fresh home, left to load, then
# scrolled right (horizontal wheel) and down (wheel, page keys). Prints per
# file: frames, median, p99 and maximum update_ms of the scrolling frames,
# the longest frame while loading, and load_s / bytes as a ratio to the
# reference's (velmora-bench load, both in this run, medians of RUNS).
# Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_wide_frames.sh VELMORA VELMORA_BENCH REF DIR [RUNS]
set -euo pipefail
velmora=$1
bench=$2
ref=$3
dir=$4
runs=${5:-1}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1 DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
mkdir -p "$dir"
cc -O2 -o "$tmp/gen" "$here/gen_wide_cells.c"
[ -s "$dir/narrow.csv" ] || "$tmp/gen" grid 10 200000 "$dir/narrow.csv"
[ -s "$dir/wide.csv" ] || "$tmp/gen" grid 200000 50 "$dir/wide.csv"
[ -s "$dir/square.csv" ] || "$tmp/gen" grid 10000 10000 "$dir/square.csv"
[ -s "$dir/cell50.csv" ] || "$tmp/gen" cell 50000000 "$dir/cell50.csv"
[ -s "$dir/cells.csv" ] || "$tmp/gen" cells 10 1000 100000 "$dir/cells.csv"

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# load_s per byte of FILE, the median of RUNS loads through the real path.
load_per_byte() {
  local f=$1 bytes
  bytes=$(stat -L -c %s "$f")
  for _ in $(seq 1 "$runs"); do
    sleep 5
    "$bench" load "$f" | sed -n 's/.*"load_s":\([0-9.e+-]*\).*/\1/p'
  done | median | awk -v b="$bytes" '{ printf "%.6e", $1 / b }'
}

frames() {
  local f=$1 trace=$tmp/trace n
  export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
  rm -rf "$HOME" "$XDG_DATA_HOME"
  mkdir -p "$HOME"
  "$velmora" "$f" 2>"$trace" >/dev/null &
  pid=$!
  bench_find_window 300
  bench_wait_loaded "$trace" 2 3000 0.2
  local load_max
  load_max=$(sed -n 's/^velmora-trace .*update_ms=\([0-9.]*\).*/\1/p' "$trace" | sort -n | tail -n1)
  xdotool mousemove --window "$wid" 640 420
  sleep 0.5
  n=$(wc -l <"$trace")
  for _ in $(seq 1 60); do xdotool click 7; sleep 0.03; done
  for _ in $(seq 1 30); do xdotool click 5; sleep 0.03; done
  for _ in $(seq 1 10); do xdotool key Page_Down; sleep 0.05; done
  sleep 0.5
  import -window root "$dir/$(basename "$f" .csv).png" 2>/dev/null || true
  tail -n +"$((n + 1))" "$trace" | sed -n 's/^velmora-trace .*update_ms=\([0-9.]*\).*/\1/p' | sort -n >"$tmp/u"
  pct() { awk -v p="$1" '{ a[NR] = $1 } END { i = int(NR * p); if (i < 1) i = 1; print a[i] }' "$tmp/u"; }
  printf "%s: scrolling %d frames, update_ms median %s, p99 %s, max %s; loading max %s" \
    "$(basename "$f")" "$(wc -l <"$tmp/u")" "$(pct 0.5)" "$(pct 0.99)" "$(tail -n1 "$tmp/u")" "$load_max"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

ref_rate=$(load_per_byte "$ref")
for f in narrow wide square cell50 cells; do
  frames "$dir/$f.csv"
  rate=$(load_per_byte "$dir/$f.csv")
  awk -v a="$rate" -v b="$ref_rate" 'BEGIN { printf "; load per byte %.2f x the reference\n", a / b }'
done
