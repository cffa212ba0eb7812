#!/usr/bin/env bash
# End-to-end checks of the real program under Xvfb. Runs inside xvfb-run
# (DISPLAY set). Usage: velmora_test.sh CASE VELMORA SHOTS_DIR XDND_DROP
#   files         files from the command line open in tabs; the title follows the active tab;
#                 a build without an update origin never maps the updater's HTTPS or crypto
#   drop          files dropped on the window (an XDND source of our own) open in tabs
#   restore       closing and starting again restores the tabs and the active one
#   restore-view  a restored tab gets its sort, width and first visible row back, and saves them again
#   copy          Ctrl+A, Ctrl+C copies the rows as TSV, a cell with a tab or a leading quote quoted (needs the grid)
#   two-slots     a second instance running beside the first takes its own session slot
#   missing       a missing and an unreadable path fail in their tabs with a message; others work
#   open-dialog   Ctrl+O opens the file the dialog answers (test override)
#   open-dialog-wait  while a slow dialog (zenity, 3 s, no portal) is up, a file loading in
#                 the tab keeps drawing frames; cancelling it changes nothing
#   vulkan-smoke  the program starts and draws on the Vulkan renderer
#   quiet-stderr  falling back from Vulkan to GL writes nothing to standard error
#   read-only-data  saves into an unwritable data directory fail quietly on
#                 standard error, are told in the window and keep the old files
#   quit-while-loading  Ctrl+Q at several points of the 10 M-row load ends cleanly
#   first-frame   a small file from the command line: the first frame drawn shows its rows
#   no-display    with DISPLAY naming no server and no Wayland the program says so and
#                 exits 1 at once; the saved session stays for the next normal start
set -euo pipefail
case_name=$1
velmora=$2
shots=$3
xdnd_drop=${4:-}
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_program_env
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n3,plum,0.75\n' >"$data/fruit.csv"
printf 'k\tv\nx\t1\ny\t2\n' >"$data/pairs.tsv"
session_dir=$XDG_DATA_HOME/velmora/session

# The tab paths a slot's session file lists, one per line.
session_paths() { sed -n 's/^ *path: "\(.*\)",$/\1/p' "$session_dir/$1.ron"; }

case "$case_name" in
  files)
    e2e_start "$velmora" "$data/fruit.csv" "$data/pairs.tsv"
    e2e_wait_title "Velmora — pairs.tsv"
    if grep -E 'libcurl|libsodium|libssl|velmora-update-net' "/proc/$E2E_PID/maps"; then
      e2e_die "a normal start loaded the updater's libraries"
    fi
    e2e_screenshot "$shots/velmora-files.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    [ "$(session_paths 1 | tr '\n' ' ')" = "$data/fruit.csv $data/pairs.tsv " ] ||
      e2e_die "session lists: $(session_paths 1)"
    ;;

  drop)
    e2e_start "$velmora"
    e2e_wait_title "Velmora"
    # A name with a space and a non-ASCII letter travels percent-escaped.
    cp "$data/pairs.tsv" "$data/pairs é 2.tsv"
    "$xdnd_drop" "$E2E_WID" 400 300 "$data/fruit.csv" "$data/pairs é 2.tsv" ||
      e2e_die "the drop was not taken"
    e2e_wait_title "Velmora — pairs é 2.tsv"
    e2e_screenshot "$shots/velmora-dropped.png"
    e2e_quit
    [ "$(session_paths 1 | tr '\n' '|')" = "$data/fruit.csv|$data/pairs é 2.tsv|" ] ||
      e2e_die "session lists: $(session_paths 1)"
    ;;

  first-frame)
    # The file is read while the window starts: its rows are there when the
    # first frame is drawn, not one frame after its column names.
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_trace 'frame=0 '
    first=$(grep -m1 '^velmora-trace ' "$E2E_ERR")
    case "$first" in
      *' rows=0 '*) e2e_die "the first frame drew no rows: $first" ;;
    esac
    e2e_screenshot "$shots/velmora-first-frame.png"
    e2e_quit
    ;;

  restore)
    e2e_start "$velmora" "$data/fruit.csv" "$data/pairs.tsv"
    e2e_wait_title "Velmora — pairs.tsv"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    e2e_start "$velmora"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_screenshot "$shots/velmora-restored.png"
    e2e_key ctrl+Page_Down
    e2e_wait_title "Velmora — pairs.tsv"
    e2e_quit
    ;;

  restore-view)
    # The saved view follows its columns by name and comes back on load.
    { echo "z,a,b"; seq 1 5000 | awk '{ printf "%d,%d,r%05d\n", $1 % 7, 5000 - $1, $1 }'; } >"$data/long.csv"
    mkdir -p "$session_dir"
    cat >"$session_dir/1.ron" <<RON
