#!/bin/bash
# One design gives one run whichever build runs it: every shipped design (reference, naive, alternative, with
# the barrels' pushes at 0.9, 1 and 1.1) run by this build's rundesign and by a second build of the core made
# with other optimisation and target flags (-O3 for the CPU's x86-64-v3 level where it has one, with FMA, else
# -O0) must give the same result, time and per-step fingerprint. The second tree builds the core and rundesign
# only.
#   compare_builds.sh RUNDESIGN SOURCE_DIR SECOND_BUILD_DIR
set -u
first=${1:?rundesign of this build}
source_dir=${2:?source folder}
second_dir=${3:?folder for the second build}
fail() { echo "FAIL: $*" >&2; exit 1; }

if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo &&
   grep -qw movbe /proc/cpuinfo; then
  flags="-O3 -march=x86-64-v3"
else
  flags="-O0"
fi
cmake -S "$source_dir" -B "$second_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
  -DCMAKE_C_FLAGS_DEBUG="$flags" -DDRUMTOPPLE_TESTS=OFF -DDRUMTOPPLE_SANITIZE=OFF >/dev/null ||
  fail "cannot configure the second build in $second_dir"
cmake --build "$second_dir" -j"$(nproc)" --target rundesign >"$second_dir/build.log" 2>&1 ||
  fail "the second build failed (see $second_dir/build.log)"
second="$second_dir/tools/rundesign"
echo "second build: $flags"

runs=0
for level in "$source_dir"/assets/levels/level[0-9][0-9].txt; do
  for kind in solution naive alt; do
    design="${level%.txt}.$kind"
    [ -f "$design" ] || continue
    for push in 0.9 1 1.1; do
      a=$("$first" "$level" "$design" --push-scale $push) || fail "$first cannot run $design"
      b=$("$second" "$level" "$design" --push-scale $push) || fail "$second cannot run $design"
      [ "$a" = "$b" ] || fail "$(basename "$design") at pushes x$push differs between the builds:
  this build:   $a
  second build: $b"
      runs=$((runs + 1))
    done
  done
done
[ $runs -gt 0 ] || fail "no designs under $source_dir/assets/levels"
echo "ok: $runs runs of the shipped designs give the same line in both builds"
