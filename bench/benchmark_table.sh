#!/bin/bash
# The table of the game's speed and memory figures against their goals, from an optimised build with the
# benchmarks (scripts/bench.sh makes it and calls this):
#   - start-up to the first menu frame: the real executable under Xvfb, timed from outside: from its launch
#     until the launcher shows its picture, plus from the click on Start until the full-screen view shows
#     the menu (median of three starts);
#   - level load, one drag move over 500 pieces, GLCadencer1Progress against the bare ODE step and the
#     simulated seconds per second (processor time of the step): Google Benchmark (dt_bench);
#   - frames per second and peak memory with a 300-piece level at 1024 x 768: dt_render_bench under Xvfb
#     with Mesa's software renderer; the peak is the process's VmHWM.
# Each figure is printed with its goal and PASS or MISS.
#   bench/benchmark_table.sh BUILD_DIR [dt_bench arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift
game="$build/game"
. "$here/../tests/e2e/e2e_lib.sh"

for program in "$game/drumtopple" "$build/bench/dt_bench" "$build/bench/dt_render_bench"; do
  [ -x "$program" ] || { echo "benchmark table: $program is missing: build with -DDRUMTOPPLE_BENCH=ON" >&2; exit 1; }
done
e2e_begin 1024x768
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- Google Benchmark: everything dt_bench holds, shown as it runs, and kept as JSON for the table (its
# CSV form refuses benchmarks with different counters).
json="$E2E_WORK/bench.json"
"$build/bench/dt_bench" --benchmark_out="$json" --benchmark_out_format=json "$@" || e2e_fail "dt_bench failed"

# One field of the benchmarks whose names start with the given text: the first one's, or the largest. The
# JSON has one "key": value pair a line.
field() {  # first|max name-prefix key
  awk -v how="$1" -v want="$2" -v key="$3" '
    /^ *"benchmarks": \[/ { inside = 1 }
    !inside { next }
    /^ *"name": / { line = $0; sub(/^ *"name": "/, "", line); sub(/",? *$/, "", line); name = line; next }
    {
      line = $0
      if (!match(line, /^ *"[^"]+": /)) next
      k = substr(line, RSTART, RLENGTH); gsub(/^ *"|": $/, "", k)
      if (k != key || index(name, want) != 1) next
      v = substr(line, RSTART + RLENGTH); sub(/,? *$/, "", v); gsub(/"/, "", v)
      if (how == "first") { print v; found = 1; exit }
      if (!seen || v + 0 > best + 0) { best = v; seen = 1 }
    }
    END { if (how == "max" && seen) print best }' "$json"
}
# Time fields are in each benchmark's own unit; this gives milliseconds.
in_ms() {  # value unit
  awk -v v="$1" -v u="$2" 'BEGIN { if (v == "") exit; f = u == "ns" ? 1e-6 : u == "us" ? 1e-3 : u == "s" ? 1e3 : 1; printf "%.4f\n", v * f }'
}
load_ms=$(in_ms "$(field max BM_LoadLevel/ real_time)" "$(field first BM_LoadLevel/ time_unit)")
drag_ms=$(in_ms "$(field first BM_MouseMoveWhileDragging real_time)" "$(field first BM_MouseMoveWhileDragging time_unit)")
step=BM_SimulationStepVsBareOde
progress_ms=$(field first $step progress_ms)
bare_ms=$(field first $step bare_ms)
overhead_pct=$(field first $step overhead_pct)
sim_rate=$(awk -v r="$(field first $step real_s_per_sim_s)" 'BEGIN { if (r > 0) printf "%.2f\n", 1 / r }')
step_pieces=$(awk -v e="$(field first $step beam_ends)" 'BEGIN { if (e > 0) print e / 2 }')

# ---- Start-up of the real executable, timed from outside.
now() { date +%s.%N; }
# True once the window shows a picture rather than one flat colour (or nothing yet).
shows_picture() {  # window minimum-colours
  local colours
  colours=$(import -silent -window "$1" -format '%k' info: 2>/dev/null | head -1)
  [ -n "$colours" ] && [ "$colours" -gt "$2" ]
}
# One start: seconds from launch to the launcher's picture, and from the Start click to the menu's picture.
start_once() {  # run-name
  local dir launcher view t0 t1 t2 t3
  dir=$(e2e_game_copy "$game" "$1") || exit 1
  t0=$(now)
  e2e_start_game "$dir"
  launcher=$(e2e_window 300x257) || e2e_fail "start-up: no launcher window"
  e2e_wait_for 60 shows_picture "$launcher" 20 || e2e_fail "start-up: the launcher shows nothing"
  t1=$(now)
  xdotool mousemove 208 220
  sleep 0.5
  t2=$(now)
  xdotool click 1
  view=$(e2e_window 1024x768) || e2e_fail "start-up: the full-screen view did not open"
  e2e_wait_for 60 shows_picture "$view" 50 || e2e_fail "start-up: the menu was never drawn"
  t3=$(now)
  # The game's own peak so far, in the menu.
  menu_hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$E2E_GAME_PID/status" 2>/dev/null)
  e2e_key "$view" Escape Return
  e2e_wait_exit 60 || e2e_fail "start-up: the game did not end after Quit"
  awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" 'BEGIN { printf "%.3f %.3f\n", b - a, d - c }'
}
# How long one look at a window takes: the resolution of the times above.
probe_start=$(now)
for _ in 1 2 3; do import -silent -window root -format '%k' info: >/dev/null 2>&1; done
probe_s=$(awk -v a="$probe_start" -v b="$(now)" 'BEGIN { printf "%.3f\n", (b - a) / 3 }')

starts=()
for run in 1 2 3; do
  start_once "start$run" >"$E2E_WORK/start$run" || exit 1
  starts+=("$(cat "$E2E_WORK/start$run")")
done
read -r launcher_s menu_s <<<"$(printf '%s\n' "${starts[@]}" | awk '{ print $1 + $2, $1, $2 }' | sort -n | sed -n 2p | cut -d' ' -f2-)"
startup_s=$(awk -v a="$launcher_s" -v b="$menu_s" 'BEGIN { printf "%.3f\n", a + b }')

# ---- Frames per second and peak memory of a 300-piece level at 1024 x 768.
render_log="$E2E_WORK/render.log"
"$build/bench/dt_render_bench" "$game" --size 1024x768 --beams 300 --seconds 5 >"$render_log" 2>&1 &
render_pid=$!
render_hwm_kb=0
while kill -0 $render_pid 2>/dev/null; do
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$render_pid/status" 2>/dev/null)
  [ -n "$hwm" ] && [ "$hwm" -gt "$render_hwm_kb" ] && render_hwm_kb=$hwm
  sleep 0.1
done
wait $render_pid || { sed 's/^/  render bench: /' "$render_log" >&2; e2e_fail "dt_render_bench failed"; }
fps=$(sed -n 's/^frames per second: \([0-9.]*\).*/\1/p' "$render_log")
render_pieces=$(sed -n 's/^frames per second: .*, \([0-9]*\) beam pieces.*/\1/p' "$render_log")
cpu_per_frame=$(sed -n 's/^processor time per frame: \(.*\)$/\1/p' "$render_log")
peak_mb=$(awk -v k="$render_hwm_kb" 'BEGIN { printf "%.1f\n", k / 1024 }')
menu_mb=$(awk -v k="${menu_hwm_kb:-0}" 'BEGIN { printf "%.1f\n", k / 1024 }')
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- The table.
row() {  # figure value unit comparison goal
  local verdict
  verdict=$(awk -v v="$2" -v op="$4" -v g="$5" 'BEGIN {
    if (v == "") { print "MISS (not measured)"; exit }
    ok = op == "<" ? v < g : op == "<=" ? v <= g : v >= g
    print ok ? "PASS" : "MISS" }')
  printf '| %-44s | %12s %-6s | %-10s | %-4s |\n' "$1" "${2:-n/a}" "$3" "$4 $5 $6" "$verdict"
}
echo
echo "Drumtopple benchmark table"
echo "machine: $(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); load average $load_before before, $load_after after"
echo
printf '| %-44s | %-19s | %-10s | %-4s |\n' "figure" "measured" "goal" "result"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..21})" "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..6})"
row "start-up to the first menu frame" "$startup_s" s "<" 1 s
row "level load (slowest of the 11 levels)" "$load_ms" ms "<" 50 ms
row "one drag move over 500 pieces" "$drag_ms" ms "<" 1 ms
row "step overhead over bare ODE (${step_pieces:-?} pieces)" "$overhead_pct" % "<=" 10 %
row "simulated seconds per real second" "$sim_rate" "s/s" ">=" 10 "s/s"
row "frames per second, ${render_pieces:-?} pieces, 1024 x 768" "$fps" fps ">=" 60 fps
row "peak memory, ${render_pieces:-?}-piece level" "$peak_mb" MB "<" 200 MB
echo
echo "start-up: launch to launcher ${launcher_s} s + Start to menu ${menu_s} s (median of 3; each look at the screen takes ${probe_s} s)"
echo "step: GLCadencer1Progress ${progress_ms} ms, bare ODE step ${bare_ms} ms (processor time per call)"
echo "render: processor time per frame ${cpu_per_frame:-n/a}; the real game's peak in the menu ${menu_mb} MB"
