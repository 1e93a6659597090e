#!/bin/sh
# Audits a tree, as AUDIT.BAT does with KOZ.COM: koz searches every file in
# and below DIRECTORY (a DOS path such as C:\WORK), hidden and system files
# included, and writes a log at action code 31 to LOGFILE (a DOS path too):
# the directories entered and left, every option in force, the files and hits
# of each directory and in total, and (with a contents filter among the
# switches) each file that could not be read. The exit code is koz's. Usage:
#   audit.sh DIRECTORY LOGFILE [switches]   e.g.  audit.sh 'C:\WORK' 'C:\AUDIT.LOG'
# The drive mapping (KOZ_DRIVE_C ...) comes from the environment; koz must be
# on the PATH.
if [ $# -lt 2 ]; then
    echo "Usage: audit.sh DIRECTORY LOGFILE [switches]" >&2
    exit 2
fi
dir=$1
log=$2
shift 2
koz '*.*' "/P=$dir" /T1 /A=vd /O0 "/L31=$log" "$@" > /dev/null
status=$?
if [ "$status" -eq 0 ]; then
    echo "Audit of $dir written to $log"
else
    echo "The audit of $dir failed."
fi
exit "$status"