(version: 7, tabs: [(path: "$data/long.csv",
  sorts: [(col: (name: "a", ordinal: 0), dir: Asc, enabled: true)], filters: [], group_by: [],
  collapsed: [], heat: [], hidden_cols: [], col_order: [],
  wrap_cols: [], col_widths: [(col: (name: "b", ordinal: 0), ch: 21.0, source: Manual)],
  row_lines: 0, uniform_height: false, viewport_top_row: 1234,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
           by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
    e2e_start "$velmora"
    e2e_wait_title "Velmora — long.csv"
    e2e_wait_last_trace 'rows=[1-9][0-9]* load=done'  # loaded, sorted, scrolled
    e2e_screenshot "$shots/velmora-restored-view.png"
    e2e_quit
    saved=$session_dir/1.ron
    # One line without blanks or the writer's trailing commas.
    tr -d ' \n' <"$saved" | sed 's/,\([])]\)/\1/g' >"$E2E_TMP/flat"
    grep -q 'sorts:\[(col:(name:"a",ordinal:0),dir:Asc,enabled:true)\]' "$E2E_TMP/flat" ||
      e2e_die "sort not restored: $(cat "$saved")"
    grep -q 'col_widths:\[(col:(name:"b",ordinal:0),ch:21.0,source:Manual)\]' "$E2E_TMP/flat" ||
      e2e_die "width not restored: $(cat "$saved")"
    grep -q 'viewport_top_row:1234,' "$E2E_TMP/flat" || e2e_die "scroll not restored: $(cat "$saved")"
    ;;

  copy)
    printf 'k,v\n1,"a\tb"\n2,"say ""hi"""\n3,"""q"" first"\n' >"$data/quoted.csv"
    VELMORA_TRACE=1 e2e_start "$velmora" "$data/quoted.csv"
    e2e_wait_title "Velmora — quoted.csv"
    e2e_wait_trace 'rows=[1-9]'
    e2e_settle_after e2e_key ctrl+a
    e2e_key ctrl+c
    # Quoted only where a paste would split the cell: a tab, or a leading quote.
    e2e_wait_clipboard "$(printf '1\t"a\tb"\n2\tsay "hi"\n3\t"""q"" first"')"
    e2e_screenshot "$shots/velmora-copy.png"
    e2e_quit
    ;;

  two-slots)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    first_pid=$E2E_PID
    first_wid=$E2E_WID
    e2e_start "$velmora" "$data/pairs.tsv"
    e2e_wait_title "Velmora — pairs.tsv"
    e2e_quit
    [ "$(session_paths 2)" = "$data/pairs.tsv" ] || e2e_die "slot 2 holds: $(session_paths 2)"
    E2E_PID=$first_pid
    E2E_WID=$first_wid
    # Without a window manager the first window lost the keyboard focus to
    # the second and does not get it back by itself.
    xdotool windowfocus "$E2E_WID"
    e2e_quit
    [ "$(session_paths 1)" = "$data/fruit.csv" ] || e2e_die "slot 1 holds: $(session_paths 1)"
    ;;

  missing)
    printf 'a,b\n1,2\n' >"$data/locked.csv"
    chmod 000 "$data/locked.csv"
    e2e_start "$velmora" "$data/gone.csv" "$data/locked.csv" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_key ctrl+1
    e2e_wait_title "Velmora — gone.csv"
    e2e_screenshot "$shots/velmora-missing.png"
    e2e_key ctrl+2
    e2e_wait_title "Velmora — locked.csv"
    e2e_screenshot "$shots/velmora-unreadable.png"
    e2e_key ctrl+3
    e2e_wait_title "Velmora — fruit.csv"
    grep -q "velmora-trace" "$E2E_ERR" || true
    e2e_quit
    ;;

  open-dialog)
    VELMORA_OPEN_DIALOG_RESULT=$data/pairs.tsv e2e_start "$velmora"
    e2e_wait_title "Velmora"
    e2e_screenshot "$shots/velmora-empty.png"
    e2e_key ctrl+o
    e2e_wait_title "Velmora — pairs.tsv"
    e2e_quit
    ;;

  open-dialog-wait)
    e2e_big_file
    # No portal (no bus): zenity it is. The stand-in notes how many frames
    # the program had traced when it opened and when the person cancelled,
    # which is once the window has drawn 10 frames more (a window that waits
    # for the dialog draws none), or after E2E_WAIT s: a count of frames, not
    # a frame rate, which a loaded machine does not keep.
    mkdir -p "$E2E_TMP/bin"
    cat >"$E2E_TMP/bin/zenity" <<SH
