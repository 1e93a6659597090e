#!/bin/sh
# An incremental backup, as INCBACK.BAT does with KOZ.COM: copies every file
# in and below the current directory that was changed today into TARGET (a
# host directory), except the .BAK files and everything in a directory named
# TEMP, and says how many files it copied. koz counts the hits (/I, read back
# from the block file with kozenv.sh) and runs cp for each (/X) with the DOS
# path of the file (/O0); kozpath turns it into the host path with koz's own
# drive mapping and names, so cp gets the file itself, whatever its host name.
# The files land side by side in TARGET, which must lie outside the tree; a
# name met in two directories is copied once, the last one found. Usage:
#   incback.sh TARGET     e.g.  incback.sh /media/usb/save
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz and
# kozpath must be on the PATH.
if [ $# -ne 1 ]; then
    echo "Usage: incback.sh TARGET" >&2
    exit 2
fi
here=$(dirname "$0")
. "$here/kozenv.sh"
block=$(mktemp) || exit 1
trap 'rm -f "$block"' EXIT
kozenv_create "$block" 1024
# The command reads the target from the environment koz hands it.
INCBACK_TARGET=$1
export INCBACK_TARGET
# Within the quoted /X text of koz, "" stands for one double quote: the shell
# that runs each command gets   cp "$(kozpath "C:\WORK\A.TXT")" "$INCBACK_TARGET"
koz '*.*' /T1 /O0 /N0 '/V=*.BAK;TEMP' \
    '/X="cp ""$(kozpath ""~"")"" ""$INCBACK_TARGET"""' /I=COPIED > /dev/null
status=$?
copied=$(kozenv_get COPIED)
if [ "$status" -ne 0 ] || [ -z "$copied" ]; then
    echo "The backup to $1 failed."
    exit 1
fi
if [ "$copied" = 0 ]; then
    echo "Nothing changed today."
else
    echo "$copied files copied to $1"
fi
