@echo off
rem Runs a command once for every file that matches a filespec in and below
rem the current directory, with the full path of the file as its argument.
rem KOZ shows each command before it runs it (/X1) and waits for it.
rem Usage: EACHFILE filespec command     e.g.  EACHFILE *.TXT TYPE
if "%2"=="" goto usage
koz %1 /T1 /O0 /X1="%2 ~"
goto end
:usage
echo Usage: EACHFILE filespec command
:end
