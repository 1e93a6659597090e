#!/bin/sh
# The help's batch example SHOWTXT.BAT for the host build: shows each .TXT
# file in and below C:\WORK, one koz run per file. The first run (/S0) places
# the first hit in _KOZ_ of the block file, every later run (/S1) the hit
# after the one _KOZ_ holds, until exit code 18 says there is none left,
# which is also the script's exit code then (98, no room for the variable, or
# a DOS error code end the loop too). koz hands over DOS paths (/O0); this
# script turns one into the host path below KOZ_DRIVE_C (/ when that is not
# set), which names the host file when its names are upper-case 8.3 names.
# The drive mapping comes from the environment; koz must be on the PATH.
here=$(dirname "$0")
. "$here/kozenv.sh"
block=$(mktemp) || exit 1
trap 'rm -f "$block"' EXIT
kozenv_create "$block" 1024

koz '*.TXT' '/P=C:\WORK' /T1 /O0 /E /S0 > /dev/null
status=$?
[ "$status" -eq 0 ] || exit "$status"
hit=$(kozenv_get _KOZ_) || exit 0
while :; do
    cat "${KOZ_DRIVE_C:-}$(printf %s "$hit" | sed 's/^[Cc]://' | tr '\\' /)"
    koz '*.TXT' '/P=C:\WORK' /T1 /O0 /E /S1 > /dev/null
    status=$?
    [ "$status" -eq 0 ] || break
    hit=$(kozenv_get _KOZ_) || break
done
[ "$status" -eq 18 ] && echo "No more files."
exit "$status"
