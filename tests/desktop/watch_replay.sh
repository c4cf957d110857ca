#!/bin/sh
# A replay plays in the window: a won drive of parking level 1 is saved headless,
# then `kerbside --replay FILE` opens its level and drives it to the finish panel
# with its three stars, with no key pressed; Next is there only once the player
# has finished that level themselves. A replay cut short opens no window and
# says why.
#   watch_replay.sh KERBSIDE CHECKER OUT_DIR
set -u
kerbside=$1 checker=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
fail() {
  echo "$1"
  cat "$out/log"
  exit 1
}
printf 'physics on\nset static MainMenu.LevelNo 1\nscene GamePlayParking\nframes 20\nautopilot 60\nreplay save %s/drive.krp\nreplay alter %s/drive.krp %s/cut.krp cut 5\n' \
  "$out" "$out" "$out" > "$out/save.scn"
"$kerbside" --headless --scenario "$out/save.scn" >"$out/log" 2>&1 || fail "no drive saved"
"$kerbside" --replay "$out/drive.krp" --frames 900 --screenshot "$out/end.png" \
  --data-dir "$out/data" >"$out/log" 2>&1 || fail "the replay did not play in the window"
"$checker" "$out/end.png" pixel 563 100 "#ffd140" 24 ||
  fail "the replay did not reach the finish panel's three stars"
# Someone else's drive opens no lock: on a profile that has not finished level 1
# the panel offers no Next; once the player has finished it, Next is there.
"$checker" "$out/end.png" none 490 270 300 76 "#2e9e5b" 24 ||
  fail "a replay from a file offered Next to a level the player has not unlocked"
python3 -c 'import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("insert or replace into settings values (?, 1)", ("level1",))' "$out/data/settings.db" ||
  fail "could not mark level 1 finished"
"$kerbside" --replay "$out/drive.krp" --frames 900 --screenshot "$out/end2.png" \
  --data-dir "$out/data" >"$out/log" 2>&1 || fail "the replay did not play in the window again"
"$checker" "$out/end2.png" pixel 520 300 "#2e9e5b" 24 ||
  fail "a replay of a finished level offered no Next"
"$kerbside" --replay "$out/cut.krp" --frames 60 --data-dir "$out/data" >"$out/log" 2>&1 &&
  fail "a replay cut short was played"
grep -q "cut short" "$out/log" || fail "a replay cut short was refused without its reason"
exit 0
