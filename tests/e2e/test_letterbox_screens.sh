#!/bin/bash
# The whole picture on screens whose mode is not the chosen one. Xvfb offers one mode only, so the game cannot
# switch: its view must cover the whole display and show the chosen W x H frame scaled into it, keeping its
# proportions, centred, with black bars. For each row of the table, in level 1:
#   - a screenshot of the root window shows the frame (the game's own F5 picture of it, scaled) inside the
#     expected box, the building panel included, and black bars beside it;
#   - a press on a bar does nothing (in the menu a press would start the level);
#   - a click at the screen point of the panel's simulate button starts the simulation (the level file is
#     saved and the button's caption changes).
# The last row is the development window (DRUMTOPPLE_WINDOWED=1), resized after it opened.
#   test_letterbox_screens.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
. "$(dirname "$0")/e2e_lib.sh"

[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
command -v import >/dev/null || { echo "FAIL: import is not installed" >&2; exit 1; }

# desktop, launcher resolution index, chosen W x H, the view's window as it opens, windowed resize to.
rows="1920x1080 2 1024 768 1920x1080 -
1024x768 5 1600 1200 1024x768 -
1024x768 0 640 480 1024x768 -
1024x768 1 800 600 800x600 1000x500"

# The letterbox of a W x H frame in an A x B area: "x y width height", computed here on its own.
box_of() {  # W H A B
  awk -v W="$1" -v H="$2" -v A="$3" -v B="$4" 'BEGIN {
    s = A / W; if (B / H < s) s = B / H
    w = int(W * s + 0.5); h = int(H * s + 0.5)
    printf "%d %d %d %d\n", int((A - w) / 2), int((B - h) / 2), w, h }'
}

# The screen pixel of a frame position, through the letterbox bx by bw bh of a W x H frame.
to_screen() {  # fx fy
  awk -v fx="$1" -v fy="$2" -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" -v W="$W" -v H="$H" \
    'BEGIN { printf "%d %d\n", bx + fx * bw / W, by + fy * bh / H }'
}

at_most() { awk -v d="$1" -v m="$2" 'BEGIN { exit !(d <= m) }'; }

# The brightest value of a region of a picture, 0 to 1.
brightest() {  # picture region
  convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:maxima]' info:
}

stop_game() {
  kill "$E2E_GAME_PID" 2>/dev/null
  wait "$E2E_GAME_PID" 2>/dev/null
  E2E_GAME_PID=
}

mtime() { stat -c %.9Y "$1"; }

