#!/bin/bash
# The whole way of a design to the verified tables: the real game wins level 1 with real drags, U sends the
# kept design to a real score server (the game's score.ini names it), the server runs it again and ranks it,
# and headless Chromium finds the player on the level's page, with a link to the exact text the game kept.
# With DT_TEST_POSTGRES set (tests/server/with_postgres.sh) the server keeps the designs and the queue in
# PostgreSQL, else in a SQLite file.
#   test_send_design.sh GAME_DIR SOURCE_DIR
set -u
game_dir=${1:?game folder}
source_dir=${2:?source folder}
. "$(dirname "$0")/e2e_lib.sh"

W=1024
H=768
server_program="$game_dir/../server/drumtopple-scores"
chromium_dom="$source_dir/tests/server/chromium_dom.sh"
[ -x "$server_program" ] || { echo "FAIL: no score server at $server_program" >&2; exit 1; }
e2e_begin ${W}x$H

points=$(e2e_solution_points "$game_dir" "$source_dir/assets/levels/level01.solution" $W $H) || exit 1
dir=$(e2e_design_copy "$game_dir" "$source_dir" send) || exit 1
player="Jan Novak"

# The server, on a port of its choice, with the game's own secret and its own copy of the shipped levels.
database="sqlite:$E2E_WORK/scores.db"
[ -n "${DT_TEST_POSTGRES:-}" ] && database=$DT_TEST_POSTGRES
"$server_program" --secret-file "$dir/score.ini" --listen 127.0.0.1:0 --db "$database" \
  --levels "$game_dir/shipped/levels" >"$E2E_WORK/server.log" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null; e2e_cleanup' EXIT
server_up() { grep -q 'listening on http://127.0.0.1:[0-9]*/' "$E2E_WORK/server.log"; }
e2e_wait_for 30 server_up || { cat "$E2E_WORK/server.log" >&2; e2e_fail "the score server did not start"; }
port=$(grep -o 'listening on http://127.0.0.1:[0-9]*/' "$E2E_WORK/server.log" | grep -o '[0-9]*/$' | tr -d /)
grep -q 'verifying designs' "$E2E_WORK/server.log" || e2e_fail "the score server does not verify designs"
printf 'ScoreServer=http://127.0.0.1:%s/\r\n%s\r\n' "$port" "$(grep -a '^ScoreSecret=' "$dir/score.ini" | tr -d '\r')" \
  >"$dir/score.ini.new" && mv "$dir/score.ini.new" "$dir/score.ini"
# The name the player gave before (the game asks once and keeps it).
printf 'PLAYER=%s\n' "$player" >"$dir/player.ini"

flag() { od -An -t u1 -j "$2" -N 1 "$1" | tr -d ' '; }
level_won() { [ "$(flag "$dir/levels/level01.lvl" 6375)" != 0 ]; }

e2e_launch_to_menu "$dir"
e2e_key "$E2E_VIEW" Return
xdotool mousemove $((W / 2)) $((H - 100))
sleep 2
e2e_build_design "$E2E_VIEW" "$points"
xdotool mousemove $((W / 2)) $((H - 100))
e2e_key "$E2E_VIEW" s
e2e_wait_for 180 level_won || e2e_fail "level 1 was not won within 3 minutes"
kept="$dir/designs/level01.solution"
e2e_wait_for 10 test -s "$kept" || e2e_fail "the won design was not kept in designs/level01.solution"
head -1 "$kept" | grep -q '^# drumtopple design level=1 level-design=[0-9a-f]\{16\} building-time=' ||
  e2e_fail "the kept design has no header: $(head -1 "$kept")"
echo "ok: [${SECONDS}s] level 1 won with $E2E_BEAMS drags, the design kept with its header"

# The level-won dialog's No (beside Yes, 100 x 21 at (170, 65) inside it) stays in the level; U sends the design.
no_x=$(((W - 350) / 2 + 170 + 50))
no_y=$(((H - 100) / 2 + 65 + 10))
sleep 1
xdotool mousemove $no_x $no_y
sleep 0.3
e2e_click 1
sleep 1
e2e_key "$E2E_VIEW" u
listed() { curl -s "http://127.0.0.1:$port/api/levels/1" | grep -q "\"player\":\"$player\""; }
e2e_wait_for 120 listed || {
  e2e_screenshot "$dir" "$E2E_VIEW"
  cp "$E2E_SHOT" /tmp/dt_send_design.bmp
  cat "$E2E_WORK/server.log" >&2
  e2e_fail "the design did not reach the level's table (last screen: /tmp/dt_send_design.bmp)"
}
grep -q 'POST /api/designs 200' "$E2E_WORK/server.log" || e2e_fail "the server did not answer the design with 200"
echo "ok: [${SECONDS}s] U sent the design, the server verified it and lists it"

# What a visitor sees: the player on the level's page, and the link gives the text the game kept.
"$chromium_dom" "http://127.0.0.1:$port/levels/1" "$E2E_WORK/level1.html" || e2e_fail "chromium could not open /levels/1"
grep -q "<td class=\"player\">$player</td>" "$E2E_WORK/level1.html" || e2e_fail "chromium does not find $player on /levels/1"
link=$(grep -o 'href="/designs/[0-9]*\.solution"' "$E2E_WORK/level1.html" | head -1 | cut -d'"' -f2)
curl -s "http://127.0.0.1:$port$link" | cmp -s - "$kept" || e2e_fail "the design behind $link is not the one the game kept"
echo "ok: [${SECONDS}s] chromium finds $player on /levels/1; $link is the kept design byte for byte"

e2e_key "$E2E_VIEW" Escape
sleep 1
echo "PASS"
