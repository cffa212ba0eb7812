#!/usr/bin/env bash
# End-to-end checks of the format toolbar under Xvfb (1280x800). Usage:
# format_toolbar_test.sh CASE VELMORA SHOTS_DIR
#   columns        Columns menu hides "name", "Show all" brings it back (copied rows)
#   width-height   Width > Minimum and two steps up in the Height box (saved view)
#   number-format  thousands "," turns an ambiguous text column into numbers (copied rows)
#   convert        "qty" converted to text: badge TXT and a text sort order (copied rows)
#   format-changed a new decimal separator on a file changed on disk: the status
#                  bar tells that the column could not be re-read (its orange
#                  notice), the values stay (copied rows) and the panel still
#                  shows "." (the selected button's fill)
#   heatmap        Heatmap on in the accent, the options panel's Red swatch turns the
#                  cells red, and they are still red after a restart (screenshot pixels)
#   header-menus   the "qty" header's Convert > Text (copied rows) and Width > Minimum
#                  (saved view): the toolbar's choice lists in the header's submenus
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
printf 'id,name,price,qty\n1,apple,1.5,10\n2,pear,2.25,3\n3,fig,1200.5,7\n' >"$data/fruit.csv"

# The toolbar row's controls (the row is centred at y = 51).
bar_y=51
columns_x=95
width_x=195
height_up=(367 45)
number_format_x=416
heat_main_x=470
heat_chevron_x=515
convert_x=630
decimal_point_x=300  # the number format panel's decimal "." (its "," is at 384)

# Copies every row, after a click into the grid, until they read `want`.
wait_rows() { e2e_wait_table "$1" 600 400; }

fruit_rows=$'1\tapple\t1.5\t10\n2\tpear\t2.25\t3\n3\tfig\t1200.5\t7'

# Screenshots into SHOT until the heat cell (x 45, y 194) shows WANT: "accent"
# (green and blue above red) or "red" (red well above both).
cell_colour_is() {
  local r g b
  import -window root "$1" || e2e_die "screenshot $1 failed"
  E2E_GOT=$(e2e_pixel "$1" 45 194)
  read -r r g b <<<"$E2E_GOT"
  case "$2" in
    accent) [ "$g" -gt $((r + 30)) ] && [ "$b" -gt $((r + 30)) ] ;;
    red) [ "$r" -gt $((g + 40)) ] && [ "$r" -gt $((b + 40)) ] ;;
    *) return 1 ;;
  esac
}
wait_cell_colour() {
  E2E_GOT=
  e2e_until "$E2E_WAIT" cell_colour_is "$1" "$2" || e2e_die "heat cell is $E2E_GOT, expected $2"
  echo "screenshot: $1 (cell $E2E_GOT)"
}

