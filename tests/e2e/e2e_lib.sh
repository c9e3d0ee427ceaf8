# Shared steps of the end-to-end scripts: a private Xvfb display, a scratch copy of the game folder, the real
# executable started in it, waiting for its windows, keys and mouse through xdotool, F5 screenshots and
# checks on them. Sourced, not run: ctest runs only the test_*.sh files.
#
# There is no window manager on the display: windows are focused with windowfocus (windowactivate fails),
# and every window of the game opens at (0, 0), so screen and window pixels agree.
#
#   . "$(dirname "$0")/e2e_lib.sh"
#   e2e_begin                          # scratch folder $E2E_WORK, Xvfb on $DISPLAY, clean-up on exit
#   dir=$(e2e_game_copy "$game_dir" run1)
#   e2e_start_game "$dir"              # sets E2E_GAME_PID
#   launcher=$(e2e_window 300x257) || e2e_fail "no launcher"
#   ...
#   e2e_wait_exit 60 || e2e_fail "the game did not end"; [ "$E2E_STATUS" = 0 ]

E2E_WORK=
E2E_XVFB_PID=
E2E_GAME_PID=
E2E_GAME_LOG=
E2E_STATUS=
# Sanitizer builds start slowly under a busy machine: generous limits, but every wait ends as soon as the
# awaited thing is there.
E2E_WINDOW_SECONDS=${E2E_WINDOW_SECONDS:-120}

