#!/usr/bin/env bash
# End-to-end checks that no view, row or table is lost across saves,
# restores and reloads, in the real program under Xvfb (1280x800).
# Usage: session_test.sh CASE VELMORA SHOTS_DIR
#   quit-early  the 10 M-row reference file restored sorted, filtered and at
#               row 4,000,000, quit while it loads: the session keeps all three,
#               and the next start, left to load, shows and saves them again
#   row-cycles  a table too tall for the toolkit's own scroll range, scrolled
#               with the wheel: three quit-and-restart cycles keep the same top
#               row, in the session file and on screen (its first cell copied)
#   search-bar  a tab saved with its Find bar open and with rules comes back
#               with the bar open, its query and its option
#   reload-moved a file moved away after its banner came: Reload keeps the rows
#               and says why; moved back with new rows, Reload shows them with
#               the tab's sort and its rules bar
#   wide-order  a table of 60,000 columns saved in reverse order comes back in
#               that order (its first shown cell is the last column's), and is
#               saved so again
#   grouped-frames a 3 M-row file restored grouped: no frame while it loads and
#               groups, nor after, holds the main thread above 50 ms
#   number-format-restart  decimal "," with "." grouping chosen in the Number
#               format panel reads 1.234 as 1234; after a restart it still does
#               (copied rows), and the session keeps the format
#   text-restart  the id column converted to Text and sorted: after a restart
#               it sorts as text (1, 10, 100; copied cells), as saved
#   text-restart-big  the same restart on a 400,000-row file, from a session
#               holding the Text type and the sort
#   sep-character-restart  a windows-1252 file whose sep= line declares "§"
#               (0xA7): three columns of whole text ("ç" intact, copied), the
#               quit keeps its tab, and a sort on a column named "numéro"
#               added to the session comes back after a restart and is saved
#               again
#   auto-typed-restart a ';' file whose amounts hold decimal commas, restored
#               sorted, filtered and grouped on amount: the reader's typing at
#               the end of the load keeps all three (rows in number order),
#               and the next save writes them again
#   auto-typed-reload the same rules on a ',' file of point decimals changed
#               on disk to the ';' one: Reload keeps them on the new rows, and
#               they are saved
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# Geometry at 1280x800 with the default fonts: the first body row's centre
# (the grid of grid_test.sh), a cell of the first data column, and the
# on-disk banner's Reload button for a file named disk.csv.
row0_y=147
first_col_x=90
reload_x=187
reload_y=121

# The saved tab's field, as one line without blanks: sorts:[…], viewport_top_row:N, …
saved_field() { tr -d ' \n' <"$session" | grep -o "$1:[^]]*\]\?" | head -n 1; }
saved_top_row() { grep -o 'viewport_top_row: [0-9]*' "$session" | grep -o '[0-9]*$'; }

# The first cell of the row at the top of the grid.
top_cell_is() {
  e2e_click "$first_col_x" "$row0_y"
  e2e_key ctrl+c
  e2e_clipboard_is "$1"
}

# write_session PATH SORTS FILTERS TOP SEARCH FILE_STAMP: slot 1's session with
# one tab (the lists and the search record in the file's notation; the stamp
# "size: …, mtime: …").
write_session() {
  mkdir -p "$(dirname "$session")"
  cat >"$session" <<RON
(version: 7, tabs: [(path: "$1", sorts: [$2], filters: [$3],
  group_by: [], collapsed: [], heat: [], hidden_cols: [], col_order: [], wrap_cols: [],
  col_widths: [], row_lines: 0, uniform_height: false, viewport_top_row: $4,
  search: ($5, by_row: false, scope: [], goto_input: ""),
  $6, col_agg_group: [], col_type: [])], active: 0)
RON
}
# The stamp of FILE as it is now, so a saved search bar is put back.
file_stamp() { echo "size: Some($(stat -c %s "$1")), mtime: Some($(stat -c %Y "$1"))"; }
closed_search='open: false, mode: Find, query: "", case_sensitive: false, regex: false'

