#!/bin/sh
# A data folder that refuses writes when the game starts, on a read-only mount and
# on a full disk (small tmpfs mounts; as root only): the window still opens, says
# so once on screen (the red notice at the bottom), and the game plays on.
#   refusing_data_folder.sh KERBSIDE CHECKER OUT_DIR
set -u
kerbside=$1 checker=$2 out=$3
rm -rf "$out" && mkdir -p "$out/mnt" || exit 1
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=4m tmpfs "$out/mnt" 2>/dev/null; then
  echo "(no tmpfs can be mounted here: the unit tests RefusingAtStart cover the store)"
  exit 0
fi
trap 'umount "$out/mnt" 2>/dev/null' EXIT
fail() {
  echo "$1"
  cat "$out/log"
  exit 1
}
start() {  # a short start of the menu, its data folder on the mount
  "$kerbside" --scene MM --frames 40 --screenshot "$out/shot.png" --data-dir "$out/mnt/data" \
    >"$out/log" 2>&1 || fail "the game did not start on a $1 data folder"
  "$checker" "$out/shot.png" has 340 632 600 56 "#83201e" 24 pixel 640 300 "#2e9e5b" 2 ||
    fail "no notice over the menu on a $1 data folder"
}
mkdir "$out/mnt/data"
mount -o remount,ro "$out/mnt" || fail "cannot remount read-only"
start read-only
mount -o remount,rw "$out/mnt"
rm -rf "$out/mnt/data" && mkdir "$out/mnt/data"
dd if=/dev/zero of="$out/mnt/filler" bs=4k >/dev/null 2>&1
start full
echo "the game started on each refusing folder"