e2e_cleanup() {
  if [ -n "$E2E_GAME_PID" ]; then
    kill "$E2E_GAME_PID" 2>/dev/null
    wait "$E2E_GAME_PID" 2>/dev/null
  fi
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  [ -n "$E2E_WORK" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$E2E_WORK"
  return 0
}

e2e_fail() {
  echo "FAIL: $*" >&2
  [ -n "$E2E_GAME_LOG" ] && [ -s "$E2E_GAME_LOG" ] && sed 's/^/  game: /' "$E2E_GAME_LOG" >&2
  exit 1
}

e2e_wait_for() {  # seconds command... : true as soon as the command succeeds
  local limit=$1
  shift
  local i
  for i in $(seq $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The scratch folder and a display of its own; the display's size is the screen the game switches to.
e2e_begin() {  # [screen size, default 1024x768]
  local screen=${1:-1024x768}
  local tool
  for tool in Xvfb xdotool identify compare; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
  done
  E2E_WORK=$(mktemp -d /tmp/dt_e2e.XXXXXX)
  trap e2e_cleanup EXIT
  # Xvfb picks a free display number itself and writes it to descriptor 3. -noreset: by default the server
  # resets when its last client leaves, and a game started right after the previous one ended can connect
  # into that reset and lose its windows.
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$E2E_WORK/display" 2>"$E2E_WORK/xvfb.log" &
  E2E_XVFB_PID=$!
  e2e_wait_for 20 test -s "$E2E_WORK/display" || e2e_fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
  export DISPLAY=":$(head -1 "$E2E_WORK/display")"
  # Mesa and X keep allocations to the end of the process; the game's own memory is checked by the unit tests.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset DRUMTOPPLE_WINDOWED
  # Silent on a desk with speakers; test_sound.sh chooses its drivers itself.
  export SDL_AUDIODRIVER=dummy
}

# Another display of the given size in place of the current one, whose game must have ended.
e2e_display() {  # screen size
  kill "$E2E_XVFB_PID" 2>/dev/null
  wait "$E2E_XVFB_PID" 2>/dev/null
  rm -f "$E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$E2E_WORK/display" 2>"$E2E_WORK/xvfb.log" &
  E2E_XVFB_PID=$!
  e2e_wait_for 20 test -s "$E2E_WORK/display" || e2e_fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
  export DISPLAY=":$(head -1 "$E2E_WORK/display")"
}

# A fresh copy of the game folder (fresh level files: nothing is won), without remembered launcher choices
# and without screenshots. Prints its path.
e2e_game_copy() {  # game_dir name
  local dir="$E2E_WORK/$2"
  rm -rf "$dir"
  cp -r "$1" "$dir" || e2e_fail "cannot copy the game folder $1"
  rm -f "$dir/kroll.ini" "$dir"/scshots/*.bmp
  mkdir -p "$dir/scshots"
  echo "$dir"
}

# A fresh copy of the game folder whose level files are compiled anew from the designs in source_dir/assets: a
# build keeps the level files it once wrote (they hold results), so they can be older than the sources.
# Prints its path.
e2e_design_copy() {  # game_dir source_dir name
  local dir design levelc="$1/../tools/levelc"
  [ -x "$levelc" ] || e2e_fail "no levelc at $levelc"
  dir=$(e2e_game_copy "$1" "$3") || exit 1
  for design in "$2"/assets/levels/level[0-9][0-9].txt; do
    "$levelc" compile "$design" "$dir/levels/$(basename "$design" .txt).lvl" >&2 ||
      e2e_fail "$3: levelc cannot compile $design"
  done
  echo "$dir"
}

# The screen pixels of a solution's grid points, from the game's own projection, into a file whose path is
# printed: one beam a line, px1 py1 px2 py2 material deck fine.
e2e_solution_points() {  # game_dir solution width height
  local screenpoints="$1/../tools/screenpoints" points="$E2E_WORK/points"
  [ -x "$screenpoints" ] || e2e_fail "no screenpoints tool at $screenpoints"
  "$screenpoints" "$2" "$3" "$4" >"$points" || e2e_fail "screenpoints cannot place $2"
  [ -s "$points" ] || e2e_fail "$2 holds no beam"
  echo "$points"
}

# A design built with real drags, one line of a points file (e2e_solution_points) each: keys 1 to 3 choose the
# material, E and W toggle deck and fine grid as the line wants (the panel starts with wood, side pairs and the
# coarse grid). The number of beams dragged lands in E2E_BEAMS.
E2E_BEAMS=0
e2e_build_design() {  # window points
  local window=$1 deck=0 fine=0 x1 y1 x2 y2 material want_deck want_fine
  E2E_BEAMS=0
  while read -r x1 y1 x2 y2 material want_deck want_fine; do
    E2E_BEAMS=$((E2E_BEAMS + 1))
    e2e_key "$window" "$material"
    if [ "$want_deck" != "$deck" ]; then
      e2e_key "$window" e
      deck=$want_deck
    fi
    if [ "$want_fine" != "$fine" ]; then
      e2e_key "$window" w
      fine=$want_fine
    fi
    e2e_drag "$x1" "$y1" "$x2" "$y2"
  done <"$2"
}

# A left-button drag as a hand makes it: press on the start point, a few moves on the way (the game fits the
# beam at each), release on the end point.
e2e_drag() {  # x1 y1 x2 y2
  local x1=$1 y1=$2 x2=$3 y2=$4 k steps=6
  xdotool mousemove "$x1" "$y1"
  sleep 0.25
  xdotool mousedown 1
  sleep 0.25
  for k in $(seq 1 $steps); do
    xdotool mousemove $((x1 + (x2 - x1) * k / steps)) $((y1 + (y2 - y1) * k / steps))
    sleep 0.08
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

e2e_start_game() {  # dir [arguments...]
  local dir=$1
  shift
  E2E_GAME_LOG="$E2E_WORK/$(basename "$dir").log"
  (cd "$dir" && exec ./drumtopple "$@") >"$E2E_GAME_LOG" 2>&1 &
  E2E_GAME_PID=$!
}

e2e_game_running() { [ -n "$E2E_GAME_PID" ] && kill -0 "$E2E_GAME_PID" 2>/dev/null; }

# Waits for the game to end; its exit status lands in E2E_STATUS.
e2e_wait_exit() {  # seconds
  e2e_wait_for "$1" sh -c "! kill -0 $E2E_GAME_PID 2>/dev/null" || return 1
  E2E_STATUS=0
  wait "$E2E_GAME_PID" || E2E_STATUS=$?
  E2E_GAME_PID=
  return 0
}

# The game's visible window of the given size (a grep pattern: 440x[0-9]* for any height), once it exists.
# Prints its id.
e2e_window() {  # WxH
  local size=$1 w i
  for i in $(seq $((E2E_WINDOW_SECONDS * 10))); do
    for w in $(xdotool search --onlyvisible --name '^Drumtopple$' 2>/dev/null); do
      if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $size\$"; then
        echo "$w"
        return 0
      fi
    done
    e2e_game_running || return 1
    sleep 0.1
  done
  return 1
}

# A window that did not come: say whether the game had ended, and which windows it had.
e2e_fail_window() {  # message
  local w why
  if e2e_game_running; then
    why="the game is running; its windows:"
    for w in $(xdotool search --name '^Drumtopple$' 2>/dev/null); do
      why="$why $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')"
    done
  else
    e2e_wait_exit 5
    why="the game ended with status $E2E_STATUS"
  fi
  e2e_fail "$1 ($why)"
}

# The launcher's Start button (centre at (208, 220) of the launcher at (0, 0)). Prints the full-screen
# view's window id once it shows.
e2e_press_start() {  # launcher-window [view size, default 1024x768]
  local launcher=$1 size=${2:-1024x768}
  # The launcher draws its first frames before it takes clicks.
  sleep 1
  xdotool windowfocus "$launcher" 2>/dev/null
  xdotool mousemove 208 220
  sleep 0.2
  xdotool click 1
  e2e_window "$size"
}

# Launcher, Start, the view on the menu: the usual way in. The view's window id lands in E2E_VIEW and the
# menu's first screenshot in E2E_SHOT. The view counts as ready once F5 gets through: until the game has
# taken the focus change, keys go to the launcher, and a slow (sanitizer) build opens the view late, so F5
# is pressed again until a screenshot appears.
E2E_VIEW=
e2e_launch_to_menu() {  # dir [view size]
  local dir=$1 launcher shot try
  e2e_start_game "$dir"
  launcher=$(e2e_window 300x257) || e2e_fail_window "the launcher window did not appear"
  E2E_VIEW=$(e2e_press_start "$launcher" "${2:-1024x768}") ||
    e2e_fail_window "the full-screen view did not open after Start"
  shot=$(e2e_next_shot "$dir")
  for try in $(seq 30); do
    e2e_key "$E2E_VIEW" F5
    e2e_wait_for 4 test -s "$shot" && break
    e2e_game_running || e2e_fail "the game ended while its view opened"
  done
  [ -s "$shot" ] || e2e_fail "the view never took F5 (no $shot)"
  e2e_screenshot_complete "$shot"
  # A press that came late writes one more file: let it land before the next screenshot is counted.
  sleep 1
}

# Keys for the game's view: focus it, then type through the X test extension as a keyboard would (events
# sent to a window are marked synthetic, and key repeat state would not follow them).
e2e_key() {  # window key...
  local window=$1 key
  shift
  xdotool windowfocus "$window" 2>/dev/null
  for key in "$@"; do
    xdotool key --delay 60 "$key"
    sleep 0.15
  done
}

# Button presses at the current pointer place: 1 left, 3 right, 4 wheel away from the player, 5 toward.
e2e_click() {  # button...
  local button
  for button in "$@"; do
    xdotool click "$button"
    sleep 0.2
  done
}

le_int() {  # file offset bytes -> little-endian unsigned integer
  od -An -t u"$3" -j "$2" -N "$3" "$1" | tr -d ' '
}

# The name the game gives its next screenshot: the first free number from 1.
e2e_next_shot() {  # dir
  local n=1
  while [ -e "$1/scshots/$(printf '%04d' $n).bmp" ]; do n=$((n + 1)); done
  echo "$1/scshots/$(printf '%04d' $n).bmp"
}

# F5; the file it wrote, once complete, lands in E2E_SHOT.
E2E_SHOT=
e2e_screenshot() {  # dir window
  local shot
  shot=$(e2e_next_shot "$1")
  e2e_key "$2" F5
  e2e_wait_for 60 test -s "$shot" || e2e_fail "F5 wrote no $shot"
  e2e_screenshot_complete "$shot"
}

# Waits until the file holds still (the game has finished writing it); it lands in E2E_SHOT.
e2e_screenshot_complete() {  # file
  local size last=-1 i
  for i in $(seq 100); do
    size=$(stat -c %s "$1")
    [ "$size" = "$last" ] && break
    last=$size
    sleep 0.2
  done
  E2E_SHOT=$1
}

# A real picture of the chosen size: a BMP of 32 bits per pixel, W x H, and not one flat colour.
e2e_check_bmp() {  # file width height
  local shot=$1 width=$2 height=$3 bpp w h colours
  [ "$(head -c 2 "$shot")" = "BM" ] || e2e_fail "$shot is not a BMP file"
  bpp=$(le_int "$shot" 28 2)
  w=$(le_int "$shot" 18 4)
  h=$(le_int "$shot" 22 4)
  [ "$bpp" = 32 ] || e2e_fail "$shot has $bpp bits per pixel, not 32"
  [ "$w" = "$width" ] || e2e_fail "$shot is $w pixels wide, not $width"
  # Rows stored top-down have a negative height.
  [ "$h" = "$height" ] || [ "$h" = $((4294967296 - height)) ] || e2e_fail "$shot is not $height pixels high"
  colours=$(identify -format '%k' "$shot" 2>/dev/null)
  [ -n "$colours" ] && [ "$colours" -gt 50 ] || e2e_fail "$shot shows ${colours:-no} colours: no picture"
}

# The share of pixels, in per cent, that differ by more than a tenth of full scale between two pictures of
# the same size, optionally within a region WxH+X+Y only. The menu's lightning changes from frame to frame;
# a picture laid over the menu changes most of the screen.
e2e_difference() {  # a b [region]
  local a=$1 b=$2 region=${3:-} count total
  if [ -n "$region" ]; then
    count=$(compare -metric AE -fuzz 10% "$a[$region]" "$b[$region]" null: 2>&1 >/dev/null)
    total=$(identify -format '%[fx:w*h]' "$a[$region]")
  else
    count=$(compare -metric AE -fuzz 10% "$a" "$b" null: 2>&1 >/dev/null)
    total=$(identify -format '%[fx:w*h]' "$a")
  fi
  count=${count%% *}
  awk -v c="$count" -v t="$total" 'BEGIN { if (t <= 0 || c !~ /^[0-9.e+]+$/) exit 1; printf "%.2f\n", 100 * c / t }'
}
