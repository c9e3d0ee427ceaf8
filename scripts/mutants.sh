#!/usr/bin/env bash
# Our own small mutation check: each fault of the table below is put alone into a scratch copy of the tree,
# the tests are rebuilt and run, and one line per fault says which test caught it, or that none did.
#
#   scripts/mutants.sh [name-pattern...]      e.g. scripts/mutants.sh 'sim-*' 'cost-*'
#
# Slow (one rebuild and one test run per fault), so it is not part of the test command. The scratch copy and
# its optimised, sanitizer-free build live in build-mutants/ and are reused by the next run; the compiler
# cache makes the rebuilds after each fault cheap. Environment: MUTANTS_ALL=1 runs every test for each fault
# and names every test that caught it (default: stop at the first failing test).
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build-mutants
tree=$work/tree
build=$tree/build
patterns=("${@:-*}")

# Five words per fault: name, file, the text as it stands, the fault that replaces it, and the tests to run
# (gtest: the unit and game-play tests; e2e:<script>: that end-to-end script on the real executable). Each fault is
# one realistic slip: a wrong comparison, a forgotten step, a wrong constant or table entry.
faults=(
  sim-goal-top-edge             src/sim/step_rules.h  'y < aimY + 0.5L'  'y <= aimY + 0.5L'  gtest
  sim-goal-right-edge           src/sim/step_rules.h  'x < aimX + 0.5L'  'x <= aimX + 0.5L'  gtest
  sim-arrival-speed-limit       src/sim/step_rules.h  'speed / deltaTime > 150'  'speed / deltaTime > 200'  gtest
  sim-knock-limit               src/sim/step_rules.h  'change / deltaTime > 90'  'change / deltaTime > 150'  gtest
  sim-first-step-judged         src/sim/step_rules.h  'if (lastSpeed == -1) return false;'  ''  gtest
  sim-first-barrel-wins         src/sim/simulation_step.cpp  'if (AllBarrelsArrived(form)) level::WinLevel(form);'
                                'level::WinLevel(form);'  gtest
  sim-broken-barrel-arrives     src/sim/simulation_step.cpp  'if (!barrel.Arrived && barrel.Intact &&'
                                'if (!barrel.Arrived &&'  gtest
  sim-deck-not-doubled          src/sim/stress_rules.h  'strength *= 2;'  'strength *= 1;'  gtest
  sim-break-tie-first           src/sim/stress_rules.h  'force[0] > force[1] ||'  'force[0] >= force[1] ||'  gtest
  sim-clock-runs-during-run     src/sim/simulation_step.cpp  'if (form.Simulating || form.CurrentLevel.IsDone()) return;'
                                'if (form.CurrentLevel.IsDone()) return;'  gtest
  sim-unlocks-same-level        src/level/progress_form.cpp  'UnlockLevel(form.LevelIndex + 1);'
                                'UnlockLevel(form.LevelIndex);'  gtest
  sim-reset-keeps-broken        src/sim/physics_assembly.cpp  'barrel.Intact = true;'  ''  gtest
  sim-reset-keeps-red           src/sim/physics_assembly.cpp  'barrel.Object->Material.LibMaterialName = "barrel";'  ''  gtest
  sim-reset-leaves-bodies       src/sim/physics_assembly.cpp
                                'WriteBodyState(ConstructionBodies[k]->Body(), SavedBodies[k]);'  ''  gtest
  level-locked-done-swapped     src/level/level_record.cpp  'io(r.Locked), io(r.Done);'  'io(r.Done), io(r.Locked);'  gtest
  level-anchor-padding-lost     src/level/level_record.cpp  'io(a.X), io(a.Y), io(a.Reserved);'  'io(a.X), io(a.Y);'  gtest
  write-in-place                src/level/level_record.cpp  'const std::string temp = target + ".tmp";'
                                'const std::string temp = target;'  gtest
  write-read-only-replaced      src/level/level_record.cpp  'if ((old.st_mode & 0222) == 0) Fail'  'if (false) Fail'  gtest
  progress-seconds-rounded      src/level/progress.cpp  'const long long rest = Truncated('
                                'const long long rest = std::llround('  gtest
  progress-start-skips-locked   src/level/progress.cpp  'if (!ReadLevelFile(LevelPath(i)).IsDone()) return i;'
                                'if (!ReadLevelFile(LevelPath(i)).IsDone() && !ReadLevelFile(LevelPath(i)).IsLocked()) return i;'
                                gtest
  cost-side-pair-full-price     src/editor/construction_cost.cpp  'beam * 2 : beam / 2;'  'beam * 2 : beam;'  gtest
  cost-connector-free           src/editor/construction_cost.cpp  'return MaterialSpec[ConnectorTag].Price;'  'return 0;'
                                gtest
  cost-stock-exact-refused      src/editor/construction_cost.cpp  'return !(MaterialOfBeam(cubeHeight) + used > stock);'
                                'return MaterialOfBeam(cubeHeight) + used < stock;'  gtest
  cost-budget-zero-refused      src/editor/construction_cost.cpp  'const bool within = !(remaining < 0);'
                                'const bool within = remaining > 0;'  gtest
  editor-too-long-accepted      src/editor/beam_fitting.cpp  'if (length > MaterialSpec[tag].MaxLength ||'
                                'if (length > MaterialSpec[tag].MaxLength + 0.5L ||'  gtest
  editor-too-short-accepted     src/editor/beam_fitting.cpp  'cube->CubeHeight <= 0.1L'  'cube->CubeHeight <= 0.0L'  gtest
  editor-overlap-accepted       src/editor/beam_fitting.cpp
                                'if (editor::ReduceTo180(other->RollAngle()) == ownAngle && editor::BeamsOverlap(*other, *cube)) {'
                                'if (false) {'  gtest
  menu-escape-selects-no        src/menu/keyboard_commands.cpp  'GLGameMenu1->SetSelected(MainItemQuit);'
                                'GLGameMenu1->SetSelected(MainItemQuit - 1);'  gtest
  menu-no-resets-too            src/menu/game_menu_commands.cpp  'if (GLGameMenu1->Selected() == ConfirmYes) ResetProgress();'
                                'ResetProgress();'  gtest
  score-check-order             src/score_check/score_check.cpp  'std::to_string(score) + secret + rand'
                                'std::to_string(score) + rand + secret'  gtest
  score-halves-up               src/score/score_address.cpp  'std::nearbyint(hundredths)'  'std::round(hundredths)'  gtest
  text-translit-r-caron         src/score/transliteration.cpp  "{248, 'r'}"  "{248, 'z'}"  gtest
  text-unknown-becomes-query    src/platform/os/code_page.cpp  "return converter.Convert(utf8, '_', Utf8SequenceLength);"
                                "return converter.Convert(utf8, '?', Utf8SequenceLength);"  gtest
  text-code-three-byte-chars    src/platform/os/code_page.cpp  'char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F)'
                                'char32_t(p[1] & 0x3F) << 5 | (p[2] & 0x3F)'  gtest
  settings-key-case-sensitive   src/shell/key_value_lines.cpp  'if (SameIgnoringCase(line.substr(0, eq), key))'
                                'if (line.substr(0, eq) == key)'  gtest
  settings-language-not-exact   src/shell/settings.cpp  'ValueOfKey(lines, "LANGUAGE") == "CZ"'
                                'ValueOfKey(lines, "LANGUAGE") != "EN"'  gtest
  settings-half-read-kept       src/shell/settings.cpp  'if (!depth) return LauncherSettings{};'  'if (!depth) return read;'
                                gtest
  launcher-czech-loads-english  src/shell/form_create.cpp  'czech ? "lang\\czech.lng" : "lang\\english.lng"'
                                '"lang\\english.lng"'  gtest
  keys-f-keys-shifted           src/platform/window/key_map.cpp  'uint16_t(112 + (key - SDLK_F1))'
                                'uint16_t(113 + (key - SDLK_F1))'  e2e:test_viewer_screenshot
)

