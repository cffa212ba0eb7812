#!/usr/bin/env bash
# Frame times with each top-bar menu and window open, from the frame trace,
# under Xvfb (GL, 1280x800). The sequence runs twice: once right after the
# start, while FILE loads and its after-load jobs run, and once on the
# loaded tab. Each item is opened, the pointer moves over it for about two
# seconds (every move draws a frame), and Escape closes it. Run inside
# xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_top_bar.sh VELMORA FILE
# Prints, per pass and item: frames, median and max update_ms, load states
# seen. CONTROL=1 runs the same passes with nothing opened, to tell the
# frames the menus cost from those of the load itself. With TRACE_OUT set, the raw trace and the item marks are kept there.
set -euo pipefail
velmora=$1
file=$2
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1 HOME=$tmp/home XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME" "$XDG_DATA_HOME"

"$velmora" "$file" >/dev/null 2>"$tmp/trace" &
pid=$!
bench_find_window 100
[ -n "$wid" ] || { echo "no window" >&2; exit 1; }

# Seconds since the program started, on the clock the trace uses.
start_ticks=$(awk '{ print $22 }' "/proc/$pid/stat")
ticks=$(getconf CLK_TCK)
now() { awk -v s="$start_ticks" -v t="$ticks" '{ printf "%.3f", $1 - s / t }' /proc/uptime; }

marks=$tmp/marks
: >"$marks"
pointer() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { pointer "$1" "$2"; sleep 0.1; xdotool click 1; sleep 0.2; }
wiggle() {  # around (x, y) for about two seconds
  local i
  for i in $(seq 1 10); do
    pointer $(($1 + i % 3 * 4)) $(($2 + i % 2 * 4))
    sleep 0.2
  done
}
# item NAME ACTION...: opens with ACTION (a function), wiggles, closes.
item() {
  local name=$1 from
  shift
  from=$(now)
  "$@"
  local to
  to=$(now)
  xdotool key Escape
  sleep 0.2
  xdotool key Escape  # a submenu closes first, then its menu
  sleep 0.3
  echo "$pass $name $from $to" >>"$marks"
}
open_file() { click 21 13; wiggle 90 100; }
open_recent() { click 21 13; pointer 60 84; sleep 0.3; wiggle 280 90; }
open_edit() { click 53 13; wiggle 100 80; }
open_view() { click 88 13; wiggle 130 60; }
open_settings() { click 133 13; wiggle 200 150; }
open_style() { click 133 13; pointer 160 124; sleep 0.3; wiggle 450 150; }
open_help() { click 178 13; wiggle 230 60; }
open_about() { click 178 13; click 220 64; wiggle 640 400; }
open_licences() { click 178 13; click 220 64; click 551 430; wiggle 640 500; }
open_licence_text() {
  click 178 13; click 220 64; click 551 430; click 500 260; wiggle 640 500
  xdotool click 5 click 5 click 5
  sleep 0.3
}
open_shortcuts() { click 1262 14; wiggle 640 400; }
open_grid() { wiggle 640 400; }  # the control: no menu or window

sleep 0.5
for pass in loading loaded; do
  if [ "$pass" = loaded ]; then
    # Wait until the trace says the tab is done and its jobs are idle.
    for _ in $(seq 1 600); do
      tail -n 1 "$tmp/trace" | grep -q 'load=done' && break
      sleep 0.1
    done
    sleep 3
  fi
  items="file recent edit view settings style help about licences licence_text shortcuts"
  # CONTROL=1: the same timing with the pointer over the grid only.
  [ "${CONTROL:-0}" = 1 ] && items=$(printf 'grid %.0s' $(seq 1 11))
  for what in $items; do
    item "$what" "open_$what"
  done
done
xdotool key ctrl+q
wait "$pid" || true
pid=
if [ -n "${TRACE_OUT:-}" ]; then
  cp "$tmp/trace" "$TRACE_OUT.trace"
  cp "$marks" "$TRACE_OUT.marks"
fi

awk -v marks="$marks" '
  BEGIN {
    while ((getline line < marks) > 0) {
      split(line, f, " "); n++; pass[n] = f[1]; name[n] = f[2]; from[n] = f[3]; to[n] = f[4]
    }
  }
  /^velmora-trace / {
    ms = ""; t = ""; load = ""
    for (i = 2; i <= NF; i++) {
      split($i, kv, "=")
      if (kv[1] == "update_ms") ms = kv[2]
      if (kv[1] == "t") t = kv[2]
      if (kv[1] == "load") load = kv[2]
    }
    for (k = 1; k <= n; k++)
      if (t >= from[k] && t <= to[k]) { c = ++count[k]; v[k, c] = ms + 0; loads[k] = loads[k] " " load }
  }
  END {
    printf "%-8s %-13s %6s %9s %9s  %s\n", "pass", "item", "frames", "median", "max", "load states"
    for (k = 1; k <= n; k++) {
      c = count[k]; m = 0
      for (i = 1; i <= c; i++) { a[i] = v[k, i]; if (a[i] > m) m = a[i] }
      # insertion sort for the median
      for (i = 2; i <= c; i++) { x = a[i]; j = i - 1; while (j > 0 && a[j] > x) { a[j + 1] = a[j]; j-- } a[j + 1] = x }
      med = c == 0 ? 0 : (c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2)
      split(loads[k], ls, " "); delete seen; states = ""
      for (i in ls) if (!(ls[i] in seen)) { seen[ls[i]] = 1; states = states " " ls[i] }
      printf "%-8s %-13s %6d %9.2f %9.2f %s\n", pass[k], name[k], c, med, m, states
    }
  }' "$tmp/trace"
