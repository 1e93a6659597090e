#!/bin/sh
# Lists the .BAK partner of every source file in and below the current
# directory, as BAKPAIR.BAT does with KOZ.COM: for each file that matches
# FILESPEC, a second-level search (/U) looks in that file's directory for the
# file of the same name with the extension BAK, and koz writes the full DOS
# path of each one found. Usage:
#   bakpair.sh FILESPEC [switches]     e.g.  bakpair.sh '*.C'
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz must be
# on the PATH.
if [ $# -lt 1 ]; then
    echo "Usage: bakpair.sh FILESPEC [switches]" >&2
    exit 2
fi
filespec=$1
shift
exec koz "$filespec" /T1 /O0 '/U=~d~p~f.BAK' "$@"
