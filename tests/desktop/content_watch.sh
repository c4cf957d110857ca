#!/bin/sh
# A level designer's loop: the game runs in its window on a copy of the content, and
# the running level's file is edited in place, saved by rename (as most editors
# save), and written half (a line that does not read yet) then completed. Each
# save reloads the level in the window, or leaves it running with the one-line
# error; so does a FIFO put in the level's place, and the next good save loads.   content_watch.sh KERBSIDE SOURCE_DIR OUT_DIR
set -u
kerbside=$1 src=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
cp -r "$src/content" "$out/content" || exit 1
level="$out/content/levels/parking/03.level"
log="$out/game.log"
"$kerbside" --level 3 --note-first-frame --content "$out/content" --data-dir "$out/data" >"$log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null' EXIT

# wait_for COUNT PATTERN: until the log holds COUNT lines matching PATTERN.
wait_for() {
  i=0
  while [ "$(grep -c -- "$2" "$log")" -lt "$1" ]; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 $game 2>/dev/null; then
      echo "no $1 line(s) matching \"$2\" in the game's log:"
      cat "$log"
      exit 1
    fi
    sleep 0.1
  done
}

wait_for 1 "first frame shown"
sleep 1  # a save in the same half second as the start is still a save; this is the usual case

# In place: a cone appended.
printf 'cone 6 -20 name=Edited1\n' >>"$level"
wait_for 1 "reloaded GamePlayParking from disk"

# By rename: a new file under the old name, written a moment before (an older time).
cp "$level" "$level.new" && printf 'cone 7 -20 name=Edited2\n' >>"$level.new"
touch -d '2001-01-01' "$level.new"
mv "$level.new" "$level"
wait_for 2 "reloaded GamePlayParking from disk"

# Half written: the line's z is still to come; then it is.
printf 'cone 8' >>"$level"
wait_for 1 "not reloaded: .*levels/parking/03.level:[0-9]*: cone: needs \"z\""
printf ' -20 name=Edited3\n' >>"$level"
wait_for 3 "reloaded GamePlayParking from disk"

# A FIFO in the level's place is refused at once (nothing waits on it), and the next
# good save is seen.
cp "$level" "$out/good.level"
rm "$level" && mkfifo "$level"
wait_for 1 "not reloaded: .*levels/parking/03.level: not a regular file"
rm "$level" && cp "$out/good.level" "$level"
wait_for 4 "reloaded GamePlayParking from disk"

kill -TERM $game
wait $game
status=$?
trap - EXIT
if [ $status -ne 0 ]; then
  echo "the game exited $status:"
  cat "$log"
  exit 1
fi
echo "every save was seen"