# The status bar's orange pixels (the notices' colour) in screenshot FILE.
orange_in_status_bar() {
  convert "$1" -crop 800x24+0+773 +repage \
    -fx '(r > 0.8 && g > 0.45 && g < 0.72 && b < 0.35) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}

# Starts on FILE and waits until its rows read ROWS.
start() {
  e2e_start "$velmora" "$1"
  e2e_wait_title "$(basename "$1")"
  wait_rows "$2"
}

case "$case_name" in
  columns)
    start "$data/fruit.csv" "$fruit_rows"
    e2e_click $columns_x $bar_y
    e2e_click 95 110  # the "name" row
    e2e_screenshot "$shots/format-columns-menu.png"
    e2e_click 800 500  # outside: the menu closes
    wait_rows $'1\t1.5\t10\n2\t2.25\t3\n3\t1200.5\t7'
    e2e_screenshot "$shots/format-columns-hidden.png"
    e2e_click $columns_x $bar_y
    e2e_click 95 188  # "Show all"
    e2e_click 800 500
    wait_rows "$fruit_rows"
    e2e_quit
    ;;

  width-height)
    start "$data/fruit.csv" "$fruit_rows"
    e2e_click $width_x $bar_y
    e2e_screenshot "$shots/format-width-menu.png"
    e2e_click 184 156  # "Minimum"
    e2e_click "${height_up[@]}"
    e2e_click "${height_up[@]}"
    e2e_screenshot "$shots/format-width-min-height-2.png"
    e2e_quit
    grep -Eq 'row_lines: *2' "$session" || e2e_die "row height not saved: $(cat "$session")"
    grep -q 'Minimum' "$session" || e2e_die "width not saved: $(cat "$session")"
    ;;

  number-format)
    # Read with the decimal point at first; "." as the thousands separator
    # after the decimal comma makes the file's text read as thousands.
    printf 'name,amount\na,1.200\nb,3.500\nc,12.000\n' >"$data/amounts.csv"
    start "$data/amounts.csv" $'a\t1.2\nb\t3.5\nc\t12.0'
    e2e_click $number_format_x $bar_y
    e2e_screenshot "$shots/format-number-panel.png"
    e2e_click 384 275  # decimal ","
    e2e_click 384 341  # thousands "."
    e2e_screenshot "$shots/format-number-thousands.png"
    e2e_click 800 500
    wait_rows $'a\t1200\nb\t3500\nc\t12000'
    e2e_screenshot "$shots/format-number-converted.png"
    e2e_quit
    ;;

  format-changed)
    printf 'name,amount\na,1.200\nb,3.500\nc,12.000\n' >"$data/amounts.csv"
    start "$data/amounts.csv" $'a\t1.2\nb\t3.5\nc\t12.0'
    e2e_wait_quiet
    import -window root "$shots/format-changed-before.png"
    printf 'name,amount\na,7.200\nb,3.500\nc,12.000\nd,1.000\n' >"$data/amounts.csv"
    # The on-disk banner shows its Reload button.
    e2e_wait_pixel_change "$shots/format-changed-banner.png" 209 122 \
      "$(e2e_pixel "$shots/format-changed-before.png" 209 122)"
    [ "$(orange_in_status_bar "$shots/format-changed-banner.png")" -eq 0 ] ||
      e2e_die "an orange notice in the status bar before any choice"
    e2e_click $number_format_x $bar_y
    e2e_screenshot "$shots/format-changed-panel.png"
    e2e_click 384 275  # decimal ","
    e2e_screenshot "$shots/format-changed-refused.png"
    orange=$(orange_in_status_bar "$shots/format-changed-refused.png")
    [ "$orange" -gt 40 ] || e2e_die "no re-read notice in the status bar ($orange orange pixels)"
    # The panel still shows the format in force: "." keeps its selected fill.
    dot_before=$(e2e_pixel "$shots/format-changed-panel.png" $decimal_point_x 275)
    dot_after=$(e2e_pixel "$shots/format-changed-refused.png" $decimal_point_x 275)
    [ "$dot_before" = "$dot_after" ] ||
      e2e_die "the decimal \".\" button changed from $dot_before to $dot_after"
    e2e_click 800 500
    wait_rows $'a\t1.2\nb\t3.5\nc\t12.0'
    e2e_quit
    ;;

  convert)
    start "$data/fruit.csv" "$fruit_rows"
    e2e_click 255 121  # the sort toggle of the "qty" header: ascending numbers
    wait_rows $'2\tpear\t2.25\t3\n3\tfig\t1200.5\t7\n1\tapple\t1.5\t10'
    e2e_click $convert_x $bar_y
    e2e_click 643 177  # the badge of "qty"
    e2e_screenshot "$shots/format-convert-menu.png"
    e2e_click 700 224  # "Text"
    e2e_screenshot "$shots/format-convert-text.png"
    e2e_click 800 500
    # As text, "10" sorts before "3" and "7".
    wait_rows "$fruit_rows"
    e2e_screenshot "$shots/format-convert-sorted.png"
    e2e_quit
    ;;

  heatmap)
    start "$data/fruit.csv" "$fruit_rows"
    e2e_key ctrl+d  # no selection tint over the cells
    e2e_click $heat_main_x $bar_y
    # The "id" cell of the last row holds the column's largest value: the
    # scale's full colour, sampled left of its text.
    wait_cell_colour "$shots/format-heatmap-on.png" accent
    e2e_click $heat_chevron_x $bar_y
    e2e_screenshot "$shots/format-heatmap-options.png"
    e2e_click 366 138  # the Red swatch
    wait_cell_colour "$shots/format-heatmap-red.png" red
    e2e_quit
    grep -q 'color: *Red' "$session" || e2e_die "palette not saved: $(cat "$session")"
    # The session brings the tab back with its view; no argument, or it
    # would open twice.
    e2e_start "$velmora"
    e2e_wait_title "fruit.csv"
    wait_cell_colour "$shots/format-heatmap-red-after-restart.png" red
    e2e_quit
    ;;

  header-menus)
    start "$data/fruit.csv" "$fruit_rows"
    e2e_click 255 121  # the sort toggle of the "qty" header: ascending numbers
    wait_rows $'2\tpear\t2.25\t3\n3\tfig\t1200.5\t7\n1\tapple\t1.5\t10'
    e2e_pointer_to 225 121
    e2e_settle_after xdotool click 3
    e2e_settle_after e2e_pointer_to 260 222  # "Convert" opens its submenu
    e2e_screenshot "$shots/format-header-convert.png"
    e2e_click 457 248  # "Text"
    wait_rows "$fruit_rows"
    e2e_pointer_to 225 121
    e2e_settle_after xdotool click 3
    e2e_settle_after e2e_pointer_to 260 196  # "Width" opens its submenu
    e2e_screenshot "$shots/format-header-width.png"
    e2e_click 457 244  # "Minimum"
    e2e_quit
    grep -q 'Minimum' "$session" || e2e_die "width not saved: $(cat "$session")"
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