mkdir -p "$work"
log=$work/last-run.log
: >"$log"

# The scratch copy follows the working tree (tracked and new files; ignored ones such as build folders are
# left out). Only files whose bytes differ are copied, with a new time stamp: restoring an old time stamp over
# an object built from a fault would leave that fault in the build. Files gone from the tree go from the copy.
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | sort -z >"$work/files"
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  if ! cmp -s "$file" "$tree/$file"; then
    mkdir -p "$(dirname "$tree/$file")"
    cp "$file" "$tree/$file"
  fi
done <"$work/files"
# Files a fault touched get a new time stamp too, whatever their bytes, so no object made from a fault survives
# an interrupted run.
if [ -f "$work/touched" ]; then
  sort -u "$work/touched" | while IFS= read -r file; do [ -f "$tree/$file" ] && touch "$tree/$file"; done
  rm -f "$work/touched"
fi
(cd "$tree" && find . -path ./build -prune -o -type f -printf '%P\0' | sort -z) |
  comm -z -23 - "$work/files" | (cd "$tree" && xargs -0 -r rm -f)

nice cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRUMTOPPLE_TESTS=ON -DDRUMTOPPLE_SANITIZE=OFF \
  >>"$log" 2>&1 || { echo "cmake failed, see $log"; exit 1; }
