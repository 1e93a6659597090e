#!/bin/sh
# Runs a command once for every file that matches FILESPEC in and below the
# current directory, as EACHFILE.BAT does with KOZ.COM: koz shows each command
# before it runs it (/X1) and waits for it. koz hands the command the DOS path
# of the file relative to the current directory (/O12, such as .\SUB\A.TXT),
# so the command line turns its backslashes into slashes before the shell
# uses it. The DOS path names the host file when the host name is already an
# upper-case 8.3 name; an aliased name (LONGFI~1.TEX) is koz's own. Usage:
#   eachfile.sh FILESPEC COMMAND     e.g.  eachfile.sh '*.TXT' cat
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz must be
# on the PATH.
if [ $# -ne 2 ]; then
    echo "Usage: eachfile.sh FILESPEC COMMAND" >&2
    exit 2
fi
# Within the quoted /X text of koz, "" stands for one double quote.
koz "$1" /T1 /O12 "/X1=\"$2 \"\"\$(printf %s '~' | tr '\\\\' /)\"\"\""