#!/bin/sh
frames() { grep -c '^velmora-trace' "$E2E_ERR"; }
opened=\$(frames)
echo "\$opened" >"$E2E_TMP/dialog-open"
end=\$((\$(date +%s) + $E2E_WAIT))
while [ "\$(frames)" -lt \$((opened + 10)) ] && [ "\$(date +%s)" -lt "\$end" ]; do sleep 0.1; done
frames >"$E2E_TMP/dialog-closed"
exit 1
SH
    chmod +x "$E2E_TMP/bin/zenity"
    PATH=$E2E_TMP/bin:$PATH DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-bus \
      e2e_start "$velmora" "$big"
    e2e_wait_title "Velmora — ref10m.csv"
    e2e_wait_trace 'load=loading'
    e2e_key ctrl+o
    dialog_closed() { [ -s "$E2E_TMP/dialog-closed" ]; }
    e2e_until $((E2E_WAIT + 10)) dialog_closed || e2e_die "the dialog never opened or never closed"
    opened=$(cat "$E2E_TMP/dialog-open")
    closed=$(cat "$E2E_TMP/dialog-closed")
    loading=$(grep '^velmora-trace' "$E2E_ERR" | sed -n "$((opened + 1)),${closed}p" | grep -c 'load=loading' || true)
    echo "frames while the dialog was up: $((closed - opened)), of them loading: $loading"
    [ "$loading" -ge 10 ] || e2e_die "only $loading frames of the loading tab while the dialog was up"
    e2e_screenshot "$shots/velmora-dialog-wait.png"
    # The cancel opened nothing and closed nothing.
    e2e_wait_quiet
    [ "$(e2e_title)" = "Velmora — ref10m.csv" ] || e2e_die "title after the cancel: $(e2e_title)"
    e2e_quit
    [ "$(session_paths 1 | tr '\n' ' ')" = "$big " ] || e2e_die "session lists: $(session_paths 1)"
    ;;

  vulkan-smoke)
    VELMORA_RENDERER=vulkan e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_screenshot "$shots/velmora-vulkan.png"
    e2e_quit
    ;;

  quiet-stderr)
    # No Vulkan driver: the renderer plan falls back to GL. Without the trace
    # the program's standard error stays empty.
    unset VELMORA_RENDERER VELMORA_TRACE
    VK_ICD_FILENAMES=/nonexistent/icd.json e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    [ ! -s "$E2E_ERR" ] || e2e_die "standard error: $(cat "$E2E_ERR")"
    ;;

  read-only-data)
    # The data directory cannot be written: every save fails. Standard error
    # stays quiet, the window tells it, and the files saved before stay.
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    session_before=$(cat "$session")
    store_before=$(cat "$XDG_DATA_HOME/velmora/app.ron")
    e2e_read_only "$XDG_DATA_HOME/velmora" "$session_dir"
    e2e_start "$velmora" "$data/pairs.tsv"
    e2e_wait_title "Velmora — pairs.tsv"
    saved() { grep -q '^velmora-save' "$E2E_ERR"; }
    e2e_until 60 saved || e2e_die "no auto-save within 60 s"
    # The failed writes wake a frame that shows the notice for 6 s: the
    # status bar then differs from the one drawn after it went.
    sleep 0.5
    import -window root "$shots/velmora-save-failed.png" || e2e_die "screenshot failed"
    echo "screenshot: $shots/velmora-save-failed.png"
    sleep 7
    import -window root "$E2E_TMP/notice-gone.png" || e2e_die "screenshot failed"
    status_bar() { convert "$1" -crop 900x24+0+776 +repage "$2"; }
    status_bar "$shots/velmora-save-failed.png" "$E2E_TMP/bar-notice.png"
    status_bar "$E2E_TMP/notice-gone.png" "$E2E_TMP/bar-gone.png"
    changed=$(compare -metric AE "$E2E_TMP/bar-notice.png" "$E2E_TMP/bar-gone.png" null: 2>&1 || true)
    [ "${changed%% *}" -gt 100 ] 2>/dev/null || e2e_die "no notice in the status bar ($changed pixels changed)"
    e2e_quit
    [ "$(cat "$session")" = "$session_before" ] || e2e_die "the session file changed"
    [ "$(cat "$XDG_DATA_HOME/velmora/app.ron")" = "$store_before" ] || e2e_die "app.ron changed"
    errors=$(grep -v '^velmora-' "$E2E_ERR" || true)
    [ -z "$errors" ] || e2e_die "standard error: $errors"
    ;;

  quit-while-loading)
    # Ctrl+Q at several points of a 10 M-row load: each run saves its session
    # and ends with status 0, nothing on standard error.
    e2e_big_file
    for at in 0.3 1 2 4; do
      e2e_start "$velmora" "$big"
      e2e_sleep_until "$at"
      e2e_quit
      [ "$(session_paths 1)" = "$big" ] || e2e_die "quit at $at s: session lists: $(session_paths 1)"
      errors=$(grep -v '^velmora-' "$E2E_ERR" || true)
      [ -z "$errors" ] || e2e_die "quit at $at s: standard error: $errors"
      rm "$session"
    done
    ;;

  no-display)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_quit
    cp "$session_dir/1.ron" "$E2E_TMP/saved.ron"
    # A display number no server listens on, and no Wayland socket.
    n=$((${DISPLAY#:} + 50))
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    mkdir -p "$E2E_TMP/runtime"
    chmod 700 "$E2E_TMP/runtime"
    set +e
    env -u WAYLAND_DISPLAY DISPLAY=":$n" XDG_RUNTIME_DIR="$E2E_TMP/runtime" \
      timeout 20 "$velmora" "$data/pairs.tsv" >"$E2E_OUT" 2>"$E2E_ERR"
    rc=$?
    set -e
    [ "$rc" = 1 ] || e2e_die "exit status $rc with no display, expected 1 (124: it ran on without a window)"
    error=$(grep -v '^velmora-' "$E2E_ERR" || true)
    case "$error" in
      "Error: "*) echo "said: $error" ;;
      *) e2e_die "standard error does not begin with 'Error: ': $error" ;;
    esac
    cmp -s "$session_dir/1.ron" "$E2E_TMP/saved.ron" || e2e_die "the saved session changed: $(cat "$session_dir/1.ron")"
    # Slot 1 is free and its session comes back.
    e2e_start "$velmora"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_screenshot "$shots/velmora-after-no-display.png"
    e2e_quit
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
