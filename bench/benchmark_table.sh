#!/bin/bash
# The table of the game's speed and memory figures against their goals, from an optimised build with the
# benchmarks (scripts/bench.sh makes it and calls this):
#   - start-up to the first menu frame: the real executable under Xvfb, timed from outside: from its launch
#     to the launcher's first frame, plus from the click on Start to the full-screen view's first frame, the
#     menu (median of three starts; the frames are noted by swap_probe.c, preloaded);
#   - level load, one drag move over 500 pieces, GLCadencer1Progress against the bare ODE step and the
#     simulated seconds per second (processor time of the step): Google Benchmark (dt_bench);
#   - processor time per frame (building view, running simulation, the camera moving, the floor they are
#     measured against: a frame that only clears and one that only shows the background picture, copied from
#     the picture kept at the size shown and drawn from the picture itself as while the camera moves) and their
#     ratios to the clear-only frame of the same run, frames per second, the pixel check of the kept still
#     picture, the comparison with the reference pictures (bench/reference, drawn by the renderer before its
#     whole frames were made cheap) and peak memory with a 300-piece level at 1024 x 768: dt_render_bench under
#     Xvfb with Mesa's software renderer; the peak is the largest resident size while the level is played
#     (the benchmark's own picture checks left out), beside the process's VmHWM over the whole run.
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
# Rounded for the table.
fixed() {  # decimals value
  awk -v d="$1" -v v="$2" 'BEGIN { if (v != "") printf "%.*f\n", d, v }'
}
progress_ms=$(fixed 3 "$(field first $step progress_ms)")
bare_ms=$(fixed 3 "$(field first $step bare_ms)")
overhead_pct=$(fixed 2 "$(field first $step overhead_pct)")
sim_rate=$(awk -v r="$(field first $step real_s_per_sim_s)" 'BEGIN { if (r > 0) printf "%.2f\n", 1 / r }')
step_pieces=$(awk -v e="$(field first $step beam_ends)" 'BEGIN { if (e > 0) print e / 2 }')

# ---- Start-up of the real executable, timed from outside: a preloaded probe notes when each window swaps
# its first frame, so no screen has to be polled.
probe="$E2E_WORK/swap_probe.so"
cc -shared -fPIC -O2 -o "$probe" "$here/swap_probe.c" -ldl || e2e_fail "cannot build the swap probe"
now() { date +%s.%N; }
# The time of the first frame of a window of the given size, once the probe has noted it.
first_frame() {  # log WxH
  awk -v size="$2" '$2 "x" $3 == size { print $1; exit }' "$1" 2>/dev/null | grep .
}
# Processor time the game has used so far, all its threads (Mesa's included): beside the wall-clock
# figures, it tells how much of them went to waiting for a processor on a busy machine.
cpu_seconds() {
  awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / tick }' "/proc/$E2E_GAME_PID/stat"
}
# One start: seconds from the launch to the launcher's first frame, and from the Start click to the first
# frame of the full-screen view (the menu).
start_once() {  # run-name
  local dir launcher log="$E2E_WORK/$1.frames" t0 t1 t2 t3 c1 c2 c3
  dir=$(e2e_game_copy "$game" "$1") || exit 1
  rm -f "$log"
  t0=$(now)
  DT_SWAP_PROBE_LOG=$log LD_PRELOAD=$probe e2e_start_game "$dir"
  launcher=$(e2e_window 300x257) || e2e_fail "start-up: no launcher window"
  e2e_wait_for 60 first_frame "$log" 300x257 >/dev/null || e2e_fail "start-up: the launcher drew no frame"
  t1=$(first_frame "$log" 300x257)
  c1=$(cpu_seconds)
  xdotool mousemove 208 220
  sleep 1
  c2=$(cpu_seconds)
  t2=$(now)
  xdotool click 1
  e2e_wait_for 60 first_frame "$log" 1024x768 >/dev/null || e2e_fail "start-up: the full-screen view drew no frame"
  t3=$(first_frame "$log" 1024x768)
  c3=$(cpu_seconds)
  sleep 1
  # The game's own peak so far, in the menu.
  menu_hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$E2E_GAME_PID/status" 2>/dev/null)
  e2e_key "$(e2e_window 1024x768)" Escape Return
  e2e_wait_exit 60 || e2e_fail "start-up: the game did not end after Quit"
  awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v p="$c1" -v q="$c2" -v r="$c3" \
    'BEGIN { printf "%.3f %.3f %.2f %.2f\n", b - a, d - c, p, r - q }'
}
starts=()
for run in 1 2 3; do
  start_once "start$run" >"$E2E_WORK/start$run.times" || exit 1
  starts+=("$(cat "$E2E_WORK/start$run.times")")
