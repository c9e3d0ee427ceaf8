#!/bin/bash
# The real game under Xvfb: the launcher's Start opens the full-screen view on the menu, F5 writes
# scshots/0001.bmp, which must be a 32-bit BMP of the chosen size showing a picture (not one flat colour), and
# the menu's Quit ends the program cleanly. Runs twice: 1024 x 768 at 16 bpp (the launcher's defaults, the
# display's own size) and 800 x 600 at 32 bpp.
#   test_viewer_screenshot.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
work=$(mktemp -d /tmp/dt_e2e_viewer.XXXXXX)
xvfb_pid=
game_pid=

cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2
  exit 1
}

for tool in Xvfb xdotool identify; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done
[ -x "$game_dir/drumtopple" ] || fail "no executable in $game_dir"

# A display number nobody uses.
display=
for n in $(seq 120 199); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display number"
# -noreset: the second case starts the game right after the first ended, and a server that resets when its
# last client leaves can swallow the new game's windows.
Xvfb :$display -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
[ -e /tmp/.X11-unix/X$display ] || fail "Xvfb did not start"
export DISPLAY=:$display
# System libraries under the window layer (D-Bus, Mesa) keep allocations the leak checker reports as lost.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset DRUMTOPPLE_WINDOWED

wait_for() {  # seconds, command...
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

le_int() {  # file offset bytes -> little-endian unsigned integer
  od -An -t u$3 -j "$2" -N "$3" "$1" | tr -d ' '
}

run_case() {  # name resolution-index depth-index width height
  local name=$1 resolution=$2 depth=$3 width=$4 height=$5
  local dir="$work/$name"
  cp -r "$game_dir" "$dir" || fail "$name: cannot copy the game folder"
  rm -f "$dir"/scshots/*.bmp
  printf 'RESOLUTION=%s\r\nBPP=%s\r\nLANGUAGE=EN\r\n' "$resolution" "$depth" >"$dir/kroll.ini"

  (cd "$dir" && exec ./drumtopple) >"$work/game.log" 2>&1 &
  game_pid=$!
  # The launcher opens at (0, 0); its Start button's centre is at (208, 220).
  wait_for 60 xdotool search --onlyvisible --name Drumtopple >/dev/null || fail "$name: no launcher window"
  sleep 1
  xdotool mousemove 208 220 click 1
  # The view opens at (0, 0) in the chosen size, or covers the display if the mode could not be had.
  wait_for 60 sh -c "xdotool search --onlyvisible --name Drumtopple getwindowgeometry %@ 2>/dev/null |
                     grep -qE 'Geometry: (${width}x${height}|1024x768)'" ||
    fail "$name: the full-screen view did not open"
  sleep 2
  xdotool mousemove $((width / 2)) $((height / 2))
  # A view that starts slowly gets the keyboard focus late: press F5 again until the first picture is there.
  local shot="$dir/scshots/0001.bmp" try
  for try in $(seq 30); do
    xdotool key F5
    wait_for 2 test -s "$shot" && break
  done
  test -s "$shot" || fail "$name: F5 wrote no scshots/0001.bmp"
  sleep 1

  [ "$(head -c 2 "$shot")" = "BM" ] || fail "$name: 0001.bmp is not a BMP file"
  local bpp w h
  bpp=$(le_int "$shot" 28 2)
  w=$(le_int "$shot" 18 4)
  h=$(le_int "$shot" 22 4)
  [ "$bpp" = 32 ] || fail "$name: 0001.bmp has $bpp bits per pixel, not 32"
  [ "$w" = "$width" ] || fail "$name: 0001.bmp is $w pixels wide, not $width"
  # Rows stored top-down have a negative height.
  [ "$h" = "$height" ] || [ "$h" = $((4294967296 - height)) ] || fail "$name: 0001.bmp is not $height pixels high"
  local colours
  colours=$(identify -format '%k' "$shot" 2>/dev/null)
  [ -n "$colours" ] && [ "$colours" -gt 50 ] || fail "$name: 0001.bmp shows ${colours:-no} colours: no picture"

  # Escape marks Quit in the menu, Enter runs it.
  xdotool key Escape
  sleep 0.5
  xdotool key Return
  wait_for 60 sh -c "! kill -0 $game_pid 2>/dev/null" || fail "$name: the game did not end after Quit"
  wait "$game_pid"
  local status=$?
  game_pid=
  [ $status = 0 ] || fail "$name: the game ended with status $status"
  echo "ok: $name: $w x $height, $bpp bpp, $colours colours"
}

run_case display-size 2 0 1024 768
run_case 800x600 1 1 800 600
echo "PASS"