screen=1024x768
e2e_begin $screen
while read -r desktop index W H view resize; do
  name="${W}x$H-on-$desktop"
  [ "$resize" != - ] && name="$name-windowed"
  [ "$desktop" = "$screen" ] || e2e_display "$desktop"
  screen=$desktop
  dir=$(e2e_game_copy "$game_dir" "$name") || exit 1
  printf 'RESOLUTION=%s\r\nBPP=1\r\nLANGUAGE=EN\r\n' "$index" >"$dir/kroll.ini"
  if [ "$resize" != - ]; then export DRUMTOPPLE_WINDOWED=1; else unset DRUMTOPPLE_WINDOWED; fi
  e2e_launch_to_menu "$dir" "$view"
  menu=$E2E_SHOT
  e2e_check_bmp "$menu" "$W" "$H"
  area=$view
  if [ "$resize" != - ]; then
    xdotool windowsize "$E2E_VIEW" "${resize%x*}" "${resize#*x}"
    e2e_window "$resize" >/dev/null || e2e_fail "$name: the window did not take the size $resize"
    area=$resize
    sleep 1
  fi
  read -r bx by bw bh < <(box_of "$W" "$H" "${area%x*}" "${area#*x}")

  # A press on a bar changes nothing: the menu stays (a press on the picture would run the marked item).
  if [ "$bx" -gt 0 ] || [ "$by" -gt 0 ]; then
    if [ "$bx" -gt 0 ]; then xdotool mousemove $((bx / 2)) $((by + bh / 2)); else xdotool mousemove $((bw / 2)) $((by / 2)); fi
    sleep 0.3
    e2e_click 1
    sleep 1
    e2e_screenshot "$dir" "$E2E_VIEW"
    changed=$(e2e_difference "$menu" "$E2E_SHOT") || e2e_fail "$name: cannot compare screenshots"
    at_most "$changed" 8 || e2e_fail "$name: a press on a bar left the menu ($changed % of the screen changed)"
    echo "ok: [${SECONDS}s] $name: a press on the bar did nothing ($changed % of the menu changed)"
  fi

  # Level 1, the pointer away from the panel.
  e2e_key "$E2E_VIEW" Return
  xdotool mousemove $(to_screen $((W / 2)) $((H - 100)))
  sleep 2
  e2e_screenshot "$dir" "$E2E_VIEW"
  level=$E2E_SHOT
  e2e_check_bmp "$level" "$W" "$H"
  root="$E2E_WORK/$name-root.png"
  import -window root "$root" || e2e_fail "$name: no screenshot of the root window"
  [ -n "${E2E_KEEP:-}" ] && echo "   screenshots: $level $root"

  # The frame, scaled as the letterbox says, against the screen inside the box; the panel on its own. Both
  # softened a little: the game and ImageMagick scale with different filters, which shows at every text edge.
  scaled="$E2E_WORK/$name-scaled.png"
  convert "$level" -resize "${bw}x${bh}!" -blur 0x1 "$scaled"
  onscreen="$E2E_WORK/$name-box.png"
  convert "$root" -crop "${bw}x${bh}+${bx}+${by}" +repage -blur 0x1 "$onscreen"
  whole=$(e2e_difference "$scaled" "$onscreen") || e2e_fail "$name: cannot compare the frame and the screen"
  read -r px py < <(to_screen $((W - 138)) 10)
  # Down to the option boxes: the clock line below them may tick between the two pictures.
  read -r px2 py2 < <(to_screen $((W - 10)) 200)
  panel_region="$((px2 - px))x$((py2 - py))+$((px - bx))+$((py - by))"
  panel=$(e2e_difference "$scaled" "$onscreen" "$panel_region") || e2e_fail "$name: cannot compare the panel"
  at_most "$whole" 5 && at_most "$panel" 5 ||
    e2e_fail "$name: the screen does not show the frame in ${bw}x${bh}+${bx}+${by} ($whole % differs, the panel $panel %)"
  bars=
  if [ "$bx" -gt 0 ]; then bars="${bx}x${bh}+0+${by} ${bx}x${bh}+$((bx + bw))+${by}"; fi
  if [ "$by" -gt 0 ]; then bars="${bw}x${by}+${bx}+0 ${bw}x${by}+${bx}+$((by + bh))"; fi
  for bar in $bars; do
    lit=$(brightest "$root" "$bar")
    at_most "$lit" 0.02 || e2e_fail "$name: the bar $bar is not black (brightest $lit)"
  done
  echo "ok: [${SECONDS}s] $name: the frame fills ${bw}x${bh}+${bx}+${by} of the screen ($whole % differs, the panel $panel %)"

  # The simulate button (80 x 25 at 25, 35 of the panel) clicked at its centre's screen point.
  level_file="$dir/levels/level01.lvl"
  saved=$(mtime "$level_file")
  read -r sx sy < <(to_screen $((W - 138 + 65)) $((10 + 47)))
  xdotool mousemove "$sx" "$sy"
  sleep 0.3
  e2e_click 1
  e2e_wait_for 20 sh -c "[ \"\$(stat -c %.9Y '$level_file')\" != '$saved' ]" ||
    e2e_fail "$name: a click at ($sx, $sy) did not start the simulation (level01.lvl not saved)"
  sleep 0.5
  e2e_screenshot "$dir" "$E2E_VIEW"
  button_region="80x25+$((W - 138 + 25))+45"
  caption=$(e2e_difference "$level" "$E2E_SHOT" "$button_region") || e2e_fail "$name: cannot compare screenshots"
  awk -v d="$caption" 'BEGIN { exit !(d > 2) }' || e2e_fail "$name: the simulate button's caption did not change"
  echo "ok: [${SECONDS}s] $name: a click at ($sx, $sy) started the simulation ($caption % of the button changed)"
  stop_game
done <<<"$rows"
echo "PASS"
