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
#   hover     the "?" button's hover text appears under a pointer held still,
#             the window then draws nothing; the shortcuts window's backdrop
#             has faded in full when the window goes idle
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n' >"$data/fruit.csv"
store=$XDG_DATA_HOME/velmora/app.ron

# Holds Ctrl while KEY is pressed, each step in a frame of its own, so a text
# field sees Ctrl held when the key comes.
ctrl_chord() { e2e_holding ctrl xdotool key "$1"; }

# Waits until the clipboard's text matches the shell PATTERN; prints it.
clipboard_like() {
  E2E_GOT=$(e2e_clipboard)
  # shellcheck disable=SC2053
  [[ "$E2E_GOT" == $1 ]]
}
wait_clipboard_like() {
  E2E_GOT=
  e2e_until "$E2E_WAIT" clipboard_like "$1" || e2e_die "clipboard holds '${E2E_GOT:0:200}'"
  printf '%s' "$E2E_GOT"
}

# The pixels that differ between two screenshots inside GEOMETRY (WxH+X+Y).
pixels_changed() {
  convert "$1" -crop "$3" +repage "$E2E_TMP/crop-a.png"
  convert "$2" -crop "$3" +repage "$E2E_TMP/crop-b.png"
  compare -metric AE "$E2E_TMP/crop-a.png" "$E2E_TMP/crop-b.png" null: 2>&1 | cut -d' ' -f1 || true
}

case "$case_name" in
  hover)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_wait_quiet
    import -window root "$shots/toolbar-hover-before.png"
    # One motion event brings the pointer onto "?"; nothing moves after it.
    e2e_drawn_after e2e_pointer_to 1262 14
    sleep 1.5  # three times the hover delay
    e2e_wait_quiet
    e2e_idle_last || e2e_die "the window did not go idle with the hover text up"
    import -window root "$shots/toolbar-hover-still.png"
    echo "screenshot: $shots/toolbar-hover-still.png"
    # The hover text hangs below the top bar, left of the pointer.
    changed=$(pixels_changed "$shots/toolbar-hover-before.png" "$shots/toolbar-hover-still.png" \
      600x24+680+30)
    [ "${changed:-0}" -gt 200 ] || e2e_die "no hover text under the still pointer ($changed pixels changed)"
    frames=$(e2e_frames_drawn)
    sleep 2
    [ "$(e2e_frames_drawn)" = "$frames" ] || e2e_die "frames drawn while idle: $frames -> $(e2e_frames_drawn)"
    # The shortcuts window: once idle its backdrop is as dark as it gets; a
    # later frame (the pointer moved by one point) does not darken it more.
    e2e_click 1262 14
    e2e_wait_quiet
    import -window root "$shots/toolbar-backdrop-idle.png"
    e2e_settle_after e2e_pointer_to 1263 15
    import -window root "$shots/toolbar-backdrop-moved.png"
    for at in "40 400" "1200 700"; do
      a=$(e2e_pixel "$shots/toolbar-backdrop-idle.png" $at)
      b=$(e2e_pixel "$shots/toolbar-backdrop-moved.png" $at)
      [ "$a" = "$b" ] || e2e_die "the backdrop at ($at) was still fading when idle: $a, then $b"
    done
    echo "screenshot: $shots/toolbar-backdrop-idle.png"
    e2e_key Escape
    e2e_quit
    ;;

  windows)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_click 1262 14
    e2e_screenshot "$shots/toolbar-shortcuts.png"
    # The next click goes to the menu bar once the list has closed: a click
    # in the frame that closes it lands on its backdrop.
    e2e_settle_after e2e_key Escape
    e2e_click 178 13
    e2e_click 220 64
    e2e_screenshot "$shots/toolbar-about.png"
    e2e_click 551 430
    e2e_screenshot "$shots/toolbar-licences.png"
    # The ISC chip leaves the ISC entries, libsodium first; its opened text
    # is a read-only field: select all, copy, and the clipboard holds it.
    e2e_click 718 160
    e2e_click 500 272
    e2e_click 500 354
    ctrl_chord a
    ctrl_chord c
    wait_clipboard_like '*Upstream-Name: sodium*Permission to use, copy, modify*' >/dev/null
    e2e_screenshot "$shots/toolbar-licence-isc-copied.png"
    e2e_key Escape
    e2e_key Escape
    e2e_quit
    ;;

  theme)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_settle_after e2e_click 133 13
    e2e_settle_after e2e_pointer_to 160 124  # "Style" opens its submenu
    e2e_screenshot "$shots/toolbar-settings.png"
    e2e_click 422 129
    e2e_quit
    grep -q 'theme:Light' "$store" || e2e_die "stored preferences: $(cat "$store")"
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_screenshot "$shots/toolbar-light-after-restart.png"
    e2e_quit
    grep -q 'theme:Light' "$store" || e2e_die "theme lost on restart: $(cat "$store")"
    ;;

  settings)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_settle_after e2e_click 133 13
    e2e_settle_after e2e_pointer_to 160 124  # "Style" opens its submenu
    e2e_settle_after e2e_click 424 153
    # Ctrl+click turns the UI Size drag field into a text field.
    e2e_settle_after e2e_click 133 13
    e2e_settle_after e2e_pointer_to 188 79
    # Ctrl held in frames of its own around the click: pressed and let go
    # within one frame, the field would see a plain click.
    e2e_drawn_after xdotool keydown ctrl
    e2e_settle_after xdotool click 1
    e2e_drawn_after xdotool keyup ctrl
    xdotool type --delay 60 125
    e2e_settle_after xdotool key Return
    e2e_screenshot "$shots/toolbar-settings-density-scale.png"
    e2e_key Escape
    e2e_quit
    e2e_expect_prefs "$store" 'density:Comfortable' 'interface_scale:1.25'
    # The session brings the tab back; no argument, or it would open twice.
    e2e_start "$velmora"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_wait_trace 'rows=[1-9]'
    e2e_wait_settled 0
    e2e_screenshot "$shots/toolbar-density-scale-after-restart.png"
    e2e_quit
    e2e_expect_prefs "$store" 'density:Comfortable' 'interface_scale:1.25'
    ;;

  recent)
    printf 'a,b\n1,2\n' >"$data/other.csv"
    e2e_start "$velmora" "$data/fruit.csv" "$data/other.csv"
    e2e_wait_title "Velmora — other.csv"
    e2e_key ctrl+w
    e2e_key ctrl+w
    e2e_wait_title_lacks .csv
    e2e_settle_after e2e_click 21 13
    e2e_settle_after e2e_pointer_to 60 84  # "Open Recent" opens its submenu
    e2e_screenshot "$shots/toolbar-open-recent.png"
    # Most recent first: other.csv, then fruit.csv.
    e2e_click 240 113
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
