#!/usr/bin/env bash
# End-to-end checks of the window runner through its demo program. Runs
# inside xvfb-run (DISPLAY set). Usage: runner_demo_test.sh CASE DEMO SHOTS_DIR
#   render-vulkan | render-gl  the demo draws on the forced renderer; screenshot saved
#   zoom-vulkan | zoom-gl  Ctrl+wheel zoom rebuilds the fonts on that renderer
#   hidpi           display scale 2: doubled drawing, clicks still hit the button
#   idle-cpu        an idle window uses next to no CPU and draws no frames
#   repaint-thread  repaint requests from a worker thread wake the idle loop
#   restart         clicks, Ctrl+C to the clipboard, and app.ron across a restart
set -euo pipefail
case_name=$1
demo=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home

case "$case_name" in
  render-vulkan | render-gl)
    renderer=${case_name#render-}
    VELMORA_RENDERER=$renderer e2e_start "$demo"
    e2e_wait_title "renderer $renderer"
    # The screenshot shows the frame drawn for the pointer's move.
    e2e_settle_after e2e_pointer_to 200 200
    e2e_screenshot "$shots/runner-demo-$renderer.png"
    e2e_quit
    ;;

  zoom-vulkan | zoom-gl)
    # Ctrl+wheel zooms: fonts are rebuilt between frames on either renderer.
    renderer=${case_name#zoom-}
    VELMORA_RENDERER=$renderer e2e_start "$demo"
    e2e_wait_title "ppp 1.00"
    e2e_pointer_to 300 300
    # Each step waits for the frame that saw it, so the notch comes with
    # Ctrl held; a notch lost all the same is sent again.
    for _ in 1 2 3; do
      e2e_holding ctrl xdotool click 4
      e2e_title_has "ppp 1.00" || break
    done
    case "$(e2e_title)" in
      *"ppp 1.10"* | *"ppp 1.21"* | *"ppp 1.33"*) ;;
      *) e2e_die "Ctrl+wheel did not zoom (title '$(e2e_title)')" ;;
    esac
    e2e_screenshot "$shots/runner-demo-zoom-$renderer.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  hidpi)
    # Display scale 2: everything is drawn twice as large, and pointer
    # coordinates still land on the widget drawn under them.
    VELMORA_DISPLAY_SCALE=2 e2e_start "$demo"
    e2e_wait_title "ppp 2.00"
    read -r _ bx by < <(head -n1 "$E2E_OUT")
    e2e_click "$bx" "$by"
    e2e_wait_title "counter 1"
    e2e_screenshot "$shots/runner-demo-scale2.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  idle-cpu)
    e2e_start "$demo"
    e2e_wait_title "frame"
    e2e_wait_quiet  # start-up events and their follow-up frames
    title_before=$(e2e_title)
    ticks_before=$(e2e_cpu_ticks)
    sleep 2
    ticks_after=$(e2e_cpu_ticks)
    title_after=$(e2e_title)
    used=$((ticks_after - ticks_before))
    hz=$(getconf CLK_TCK)
    echo "idle CPU over 2 s: $used ticks of 1/$hz s"
    # Generous: 5% of one core. A loop that redraws or polls uses far more.
    [ "$used" -le $((hz / 10)) ] || e2e_die "idle loop used $used ticks in 2 s"
    [ "$title_before" = "$title_after" ] || e2e_die "frames drawn while idle: '$title_before' -> '$title_after'"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  repaint-thread)
    # The worker asks at once for a frame 2.5 s ahead, then at 5 s for one
    # now. Nothing else happens, so each request must show as a new frame,
    # and not before its time.
    e2e_start "$demo" --thread-repaint-delay 2500 --thread-repaint-after 5000
    e2e_wait_title "frame"
    e2e_sleep_until 1.0
    a=$(e2e_frame)
    b=$(e2e_wait_frame_above "$a" 20)
    tb=$(e2e_elapsed)
    c=$(e2e_wait_frame_above "$b" 20)
    tc=$(e2e_elapsed)
    echo "frame $a at 1.0 s, $b at $tb s, $c at $tc s"
    # The window shows a little after the worker started, hence the slack.
    awk -v t="$tb" 'BEGIN { exit !(t >= 2.0) }' || e2e_die "delayed repaint came early, at $tb s"
    awk -v t="$tc" 'BEGIN { exit !(t >= 4.5) }' || e2e_die "thread repaint came early, at $tc s"
    [ "$b" -le $((a + 3)) ] && [ "$c" -le $((b + 3)) ] || e2e_die "more frames than requests"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  restart)
    e2e_start "$demo"
    e2e_wait_title "launch 1"
    read -r _ bx by < <(head -n1 "$E2E_OUT")
    e2e_click "$bx" "$by"
    e2e_click "$bx" "$by"
    e2e_wait_title "counter 2"
    e2e_key ctrl+c
    e2e_wait_clipboard "velmora-demo counter=2"
    e2e_screenshot "$shots/runner-demo-restart.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    store=$XDG_DATA_HOME/velmorarunnerdemo/app.ron
    [ -f "$store" ] || e2e_die "no $store"
    grep -q '"demo.launches": "1"' "$store" || e2e_die "launch count missing: $(cat "$store")"

    e2e_start "$demo"
    e2e_wait_title "counter 2 | launch 2"
    e2e_key ctrl+q
    e2e_wait_exit 0
    grep -q '"demo.launches": "2"' "$store" || e2e_die "second launch not saved: $(cat "$store")"
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
