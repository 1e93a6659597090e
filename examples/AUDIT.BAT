@echo off
rem Audits a tree: KOZ searches every file in and below a directory, hidden
rem and system files included, and writes a log at action code 31: the
rem directories entered and left, every option in force, the files and hits
rem of each directory and in total, and (with a contents filter among the
rem switches) each file that could not be read.
rem Usage: AUDIT directory logfile [switches]   e.g.  AUDIT C:\WORK C:\AUDIT.LOG
if "%2"=="" goto usage
koz *.* /P=%1 /T1 /A=vd /O0 /L31=%2 %3 %4 %5 > NUL
if errorlevel 1 goto failed
echo Audit of %1 written to %2
goto end
:failed
echo The audit of %1 failed.
goto end
:usage
echo Usage: AUDIT directory logfile [switches]
:end
