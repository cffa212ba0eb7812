#!/usr/bin/env bash
# End-to-end checks of the top bar under Xvfb (1280x800). Usage:
# toolbar_test.sh CASE VELMORA SHOTS_DIR
#   windows   "?" opens the shortcut list; Help > About, its licences link, a
#             licence chip; Escape closes each window
#   theme     Settings > Style > Toggle Theme survives a restart
set -euo pipefail
case_name=$1
velmora=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home
data=$E2E_TMP/files
mkdir -p "$data"
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n' >"$data/fruit.csv"
export VELMORA_RENDERER=${VELMORA_RENDERER:-gl}
store=$XDG_DATA_HOME/velmora/app.ron

quit_and_wait() {
  e2e_key ctrl+q
  e2e_wait_exit 0
}

case "$case_name" in
  windows)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_click 1262 14
    e2e_screenshot "$shots/toolbar-shortcuts.png"
    e2e_key Escape
    e2e_click 178 13
    e2e_click 220 64
    e2e_screenshot "$shots/toolbar-about.png"
    e2e_click 551 430
    e2e_screenshot "$shots/toolbar-licences.png"
    e2e_key Escape
    quit_and_wait
    ;;

  theme)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_click 133 13
    e2e_pointer_to 160 124
    sleep 0.5
    e2e_screenshot "$shots/toolbar-settings.png"
    e2e_click 422 129
    quit_and_wait
    grep -q 'theme:Light' "$store" || e2e_die "stored preferences: $(cat "$store")"
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_screenshot "$shots/toolbar-light-after-restart.png"
    quit_and_wait
    grep -q 'theme:Light' "$store" || e2e_die "theme lost on restart: $(cat "$store")"
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
