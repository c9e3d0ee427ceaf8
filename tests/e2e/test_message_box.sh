#!/bin/bash
# The game's own message box under Xvfb: an error at start-up (the logo picture is missing) and a damaged
# level file at Start (its gravity is not a number, its barrel count -5) each open a window of the game that
# shows the message, naming the file, in readable text over the dialog face, and close with Enter or Escape;
# the game then goes on (the launcher opens, the menu keeps running) and the damaged file stays as it was.
# The terminal gets the same text. There is no window manager: the box must take the keyboard itself, and
# the view must get it back when the box closes (F5 and the arrows typed with no window focused by hand).
# With the shipped levels beside it, a damaged copy is replaced at start-up with its result kept, and the
# player is told once.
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

# 2. A level file whose gravity is not a number, met at Start in the menu. Without the shipped levels (an
# old game folder on its own) the game plays the copy it has.
dir=$(e2e_game_copy "$game_dir" damaged)
rm -rf "$dir/shipped"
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
kill "$E2E_GAME_PID"
e2e_wait_exit 30 || e2e_fail "the game did not end"

# 3. A barrel count of -5, answered with Enter; then the keyboard alone, as a player has it: keys are typed
# into whatever window X has focused, none focused by the test.
dir=$(e2e_game_copy "$game_dir" barrels)
rm -rf "$dir/shipped"
printf '\373\377\377\377' | dd of="$dir/levels/level01.lvl" bs=1 seek=72 conv=notrunc status=none
e2e_launch_to_menu "$dir"
e2e_key "$E2E_VIEW" Return
box=$(message_window) || e2e_fail_window "no message box for the barrel count"
window_shot "$box" "$E2E_WORK/barrels.png"
grep -q 'Level file "levels/level01.lvl": barrel count is -5, outside 0 to 20' "$E2E_GAME_LOG" ||
  e2e_fail "the terminal did not get the barrel count message"
xdotool key Return
e2e_wait_for 20 sh -c "! xdotool search --onlyvisible --name '^Drumtopple\$' 2>/dev/null |
  xargs -r -n1 xdotool getwindowgeometry 2>/dev/null | grep -q 'Geometry: 440x'" ||
  e2e_fail "Enter typed with no window focused by hand did not close the box: it had no keyboard"
shot=$(e2e_next_shot "$dir")
sleep 0.5
xdotool key F5
e2e_wait_for 30 test -s "$shot" || e2e_fail "F5 after the box wrote no $shot: the view did not get the keyboard back"
e2e_screenshot_complete "$shot"
e2e_check_bmp "$E2E_SHOT" 1024 768
# The arrows move the selection: four Downs from Start reach Quit, and Enter ends the game. Were the arrows
# lost, Enter would meet the damaged level again.
for key in Down Down Down Down Return; do
  xdotool key "$key"
  sleep 0.3
done
e2e_wait_exit 60 || e2e_fail "Down x4 and Enter after the box did not end the game: the arrows were lost"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the game ended with status $E2E_STATUS"
echo "ok: Enter closed the box, then F5 and the arrows reached the view"

# 4. The same damaged copy with the shipped levels beside it, with a won result: replaced at start-up with
# the result kept, the damaged bytes kept beside it, and the player told once, in a box that Enter closes.
dir=$(e2e_game_copy "$game_dir" repaired)
level="$dir/levels/level01.lvl"
printf '\373\377\377\377' | dd of="$level" bs=1 seek=72 conv=notrunc status=none
printf '\000\001' | dd of="$level" bs=1 seek=6374 conv=notrunc status=none
cp "$level" "$E2E_WORK/damaged.lvl"
e2e_start_game "$dir"
box=$(message_window) || e2e_fail_window "no message box for the damaged copy at start-up"
window_shot "$box" "$E2E_WORK/repaired.png"
region=$(region_of "$box")
check_box_picture "$E2E_WORK/repaired.png" "$region" "repaired level"
grep -q 'level01.lvl" was damaged (barrel count is -5, outside 0 to 20)' "$E2E_GAME_LOG" ||
  e2e_fail "the terminal did not get the note on the damaged copy"
xdotool key Return
e2e_window 300x257 >/dev/null || e2e_fail_window "the launcher did not open after the note"
cmp -s "$E2E_WORK/damaged.lvl" "$level.damaged" || e2e_fail "the damaged bytes were not kept beside the level"
cmp -s <(head -c 6374 "$dir/shipped/levels/level01.lvl") <(head -c 6374 "$level") ||
  e2e_fail "the damaged design was not replaced by the shipped one"
[ "$(od -An -tu1 -j 6374 -N 2 "$level" | tr -s ' ')" = " 0 1" ] || e2e_fail "the won result was not kept"
kill "$E2E_GAME_PID"
e2e_wait_exit 30 || e2e_fail "the game did not end"
e2e_start_game "$dir"
e2e_window 300x257 >/dev/null || e2e_fail_window "the launcher did not open at the second start"
grep -q 'was damaged' "$E2E_GAME_LOG" && e2e_fail "the player was told twice"
echo "ok: the damaged copy was replaced at start-up, its result kept, the player told once"
[ -n "${E2E_KEEP:-}" ] && cp "$E2E_WORK"/*.png "$E2E_KEEP" 2>/dev/null
echo "PASS"
