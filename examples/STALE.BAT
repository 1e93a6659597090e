@echo off
rem Runs a command for every source file in and below the current directory
rem whose object file (the same name with the extension given, in the same
rem directory) is missing or older than the source, and says how many there
rem were. KOZ keeps a source only when the partner its /U template names is
rem missing or older (/W1), runs the command for it with its full path (/X1
rem shows each command) and counts the sources (/I).
rem Usage: STALE filespec objext command   e.g.  STALE *.C OBJ TCC
if "%3"=="" goto usage
set STALE=
koz %1 /T1 /O0 /U=~d~p~f.%2 /W1 /X1="%3 ~" /I=STALE
if errorlevel 1 goto failed
if "%STALE%"=="" goto failed
if "%STALE%"=="0" goto none
echo %STALE% stale
goto end
:none
echo Nothing to do.
goto end
:failed
echo KOZ failed.
goto end
:usage
echo Usage: STALE filespec objext command
:end
