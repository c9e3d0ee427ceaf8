#!/bin/bash
# The game's sound through real audio drivers.
# With SDL's disk driver (it writes the mixed stream to a file at a sound card's pace) level 1 is played to a
# win with real mouse drags, and the recording must be silent while nothing happens, sound while beams are
# placed and while the barrel rolls, hold the goal's chime and the won level's fanfare together where the
# level file says the level was won, and fall silent again once they have rung out (the run's sounds end
# with it). Its true peak stays under -1 dBTP and what it holds is as loud as its classes say: placing beams
# quietest, the run above, the win loudest. With the dummy driver and with a driver that does not exist the game starts, runs a level, takes
# M (kept in sound.ini) and quits normally; only the missing driver is named, in one line of the log.
#   test_sound.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
source_dir=${2:?source folder}
. "$(dirname "$0")/e2e_lib.sh"

W=1024
H=768
solution="$source_dir/assets/levels/level01.solution"
trace="$game_dir/../tests/dt_sound_trace"
for tool in "$game_dir/drumtopple" "$trace"; do
  [ -x "$tool" ] || { echo "FAIL: no $tool" >&2; exit 1; }
done
e2e_begin ${W}x$H

points=$(e2e_solution_points "$game_dir" "$solution" $W $H) || exit 1
yes_x=$(((W - 350) / 2 + 70 + 50))
yes_y=$(((H - 100) / 2 + 65 + 10))
DONE=6375
level_won() { [ "$(od -An -t u1 -j $DONE -N 1 "$1" | tr -d ' ')" != 0 ]; }


fresh_game() {  # name: a game folder with level files fresh from the designs
  local dir
  dir=$(e2e_design_copy "$game_dir" "$source_dir" "$1") || exit 1
  rm -f "$dir/sound.ini"  # a developer's muted game must not silence the test
  echo "$dir"
}

# Yes in the centred dialog, then Quit in the menu; the game must end normally.
leave_game() {  # name
  xdotool mousemove $yes_x $yes_y
  sleep 0.3
  e2e_click 1
  sleep 1.5
  e2e_key "$E2E_VIEW" Escape Return
  e2e_wait_exit 60 || e2e_fail "$1: the game did not end after Quit"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$1: the game ended with status $E2E_STATUS"
}

