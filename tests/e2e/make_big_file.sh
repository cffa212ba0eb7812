#!/usr/bin/env bash
# Makes the 10 M-row reference file for the big cases, once per build folder:
#   make_big_file.sh GENERATOR OUT
# Nothing to do when VELMORA_BIG_FILE names a readable file (the cases use
# that one) or OUT is already there. The file appears under its name only
# once complete, and a lock keeps two runs from writing it at once.
set -euo pipefail
gen=$1
out=$2
if [ -n "${VELMORA_BIG_FILE:-}" ] && [ -r "$VELMORA_BIG_FILE" ]; then
  echo "using $VELMORA_BIG_FILE"
  exit 0
fi
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
if [ -s "$out" ]; then
  echo "cached: $out"
  exit 0
fi
tmp=$out.partial
start=$(date +%s)
"$gen" 10000000 >"$tmp"
mv "$tmp" "$out"
echo "made $out ($(stat -c %s "$out") bytes) in $(($(date +%s) - start)) s"
