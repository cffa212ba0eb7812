#!/usr/bin/env bash
# Copying a whole table against the floor of the clipboard: per run, the
# time and peak memory of the program's copy of every cell of FILE
# (velmora-bench copy: the tab's "copy" job on the loaded, typed table), then
# the time `xclip -i` takes to take the same bytes from a file and own the
# clipboard. Needs an X server; run inside xvfb-run:
#   xvfb-run -a bench/shell/measure_copy.sh VELMORA_BENCH FILE [RUNS]
# Prints one line per run and the medians; ratio = copy_s / xclip_s.
set -euo pipefail
bench=$1
file=$2
runs=${3:-3}
tmp=$(mktemp -d)
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }

# xclip -i forks into the background once it owns the clipboard; another
# owner ends that child (it exits when it loses the selection).
xclip_take() {
  local t0 t1 p
  t0=$EPOCHREALTIME
  xclip -i -selection clipboard "$1" >/dev/null 2>&1
  t1=$EPOCHREALTIME
  printf x | xclip -i -selection clipboard -quiet -l 1 >/dev/null 2>&1 &
  p=$!
  sleep 0.5
  xclip -o -selection clipboard >/dev/null 2>&1 || true
  wait "$p" 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

: >"$tmp/copy" >"$tmp/xclip" >"$tmp/ratio" >"$tmp/extra"
for run in $(seq 1 "$runs"); do
  json=$("$bench" copy "$file" --tsv "$tmp/text.tsv")
  sleep 10  # the same pause before each measured part
  xs=$(xclip_take "$tmp/text.tsv")
  rm -f "$tmp/text.tsv"
  cs=$(echo "$json" | field copy_s)
  ex=$(echo "$json" | field extra_per_text)
  ratio=$(awk -v a="$cs" -v b="$xs" 'BEGIN { printf "%.3f", a / b }')
  echo "run $run: $json xclip_s=$xs ratio=$ratio"
  echo "$cs" >>"$tmp/copy"
  echo "$xs" >>"$tmp/xclip"
  echo "$ratio" >>"$tmp/ratio"
  echo "$ex" >>"$tmp/extra"
  sleep 10
done
echo "median: copy_s=$(median <"$tmp/copy") xclip_s=$(median <"$tmp/xclip") ratio=$(median <"$tmp/ratio") extra_per_text=$(median <"$tmp/extra") (load average $(cut -d' ' -f1 /proc/loadavg))"
