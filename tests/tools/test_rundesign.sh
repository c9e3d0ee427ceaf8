#!/bin/bash
# rundesign as designers and scripts use it: one line of key=value pairs for a design that wins, one that
# loses and one with a beam the rules refuse (all exit 0), pushes scaled, and exit 2 for input it cannot read.
#   test_rundesign.sh RUNDESIGN SOURCE_DIR
set -u
rundesign=${1:?rundesign}
levels=${2:?source folder}/assets/levels
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

value() {  # line key
  sed -nE "s/.*(^| )$2=(\"[^\"]*\"|[^ ]*).*/\\2/p" <<<"$1"
}

line=$("$rundesign" "$levels/level03.txt" "$levels/level03.solution") || fail "the reference did not run"
[ "$(value "$line" result)" = won ] || fail "level 3's reference: $line"
[ "$(value "$line" reason)" = '""' ] || fail "a win gives no reason: $line"
for key in time cost pieces peak knock arrival; do
  [[ "$(value "$line" $key)" =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "$key is not a number: $line"
done
[[ "$(value "$line" fingerprint)" =~ ^[0-9a-f]{16}$ ]] || fail "fingerprint is not 16 hex digits: $line"
again=$("$rundesign" "$levels/level03.txt" "$levels/level03.solution")
[ "$again" = "$line" ] || fail "two runs of one design differ: $line / $again"
echo "ok: the reference wins, the same line twice: $line"

line=$("$rundesign" "$levels/level03.txt" "$levels/level03.naive") || fail "the naive design did not run"
[ "$(value "$line" result)" = lost ] && [ "$(value "$line" reason)" != '""' ] || fail "level 3's naive: $line"
echo "ok: the naive design loses and says why: $line"

printf 'beam 0 0 0.4 0 wood deck\n' >"$scratch/nowhere.solution"
line=$("$rundesign" "$levels/level01.txt" "$scratch/nowhere.solution") || fail "a refused beam is a verdict"
[[ "$(value "$line" reason)" == *"line 1"*"no anchor or connector"* ]] || fail "the refusal names the beam: $line"
echo "ok: a beam that starts nowhere is refused by line: $line"

pushed=$("$rundesign" "$levels/level03.txt" "$levels/level03.solution" --push-scale 1.1) || fail "--push-scale"
[ "$(value "$pushed" fingerprint)" != "$(value "$again" fingerprint)" ] || fail "--push-scale changed nothing"
echo "ok: --push-scale 1.1 gives another run"

for args in "$scratch/missing.lvl $levels/level03.solution" "$levels/level03.txt $scratch/missing.solution" \
            "$levels/level03.txt $levels/level03.solution --push-scale nan" "$levels/level03.txt"; do
  # shellcheck disable=SC2086
  "$rundesign" $args >/dev/null 2>"$scratch/err"
  status=$?
  [ $status = 2 ] || fail "rundesign $args: exit $status, not 2"
  [ -s "$scratch/err" ] || fail "rundesign $args: no message"
done
echo "ok: unreadable input exits 2 with a message"
