# Helpers for the Xvfb end-to-end tests (sourced). Every process started here
# is ended by its id when the test exits.
#
# E2E_PID: the program under test; E2E_WID: its window; E2E_OUT: its stdout.

E2E_PID=
E2E_WID=
E2E_TMP=$(mktemp -d)
E2E_OUT=$E2E_TMP/stdout
E2E_ERR=$E2E_TMP/stderr

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill "$E2E_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_die() {
  echo "FAIL: $*" >&2
  if [ -s "$E2E_ERR" ]; then
    echo "--- program stderr:" >&2
    cat "$E2E_ERR" >&2
  fi
  exit 1
}

# A fresh home and data directory, so nothing of the user's leaks in or out.
e2e_home() {
  export HOME=$E2E_TMP/home
  export XDG_DATA_HOME=$E2E_TMP/data
  mkdir -p "$HOME" "$XDG_DATA_HOME"
}

# e2e_start PROGRAM ARGS...: starts it and waits for its window.
e2e_start() {
  "$@" >"$E2E_OUT" 2>"$E2E_ERR" &
  E2E_PID=$!
  local i
  for i in $(seq 1 100); do
    E2E_WID=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1 || true)
    if [ -n "$E2E_WID" ]; then
      # The window shows right after the application was created: the origin
      # for e2e_sleep_until, whatever the start-up cost under load.
      E2E_START=$(date +%s.%N)
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || e2e_die "$1 exited before showing a window"
    sleep 0.1
  done
  e2e_die "no window from $1"
}

# Sleeps until SECONDS after the program's window appeared.
e2e_sleep_until() {
  local left
  left=$(awk -v s="$E2E_START" -v o="$1" -v n="$(date +%s.%N)" 'BEGIN { d = s + o - n; print (d > 0 ? d : 0) }')
  sleep "$left"
}

# Seconds since the program's window appeared.
e2e_elapsed() { awk -v s="$E2E_START" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }

# e2e_wait_frame_above N SECONDS: waits for a frame number above N, prints it.
e2e_wait_frame_above() {
  local i f
  for i in $(seq 1 $(($2 * 20))); do
    f=$(e2e_frame)
    if [ -n "$f" ] && [ "$f" -gt "$1" ]; then
      echo "$f"
      return 0
    fi
    sleep 0.05
  done
  e2e_die "no frame after frame $1 within $2 s"
}

e2e_title() { xdotool getwindowname "$E2E_WID" 2>/dev/null || true; }

# The frame number the program reports in its title ("... | frame N | ...").
e2e_frame() { e2e_title | sed -n 's/.*| frame \([0-9]*\) |.*/\1/p'; }

e2e_wait_title() {
  local i
  for i in $(seq 1 100); do
    case "$(e2e_title)" in *"$1"*) return 0 ;; esac
    sleep 0.1
  done
  e2e_die "title never contained '$1' (last: '$(e2e_title)')"
}

# Without a window manager the keyboard follows the pointer (PointerRoot), so
# keys go wherever the pointer is: keep it over the window.
e2e_pointer_to() { xdotool mousemove --window "$E2E_WID" "$1" "$2"; }

e2e_key() {
  e2e_pointer_to 300 300
  xdotool key --delay 30 "$@"
}

e2e_click() {
  e2e_pointer_to "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.2
}

e2e_wait_clipboard() {
  local i got=
  for i in $(seq 1 50); do
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  e2e_die "clipboard is '$got', expected '$1'"
}

e2e_screenshot() {
  sleep 0.3
  import -window root "$1" || e2e_die "screenshot $1 failed"
  echo "screenshot: $1"
}

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0-255).
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# User plus system time of the program, in clock ticks (/proc/PID/stat).
e2e_cpu_ticks() {
  local stat
  stat=$(cat "/proc/$E2E_PID/stat")
  stat=${stat##*) }  # fields after the command name, which may hold spaces
  set -- $stat
  echo $(( ${12} + ${13} ))
}

e2e_wait_exit() {
  local want=$1 i rc
  for i in $(seq 1 100); do
    if ! kill -0 "$E2E_PID" 2>/dev/null; then
      set +e
      wait "$E2E_PID"
      rc=$?
      set -e
      E2E_PID=
      [ "$rc" = "$want" ] || e2e_die "exit status $rc, expected $want"
      return 0
    fi
    sleep 0.1
  done
  e2e_die "program did not exit"
}
