#!/bin/sh
# Runs unit tests that root would pass for the wrong reason (root ignores permission
# bits, so a read-only folder is no refusal to it) as an unprivileged user, and
# fails unless each of them ran and passed.   unprivileged.sh KERBSIDE_UNIT FILTER
set -u
unit=$1 filter=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: these tests run as themselves in the suite"
  exit 0
fi
out=$(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "$unit" --gtest_filter="$filter" 2>&1)
status=$?
printf '%s\n' "$out"
[ $status -eq 0 ] || exit 1
if printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then
  echo "some tests were skipped as an unprivileged user"
  exit 1
fi
printf '%s\n' "$out" | grep -q '^\[       OK \]' || { echo "no test ran"; exit 1; }
