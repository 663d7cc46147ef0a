@echo off
rem NuVex Demo: shows a demo document (the file given) or the read-me file.
if "%~1"=="" (type "%~dp0readme.txt") else (type "%~1")
pause
