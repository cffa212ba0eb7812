#!/usr/bin/env bash
# End-to-end checks of the top bar under Xvfb (1280x800). Usage:
# toolbar_test.sh CASE VELMORA SHOTS_DIR
#   windows   "?" opens the shortcut list; Help > About, its licences link, the
#             ISC chip lists libsodium, whose opened text is selected and
#             copied; Escape closes each window
#   theme     Settings > Style > Toggle Theme survives a restart
#   settings  Settings > Style > Toggle Density and a typed UI Size of 125%
#             survive a restart
#   recent    File > Open Recent reopens a closed file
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

# Holds Ctrl while KEY is pressed, slowly enough for a text field to see the
# chord within one frame.
ctrl_chord() {
  xdotool keydown ctrl
  sleep 0.2
  xdotool key "$1"
  sleep 0.2
  xdotool keyup ctrl
  sleep 0.2
}

# The stored preferences record must hold every given field text.
expect_prefs() {
  local want
  for want in "$@"; do
    grep -q "$want" "$store" || e2e_die "$want not in the stored preferences: $(cat "$store")"
  done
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
    # The ISC chip leaves the ISC entries, libsodium first; its opened text
    # is a read-only field: select all, copy, and the clipboard holds it.
    e2e_click 660 184
    e2e_click 500 248
    e2e_click 500 330
    ctrl_chord a
    ctrl_chord c
    copied=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    case "$copied" in
      *"Upstream-Name: sodium"*"Permission to use, copy, modify"*) ;;
      *) e2e_die "copied licence text: ${copied:0:200}" ;;
    esac
    e2e_screenshot "$shots/toolbar-licence-isc-copied.png"
    e2e_key Escape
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

  settings)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_click 133 13
    e2e_pointer_to 160 124
    sleep 0.5
    e2e_click 424 153
    # Ctrl+click turns the UI Size drag field into a text field.
    e2e_click 133 13
    e2e_pointer_to 188 79
    xdotool keydown ctrl click 1 keyup ctrl
    sleep 0.3
    xdotool type --delay 60 125
    xdotool key Return
    sleep 0.5
    e2e_screenshot "$shots/toolbar-settings-density-scale.png"
    e2e_key Escape
    quit_and_wait
    expect_prefs 'density:Comfortable' 'interface_scale:1.25'
    # The session brings the tab back; no argument, or it would open twice.
    e2e_start "$velmora"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_sleep_until 2
    e2e_screenshot "$shots/toolbar-density-scale-after-restart.png"
    quit_and_wait
    expect_prefs 'density:Comfortable' 'interface_scale:1.25'
    ;;

  recent)
    printf 'a,b\n1,2\n' >"$data/other.csv"
    e2e_start "$velmora" "$data/fruit.csv" "$data/other.csv"
    e2e_wait_title "Velmora — other.csv"
    e2e_key ctrl+w
    e2e_key ctrl+w
    for _ in $(seq 1 50); do
      case "$(e2e_title)" in *.csv*) sleep 0.1 ;; *) break ;; esac
    done
    title=$(e2e_title)
    case "$title" in *.csv*) e2e_die "tabs still open: $title" ;; esac
    e2e_click 21 13
    e2e_pointer_to 60 84
    sleep 0.5
    e2e_screenshot "$shots/toolbar-open-recent.png"
    # Most recent first: other.csv, then fruit.csv.
    e2e_click 240 113
    e2e_wait_title "Velmora — fruit.csv"
    quit_and_wait
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
