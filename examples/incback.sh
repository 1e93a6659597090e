#!/bin/sh
# An incremental backup, as INCBACK.BAT does with KOZ.COM: copies every file
# in and below the current directory that was changed today into TARGET (a
# host directory), except the .BAK files and everything in a directory named
# TEMP, and says how many files it copied. koz counts the hits (/I, read back
# from the block file with kozenv.sh) and runs cp for each (/X) with the DOS
# path of the file relative to the current directory (/O12, such as
# .\SUB\A.TXT), whose backslashes the command line turns into slashes; an
# aliased name (LONGFI~1.TEX) is koz's own and does not name the host file.
# The files land side by side in TARGET, which must lie outside the tree; a
# name met in two directories is copied once, the last one found. Usage:
#   incback.sh TARGET     e.g.  incback.sh /media/usb/save
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz must be
# on the PATH.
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
# Within the quoted /X text of koz, "" stands for one double quote.
koz '*.*' /T1 /O12 /N0 '/V=*.BAK;TEMP' \
    "/X=\"cp \"\"\$(printf %s '~' | tr '\\\\' /)\"\" \"\"\$INCBACK_TARGET\"\"\"" /I=COPIED > /dev/null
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
