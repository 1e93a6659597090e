@echo off
rem Copies the newest file of a backup directory to a floppy, or to the
rem directory given as the second parameter, and says which file it was.
rem KOZ walks the directory, keeps only its newest file (/F=D) and places
rem its full path in the variable NEWEST (/E).
rem Usage: NEWEST backupdir [target]   e.g.  NEWEST C:\BACKUP   (to A:\)
if "%1"=="" goto usage
set NEWEST=
set TARGET=%2
if "%2"=="" set TARGET=A:\
koz *.* /P=%1 /O0 /F=D /E=NEWEST > NUL
if errorlevel 1 goto failed
if "%NEWEST%"=="" goto none
copy %NEWEST% %TARGET% > NUL
echo %NEWEST% copied to %TARGET%
goto end
:none
echo No backup in %1
goto end
:failed
echo The copy to %TARGET% failed.
goto end
:usage
echo Usage: NEWEST backupdir [target]
:end
set TARGET=
