@echo off
rem Opens the panel of the aircraft folder dropped on this file, live in the web browser,
rem with the gauges of the simulator's Gauges folder two levels above it (Aircraft\NAME).
if "%~1"=="" (
    echo Drop an aircraft's folder on this file to open its panel.
    pause
    exit /b 2
)
"%~dp0panelhost.exe" serve --panel "%~1" --gauges "%~1\..\..\Gauges"
if errorlevel 1 pause
