#!/bin/bash
# The renderer keeps the still part of a level frame off-screen and draws only what changes over it: every
# frame drawn that way must be the frame drawn whole, pixel for pixel, in the window as the player sees it and
# in a snapshot (F5), and the snapshot must be the window's picture. The render benchmark's checks on a
# 300-piece construction at 1024 x 768 (the menu with its lightning, the level before its grid is switched on,
# just after the pointer crossed beams, at rest, zoomed out, a frame after the camera stopped moving, in a
# running simulation), with short measurements; and the pictures against the reference pictures of
# bench/reference, where no difference may be one a player could see.
#   kept_picture.sh RENDER_CHECK GAME_DIR SOURCE_DIR
set -u
check=${1:?render check program}
game_dir=${2:?game folder}
source_dir=${3:?source folder}
. "$source_dir/tests/e2e/e2e_lib.sh"
e2e_begin

log="$E2E_WORK/check.log"
reference="$E2E_WORK/reference"
mkdir -p "$reference"
for picture in "$source_dir"/bench/reference/*.png; do
  convert "$picture" "BMP3:$reference/$(basename "$picture" .png).bmp" || e2e_fail "cannot convert $picture"
done
"$check" "$game_dir" --size 1024x768 --beams 300 --seconds 0.1 --reference "$reference" >"$log" 2>&1
status=$?
grep "still picture check\|reference picture" "$log"
[ "$status" = 0 ] || { sed 's/^/  render check: /' "$log" >&2; e2e_fail "the render check failed ($status)"; }
# Seven views, each kept against whole off-screen and in the window, and the snapshot against the window.
same=$(grep -c "still picture check, .*: 0 of 786432 pixels differ" "$log")
[ "$same" = 21 ] || e2e_fail "21 comparisons expected with no pixel differing, $same found"
unseen=$(grep -c "^reference picture .*(unseen)$" "$log")
[ "$unseen" = 7 ] || e2e_fail "7 reference pictures expected with no difference a player could see, $unseen found"
# The help and credits pages' pictures (7 MB each with their mipmaps) are let go once they are not shown.
grep -q "^large pictures on the card while the level is played: 0$" "$log" ||
  e2e_fail "the help and credits pictures are still held while the level is played"
echo "PASS"
