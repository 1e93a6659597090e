#!/bin/sh
# Runs a command for every source file in and below the current directory
# whose object file (the same name with the extension given, in the same
# directory) is missing or older than the source, as STALE.BAT does with
# KOZ.COM, and says how many there were. koz keeps a source only when the
# partner its /U template names is missing or older (/W1), runs the command
# with the host path of the source (kozpath, as in eachfile.sh; /X1 shows
# each command) and counts the sources (/I, read back with kozenv.sh). Usage:
#   stale.sh FILESPEC OBJEXT COMMAND     e.g.  stale.sh '*.c' o 'cc -c'
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz and
# kozpath must be on the PATH.
if [ $# -ne 3 ]; then
    echo "Usage: stale.sh FILESPEC OBJEXT COMMAND" >&2
    exit 2
fi
here=$(dirname "$0")
. "$here/kozenv.sh"
block=$(mktemp) || exit 1
trap 'rm -f "$block"' EXIT
kozenv_create "$block" 1024
# Within the quoted /X text of koz, "" stands for one double quote: the shell
# that runs each command gets   COMMAND "$(kozpath "C:\WORK\A.C")"
koz "$1" /T1 /O0 "/U=~d~p~f.$2" /W1 "/X1=\"$3 \"\"\$(kozpath \"\"~\"\")\"\"\"" /I=STALE
status=$?
stale=$(kozenv_get STALE)
if [ "$status" -ne 0 ] || [ -z "$stale" ]; then
    echo "koz failed."
    exit 1
fi
if [ "$stale" = 0 ]; then
    echo "Nothing to do."
else
    echo "$stale stale"
fi