done
read -r launcher_s menu_s launcher_cpu_s menu_cpu_s <<<"$(printf '%s\n' "${starts[@]}" |
  awk '{ print $1 + $2, $1, $2, $3, $4 }' | sort -n | sed -n 2p | cut -d' ' -f2-)"
startup_s=$(awk -v a="$launcher_s" -v b="$menu_s" 'BEGIN { printf "%.3f\n", a + b }')

# ---- Frames per second and peak memory of a 300-piece level at 1024 x 768.
render_log="$E2E_WORK/render.log"
reference="$E2E_WORK/reference"
mkdir -p "$reference"
for picture in "$here"/reference/*.png; do
  convert "$picture" "BMP3:$reference/$(basename "$picture" .png).bmp" || e2e_fail "cannot convert $picture"
done
"$build/bench/dt_render_bench" "$game" --size 1024x768 --beams 300 --seconds 5 --reference "$reference" \
  >"$render_log" 2>&1 &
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
building_ms=$(sed -n 's/^cost building: \([0-9.]*\) ms.*/\1/p' "$render_log")
building_ratio=$(sed -n 's/^cost building: [0-9.]* ms, \([0-9.]*\) x background only.*/\1/p' "$render_log")
background_drawn_ratio=$(sed -n 's/^cost floor: .*drawn from its picture [0-9.]* ms (\([0-9.]*\) x clear only).*/\1/p' \
  "$render_log")
simulation_ms=$(sed -n 's/^cost simulation: \([0-9.]*\) ms.*/\1/p' "$render_log")
# A ratio to the clear-only frame from the "goal NAME: R x clear only ..." lines.
ratio() {  # name
  sed -n "s/^goal $1: \([0-9.]*\) x clear only.*/\1/p" "$render_log"
}
camera_ratio=$(ratio "camera moving")
background_ratio=$(ratio "background only")
simulation_ratio=$(ratio "running simulation")
pointer_ratio=$(ratio "building view, pointer moving")
played_mb=$(sed -n 's/^peak memory while played: \([0-9.]*\) MB.*/\1/p' "$render_log")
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
  printf '| %-44s | %10s %-4s | %-10s | %-6s |\n' "$1" "${2:-n/a}" "$3" "$4 $5 $6" "$verdict"
}
echo
echo "Drumtopple benchmark table"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
mhz=$(sed -n 's/^cpu MHz[[:space:]]*: \([0-9]*\).*/\1/p' /proc/cpuinfo | head -1)
echo "machine: $(nproc) processors, $cpu${mhz:+ at $mhz MHz}; load average $load_before before, $load_after after"
echo
printf '| %-44s | %-15s | %-10s | %-6s |\n' "figure" "measured" "goal" "result"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..17})" "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..8})"
row "start-up to the first menu frame" "$startup_s" s "<" 0.7 s
row "level load (slowest of the 11 levels)" "$load_ms" ms "<" 50 ms
row "one drag move over 500 pieces" "$drag_ms" ms "<" 1 ms
row "step overhead over bare ODE (${step_pieces:-?} pieces)" "$overhead_pct" % "<=" 10 %
row "simulated seconds per real second" "$sim_rate" "s/s" ">=" 10 "s/s"
row "frames per second, ${render_pieces:-?} pieces, 1024 x 768" "$fps" fps ">=" 60 fps
row "processor time per frame, building view" "$building_ms" ms "<=" 7 ms
row "building frame / background drawn whole" "$building_ratio" x "<=" 2.5 x
row "processor time per frame, running simulation" "$simulation_ms" ms "<=" 10 ms
row "camera moving / clear-only frame" "$camera_ratio" x "<=" 4 x
row "background-only / clear-only frame" "$background_ratio" x "<=" 2 x
row "  the same, drawn from its picture (moving)" "$background_drawn_ratio" x "<=" 2 x
row "running simulation / clear-only frame" "$simulation_ratio" x "<=" 2.5 x
row "building, pointer moving / clear-only frame" "$pointer_ratio" x "<=" 2 x
row "peak memory, ${render_pieces:-?}-piece level" "$played_mb" MB "<" 140 MB
echo
echo "start-up: launch to the launcher's first frame ${launcher_s} s + Start click to the menu's first frame ${menu_s} s (median of 3);
          processor time of the game (all threads) in these stretches: ${launcher_cpu_s} s + ${menu_cpu_s} s"
echo "step: GLCadencer1Progress ${progress_ms} ms, bare ODE step ${bare_ms} ms (processor time per call)"
echo "render: processor time per frame ${cpu_per_frame:-n/a}; the real game's peak in the menu ${menu_mb} MB;"
echo "        the level's peak while played ${played_mb:-n/a} MB; the render benchmark's peak over its whole run"
echo "        (picture checks included) ${peak_mb} MB"
sed -n 's/^cost /render cost: /p; s/^still picture check/render &/p; s/^reference picture/render &/p; s/^passes /render passes: /p' "$render_log"
