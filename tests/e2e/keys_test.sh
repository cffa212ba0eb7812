#!/usr/bin/env bash
# End-to-end checks of keys in menus and the grid under Xvfb (1280x800).
# Usage: keys_test.sh CASE VELMORA SHOTS_DIR
#   columns      the Columns menu from the keyboard: Down, then Space hides the
#                first column and closes the menu (3 of 4 columns copied)
#   settings     in the Settings menu, Down four times, Up, then Space ticks
#                "Automatically check for updates" off (stored preferences);
#                Enter on "Compact Numbers" ticks it on
#   grid-arrows  with no menu open the arrows move the cell cursor, and again
#                after a menu closed with Escape (copied cells)
#   copy-empty   Ctrl+C in the still empty Find or Go to field keeps the copied
#                cell on the clipboard; with text typed it copies the text
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
printf 'id,name,price,qty\n1,apple,1.5,10\n2,pear,2.25,3\n3,fig,1200.5,7\n' >"$data/fruit.csv"
store=$XDG_DATA_HOME/velmora/app.ron
fruit_rows=$'1\tapple\t1.5\t10\n2\tpear\t2.25\t3\n3\tfig\t1200.5\t7'

# The toolbar row is centred at y = 51; the menu bar's titles at y = 13.
bar_y=51
columns_x=95
settings_x=133
menu_y=13
# Grid cells (as in grid_test.sh): the first body row's centre, a row's height.
row0_y=147
row_h=24
id_x=60
name_x=120

# A key with the pointer resting where no menu row lies, so only the key
# moves the focus; each key in a frame of its own.
key_at_rest() {
  e2e_pointer_to 1000 600
  local k
  for k in "$@"; do e2e_settle_after xdotool key "$k"; done
}

start() {
  e2e_start "$velmora" "$data/fruit.csv"
  e2e_wait_title "fruit.csv"
  e2e_wait_table "$fruit_rows" 600 400
}

case "$case_name" in
  columns)
    start
    e2e_click $columns_x $bar_y
    key_at_rest Down
    e2e_screenshot "$shots/keys-columns-focused.png"
    key_at_rest space
    e2e_screenshot "$shots/keys-columns-after-space.png"
    e2e_wait_table $'apple\t1.5\t10\npear\t2.25\t3\nfig\t1200.5\t7' 600 400
    e2e_quit
    ;;

  settings)
    start
    e2e_click $settings_x $menu_y
    key_at_rest Down Down Down Down Up
    e2e_screenshot "$shots/keys-settings-focused.png"
    key_at_rest space
    # The menu stays open, as after a click on a check row: Up twice from the
    # updates row (past the Style row) reaches "Compact Numbers".
    key_at_rest Up Up Return
    e2e_screenshot "$shots/keys-settings-after.png"
    key_at_rest Escape
    e2e_quit
    e2e_expect_prefs "$store" 'check_for_updates:false' 'compact_numbers:true'
    ;;

  grid-arrows)
    start
    e2e_click $id_x $row0_y
    e2e_key Down Right
    e2e_key ctrl+c
    e2e_wait_clipboard pear
    e2e_click $columns_x $bar_y
    key_at_rest Escape
    e2e_key Down Left
    e2e_key ctrl+c
    e2e_wait_clipboard 3
    e2e_quit
    ;;

  copy-empty)
    start
    e2e_click $name_x $row0_y
    e2e_key ctrl+c
    e2e_wait_clipboard apple
    for opener in ctrl+f ctrl+g; do
      e2e_settle_after xdotool key $opener
      e2e_settle_after xdotool key ctrl+c
      [ "$(e2e_clipboard)" = apple ] || e2e_die "$opener, Ctrl+C: clipboard '$(e2e_clipboard)'"
      e2e_settle_after xdotool key Escape
    done
    e2e_settle_after xdotool key ctrl+f
    xdotool type --delay 40 pe
    e2e_settle_after xdotool key ctrl+c
    e2e_wait_clipboard pe
    e2e_quit
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
