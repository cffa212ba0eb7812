#!/usr/bin/env bash
# Start-up against the floor: in each round a bare SDL2 + GL window (one
# clear, one swap) and then each given build of the program on FILE, every one
# from a fresh HOME, under the current DISPLAY. Prints each build's median
# seconds from exec to its first frame that draws rows (the trace's `t`),
# the bare window's median to its first swap, and the median of the per-round
# ratios. Interleaving keeps a busy machine's swings in both sides of a pair;
# the builds take turns in reverse order every other round, since the first
# run after the bare window is measurably slower than the next.
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_startup.sh BARE_SDL_C FILE ROUNDS VELMORA...
# BARE_SDL_C is the floor's source (bare_sdl.c of the shared bench folder).
set -euo pipefail
bare_src=$1
file=$2
rounds=$3
shift 3
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
gcc -O2 -o "$tmp/bare_sdl" "$bare_src" $(pkg-config --cflags --libs sdl2) -lGL

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# Seconds from exec to the first traced frame with rows, or empty.
first_rows() {
  local home=$tmp/home trace=$tmp/trace
  rm -rf "$home" && mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/d XDG_CONFIG_HOME=$home/c VELMORA_RENDERER=gl VELMORA_TRACE=1 \
    "$1" "$file" 2>"$trace" >/dev/null &
  pid=$!
  for _ in $(seq 400); do
    grep -q 'rows=[1-9]' "$trace" 2>/dev/null && break
    sleep 0.025
  done
  grep -m1 'rows=[1-9]' "$trace" | sed -n 's/.* t=\([0-9.]*\).*/\1/p' || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

: >"$tmp/bare"
for b in $(seq $#); do : >"$tmp/v$b" && : >"$tmp/r$b"; done
builds=("$@")
for round in $(seq "$rounds"); do
  bare=$("$tmp/bare_sdl" | sed -n 's/bare t=//p')
  echo "$bare" >>"$tmp/bare"
  order=$(seq $#)
  [ $((round % 2)) -eq 0 ] && order=$(seq $# -1 1)
  for b in $order; do
    velmora=${builds[b - 1]}
    t=$(first_rows "$velmora")
    sleep 0.5
    [ -n "$t" ] || continue
    echo "$t" >>"$tmp/v$b"
    awk -v v="$t" -v f="$bare" 'BEGIN { printf "%.4f\n", v / f }' >>"$tmp/r$b"
  done
done
echo "bare first swap: median $(median <"$tmp/bare") s over $rounds rounds"
b=0
for velmora in "$@"; do
  b=$((b + 1))
  echo "$velmora: first rows median $(median <"$tmp/v$b") s; ratio median $(median <"$tmp/r$b")" \
    "(min $(sort -n "$tmp/r$b" | head -1), max $(sort -n "$tmp/r$b" | tail -1), $(wc -l <"$tmp/r$b") pairs)"
done
