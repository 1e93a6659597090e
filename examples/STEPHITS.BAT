@echo off
rem Steps through the hits of a search one per run: the first run stops on
rem the first hit (/S0) and leaves it in the variable HIT; each later run (/S1)
rem reports the hit after the one in HIT, until exit code 18 says there is
rem none left. Usage: STEPHITS filespec [switches]   e.g.  STEPHITS *.TXT /T1
koz %1 %2 %3 %4 %5 /E=HIT /S0 > NUL
if errorlevel 1 goto end
:next
if "%HIT%"=="" goto end
echo hit: %HIT%
koz %1 %2 %3 %4 %5 /E=HIT /S1 > NUL
if errorlevel 18 goto end
if errorlevel 1 goto end
goto next
:end
