#!/bin/bash
# The package as a player meets it: unpacked into a scratch root (dpkg -x) and started from there under Xvfb
# with a fresh home folder. Start opens the menu, F5 takes screenshots, Enter opens the first level and S saves
# it; the settings, the level files and the screenshots land in $HOME/.local/share/drumtopple, a second start
# keeps the played level and brings a level won under an older design up to the installed one with its result
# kept, and nothing in the scratch root changes.
#   test_package_play.sh PACKAGE_DIR SOURCE_DIR
set -u
pkg_dir=${1:?package folder}
. "$(dirname "$0")/../e2e/e2e_lib.sh"

e2e_begin
debs=("$pkg_dir"/drumtopple_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || e2e_fail "not exactly one package in $pkg_dir"
root="$E2E_WORK/root"
dpkg -x "${debs[0]}" "$root" || e2e_fail "dpkg -x failed"
files="$root/usr/share/games/drumtopple"
export HOME="$E2E_WORK/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
mine="$HOME/.local/share/drumtopple"

snapshot() { (cd "$root" && find . -printf '%y %m %s %T@ %p\n' | sort); }
snapshot >"$E2E_WORK/before"

# Started from another folder, as a desktop starts it: the game finds its files from its own place.
start_game() {
  E2E_GAME_LOG="$E2E_WORK/game$1.log"
  (cd "$E2E_WORK" && exec "$root/usr/games/drumtopple") >"$E2E_GAME_LOG" 2>&1 &
  E2E_GAME_PID=$!
  local launcher shot
  launcher=$(e2e_window 300x257) || e2e_fail_window "run $1: the launcher window did not appear"
  [ -d "$mine/levels" ] || e2e_fail "run $1: no $mine/levels after start-up"
  E2E_VIEW=$(e2e_press_start "$launcher") || e2e_fail_window "run $1: the full-screen view did not open after Start"
  # Until the view has the focus F5 goes to the launcher: press again until a screenshot appears.
  shot=$(e2e_next_shot "$mine")
  for _ in $(seq 30); do
    e2e_key "$E2E_VIEW" F5
    e2e_wait_for 4 test -s "$shot" && break
    e2e_game_running || e2e_fail "run $1: the game ended while its view opened"
  done
  [ -s "$shot" ] || e2e_fail "run $1: F5 wrote no $shot"
  e2e_screenshot_complete "$shot"
  e2e_check_bmp "$shot" 1024 768
  sleep 1
}

# Run 1: the menu, then the first level (its pictures come from the installed files); S starts the
# simulation, which saves the level file: the player's copy.
start_game 1
menu=$E2E_SHOT
e2e_key "$E2E_VIEW" Return
sleep 2
e2e_screenshot "$mine" "$E2E_VIEW"
changed=$(e2e_difference "$menu" "$E2E_SHOT") || e2e_fail "cannot compare screenshots"
awk -v d="$changed" 'BEGIN { exit !(d > 40) }' || e2e_fail "Enter in the menu showed no level ($changed % changed)"
e2e_key "$E2E_VIEW" s
e2e_wait_for 20 sh -c "! cmp -s '$files/levels/level01.lvl' '$mine/levels/level01.lvl'" ||
  e2e_fail "the simulation start did not save level01.lvl in $mine"
kill "$E2E_GAME_PID"
e2e_wait_exit 30 || e2e_fail "the game did not end when told to"
cp "$mine/levels/level01.lvl" "$E2E_WORK/played.lvl"

# An upgrade over a game with results: the player won level 7 under an earlier design (another budget).
# The start brings the installed design and keeps the result.
old7="$mine/levels/level07.lvl"
printf '\000\000\000\000\000\000\000\372\007\100' | dd of="$old7" bs=1 seek=20 conv=notrunc status=none
printf '\000\001\000\000\000\000\000\000\000\373\005\100' |
  dd of="$old7" bs=1 seek=6374 conv=notrunc status=none
cmp -s <(head -c 6374 "$files/levels/level07.lvl") <(head -c 6374 "$old7") && e2e_fail "level07 kept its design"
result7=$(od -An -tx1 -j 6374 -N 12 "$old7")

# Run 2: a later start keeps the player's level file; Quit from the menu (Escape marks it, Enter runs it).
start_game 2
e2e_key "$E2E_VIEW" Escape
sleep 0.5
e2e_key "$E2E_VIEW" Return
e2e_wait_exit 60 || e2e_fail "the game did not end after Quit"
[ "$E2E_STATUS" = 0 ] || e2e_fail "the game ended with status $E2E_STATUS"
cmp -s "$E2E_WORK/played.lvl" "$mine/levels/level01.lvl" || e2e_fail "the second start overwrote level01.lvl"

[ "$(tr -d '\r' <"$mine/kroll.ini" | head -1)" = "RESOLUTION=2" ] || e2e_fail "no kroll.ini written in $mine"
for lvl in "$files"/levels/level{02,03,04,05,06,08,09,10,11}.lvl; do
  cmp -s "$lvl" "$mine/levels/$(basename "$lvl")" || e2e_fail "$(basename "$lvl") was not copied as installed"
done
cmp -s <(head -c 6374 "$files/levels/level07.lvl") <(head -c 6374 "$old7") ||
  e2e_fail "the upgrade did not bring the installed design of level07"
cmp -s <(tail -c 6 "$files/levels/level07.lvl") <(tail -c 6 "$old7") || e2e_fail "level07's last bytes differ"
[ "$(od -An -tx1 -j 6374 -N 12 "$old7")" = "$result7" ] || e2e_fail "the upgrade lost the result of level07"
grep -q "level07.lvl\" has the new design of the level; the result is kept" "$E2E_WORK/game2.log" ||
  e2e_fail "the terminal did not say level07 was updated"
[ "$(ls "$mine/levels" | wc -l)" = 11 ] || e2e_fail "$mine/levels holds $(ls "$mine/levels" | tr '\n' ' ')"
for stray in data lang score.ini; do
  [ -e "$mine/$stray" ] && e2e_fail "$stray was copied into the player's folder"
done
snapshot >"$E2E_WORK/after"
diff "$E2E_WORK/before" "$E2E_WORK/after" >&2 || e2e_fail "the game changed files in the installed tree"
[ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$mine"/scshots/*.bmp "$E2E_KEEP_SHOTS"
echo "PASS: $(ls "$mine/scshots" | tr '\n' ' ')and kroll.ini in \$HOME/.local/share/drumtopple; the installed tree unchanged"
