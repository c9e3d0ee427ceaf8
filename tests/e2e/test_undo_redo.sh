#!/bin/bash
# Undo and redo in the real game under Xvfb: level 1, a screenshot, one beam of the reference solution dragged
# with the mouse, a screenshot; Ctrl+Z must bring back the first picture and Ctrl+Y the second, pixel for
# pixel apart from the panel's clock line (the building clock runs on meanwhile).
#   test_undo_redo.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
source_dir=${2:?source folder}
. "$(dirname "$0")/e2e_lib.sh"

W=1024
H=768
solution="$source_dir/assets/levels/level01.solution"
[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
e2e_begin ${W}x$H

points=$(e2e_solution_points "$game_dir" "$solution" $W $H) || exit 1
read -r x1 y1 x2 y2 material want_deck want_fine <"$points" || e2e_fail "$solution holds no beam"

# The panel (128 x 296) stands at (W - 138, 10); its clock line is 116 x 14 at (12, 234) inside it.
clock_box="$((W - 138 + 12)),244 $((W - 10)),258"
# The number of pixels that differ at all between two screenshots, the clock line blacked out in both.
differing() {  # a b
  local a="$E2E_WORK/a.png" b="$E2E_WORK/b.png" count
  convert "$1" -fill black -draw "rectangle $clock_box" "$a" || return 1
  convert "$2" -fill black -draw "rectangle $clock_box" "$b" || return 1
  count=$(compare -metric AE "$a" "$b" null: 2>&1 >/dev/null)
  echo "${count%% *}"
}
same() {  # a b what
  local n
  n=$(differing "$1" "$2") || e2e_fail "cannot compare $1 and $2"
  [ "$n" = 0 ] || {
    cp "$1" /tmp/dt_undo_expected.bmp
    cp "$2" /tmp/dt_undo_got.bmp
    e2e_fail "$3: $n pixels differ (kept as /tmp/dt_undo_expected.bmp and /tmp/dt_undo_got.bmp)"
  }
}

dir=$(e2e_design_copy "$game_dir" "$source_dir" undo) || exit 1
e2e_launch_to_menu "$dir"
e2e_key "$E2E_VIEW" Return
# The pointer rests away from the panel and the construction for every picture.
rest_x=$((W / 2))
rest_y=$((H - 100))
xdotool mousemove $rest_x $rest_y
sleep 2
e2e_key "$E2E_VIEW" "$material"
[ "$want_deck" = 1 ] && e2e_key "$E2E_VIEW" e
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
before=$E2E_SHOT
e2e_check_bmp "$before" $W $H

xdotool mousemove "$x1" "$y1"
sleep 0.25
xdotool mousedown 1
sleep 0.25
for k in 1 2 3 4 5 6; do
  xdotool mousemove $((x1 + (x2 - x1) * k / 6)) $((y1 + (y2 - y1) * k / 6))
  sleep 0.08
done
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool mousemove $rest_x $rest_y
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
after=$E2E_SHOT
changed=$(differing "$before" "$after") || e2e_fail "cannot compare screenshots"
[ "$changed" -gt 200 ] || e2e_fail "the drag built nothing that shows ($changed pixels changed)"
echo "ok: [${SECONDS}s] a beam dragged ($changed pixels changed)"

e2e_key "$E2E_VIEW" ctrl+z
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
same "$before" "$E2E_SHOT" "Ctrl+Z did not bring back the picture before the drag"
echo "ok: [${SECONDS}s] Ctrl+Z shows the level as before the drag"

e2e_key "$E2E_VIEW" ctrl+y
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
same "$after" "$E2E_SHOT" "Ctrl+Y did not bring back the picture after the drag"
echo "ok: [${SECONDS}s] Ctrl+Y shows the beam again"

e2e_key "$E2E_VIEW" ctrl+z ctrl+shift+z
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
same "$after" "$E2E_SHOT" "Ctrl+Shift+Z did not redo"
echo "ok: [${SECONDS}s] Ctrl+Shift+Z redoes as well"
cp "$before" /tmp/dt_undo_before.bmp
cp "$after" /tmp/dt_undo_after.bmp
echo "PASS"
