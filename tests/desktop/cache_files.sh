#!/bin/sh
# The cache folder cannot hurt a start: a cache file of random bytes is dropped and
# made again, a directory or a FIFO in a cache file's place is skipped (the start
# neither aborts nor hangs), and over a full disk (a small tmpfs, where mounting is
# allowed) the driver's own shader cache is turned off before it can crash.
#   cache_files.sh KERBSIDE OUT_DIR
set -u
kerbside=$1 out=$2
rm -rf "$out" && mkdir -p "$out" || exit 1
fail() {
  echo "$1"
  [ -f "$out/log" ] && cat "$out/log"
  exit 1
}
# start CACHE_HOME: one short start of a level in the window, its output in $out/log.
start() {
  XDG_CACHE_HOME=$1 timeout -s KILL 90 "$kerbside" --level 3 --frames 20 \
    --screenshot "$out/shot.png" --data-dir "$out/data" >"$out/log" 2>&1
}
# each PREFIX: every cache file of that kind.
each() { find "$out/cache/kerbside" -maxdepth 1 -type f -name "$1*" ! -name '*.tmp*'; }

start "$out/cache" || fail "the first start failed"
for kind in program- atlas- texture- warm-; do
  [ -n "$(each $kind)" ] || fail "the first start left no $kind files"
done

# Random bytes of the right size in place of each ground texture: made again.
for f in $(each texture-); do
  head -c "$(stat -c %s "$f")" /dev/urandom >"$f.noise" && cp "$f.noise" "$f"
done
start "$out/cache" || fail "a start over damaged textures failed"
for f in $(each texture-); do
  cmp -s "$f" "$f.noise" && fail "$f still holds the random bytes"
done
grep -q "dropped .*texture-" "$out/log" || fail "no line says a damaged texture was dropped"
rm -f "$out"/cache/kerbside/*.noise

# A directory, then a FIFO, in place of every cache file.
files=$(find "$out/cache/kerbside" -maxdepth 1 -type f ! -name '*.tmp*')
for make in "mkdir" "mkfifo"; do
  for f in $files; do rm -rf "$f" && $make "$f"; done
  start "$out/cache" || fail "a start with a $make in place of each cache file failed (or hung)"
  grep -q "not a regular file" "$out/log" || fail "no line says a $make was skipped"
done

# A full disk under the cache folder.
if [ "$(id -u)" = 0 ] && mkdir -p "$out/full" && mount -t tmpfs -o size=8m tmpfs "$out/full" 2>/dev/null; then
  dd if=/dev/zero of="$out/full/filler" bs=64k >/dev/null 2>&1
  start "$out/full"
  status=$?
  umount "$out/full"
  [ $status -eq 0 ] || fail "a start over a full disk failed ($status)"
  grep -q "shader cache folder .* cannot be used" "$out/log" || fail "no line says the driver's cache is off"
else
  echo "(no tmpfs can be mounted here: the full-disk case is not run)"
fi
echo "every cache case started"
