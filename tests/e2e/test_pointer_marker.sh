#!/bin/bash
# The construction-point marker (the small yellow ball) under the pointer from a level's first frame: the
# pointer stays where Start was clicked in the launcher, Enter opens level 1 without any mouse move, and the
# first screenshot shows the marker there, not in the middle of the level.
#   test_pointer_marker.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
. "$(dirname "$0")/e2e_lib.sh"

[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
e2e_begin 1024x768

# Yellow pixels (the marker's colour over level 1's dark sky) in a 48 x 48 square centred on (x, y).
yellow_near() {  # picture x y
  convert "$1" -crop "48x48+$(($2 - 24))+$(($3 - 24))" +repage -fx '(r > 0.55 && g > 0.55 && b < 0.35) ? 1 : 0' \
    -format '%[fx:round(mean * w * h)]' info:
}

dir=$(e2e_game_copy "$game_dir" marker)
e2e_launch_to_menu "$dir"
read -r x y < <(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')
[ "$x" = 208 ] && [ "$y" = 220 ] || e2e_fail "the pointer is at ($x, $y), not on the launcher's Start button"
e2e_key "$E2E_VIEW" Return
sleep 1
e2e_screenshot "$dir" "$E2E_VIEW"
e2e_check_bmp "$E2E_SHOT" 1024 768
marker=$(yellow_near "$E2E_SHOT" "$x" "$y")
echo "yellow pixels around the pointer at ($x, $y): $marker"
[ "$marker" -ge 8 ] || e2e_fail "no marker under the pointer at ($x, $y) before the mouse moved"
[ -n "${E2E_KEEP:-}" ] && cp "$E2E_SHOT" "$E2E_KEEP/marker.bmp"
echo "PASS"
