#!/usr/bin/env bash
# End-to-end checks of the rules, search and status panels under Xvfb.
# Usage: panels_test.sh CASE VELMORA SHOTS_DIR
#   search   Ctrl+F, a regular expression typed and switched on, the counter; the
#            query and the switch are in the saved session
set -euo pipefail
case_name=$1
velmora=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home
data=$E2E_TMP/files
mkdir -p "$data"
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n3,plum,0.75\n4,peach,3\n' >"$data/fruit.csv"
session=$XDG_DATA_HOME/velmora/session/1.ron
export VELMORA_RENDERER=${VELMORA_RENDERER:-gl}

quit_and_wait() {
  e2e_key ctrl+q
  e2e_wait_exit 0
}

# The window is 1280 x 800 points; the status bar is the bottom 30 and the
# rules and search row the 30 above it.
row_y=755
case "$case_name" in
  search)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_key ctrl+f
    sleep 1
    xdotool type --delay 40 'p[el]'
    # ".*" is the second switch right of the next-match button.
    e2e_click 801 $row_y
    e2e_screenshot "$shots/panels-search.png"
    quit_and_wait
    grep -q 'query: "p\[el\]"' "$session" || e2e_die "query not saved: $(grep -n query "$session")"
    grep -q 'regex: true' "$session" || e2e_die "regex switch not saved"
    ;;
  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
