#!/usr/bin/env bash
# The real game under Xvfb: the launcher opens, a click on Start switches to the full-screen view, the
# settings file holds the launcher's choices, and the game ends cleanly when the session asks it to.
# Arguments: the built game folder, the source folder.
set -euo pipefail
game_dir=$1

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2
  exit 1
}

# A copy of the game folder without remembered choices: the launcher shows its defaults.
mkdir "$work/game"
cp -r "$game_dir"/. "$work/game/"
rm -f "$work/game/kroll.ini"

# Xvfb picks a free display itself and tells us its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

# Mesa and X keep allocations to the end of the process; the game's own memory is checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
(cd "$work/game" && exec ./drumtopple) >"$work/game.log" 2>&1 &
game_pid=$!

# The window of the given size, once it exists (sanitizer builds start slowly).
window_of_size() {
  local size=$1 w
  for _ in $(seq 1200); do
    for w in $(xdotool search --name '^Drumtopple$' 2>/dev/null); do
      if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $size"; then
        echo "$w"
        return 0
      fi
    done
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

launcher=$(window_of_size 300x257) || fail "the launcher window did not appear"
# Give the first frames time to be drawn, then press Start (no window manager: focus, do not activate).
sleep 1
xdotool windowfocus "$launcher" 2>/dev/null || true
xdotool mousemove --window "$launcher" 208 220
sleep 0.3
xdotool click 1

window_of_size 1024x768 >/dev/null || fail "the full-screen view did not open after Start"

expected=$(printf 'RESOLUTION=2\r\nBPP=0\r\nLANGUAGE=CZ\r\n' | od -c)
actual=$(od -c "$work/game/kroll.ini" 2>/dev/null) || fail "kroll.ini was not written"
[ "$actual" = "$expected" ] || fail "kroll.ini holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"

# The session ends: the game closes its view and exits normally.
kill -TERM "$game_pid"
status=0
for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not end after SIGTERM"
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "PASS"
