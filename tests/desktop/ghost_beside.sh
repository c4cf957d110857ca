#!/bin/sh
# The best drive's ghost in the window: parking level 1 is won headless (its best
# drive and the ghost's track kept in the data folder), then the window starts
# the level again and, with no key pressed, a see-through blue-grey pickup drives
# off down the lane ahead of the player's standing one (its drive is short: the
# lane is one long bay, so the picture is taken while it is still on its way). With the options' ghost
# switched off the same picture has none.
#   ghost_beside.sh KERBSIDE CHECKER OUT_DIR
set -u
kerbside=$1 checker=$2 out=$3
rm -rf "$out" && mkdir -p "$out/on" "$out/off" || exit 1
fail() {
  echo "$1"
  cat "$out/log"
  exit 1
}
win='physics on\nset static MainMenu.LevelNo 1\nscene GamePlayParking\nframes 20\nautopilot 60\nexpect autopilot completed\n'
printf "$win" > "$out/on.scn"
printf "${win}set record options/ghost 0\n" > "$out/off.scn"
for v in on off; do
  "$kerbside" --headless --scenario "$out/$v.scn" --data-dir "$out/$v" >"$out/log" 2>&1 ||
    fail "level 1 was not won headless ($v)"
  "$kerbside" --level 1 --frames 200 --screenshot "$out/$v.png" --data-dir "$out/$v" \
    >"$out/log" 2>&1 || fail "the window did not start level 1 ($v)"
done
# Just ahead of the player's pickup in the lane: the ghost's see-through blue over
# the green bay, and none of it with the ghost off.
"$checker" "$out/on.png" size 1280 720 varied has 560 230 160 80 "#5a7ba0" 22 ||
  fail "no ghost beside the player"
"$checker" "$out/off.png" size 1280 720 varied none 560 230 160 80 "#5a7ba0" 22 ||
  fail "a ghost with the options' ghost off"
exit 0