case "$case_name" in
  quit-early)
    e2e_big_file
    write_session "$big" '(col: (name: "qty", ordinal: 0), dir: Desc, enabled: true)' \
      '(col: (name: "qty", ordinal: 0), op: Gte, value: Num(10.0), enabled: true)' 4000000 \
      "$closed_search" 'size: None, mtime: None'
    check_saved() {
      [ "$(saved_field sorts)" = 'sorts:[(col:(name:"qty",ordinal:0,),dir:Desc,enabled:true,),]' ] ||
        e2e_die "$1: sort not kept: $(saved_field sorts)"
      saved_field filters | grep -q 'op:Gte,value:Num(10.0)' ||
        e2e_die "$1: filter not kept: $(saved_field filters)"
      [ "$(saved_top_row)" = 4000000 ] || e2e_die "$1: top row saved as $(saved_top_row)"
    }
    e2e_start "$velmora"
    e2e_wait_title "Velmora — $(basename "$big")"
    e2e_sleep_until 0.3
    e2e_last_trace_is 'load=loading' || e2e_die "the file was read before the quit"
    e2e_quit
    check_saved "quit while loading"

    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done' "$E2E_BIG_LOAD_WAIT"
    # The end-of-load jobs, the sort and the filter, then the scroll.
    e2e_wait_cpu_idle 120
    e2e_screenshot "$shots/session-quit-early-restored.png"
    e2e_quit
    check_saved "restarted after the load"
    ;;

  row-cycles)
    # 600,000 rows of 24 points: taller than 2^23 points.
    awk 'BEGIN { print "id,k"; for (i = 1; i <= 600000; i++) printf "%d,%d\n", i, i % 7 }' \
      >"$data/tall.csv"
    e2e_start "$velmora" "$data/tall.csv"
    e2e_wait_last_trace 'load=done' 120
    e2e_pointer_to 400 400
    for i in $(seq 1 10); do e2e_drawn_after xdotool click 5; done
    e2e_wait_quiet
    e2e_quit
    top=$(saved_top_row)
    [ "$top" -gt 0 ] || e2e_die "the wheel did not scroll: top row $top"
    for cycle in 1 2 3; do
      e2e_start "$velmora"
      e2e_wait_last_trace 'load=done' 120
      E2E_GOT=
      e2e_until "$E2E_WAIT" top_cell_is $((top + 1)) ||
        e2e_die "cycle $cycle: the top row's id copies as '$E2E_GOT', expected $((top + 1))"
      e2e_screenshot "$shots/session-row-cycle-$cycle.png"
      e2e_quit
      [ "$(saved_top_row)" = "$top" ] || e2e_die "cycle $cycle: top row saved as $(saved_top_row), expected $top"
    done
    ;;

  search-bar)
    awk 'BEGIN { print "id,name"; split("ash birch elm oak yew", w, " ")
      for (i = 1; i <= 200; i++) printf "%d,%s\n", i, w[(i % 5) + 1] }' >"$data/trees.csv"
    write_session "$data/trees.csv" '(col: (name: "name", ordinal: 0), dir: Asc, enabled: true)' '' 0 \
      'open: true, mode: Find, query: "birch", case_sensitive: true, regex: false' \
      "$(file_stamp "$data/trees.csv")"
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done'
    e2e_wait_quiet
    e2e_screenshot "$shots/session-search-bar.png"
    e2e_quit
    search=$(tr -d ' \n' <"$session" | grep -o 'search:([^)]*)')
    case "$search" in
      *'open:true,mode:Find,query:"birch",case_sensitive:true,'*) ;;
      *) e2e_die "search bar saved as $search" ;;
    esac
    ;;

  grouped-frames)
    # Short rows, so each chunk brings many; the tree of the old main-thread
    # grouping took 80-160 ms a frame to grow and lay out here.
    awk 'BEGIN { print "k,v"; for (i = 0; i < 3000000; ++i) printf "g%d,%d\n", i % 7, i }' \
      >"$data/groups.csv"
    mkdir -p "$(dirname "$session")"
    cat >"$session" <<RON
