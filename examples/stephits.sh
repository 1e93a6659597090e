#!/bin/sh
# Steps through the hits of a search one per run, as a batch file does with
# KOZ.COM: the first run stops on the first hit (/S0) and leaves it in the
# variable HIT of the block file; each later run (/S1) reports the hit after
# the one in HIT, until exit code 18 says there is none, which is also the
# script's exit code then. Usage:
#   stephits.sh FILESPEC [more switches]     e.g.  stephits.sh '*.TXT' /T1 /O0
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz must be
# on the PATH.
here=$(dirname "$0")
. "$here/kozenv.sh"
block=$(mktemp) || exit 1
trap 'rm -f "$block"' EXIT
kozenv_create "$block" 1024

koz "$@" /E=HIT /S0 > /dev/null
status=$?
while [ "$status" -eq 0 ] && hit=$(kozenv_get HIT); do
    echo "hit: $hit"
    koz "$@" /E=HIT /S1 > /dev/null
    status=$?
done
# 18 when every hit has been stepped through, as in the batch file.
exit "$status"
