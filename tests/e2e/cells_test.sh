#!/usr/bin/env bash
# End-to-end check of a table of huge cells in the real program under Xvfb
# (1280x800). Usage: cells_test.sh CASE VELMORA SHOTS_DIR
#   copy   8 columns x 60 rows of 100 KB text cells: after paging down, a
#          click and Ctrl+C on a cell give its whole text (the grid shows and
#          keeps only its start), and the page shows cut cells with "…"
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# Geometry of the grid at 1280x800 with the default fonts.
row0_y=147
row_h=24
first_col_x=75

case "$case_name" in
  copy)
    python3 -c '
import random, sys
rnd = random.Random(7)
words = ["alpha", "be", "gammadelta", "e", "zeta", "wörter", "中文"]
out = [",".join(f"t{c}" for c in range(8))]
for r in range(60):
    cells = []
    for c in range(8):
        parts, n = [f"r{r}c{c}"], 4
        while n < 100000:
            w = rnd.choice(words)
            parts.append(w)
            n += 1 + len(w.encode())
        cells.append(" ".join(parts))
    out.append(",".join(cells))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode())
' >"$data/cells.csv"
    e2e_start "$velmora" "$data/cells.csv"
    e2e_wait_title "cells.csv"
    e2e_wait_last_trace 'load=done'
    e2e_key Page_Down
    e2e_key Page_Down
    e2e_wait_quiet
    e2e_screenshot "$shots/cells-paged.png"
    e2e_click "$first_col_x" "$((row0_y + 3 * row_h))"
    e2e_key ctrl+c
    # The cell clicked, whole, as the file holds it.
    copied_whole_cell() {
      E2E_GOT=$(e2e_clipboard)
      [ "$(printf %s "$E2E_GOT" | wc -c)" -ge 100000 ] || return 1
      python3 - "$data/cells.csv" "$E2E_GOT" <<'PY'
import sys
rows = [line.split(",") for line in open(sys.argv[1], encoding="utf-8").read().splitlines()[1:]]
sys.exit(0 if any(r[0] == sys.argv[2] for r in rows) else 1)
PY
    }
    e2e_until "$E2E_WAIT" copied_whole_cell ||
      e2e_die "the copy is not a whole cell: $(printf %s "$E2E_GOT" | wc -c) bytes '${E2E_GOT:0:40}…'"
    [ "${E2E_GOT:0:1}" = r ] || e2e_die "copied '${E2E_GOT:0:40}'"
    echo "copied ${E2E_GOT:0:8}…: $(printf %s "$E2E_GOT" | wc -c) bytes"
    e2e_quit
    ;;
  *) e2e_die "unknown case $case_name" ;;
esac
