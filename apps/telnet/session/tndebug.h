// The data trace: a log window of the common library (and the file it
// mirrors to) into which the session layer writes what happens.
#pragma once

#include <platform/types.h>

TV_INTERNAL void TNDEBUG_StartTrace(HWND window, const char* logFile);
TV_INTERNAL void TNDEBUG_StopTrace(HWND window);
TV_INTERNAL void TNDEBUG_SetTarget(HWND window, int on);
void TNDEBUG_Trace(const char* format, ...);
TV_INTERNAL void TNDEBUG_TraceTagged(const char* format, ...);
TV_INTERNAL void TNDEBUG_TraceData(int direction, const void* data, int length);
// The keyboard dump with its tagged label line (null: "Local Data From
// Keyboard").
TV_INTERNAL void TNDEBUG_TraceKeyboardLabel(const char* label, const char* text);
void TNDEBUG_TraceKeyboard(const char* text, int length);
TV_INTERNAL void TNDEBUG_WriteRaw(const char* text);
// A connection log line ("\r\n" added).
TV_INTERNAL void TNDEBUG_WriteLogLine(const char* text);