echo "Building the unchanged tree..."
nice cmake --build "$build" -j2 --target dt_tests drumtopple >>"$log" 2>&1 || {
  echo "the unchanged tree does not build, see $log"
  exit 1
}

gtest_args=()
[ "${MUTANTS_ALL:-0}" = 1 ] || gtest_args+=(--gtest_fail_fast)

# Without faults every test must pass, or a failure would be counted as a catch.
(cd "$build" && nice tests/dt_tests --gtest_fail_fast) >"$work/test-output.txt" 2>&1 || {
  echo "the unchanged tree fails its tests, see $work/test-output.txt"
  exit 1
}

# Runs the tests the fault names; prints what caught it, or "missed".
run_tests() {
  local runner=$1 out=$work/test-output.txt
  if [ "$runner" = gtest ]; then
    (cd "$build" && nice timeout 1200 tests/dt_tests "${gtest_args[@]}") >"$out" 2>&1
    local status=$?
    if [ $status -eq 0 ]; then
      echo "MISSED"
      return
    fi
    local failed
    failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/]*\.[A-Za-z0-9_/]*\).*/\1/p' "$out" | sort -u | paste -sd' ')
    if [ -n "$failed" ]; then
      echo "caught by $failed"
    elif [ $status -eq 124 ]; then
      echo "caught: the tests hung (timeout)"
    else
      echo "caught: dt_tests ended with status $status in $(grep '^\[ RUN      \]' "$out" | tail -1 | cut -c14-)"
    fi
  else
    local script=${runner#e2e:}
    (cd "$build" && nice timeout 1200 ctest -R "e2e.$script\$" --output-on-failure) >"$out" 2>&1
    if [ $? -eq 0 ]; then echo "MISSED"; else echo "caught by e2e.$script"; fi
  fi
}

missed=0
total=0
for ((i = 0; i < ${#faults[@]}; i += 5)); do
  name=${faults[i]} file=${faults[i + 1]} original=${faults[i + 2]} fault=${faults[i + 3]} runner=${faults[i + 4]}
  chosen=0
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053
    [[ $name == $pattern ]] && chosen=1
  done
  [ $chosen = 1 ] || continue
  total=$((total + 1))
  target=$tree/$file
  echo "$file" >>"$work/touched"
  # The fault, applied to the first place that reads exactly as the table says.
  if ! OLD=$original NEW=$fault perl -0777 -i -pe \
      'BEGIN { ($o, $n) = @ENV{qw(OLD NEW)} } $hit += s/\Q$o\E/$n/; END { exit($hit ? 0 : 3) }' "$target"; then
    printf '%-30s %s\n' "$name" "NOT APPLIED: \"$original\" is no longer in $file"
    cp "$root/$file" "$target"
    continue
  fi
  targets=(dt_tests)
  [ "$runner" = gtest ] || targets+=(drumtopple)
  if ! nice cmake --build "$build" -j2 --target "${targets[@]}" >>"$log" 2>&1; then
    result="caught by the compiler"
  else
    result=$(run_tests "$runner")
    cat "$work/test-output.txt" >>"$log"
  fi
  [ "$result" = MISSED ] && missed=$((missed + 1))
  printf '%-30s %s\n' "$name" "$result"
  # Back to the original text with a new modification time, so the next build compiles it again.
  cp "$root/$file" "$target"
done
echo "$((total - missed)) of $total faults caught, $missed missed."
