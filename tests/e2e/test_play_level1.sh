#!/bin/bash
# A full play-through of the real game under Xvfb, driven like a player: launcher, Start, the menu, Enter
# into level 1, its reference solution built with real mouse drags at the screen points of its grid points,
# S, the barrel rolls home, the level-won dialog's yes button, and the menu again with level 1 done (the
# level files say so, and the progress line has changed). Every F5 screenshot on the way must be a real
# picture of the chosen size. Two runs, each from a fresh copy of the game folder with level files compiled
# from the designs.
#   test_play_level1.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
source_dir=${2:?source folder}
. "$(dirname "$0")/e2e_lib.sh"

W=1024
H=768
solution="$source_dir/assets/levels/level01.solution"
[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
[ -f "$solution" ] || { echo "FAIL: no reference solution $solution" >&2; exit 1; }
e2e_begin ${W}x$H

points=$(e2e_solution_points "$game_dir" "$solution" $W $H) || exit 1

# The yes button of the centred 350 x 100 dialog: 100 x 21 at (70, 65) inside it; pressed at its centre.
yes_x=$(((W - 350) / 2 + 70 + 50))
yes_y=$(((H - 100) / 2 + 65 + 10))
# The box around the solution's grid points on the screen, 10 pixels wider on each side: the beams show there.
construction_region=$(awk '{ for (i = 1; i <= 3; i += 2) {
                               if (n++ == 0) { x0 = x1 = $i; y0 = y1 = $(i + 1) }
                               if ($i < x0) x0 = $i; if ($i > x1) x1 = $i
                               if ($(i + 1) < y0) y0 = $(i + 1); if ($(i + 1) > y1) y1 = $(i + 1) } }
                        END { printf "%dx%d+%d+%d\n", x1 - x0 + 20, y1 - y0 + 20, x0 - 10, y0 - 10 }' "$points")
# The progress line is centred at (W / 2, 60).
progress_region=400x30+$((W / 2 - 200))+45

flag() {  # level-file byte-offset -> the byte's value
  od -An -t u1 -j "$2" -N 1 "$1" | tr -d ' '
}
LOCKED=6374
DONE=6375

level_won() { [ "$(flag "$1" $DONE)" != 0 ]; }

play() {  # run name
  local name=$1 dir i
  # Level files fresh from the designs the solution was made for.
  dir=$(e2e_design_copy "$game_dir" "$source_dir" "$name") || exit 1
  local n
  local level="$dir/levels/level01.lvl"
  level_won "$level" && e2e_fail "$name: level01 is done before it was played"

  e2e_launch_to_menu "$dir"
  local menu=$E2E_SHOT
  e2e_check_bmp "$menu" $W $H

  # Enter on the first item starts the first level not done.
  e2e_key "$E2E_VIEW" Return
  # Away from the panel, so the first frames of the level draw the pointer where nothing is built.
  xdotool mousemove $((W / 2)) $((H - 100))
  sleep 2
  e2e_screenshot "$dir" "$E2E_VIEW"
  local shown=$E2E_SHOT
  e2e_check_bmp "$shown" $W $H
  local changed
  changed=$(e2e_difference "$menu" "$shown") || e2e_fail "$name: cannot compare screenshots"
  awk -v d="$changed" 'BEGIN { exit !(d > 40) }' || e2e_fail "$name: Enter in the menu showed no level ($changed % changed)"

  e2e_build_design "$E2E_VIEW" "$points"
  i=$E2E_BEAMS
  xdotool mousemove $((W / 2)) $((H - 100))
  sleep 0.5
  e2e_screenshot "$dir" "$E2E_VIEW"
  local built=$E2E_SHOT
  e2e_check_bmp "$built" $W $H
  local grown
  grown=$(e2e_difference "$shown" "$built" "$construction_region") || e2e_fail "$name: cannot compare screenshots"
  awk -v d="$grown" 'BEGIN { exit !(d > 5) }' ||
    e2e_fail "$name: $i drags built nothing that shows ($grown % of the construction's box changed)"
  echo "ok: [${SECONDS}s] $name: $i beams dragged ($grown % of the construction's box changed)"

  # S (on release) starts the run; the win saves Done into the level file.
  e2e_key "$E2E_VIEW" s
  e2e_wait_for 180 level_won "$level" || {
    e2e_screenshot "$dir" "$E2E_VIEW"
    cp "$E2E_SHOT" "/tmp/dt_play_level1_$name.bmp"
    e2e_fail "$name: level 1 was not won within 3 minutes (last screen: /tmp/dt_play_level1_$name.bmp)"
  }
  sleep 1
  e2e_screenshot "$dir" "$E2E_VIEW"
  local won=$E2E_SHOT
  e2e_check_bmp "$won" $W $H
  echo "ok: [${SECONDS}s] $name: level 1 won, Done saved in levels/level01.lvl"

  # Yes in the level-won dialog goes back to the menu.
  xdotool mousemove $yes_x $yes_y
  sleep 0.3
  e2e_click 1
  sleep 1.5
  e2e_screenshot "$dir" "$E2E_VIEW"
  local back=$E2E_SHOT
  e2e_check_bmp "$back" $W $H
  changed=$(e2e_difference "$won" "$back") || e2e_fail "$name: cannot compare screenshots"
  awk -v d="$changed" 'BEGIN { exit !(d > 40) }' || e2e_fail "$name: yes did not bring back the menu ($changed % changed)"
  changed=$(e2e_difference "$menu" "$back" "$progress_region") || e2e_fail "$name: cannot compare screenshots"
  awk -v d="$changed" 'BEGIN { exit !(d > 1) }' || e2e_fail "$name: the menu's progress line did not change after the win"

  # Exactly level 1 is done, and level 2 is open.
  local file
  for n in $(seq -w 1 11); do
    file="$dir/levels/level$n.lvl"
    if [ "$n" = 01 ]; then
      level_won "$file" || e2e_fail "$name: level01 is not done"
    else
      level_won "$file" && e2e_fail "$name: level$n is done, though never played"
    fi
  done
  [ "$(flag "$dir/levels/level02.lvl" $LOCKED)" = 0 ] || e2e_fail "$name: level02 is still locked after level 1 was won"
  echo "ok: [${SECONDS}s] $name: back in the menu, the progress line changed, exactly level01 done and level02 unlocked"

  # Escape marks Quit, Enter runs it.
  e2e_key "$E2E_VIEW" Escape Return
  e2e_wait_exit 60 || e2e_fail "$name: the game did not end after Quit"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$name: the game ended with status $E2E_STATUS"
}

play run1
play run2
echo "PASS"
