#!/usr/bin/env bash
# update_frame while scrolling a sorted and grouped FILE, with the frame trace
# under Xvfb (GL, 1920x1080): the tab restored from a session sorted by
# SORT_COL and grouped by GROUP_COLS (comma-separated, outermost first), left
# to load and settle, then scrolled by wheel and page keys from the top, and
# (with DEEP=1) again after Ctrl+End and page keys up from the end, where
# every earlier group lies above the view. Prints frames, median, p99 and
# maximum update_ms of the scrolling frames and the program's peak RSS.
# Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/shell/measure_grouped_scroll.sh VELMORA FILE SORT_COL GROUP_COLS
set -euo pipefail
velmora=$1
file=$2
sort_col=$3
group_cols=$4
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1 DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME"
groups=""
IFS=, read -ra cols <<<"$group_cols"
for g in "${cols[@]}"; do groups="$groups(col: (name: \"$g\", ordinal: 0), enabled: true),"; done
bench_write_session "$XDG_DATA_HOME" "$file" "(col: (name: \"$sort_col\", ordinal: 0), dir: Asc, enabled: true)" \
  "${groups%,}"
"$velmora" 2>"$tmp/trace" &
pid=$!
bench_find_window 300
bench_wait_loaded "$tmp/trace" 2 6000 0.2
xdotool windowsize "$wid" 1920 1080 windowmove "$wid" 0 0
sleep 1
xdotool mousemove --window "$wid" 900 500
n=$(wc -l <"$tmp/trace")
for _ in $(seq 1 60); do xdotool click 5; sleep 0.03; done
for _ in $(seq 1 20); do xdotool key Page_Down; sleep 0.05; done
if [ -n "${DEEP:-}" ]; then
  xdotool key ctrl+End; sleep 1
  for _ in $(seq 1 20); do xdotool key Page_Up; sleep 0.05; done
  for _ in $(seq 1 40); do xdotool click 4; sleep 0.03; done
fi
sleep 0.5
tail -n +"$((n + 1))" "$tmp/trace" | sed -n 's/^velmora-trace .*update_ms=\([0-9.]*\).*/\1/p' | sort -n >"$tmp/u"
pct() { awk -v p="$1" '{ a[NR] = $1 } END { i = int(NR * p); if (i < 1) i = 1; print a[i] }' "$tmp/u"; }
echo "scrolling: $(wc -l <"$tmp/u") frames, update_ms median $(pct 0.5), p99 $(pct 0.99), max $(tail -n1 "$tmp/u"); peak RSS $(awk '/VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status") MiB"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
