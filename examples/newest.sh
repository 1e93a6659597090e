#!/bin/sh
# Copies the newest file of a backup directory into TARGET (a host
# directory), as NEWEST.BAT does with KOZ.COM, and says which file it was.
# koz walks the directory BACKUPDIR (a DOS path, such as C:\BACKUP), keeps
# only its newest file (/F=D) and places its DOS path in the variable NEWEST
# of the block file (/E, read back with kozenv.sh); kozpath turns it into
# the host path with koz's own drive mapping and names. Usage:
#   newest.sh BACKUPDIR TARGET     e.g.  newest.sh 'C:\BACKUP' /media/usb
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz and
# kozpath must be on the PATH.
if [ $# -ne 2 ]; then
    echo "Usage: newest.sh BACKUPDIR TARGET" >&2
    exit 2
fi
here=$(dirname "$0")
. "$here/kozenv.sh"
block=$(mktemp) || exit 1
trap 'rm -f "$block"' EXIT
kozenv_create "$block" 1024
if ! koz '*.*' "/P=$1" /O0 /F=D /E=NEWEST > /dev/null; then
    echo "The search of $1 failed."
    exit 1
fi
if ! newest=$(kozenv_get NEWEST); then
    echo "No backup in $1"
    exit 0
fi
if cp -- "$(kozpath "$newest")" "$2"; then
    echo "$newest copied to $2"
else
    echo "The copy to $2 failed."
    exit 1
fi
