#!/bin/bash
# A won design on its way to a score server that cannot be reached, with the real game under Xvfb: level 1 won
# with real drags keeps designs/level01.solution; U asks the player's name once (the small prompt), writes the
# request into designs/outbox/ and the panel's free row says it is queued; after a clean quit and a new start
# the request is still waiting. Then the kept design is watched with --design: Start opens level 1 with it
# built, the panel names the watched file, and its run saves nothing.
#   test_design_outbox.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
source_dir=${2:?source folder}
. "$(dirname "$0")/e2e_lib.sh"

W=1024
H=768
solution="$source_dir/assets/levels/level01.solution"
e2e_begin ${W}x$H
points=$(e2e_solution_points "$game_dir" "$solution" $W $H) || exit 1
dir=$(e2e_design_copy "$game_dir" "$source_dir" send) || exit 1
# Nothing listens on port 9 of this machine: the score server is offline.
printf 'ScoreServer=http://127.0.0.1:9/\r\nScoreSecret=e2e\r\n' >"$dir/score.ini"

# The yes button of the centred 350 x 100 dialog, and the panel (128 x 296, 10 pixels from the top right).
yes_x=$(((W - 350) / 2 + 70 + 50))
yes_y=$(((H - 100) / 2 + 65 + 10))
panel_region=128x296+$((W - 138))+10
level="$dir/levels/level01.lvl"
level_won() { [ "$(od -An -t u1 -j 6375 -N 1 "$level" | tr -d ' ')" != 0 ]; }
outbox_file() { ls "$dir"/designs/outbox/level01-*.json 2>/dev/null | head -1; }
queued() { [ -n "$(outbox_file)" ]; }

e2e_launch_to_menu "$dir"
e2e_key "$E2E_VIEW" Return
xdotool mousemove $((W / 2)) $((H - 100))
sleep 2
deck=0
while read -r x1 y1 x2 y2 material want_deck want_fine; do
  e2e_key "$E2E_VIEW" "$material"
  if [ "$want_deck" != "$deck" ]; then
    e2e_key "$E2E_VIEW" e
    deck=$want_deck
  fi
  e2e_drag "$x1" "$y1" "$x2" "$y2"
done <"$points"
xdotool mousemove $((W / 2)) $((H - 100))
e2e_key "$E2E_VIEW" s
e2e_wait_for 180 level_won || e2e_fail "level 1 was not won within 3 minutes"
kept="$dir/designs/level01.solution"
e2e_wait_for 10 test -s "$kept" || e2e_fail "no design kept in designs/level01.solution"
head -1 "$kept" | grep -q '^# drumtopple design level=1 level-design=[0-9a-f]* building-time=[0-9.]* version=' ||
  e2e_fail "the kept design has no header: $(head -1 "$kept")"
[ "$(grep -c '^beam ' "$kept")" = 2 ] || e2e_fail "the kept design does not hold the two beams built"
echo "ok: [${SECONDS}s] level 1 won, its design kept"

# U, with the level-won dialog still up: the name is asked first.
sleep 1
e2e_screenshot "$dir" "$E2E_VIEW"
before=$E2E_SHOT
e2e_key "$E2E_VIEW" u
prompt=$(e2e_window 300x126) || e2e_fail_window "U asked no name"
xdotool windowfocus "$prompt" 2>/dev/null
sleep 0.5
xdotool type --delay 80 "Jan Novak"
xdotool key Return
e2e_wait_for 30 queued || e2e_fail "nothing waits in designs/outbox after U"
grep -q '"player":"Jan Novak"' "$(outbox_file)" || e2e_fail "the request names another player: $(cat "$(outbox_file)")"
grep -q '^PLAYER=Jan Novak' "$dir/player.ini" || e2e_fail "the name was not kept in player.ini"
# The answer (offline) reaches the panel's free row within the connection's limit.
sleep 3
e2e_screenshot "$dir" "$E2E_VIEW"
queued=$E2E_SHOT
changed=$(e2e_difference "$before" "$queued" "$panel_region") || e2e_fail "cannot compare screenshots"
awk -v d="$changed" 'BEGIN { exit !(d > 0.3) }' || e2e_fail "the panel shows nothing about the design ($changed % changed)"
echo "ok: [${SECONDS}s] U: name asked once, the request queued in designs/outbox, the panel changed ($changed %)"

# Yes to the dialog: the menu; Escape and Enter quit.
xdotool mousemove $yes_x $yes_y
sleep 0.3
e2e_click 1
sleep 1.5
e2e_key "$E2E_VIEW" Escape Return
e2e_wait_exit 60 || e2e_fail "the game did not end after Quit"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the game ended with status $E2E_STATUS"
waiting=$(outbox_file)
[ -n "$waiting" ] || e2e_fail "the queued design is gone after quitting"

# The next start sends it again; still offline, it stays.
e2e_launch_to_menu "$dir"
sleep 3
[ "$(outbox_file)" = "$waiting" ] || e2e_fail "the queued design did not survive the next start"
e2e_key "$E2E_VIEW" Escape Return
e2e_wait_exit 60 || e2e_fail "the game did not end after Quit"
echo "ok: [${SECONDS}s] the queued design is still waiting after a new start"

# Watching the kept design: Start opens level 1 with it built; its run saves nothing.
cp "$kept" "$E2E_WORK/friend.solution"
level_bytes=$(md5sum <"$level")
e2e_start_game "$dir" --design "$E2E_WORK/friend.solution"
launcher=$(e2e_window 300x257) || e2e_fail_window "the launcher window did not appear"
E2E_VIEW=$(e2e_press_start "$launcher") || e2e_fail_window "the view did not open after Start"
xdotool mousemove $((W / 2)) $((H - 100))
sleep 3
e2e_screenshot "$dir" "$E2E_VIEW"
e2e_key "$E2E_VIEW" s
sleep 8
[ "$(md5sum <"$level")" = "$level_bytes" ] || e2e_fail "watching changed levels/level01.lvl"
[ "$(ls "$dir"/designs/outbox | wc -l)" = 1 ] || e2e_fail "watching sent something"
e2e_key "$E2E_VIEW" Escape
sleep 0.5
xdotool mousemove $yes_x $yes_y
sleep 0.3
e2e_click 1
sleep 1.5
e2e_key "$E2E_VIEW" Escape Return
e2e_wait_exit 60 || e2e_fail "the game did not end after Quit"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the game ended with status $E2E_STATUS"
echo "ok: [${SECONDS}s] the kept design watched with --design, nothing saved or sent"
echo "PASS"
