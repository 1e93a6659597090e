@echo off
rem An incremental backup: copies every file in and below the current
rem directory that was changed today into the target directory, except the
rem .BAK files and everything in a directory named TEMP, and says how many
rem files it copied. The files land side by side in the target, which must
rem lie outside the tree; a name met in two directories is copied once, the
rem last one found. KOZ counts the hits (/I) and runs COPY for each (/X).
rem Usage: INCBACK target     e.g.  INCBACK A:\SAVE
if "%1"=="" goto usage
set COPIED=
koz *.* /T1 /O0 /N0 /V=*.BAK;TEMP /X="copy ~ %1" /I=COPIED > NUL
if errorlevel 1 goto failed
if "%COPIED%"=="" goto failed
if "%COPIED%"=="0" goto none
echo %COPIED% files copied to %1
goto end
:none
echo Nothing changed today.
goto end
:failed
echo The backup to %1 failed.
goto end
:usage
echo Usage: INCBACK target
:end
