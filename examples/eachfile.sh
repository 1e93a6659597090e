#!/bin/sh
# Runs a command once for every file that matches FILESPEC in and below the
# current directory, as EACHFILE.BAT does with KOZ.COM: koz shows each command
# before it runs it (/X1) and waits for it. koz hands the command the DOS path
# of the file (/O0, such as C:\WORK\LONG~5XO.TEX); kozpath turns it into the
# host path (/home/me/work/long file name.text) with koz's own drive mapping
# and names, so the command gets the file itself, whatever its host name.
# Usage:
#   eachfile.sh FILESPEC COMMAND     e.g.  eachfile.sh '*.TXT' cat
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz and
# kozpath must be on the PATH.
if [ $# -ne 2 ]; then
    echo "Usage: eachfile.sh FILESPEC COMMAND" >&2
    exit 2
fi
# Within the quoted /X text of koz, "" stands for one double quote: the shell
# that runs each command gets   COMMAND "$(kozpath "C:\WORK\A.TXT")"
koz "$1" /T1 /O0 "/X1=\"$2 \"\"\$(kozpath \"\"~\"\")\"\"\""