# ---- The disk driver: a recording of level 1 played to a win ----
rec="$E2E_WORK/stream.raw"
# Seconds of sound written so far: 22050 frames of 4 bytes per second.
stream_time() { awk -v b="$(stat -c %s "$rec" 2>/dev/null || echo 0)" 'BEGIN { printf "%.3f\n", b / 88200 }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

dir=$(fresh_game disk)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$rec"
e2e_launch_to_menu "$dir"
[ -s "$rec" ] || e2e_fail "the disk driver wrote nothing to $rec"
e2e_key "$E2E_VIEW" Return
xdotool mousemove $((W / 2)) $((H - 100))
# The menu's thunder may still be ringing into the level; then nothing happens for two seconds.
sleep 5
quiet_from=$(stream_time)
sleep 2
quiet_to=$(stream_time)

deck=0 fine=0
while read -r x1 y1 x2 y2 material want_deck want_fine; do
  e2e_key "$E2E_VIEW" "$material"
  [ "$want_deck" != "$deck" ] && { e2e_key "$E2E_VIEW" e; deck=$want_deck; }
  [ "$want_fine" != "$fine" ] && { e2e_key "$E2E_VIEW" w; fine=$want_fine; }
  e2e_drag "$x1" "$y1" "$x2" "$y2"
done <"$points"
xdotool mousemove $((W / 2)) $((H - 100))
built_at=$(stream_time)

e2e_key "$E2E_VIEW" s
run_from=$(stream_time)
e2e_wait_for 180 level_won "$dir/levels/level01.lvl" || e2e_fail "level 1 was not won within 3 minutes"
won_at=$(stream_time)
sleep 5
after=$(stream_time)
leave_game disk
echo "ok: [${SECONDS}s] level 1 won with the disk driver; $(stream_time) s recorded"
grep -i 'sound' "$E2E_GAME_LOG" && e2e_fail "the disk driver's game wrote about its sound in the log"

peak=$("$trace" "$rec" peak "$quiet_from" "$quiet_to")
[ "$peak" -le 2 ] || e2e_fail "the standing level is not silent ($quiet_from-$quiet_to s: peak $peak)"
rms=$("$trace" "$rec" rms "$quiet_to" "$built_at")
at_least "$rms" 0.002 || e2e_fail "placing the beams made no sound ($quiet_to-$built_at s: RMS $rms)"
echo "ok: silent while the level stands ($quiet_from-$quiet_to s), RMS $rms while beams are placed"

sounds="$game_dir/data/sounds"
read -r won won_match < <("$trace" "$rec" find "$(awk -v t="$won_at" 'BEGIN { print t - 5 }')" \
  "$(awk -v t="$won_at" 'BEGIN { print t + 1 }')" "$sounds"/won_*.wav)
# The chime is an event, a class quieter than the fanfare it starts with, whose brass can match its bells
# better half a second on: it is looked for within half a second of the fanfare.
read -r goal goal_match < <("$trace" "$rec" find "$(awk -v t="$won" 'BEGIN { print t - 0.5 }')" \
  "$(awk -v t="$won" 'BEGIN { print t + 0.5 + 0.25 }')" "$sounds"/goal_*.wav)
echo "ok: the win seen at $won_at s; fanfare found at $won s (match $won_match), chime at $goal s (match $goal_match)"
# Both start together, so each is found through the other; elsewhere in the run neither matches 0.1.
at_least "$won_match" 0.3 || e2e_fail "no level-won fanfare near $won_at s (best match $won_match at $won s)"
at_least "$goal_match" 0.3 || e2e_fail "no goal chime near $won_at s (best match $goal_match at $goal s)"
awk -v a="$won" -v b="$goal" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' ||
  e2e_fail "the goal ($goal s) and the win ($won s) did not sound together: level 1 has one barrel"
awk -v a="$won" -v seen="$won_at" 'BEGIN { exit !(a <= seen + 0.3 && a >= seen - 1.5) }' ||
  e2e_fail "the fanfare ($won s) is not where the win was seen ($won_at s)"

run_to=$(awk -v t="$won" 'BEGIN { print t - 0.1 }')
rms=$("$trace" "$rec" rms "$run_from" "$run_to")
at_least "$rms" 0.002 || e2e_fail "the run made no sound ($run_from-$run_to s: RMS $rms)"
read -r early early_match < <("$trace" "$rec" find "$quiet_from" "$run_to" "$sounds"/won_*.wav "$sounds"/goal_*.wav)
at_least 0.2 "$early_match" || e2e_fail "a goal or win sound before the win, at $early s (match $early_match)"
rest_from=$(awk -v t="$won" 'BEGIN { print t + 2.6 }')
peak=$("$trace" "$rec" peak "$rest_from" "$after")
[ "$peak" -le 2 ] || e2e_fail "sound goes on after the won level rang out ($rest_from-$after s: peak $peak)"
echo "ok: RMS $rms during the run ($run_from-$run_to s), no goal or win sound before (best match $early_match); silent again from $rest_from s"

# The recording as an engineer measures it (BS.1770, libebur128): no peak above the files' ceiling on a
# card, between samples and after resampling to 44.1 or 48 kHz included; and the order of loudness of what it
# holds, as the classes of the effects say: the beams placed, the run, the won level's chime and fanfare.
win_to=$(awk -v t="$won" 'BEGIN { print t + 2.4 }')
tp=$("$trace" "$rec" truepeak 0 "$after")
building=$("$trace" "$rec" loudness "$quiet_to" "$built_at")
running=$("$trace" "$rec" loudness "$run_from" "$run_to")
winning=$("$trace" "$rec" loudness "$won" "$win_to")
echo "ok: the recording's true peak $tp dBTP; loudest 400 ms: beams placed $building LUFS, the run $running LUFS, the win $winning LUFS"
at_least -1 "$tp" || e2e_fail "the recording peaks at $tp dBTP, above -1 dBTP"
# Building is the quietest class found here and the won level the loudest, three class steps (12 LU, at
# least 9) above it; the run's roll and knocks lie between them.
at_least "$running" "$building" || e2e_fail "the run ($running LUFS) is quieter than placing beams ($building LUFS)"
at_least "$winning" "$(awk -v a="$running" 'BEGIN { print a + 6 }')" ||
  e2e_fail "the win ($winning LUFS) is not well above the run ($running LUFS)"
at_least "$winning" "$(awk -v a="$building" 'BEGIN { print a + 9 }')" ||
  e2e_fail "the win ($winning LUFS) is not three classes above placing beams ($building LUFS)"

# ---- The dummy driver, and a driver that does not exist: a silent game that plays on ----
unset SDL_DISKAUDIOFILE
for driver in dummy no_such_driver; do
  dir=$(fresh_game "$driver")
  export SDL_AUDIODRIVER=$driver
  e2e_launch_to_menu "$dir"
  e2e_key "$E2E_VIEW" Down Up Return
  xdotool mousemove $((W / 2)) $((H - 100))
  sleep 2
  read -r x1 y1 x2 y2 material _ <"$points"
  e2e_key "$E2E_VIEW" "$material"
  e2e_drag "$x1" "$y1" "$x2" "$y2"
  e2e_key "$E2E_VIEW" s
  sleep 2
  e2e_key "$E2E_VIEW" s m
  sleep 0.5
  grep -q 'MUTED=1' "$dir/sound.ini" 2>/dev/null || e2e_fail "$driver: M left no MUTED=1 in sound.ini"
  e2e_key "$E2E_VIEW" Escape
  sleep 0.5
  leave_game "$driver"
  lines=$(grep -c 'without sound' "$E2E_GAME_LOG")
  if [ "$driver" = dummy ]; then
    [ "$lines" = 0 ] || e2e_fail "dummy: the log says the game has no sound"
  else
    [ "$lines" = 1 ] || e2e_fail "$driver: $lines log lines about the missing sound, not one"
    sed -n '/without sound/p' "$E2E_GAME_LOG"
  fi
  echo "ok: [${SECONDS}s] $driver driver: started, ran a level, kept M and quit"
done
echo "PASS"
