#!/bin/bash
# The game's own message box under Xvfb: an error at start-up (the logo picture is missing) and a damaged
# level file at Start (its gravity is not a number) each open a window of the game that shows the message,
# naming the file, in readable text over the dialog face, and close with Enter or Escape; the game then goes
# on (the launcher opens, the menu keeps running) and the damaged file stays as it was. The terminal gets
# the same text.
#   test_message_box.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
. "$(dirname "$0")/e2e_lib.sh"

[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
e2e_begin 1024x768

# The message box: the game's window 440 pixels wide, of any height. Prints its id.
message_window() { e2e_window '440x[0-9]*'; }

# The box's size as WxH+0+0.
region_of() {  # window
  xdotool getwindowgeometry "$1" | awk '/Geometry:/ { printf "%s+0+0\n", $2 }'
}

# A picture of the box window as X shows it, as PNG. (A picture of the root window shows OpenGL windows of
# another depth as black.)
# The box is shown before its first frame is drawn, and a loaded machine can show a frame with the face
# but not yet the text (slowly, in a sanitizer build): wait for the face, then until two pictures half a
# second apart are the same.
window_shot() {  # window file
  local i n previous="$2.previous.png"
  rm -f "$previous"
  for i in $(seq 60); do
    import -window "$1" "$2" 2>/dev/null || e2e_fail "cannot take a picture of the message box"
    if awk -v m="$(convert "$2" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.1) }'; then
      if [ -f "$previous" ]; then
        n=$(compare -metric AE "$2" "$previous" null: 2>&1)
        [ "${n%% *}" = 0 ] && return 0
      fi
      cp "$2" "$previous"
    fi
    sleep 0.5
  done
}

# Readable text on the dialog face: inside the box the background is light, and the text rows above the
# button hold a fair share of dark pixels, spread over several lines.
check_box_picture() {  # picture region what
  local picture=$1 region=$2 what=$3 w h x y face dark rows
  IFS='x+' read -r w h x y <<<"$region"
  face=$(convert "$picture" -crop "${w}x${h}+${x}+${y}" -colorspace Gray -format '%[fx:mean]' info:)
  # Text area: 20 pixels in from the sides and the top, down to 50 pixels above the bottom (the button).
  dark=$(convert "$picture" -crop "400x$((h - 70))+$((x + 20))+$((y + 20))" -colorspace Gray -threshold 50% \
         -negate -format '%[fx:mean]' info:)
  rows=$(convert "$picture" -crop "400x$((h - 70))+$((x + 20))+$((y + 20))" -colorspace Gray -threshold 50% \
         -negate -scale 1x$((h - 70))! -threshold 0 -format '%[fx:mean*h]' info:)
  echo "$what: face brightness $face, dark share $dark, rows with ink $rows"
  awk -v f="$face" 'BEGIN { exit !(f > 0.75) }' || e2e_fail "$what: the box is not a light dialog face ($face)"
  awk -v d="$dark" 'BEGIN { exit !(d > 0.02 && d < 0.4) }' || e2e_fail "$what: no readable text in the box ($dark)"
  awk -v r="$rows" 'BEGIN { exit !(r >= 6) }' || e2e_fail "$what: the text has too few rows of ink ($rows)"
}

# 1. Start-up without the logo picture.
dir=$(e2e_game_copy "$game_dir" nologo)
rm -f "$dir/data/logo.bmp"
e2e_start_game "$dir"
box=$(message_window) || e2e_fail_window "no message box at start-up"
window_shot "$box" "$E2E_WORK/startup.png"
region=$(region_of "$box")
check_box_picture "$E2E_WORK/startup.png" "$region" "start-up"
grep -q "logo.bmp" "$E2E_GAME_LOG" || e2e_fail "the terminal did not get the message"
e2e_key "$box" Return
launcher=$(e2e_window 300x257) || e2e_fail_window "the launcher did not open after the message"
xdotool search --onlyvisible --name '^Drumtopple$' 2>/dev/null | while read -r w; do
  xdotool getwindowgeometry "$w" | grep -q "Geometry: 440x" && e2e_fail "Enter did not close the box"
done
kill "$E2E_GAME_PID"
e2e_wait_exit 30 || e2e_fail "the game did not end"

# 2. A level file whose gravity is not a number, met at Start in the menu.
dir=$(e2e_game_copy "$game_dir" damaged)
printf '\000\000\000\000\000\000\000\300\377\177' |
  dd of="$dir/levels/level01.lvl" bs=1 seek=30 conv=notrunc status=none
before=$(md5sum <"$dir/levels/level01.lvl")
e2e_launch_to_menu "$dir"
e2e_key "$E2E_VIEW" Return
box=$(message_window) || e2e_fail_window "no message box for the damaged level"
window_shot "$box" "$E2E_WORK/level.png"
region=$(region_of "$box")
check_box_picture "$E2E_WORK/level.png" "$region" "damaged level"
grep -q 'Level file "levels/level01.lvl": gravity is not a number' "$E2E_GAME_LOG" ||
  e2e_fail "the terminal did not get the message naming the file"
e2e_key "$box" Escape
sleep 1
e2e_game_running || e2e_fail "the game ended after the message"
xdotool search --onlyvisible --name '^Drumtopple$' 2>/dev/null | while read -r w; do
  xdotool getwindowgeometry "$w" | grep -q "Geometry: 440x" && e2e_fail "Escape did not close the box"
done
# The menu goes on under it: F5 still takes a picture of the view.
e2e_screenshot "$dir" "$E2E_VIEW"
e2e_check_bmp "$E2E_SHOT" 1024 768
[ "$(md5sum <"$dir/levels/level01.lvl")" = "$before" ] || e2e_fail "the damaged level file was changed"
[ -n "${E2E_KEEP:-}" ] && cp "$E2E_WORK"/*.png "$E2E_KEEP" 2>/dev/null
echo "PASS"
