#!/bin/sh
# The finish panel's Watch and Save in the window.
# 1. Parking level 1 driven in the window: held keys first, then the autopilot to
#    the goal. Save keeps the drive in the data folder's replays/ (the player's
#    own: folder 0700, file 0600) and the panel says where; Watch drives it again
#    under its controls (2x, the top view), Escape brings the panel back. The saved
#    file, checked headless, finishes as recorded: a drive recorded in the window
#    is a reproduction.
# 2. That file opened with --replay: the watching controls part-way (the progress
#    bar partly filled, the speed and camera buttons).
# 3. The same on a 844x390 phone screen, left with a tap: the finish panel with all
#    its buttons fits; a Save that cannot write (replays/ is a file) says so and
#    the game plays on.
#   watch_save.sh KERBSIDE CHECKER OUT_DIR
set -u
kerbside=$1 checker=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
fail() {
  echo "$1"
  cat "$out/log"
  exit 1
}

# 1. Drive, Save (910,400), Watch (910,308), 2x, top view, Escape part-way. The
#    autopilot plans beside the frames, so a loaded machine finishes later: the
#    panel is waited for well past the few seconds the drive takes.
printf '30 down Up\n40 down Left\n50 up Left\n70 up Up\n80 autopilot\n1100 click 910 400\n1110 click 910 308\n1130 key S\n1140 key C\n1190 key Escape\n' >"$out/drive.txt"
"$kerbside" --scene GamePlayParking --level 1 --script "$out/drive.txt" --frames 1250 \
  --screenshot "$out/back.png" --data-dir "$out/data" >"$out/log" 2>&1 || fail "the drive did not run"
grep -q "replay kept: $out/data/replays/parking-1-[0-9]\{8\}-[0-9]\{6\}\.krp" "$out/log" ||
  fail "Save kept no drive"
set -- "$out"/data/replays/parking-1-*.krp
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one saved drive: $*"
saved=$1
[ "$(stat -c %a "$out/data/replays")" = 700 ] || fail "replays/ is not the player's own"
[ "$(stat -c %a "$saved")" = 600 ] || fail "the saved drive is readable by others"
grep -q "watched parking-1" "$out/log" && fail "Escape did not leave the watch part-way"
# Back on the finish panel: its stars, the Watch button, the note where it went.
"$checker" "$out/back.png" pixel 563 100 "#ffd140" 24 pixel 830 290 "#3b5878" 16 \
  pixel 520 300 "#2e9e5b" 24 has 340 644 600 28 "#dfe8f0" 40 ||
  fail "Escape did not bring the finish panel back as it was"
"$kerbside" --headless --replay "$saved" >"$out/log" 2>&1 || fail "the window's drive did not replay headless"
grep -q "finished in .*, 3 stars, as recorded" "$out/log" || fail "the window's drive replayed otherwise"

# 2. Part-way through the saved drive, watched at 2x.
printf '60 key S\n' >"$out/watch.txt"
"$kerbside" --replay "$saved" --script "$out/watch.txt" --frames 150 --screenshot "$out/watch.png" \
  --data-dir "$out/data" >"$out/log" 2>&1 || fail "the saved drive did not play in the window"
"$checker" "$out/watch.png" varied pixel 250 663 "#ffd23f" 24 pixel 1030 663 "#0b1622" 40 \
  pixel 1160 75 "#0b1622" 40 pixel 1010 75 "#0b1622" 40 ||
  fail "the watching controls are not as they should be part-way"

# 3. A phone's screen; a tap leaves; Save (910,400) cannot write.
cp "$saved" "$out/drive.krp" && saved=$out/drive.krp
rm -rf "$out/data/replays" && : >"$out/data/replays"
printf '200 tap 200 400\n230 click 910 400\n' >"$out/phone.txt"
"$kerbside" --replay "$saved" --size 844x390 --script "$out/phone.txt" --frames 260 \
  --screenshot "$out/phone.png" --data-dir "$out/data" >"$out/log" 2>&1 ||
  fail "the game did not play on after a Save that failed"
grep -q "replay not kept: .*replays is not a folder" "$out/log" || fail "the failed Save was not told"
# Canvas points at the phone's scale (0.542, 75 px in): Next, Watch, Home, the stars.
"$checker" "$out/phone.png" size 844 390 pixel 350 155 "#2e9e5b" 24 pixel 530 155 "#3b5878" 16 \
  pixel 350 265 "#3b5878" 16 has 355 35 135 40 "#ffd140" 40 ||
  fail "the finish panel does not fit a phone's screen"
exit 0
