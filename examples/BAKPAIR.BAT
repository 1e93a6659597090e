@echo off
rem Lists the .BAK partner of every source file in and below the current
rem directory: for each file that matches the filespec, a second-level
rem search (/U) looks in that file's directory for the file of the same name
rem with the extension BAK, and KOZ writes the full path of each one found.
rem Usage: BAKPAIR filespec [switches]     e.g.  BAKPAIR *.C
if "%1"=="" goto usage
koz %1 /T1 /O0 /U=~d~p~f.BAK %2 %3 %4 %5
goto end
:usage
echo Usage: BAKPAIR filespec [switches]
:end
