#!/usr/bin/env bash
# Screenshots of the popup frames, floating scroll bars, faces and fills in
# the running program (1280x800), for people to look at. Usage:
# look_test.sh THEME-DENSITY VELMORA SHOTS_DIR
# with THEME dark or light and DENSITY compact or comfortable. The program
# first runs once to store its preferences, which are then set to the case's
# theme and density; then, on a 20-column table (the column lists scroll) and
# a table of text only (the number format panel has nothing in scope):
#   look-ragged-CASE           the extra-columns notice, its "Don't show this again" row
#   look-number-format-CASE    the number format panel with its rows disabled
#   look-settings-CASE         the Settings menu, as wide as its widest row
#   look-columns-CASE          the Columns menu, its floating scroll bar and its shadow;
#                              column separators at full colour (checked on the pixels)
#   look-convert-CASE          the Format Columns panel: shadow, floating scroll bar
#   look-heatmap-CASE          the heat-map options, its italic note
#   look-group-by-CASE         the Group by menu and its floating scroll bar
#   look-rules-CASE            the rules bar: "+ Filter" hovered, its close button
#   look-find-CASE             the find bar with its switches off, one hovered
#   look-zoom-CASE             the zoom popup and its shadow
#   look-licences-CASE         the licences list in its floating scroll area
#   look-shortcuts-CASE        the keyboard shortcuts window in its floating scroll area
#   look-minimum-CASE          Width -> Minimum: the narrowest columns, labels uncut
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
case "$case_name" in
  dark-compact | dark-comfortable | light-compact | light-comfortable) ;;
  *) e2e_die "unknown case $case_name" ;;
esac
theme=${case_name%-*}
density=${case_name#*-}
store=$XDG_DATA_HOME/velmora/app.ron

header=c01
row=1
for i in $(seq 2 20); do
  header+=$(printf ',c%02d' "$i")
  row+=",$i"
done
{
  echo "$header"
  for r in 1 2 3; do echo "$row"; done
} >"$data/wide.csv"
printf 'word,note\napple,red\npear,green\n' >"$data/words.csv"
printf 'a,b\n1,2\n3,4,5\n6,7\n' >"$data/ragged.csv"

shot() { e2e_screenshot "$shots/look-$1-$case_name.png"; }
# A press in the empty grid area closes an open menu or panel.
outside() { e2e_click 640 650; }
bar_y=51

# Preferences in the case's theme and density.
e2e_start "$velmora"
e2e_wait_title "Velmora"
e2e_quit
[ -f "$store" ] || e2e_die "no $store"
[ "$theme" = light ] && sed -i 's/theme:Dark/theme:Light/' "$store"
[ "$density" = comfortable ] && sed -i 's/density:Compact/density:Comfortable/' "$store"
grep -q "theme:${theme^}" "$store" || e2e_die "theme not set: $(cat "$store")"
grep -q "density:${density^}" "$store" || e2e_die "density not set: $(cat "$store")"

e2e_start "$velmora" "$data/ragged.csv"
e2e_wait_title "ragged.csv"
e2e_pointer_to 640 120
shot ragged
e2e_key Escape
e2e_key ctrl+w
e2e_wait_title_lacks ragged.csv

e2e_quit
e2e_start "$velmora" "$data/wide.csv" "$data/words.csv"
e2e_wait_title "words.csv"
e2e_wait_table $'apple\tred\npear\tgreen'
e2e_click 416 $bar_y  # "Number format": nothing numeric in scope
shot number-format
outside

e2e_key ctrl+Page_Up
e2e_wait_title "wide.csv"
e2e_settle_after e2e_click 133 13  # Settings
shot settings
outside
e2e_click 95 $bar_y  # Columns
shot columns
# A column separator is Palette colour 7 on its pixel, not a blend of it
# with the row fill (the body rows right of the menu).
border=$([ "$theme" = light ] && echo '#CFCEC4' || echo '#34352F')
seps=$(convert "$shots/look-columns-$case_name.png" -crop 830x1+300+160 +repage txt:- |
  grep -c "$border" || true)
[ "$seps" -ge 10 ] || e2e_die "column separators at full colour: $seps pixels of $border"
# The menu's shadow darkens the empty area beside its left edge.
lum() { e2e_pixel "$1" 44 300 | awk '{ print $1 + $2 + $3 }'; }
open_lum=$(lum "$shots/look-columns-$case_name.png")
outside
e2e_screenshot "$E2E_TMP/closed.png"
closed_lum=$(lum "$E2E_TMP/closed.png")
[ "$open_lum" -lt "$closed_lum" ] ||
  e2e_die "no shadow beside the Columns menu: $open_lum open, $closed_lum closed"
e2e_click 630 $bar_y  # Format Columns
e2e_settle_after e2e_pointer_to 560 200
shot convert
e2e_click 630 $bar_y
e2e_click 515 $bar_y  # the heat-map options chevron
shot heatmap
outside
e2e_click 1140 $bar_y  # Group by
e2e_settle_after e2e_pointer_to 1264 200  # over the scroll bar
shot group-by
outside
e2e_click 1045 $bar_y  # Order by
e2e_click 1060 89      # the first column, ascending
outside
e2e_settle_after e2e_pointer_to 150 755  # over "+ Filter": no fill
shot rules
e2e_key ctrl+f
e2e_settle_after e2e_pointer_to 771 755  # over the switched-off "Aa": no fill
shot find
e2e_key Escape
e2e_click 1126 785  # the zoom chevron
shot zoom
e2e_click 1126 785
e2e_click 178 13  # Help
e2e_click 220 64  # About
e2e_click 551 430  # its licences link
shot licences
e2e_key Escape
e2e_key Escape
e2e_settle_after e2e_key question
shot shortcuts
e2e_key Escape
e2e_click 200 $bar_y  # Width
e2e_settle_after e2e_click 184 152  # Minimum
e2e_settle_after e2e_pointer_to 640 500
shot minimum
e2e_quit
echo "ok: $case_name"
