#!/bin/bash
# The real game under Xvfb: the keyboard and the mouse drive the 3D menu.
#   keys:  Down past the last item stays on Quit (no wrap-around), Up and Down move, Enter on Quit ends the game.
#   mouse: the wheel toward the player moves down to Help, Enter opens the help picture (the screen changes
#          almost everywhere), the wheel scrolls the picture and back, Escape closes it (the menu again), the right
#          button marks Quit as Escape does, and the left button runs it as Enter does: the game ends with 0.
#   test_menu_input.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
. "$(dirname "$0")/e2e_lib.sh"

[ -x "$game_dir/drumtopple" ] || { echo "FAIL: no executable in $game_dir" >&2; exit 1; }
e2e_begin 1024x768

# Run 1: the keyboard alone.
dir=$(e2e_game_copy "$game_dir" keys) || exit 1
e2e_launch_to_menu "$dir"
e2e_check_bmp "$E2E_SHOT" 1024 768
# Start, Restart, Credits, Help, Quit: five Downs end on Quit; the sixth changes nothing. A menu that wrapped
# around would now be on Start or Restart, and Enter would not end the game.
e2e_key "$E2E_VIEW" Down Down Down Down Down Down Up Down Return
e2e_wait_exit 60 || e2e_fail "keys: Down to Quit and Enter did not end the game"
[ "$E2E_STATUS" = 0 ] || e2e_fail "keys: the game ended with status $E2E_STATUS"
echo "ok: keys: Down x6, Up, Down, Enter ended the game with status 0"

# Run 2: the mouse, with Enter and Escape for the picture.
dir=$(e2e_game_copy "$game_dir" mouse) || exit 1
e2e_launch_to_menu "$dir"
menu=$E2E_SHOT
e2e_check_bmp "$menu" 1024 768
xdotool mousemove 512 384
sleep 0.3

# The wheel toward the player is Down: three notches from Start reach Help.
e2e_click 5 5 5
e2e_key "$E2E_VIEW" Return
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
help=$E2E_SHOT
e2e_check_bmp "$help" 1024 768
changed=$(e2e_difference "$menu" "$help") || e2e_fail "mouse: cannot compare $menu and $help"
awk -v d="$changed" 'BEGIN { exit !(d > 40) }' ||
  e2e_fail "mouse: Enter on the fourth item (after three wheel notches) showed no picture: only $changed % of the screen changed"
echo "ok: mouse: three wheel notches and Enter show the help picture ($changed % of the screen changed)"

# In the picture the wheel scrolls it: its content moves up by 10 pixels a notch.
e2e_click 5 5 5
sleep 0.3
e2e_screenshot "$dir" "$E2E_VIEW"
scrolled=$E2E_SHOT
moved=$(e2e_difference "$help" "$scrolled") || e2e_fail "mouse: cannot compare $help and $scrolled"
awk -v d="$moved" 'BEGIN { exit !(d > 2) }' || e2e_fail "mouse: the wheel did not scroll the help picture ($moved % changed)"
echo "ok: mouse: the wheel scrolls the picture ($moved % of the screen changed)"

# The wheel away from the player scrolls it back: three notches give the first picture again.
e2e_click 4 4 4
sleep 0.3
e2e_screenshot "$dir" "$E2E_VIEW"
back=$(e2e_difference "$help" "$E2E_SHOT") || e2e_fail "mouse: cannot compare $help and $E2E_SHOT"
awk -v d="$back" 'BEGIN { exit !(d < 1) }' ||
  e2e_fail "mouse: three notches away did not scroll the picture back ($back % differs from its first view)"
echo "ok: mouse: the wheel scrolls the picture back ($back % differs from its first view)"

# Escape closes the picture: the menu shows again, as before but for the lightning.
e2e_key "$E2E_VIEW" Escape
sleep 0.5
e2e_screenshot "$dir" "$E2E_VIEW"
again=$E2E_SHOT
e2e_check_bmp "$again" 1024 768
left=$(e2e_difference "$menu" "$again") || e2e_fail "mouse: cannot compare $menu and $again"
awk -v d="$left" 'BEGIN { exit !(d < 8) }' ||
  e2e_fail "mouse: after Escape the screen is not the menu again ($left % differs from the first menu picture)"
echo "ok: mouse: Escape closes the picture ($left % differs from the first menu picture)"

# The right button is Escape (Help -> Quit marked), the left button is Enter (Quit runs).
e2e_click 3
e2e_click 1
e2e_wait_exit 60 || e2e_fail "mouse: right and left button did not end the game"
[ "$E2E_STATUS" = 0 ] || e2e_fail "mouse: the game ended with status $E2E_STATUS"
echo "ok: mouse: right button, left button ended the game with status 0"
echo "PASS"
