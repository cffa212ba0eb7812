#!/usr/bin/env bash
# End-to-end checks of copying whole tables in the real program under Xvfb.
# Usage: copy_test.sh CASE VELMORA SHOTS_DIR
#   20mb   Ctrl+A, Ctrl+C on a 20 MB file with tabs, quotes and line breaks in cells
#   big    the same on the 10 M-row reference file
#   floats Ctrl+A, Ctrl+C on a column of floats with up to 17 digits, which the
#          grid shows rounded: every copied value reads back (python3) as the
#          file's value
# Each time the program stays alive, every frame while the copy runs takes
# at most 50 ms, and two reads of the clipboard (by xclip) give exactly the
# bytes copy_tsv.py writes from the same file.
set -euo pipefail
here=$(dirname "$0")
source "$here/lib.sh"
e2e_program_case "$@"

# Waits until the clipboard is served by the program (its targets include
# TIMESTAMP, which xclip's own do not), at most $1 seconds.
wait_owned_by_program() {
  local i
  for i in $(seq 1 $(($1 * 5))); do
    if timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx TIMESTAMP; then
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || e2e_die "the program ended during the copy"
    sleep 0.2
  done
  e2e_die "the copy did not reach the clipboard within $1 s"
}

# copy_whole_table FILE NAME: loads FILE, copies every cell and checks it.
copy_whole_table() {
  local file=$1 name=$2 want got first last stats over marker_pid want_pid
  # The expected text's digest, worked out while the program loads; kept
  # beside the screenshots for a file of the same name, size and time and
  # this script.
  local cache
  cache="$shots/../copy-digests/$(basename "$file")-$(stat -c %s-%Y "$file")-$(md5sum <"$here/copy_tsv.py" | cut -c1-8)"
  if [ -s "$cache" ]; then
    cp "$cache" "$E2E_TMP/want"
    true &
  else
    python3 "$here/copy_tsv.py" "$file" >"$E2E_TMP/want" &
  fi
  want_pid=$!
  e2e_start "$velmora" "$file"
  e2e_wait_title "$name"
  e2e_wait_last_trace 'load=done' 240
  # The numbers are typed after the load; the copy shows them typed.
  e2e_wait_cpu_idle 120
  # Something else owns the clipboard first, so the check below sees ours.
  printf 'before' | xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
  marker_pid=$!
  e2e_wait_clipboard before
  e2e_key ctrl+a
  e2e_wait_quiet
  first=$(e2e_trace_frames)
  local t0=$EPOCHREALTIME
  e2e_key ctrl+c
  e2e_wait_drawn "$first"  # a frame of the running copy
  import -window root "$shots/copy-$case_name-running.png" || true
  wait_owned_by_program 300
  local t1=$EPOCHREALTIME
  last=$(e2e_trace_frames)
  kill "$marker_pid" 2>/dev/null || true  # it ended when the program took the clipboard
  wait "$marker_pid" 2>/dev/null || true
  stats=$(grep '^velmora-trace' "$E2E_ERR" | sed -n "$((first + 1)),${last}p" |
    sed 's/.*update_ms=\([0-9.]*\).*/\1/' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "frames=0"; exit } printf "frames=%d median=%.3f max=%.3f\n", NR, v[int((NR + 1) / 2)], v[NR] }')
  over=$(grep '^velmora-trace' "$E2E_ERR" | sed -n "$((first + 1)),${last}p" |
    awk '{ split($3, a, "="); if (a[2] + 0 > 50) n++ } END { print n + 0 }')
  echo "copy of $name: $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s until served; $stats frames_over_50ms=$over (load average $(cut -d' ' -f1 /proc/loadavg))"
  [ "$over" = 0 ] || e2e_die "$over frames took more than 50 ms while the copy ran"
  e2e_screenshot "$shots/copy-$case_name-done.png"
  wait "$want_pid" || e2e_die "copy_tsv.py failed"
  want=$(cat "$E2E_TMP/want")
  mkdir -p "$(dirname "$cache")"
  cp "$E2E_TMP/want" "$cache"
  for reader in first second; do
    got=$(timeout 300 xclip -o -selection clipboard | python3 "$here/copy_tsv.py" --digest-stdin)
    [ "$got" = "$want" ] || e2e_die "the $reader read of the clipboard gives '$got', expected '$want'"
  done
  kill -0 "$E2E_PID" 2>/dev/null || e2e_die "the program ended"
  e2e_quit
}

# copy_floats: loads a column of long floats, copies it and compares the
# clipboard with the file value by value.
copy_floats() {
  local file="$data/floats.csv" report
  python3 "$here/copy_tsv.py" --gen-floats 5000 "$file"
  e2e_start "$velmora" "$file"
  e2e_wait_title floats.csv
  e2e_wait_last_trace 'load=done' 60
  e2e_wait_cpu_idle 60
  e2e_screenshot "$shots/copy-floats-grid.png"
  e2e_key ctrl+a
  e2e_wait_quiet
  e2e_key ctrl+c
  e2e_until "$E2E_WAIT" e2e_clipboard_lines 5000 || e2e_die "the copy did not reach the clipboard"
  report=$(timeout 30 xclip -o -selection clipboard | python3 "$here/copy_tsv.py" --check-floats "$file") ||
    e2e_die "copied floats differ from the file: $report"
  echo "copy of floats.csv: 5000 values read back exactly"
  e2e_quit
}

e2e_clipboard_lines() { [ "$(e2e_clipboard | wc -l)" -eq $(($1 - 1)) ]; }

case "$case_name" in
  floats) copy_floats ;;
  20mb)
    python3 "$here/copy_tsv.py" --gen 320000 "$data/tricky.csv"
    copy_whole_table "$data/tricky.csv" tricky.csv
    ;;
  big)
    e2e_big_file
    copy_whole_table "$big" "$(basename "$big")"
    ;;
  *) e2e_die "unknown case $case_name" ;;
esac