(version: 7, tabs: [(path: "$data/groups.csv", sorts: [], filters: [],
  group_by: [(col: (name: "k", ordinal: 0), enabled: true)], collapsed: [], heat: [],
  hidden_cols: [], col_order: [], wrap_cols: [], col_widths: [], row_lines: 0,
  uniform_height: false, viewport_top_row: 0,
  search: ($closed_search, by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
    e2e_start "$velmora"
    e2e_wait_title "Velmora — groups.csv"
    e2e_wait_last_trace 'load=done' 240
    e2e_wait_quiet
    e2e_screenshot "$shots/session-grouped-frames.png"
    # Frames 0 and 1 are left out: the driver compiles its first shaders.
    slow=$(awk '/^velmora-trace / { split($2, f, "="); split($3, u, "=")
        if (f[2] >= 2 && u[2] > 50) printf "%s ", $0 }' "$E2E_ERR")
    [ -z "$slow" ] || e2e_die "frames above 50 ms: $slow"
    e2e_last_trace_is 'rows=[1-9]' || e2e_die "no rows drawn once loaded"
    ;;

  wide-order)
    # Every column is referred to by the saved order: reading the text and
    # finding each column again must not cost a pass over all the others.
    python3 - "$data/wide.csv" "$session" <<'PY'
import os, sys
n = 60000
with open(sys.argv[1], "w") as f:
    f.write(",".join(f"c{i}" for i in range(n)) + "\n")
    f.write(",".join(str(i) for i in range(n)) + "\n")
order = ",".join(f'(name:"c{i}",ordinal:0)' for i in reversed(range(n)))
os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
with open(sys.argv[2], "w") as f:
    f.write(f'(version:7,tabs:[(path:"{sys.argv[1]}",sorts:[],filters:[],group_by:[],'
            f'collapsed:[],heat:[],hidden_cols:[],col_order:[{order}],wrap_cols:[],'
            f'col_widths:[],row_lines:0,uniform_height:false,viewport_top_row:0,'
            f'search:(open:false,mode:Find,query:"",case_sensitive:false,regex:false,'
            f'by_row:false,scope:[],goto_input:""),size:None,mtime:None,col_agg_group:[],'
            f'col_type:[])],active:0)')
PY
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done' 120
    e2e_wait_quiet
    E2E_GOT=
    e2e_until "$E2E_WAIT" top_cell_is 59999 ||
      e2e_die "the first shown cell copies as '$E2E_GOT', expected the last column's 59999"
    e2e_screenshot "$shots/session-wide-order.png"
    e2e_quit
    first=$(tr -d ' \n' <"$session" | grep -o 'col_order:\[(name:"[^"]*"' | head -n 1)
    [ "$first" = 'col_order:[(name:"c59999"' ] || e2e_die "the order saved begins with '$first'"
    ;;

  number-format-restart)
    printf 'k,v\na,1.234\nb,2.500\nc,3.000\n' >"$data/kv.csv"
    e2e_start "$velmora" "$data/kv.csv"
    e2e_wait_title "kv.csv"
    e2e_wait_table $'a\t1.234\nb\t2.5\nc\t3.0' 600 400
    e2e_click 416 51   # the toolbar's Number format
    e2e_click 384 275  # decimal ","
    e2e_click 384 341  # thousands "."
    e2e_click 800 500
    thousands=$'a\t1234\nb\t2500\nc\t3000'
    e2e_wait_table "$thousands" 600 400
    e2e_quit
    saved_field col_type | grep -q 'kind:Number((radix:44,group:Some(46),))' ||
      e2e_die "format not saved: $(saved_field col_type)"
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done'
    e2e_wait_table "$thousands" 600 400
    e2e_screenshot "$shots/session-number-format-restart.png"
    e2e_quit
    saved_field col_type | grep -q 'kind:Number((radix:44,group:Some(46),))' ||
      e2e_die "format not saved again: $(saved_field col_type)"
    ;;

  text-restart | text-restart-big)
    rows=300
    [ "$case_name" = text-restart-big ] && rows=400000
    awk -v n=$rows 'BEGIN { print "id,name"; for (i = 1; i <= n; i++) printf "%d,n%d\n", i, i }' \
      >"$data/ids.csv"
    if [ "$case_name" = text-restart ]; then
      e2e_start "$velmora" "$data/ids.csv"
      e2e_wait_last_trace 'load=done'
      e2e_wait_quiet
      e2e_click 630 51   # Format columns
      e2e_click 643 105  # the type badge of "id"
      e2e_click 700 162  # "Text"
      e2e_click 800 500
      e2e_click 83 127   # the sort toggle of the "id" header: ascending texts
      e2e_quit
    else
      write_session "$data/ids.csv" '(col: (name: "id", ordinal: 0), dir: Asc, enabled: true)' '' 0 \
        "$closed_search" 'size: None, mtime: None'
      sed -i 's/col_type: \[\]/col_type: [(col: (name: "id", ordinal: 0), kind: Text)]/' "$session"
    fi
    # The sort as saved, trailing commas left out (the written session has none).
    id_sort() { saved_field sorts | sed 's/,)/)/g; s/,]/]/g'; }
    want_sort='sorts:[(col:(name:"id",ordinal:0),dir:Asc,enabled:true)]'
    saved_field col_type | grep -q 'kind:Text' || e2e_die "Text not saved: $(saved_field col_type)"
    [ "$(id_sort)" = "$want_sort" ] || e2e_die "sort not saved: $(saved_field sorts)"
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done' 120
    # Rows copied through their gutter (its width follows the row count).
    # As numbers the second and third rows would be ids 2 and 3.
    second_row_is() {
      e2e_click 20 $((row0_y + 24))
      e2e_key ctrl+c
      e2e_clipboard_is $'10\tn10'
    }
    E2E_GOT=
    e2e_until "$E2E_WAIT" second_row_is || e2e_die "the second row copies as '$E2E_GOT', expected id 10"
    e2e_click 20 $((row0_y + 48))
    e2e_key ctrl+c
    e2e_wait_clipboard $'100\tn100'
    e2e_screenshot "$shots/session-$case_name.png"
    e2e_quit
    saved_field col_type | grep -q 'kind:Text' || e2e_die "Text not saved again: $(saved_field col_type)"
    [ "$(id_sort)" = "$want_sort" ] || e2e_die "sort not saved again: $(saved_field sorts)"
    ;;

  sep-character-restart)
    rows=695
    # Numbers counting down, so the restored ascending sort shows the last
    # line of the file first.
    awk -v n=$rows 'BEGIN { print "sep=§"; print "numéro§nom§ville"
      for (i = 1; i <= n; i++) printf "%d§garçon %d§\"Besançon § %d\"\n", n + 1 - i, i, i }' |
      iconv -f UTF-8 -t WINDOWS-1252 >"$data/para.csv"
    want=$(awk -v n=$rows 'BEGIN { for (i = 1; i <= n; i++)
      printf "%d\tgarçon %d\tBesançon § %d%s", n + 1 - i, i, i, i < n ? "\n" : "" }')
    e2e_start "$velmora" "$data/para.csv"
    e2e_wait_last_trace 'load=done'
    e2e_wait_table "$want"
    e2e_screenshot "$shots/session-sep-character.png"
    e2e_quit
    grep -q "path: \"$data/para.csv\"" "$session" || e2e_die "the tab was not saved: $(cat "$session")"
    sed -i 's/sorts: \[\],/sorts: [(col: (name: "numéro", ordinal: 0), dir: Asc, enabled: true)],/' \
      "$session"
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done'
    e2e_wait_table "$(echo "$want" | tac)"
    e2e_screenshot "$shots/session-sep-character-restored.png"
    e2e_quit
    saved_field sorts | grep -q '(col:(name:"numéro",ordinal:0,),dir:Asc,enabled:true,)' ||
      e2e_die "sort not saved again: $(saved_field sorts)"
    ;;

  reload-moved)
    mkdir -p "$data/a"
    file=$data/a/disk.csv
    printf 'id,name\n1,pear\n2,apple\n3,plum\n' >"$file"
    write_session "$file" '(col: (name: "name", ordinal: 0), dir: Asc, enabled: true)' '' 0 \
      'open: true, mode: Find, query: "p", case_sensitive: false, regex: false' \
      "$(file_stamp "$file")"
    e2e_start "$velmora"
    e2e_wait_title "disk.csv"
    e2e_wait_table $'2\tapple\n1\tpear\n3\tplum'
    # Moved away: the watcher reports a change, and the banner offers Reload.
    e2e_settle_after mv "$file" "$data/away.csv"
    sleep 1
    e2e_screenshot "$shots/session-reload-moved-banner.png"
    e2e_click $reload_x $reload_y
    e2e_screenshot "$shots/session-reload-moved-failed.png"
    e2e_wait_table $'2\tapple\n1\tpear\n3\tplum'
    [ "$(e2e_title)" = "Velmora — disk.csv" ] || e2e_die "title after the failed reload: $(e2e_title)"
    # Dismissed, then the file comes back with other rows: Reload shows them
    # under the tab's sort, with its search bar.
    e2e_click 1266 $reload_y
    printf 'id,name\n4,plum\n5,fig\n6,kiwi\n' >"$data/new.csv"
    e2e_settle_after mv "$data/new.csv" "$file"
    sleep 1
    e2e_wait_quiet
    e2e_click $reload_x $reload_y
    e2e_wait_table $'5\tfig\n6\tkiwi\n4\tplum'
    e2e_screenshot "$shots/session-reload-moved-back.png"
    e2e_quit
    search=$(tr -d ' \n' <"$session" | grep -o 'search:([^)]*)')
    case "$search" in
      *'open:true,mode:Find,query:"p",'*) ;;
      *) e2e_die "search bar after the reload saved as $search" ;;
    esac
    ;;

  auto-typed-restart | auto-typed-reload)
    file=$data/disk.csv
    # Before the Reload the file is a ',' one of point decimals, numbers the
    # reader reads as such, so the rules stand on numbers when it is pressed.
    if [ "$case_name" = auto-typed-reload ]; then
      printf 'name,amount,note\na,9.5,x\nb,10.25,y\nc,100,z\nd,2.75,w\n' >"$file"
    else
      printf 'name;amount;note\na;9,5;x\nb;10,25;y\nc;100;z\nd;2,75;w\n' >"$file"
    fi
    write_session "$file" '(col: (name: "amount", ordinal: 0), dir: Desc, enabled: true)' \
      '(col: (name: "amount", ordinal: 0), op: Gte, value: Num(5.0), enabled: true)' 0 \
      "$closed_search" 'size: None, mtime: None'
    sed -i 's/group_by: \[\]/group_by: [(col: (name: "amount", ordinal: 0), enabled: true)]/' "$session"
    check_saved() {
      saved_field sorts | grep -q 'name:"amount".*dir:Desc' || e2e_die "$1: sort saved as $(saved_field sorts)"
      saved_field filters | grep -q 'name:"amount".*op:Gte,value:Num(5.0)' ||
        e2e_die "$1: filter saved as $(saved_field filters)"
      saved_field group_by | grep -q 'name:"amount"' || e2e_die "$1: group saved as $(saved_field group_by)"
    }
    # Grouped on amount (its column comes first), descending, 2,75 left out.
    # As texts the groups would run 9,5 / 2,75 / 100 / 10,25.
    rules_shown=$'100.0\tc\tz\n10.25\tb\ty\n9.5\ta\tx'
    e2e_start "$velmora"
    e2e_wait_title "disk.csv"
    e2e_wait_last_trace 'load=done'
    e2e_wait_table "$rules_shown" 600 400
    if [ "$case_name" = auto-typed-restart ]; then
      e2e_quit
      check_saved "the first save"
      # Started again from the session the program wrote.
      e2e_start "$velmora"
      e2e_wait_title "disk.csv"
      e2e_wait_last_trace 'load=done'
      e2e_wait_table "$rules_shown" 600 400
    else
      e2e_wait_quiet
      import -window root "$shots/session-auto-typed-before.png"
      printf 'name;amount;note\na;9,5;x\nb;10,25;y\nc;100;z\nd;2,75;w\ne;50;v\n' >"$file"
      # The on-disk banner pushes the grid down, off the first group row.
      e2e_wait_pixel_change "$shots/session-auto-typed-banner.png" 600 146 \
        "$(e2e_pixel "$shots/session-auto-typed-before.png" 600 146)"
      e2e_click $reload_x $reload_y
      e2e_wait_table $'100.0\tc\tz\n50.0\te\tv\n10.25\tb\ty\n9.5\ta\tx' 600 400
    fi
    e2e_screenshot "$shots/session-$case_name.png"
    e2e_quit
    check_saved "the next save"
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
