// The About box and the report of module versions for the trace log and
// the support library.
#pragma once

#include <platform/types.h>

#include <string>
#include <vector>

TV_INTERNAL void ABOUT_ShowAboutBox(HWND owner, UINT stringId, int unused);
// Trace 1: into the trace log, while it is on; 0: to the support
// library's "TVSuppAddComment" (module and target of the support messages).
TV_INTERNAL void ABOUT_ReportSystemInfo(HWND window, int trace);
TV_INTERNAL void ABOUT_ReportSystemInfo(HWND window, int trace, HMODULE support, LPARAM target);
// The report's lines: with `connectedHost` the connection line first.
TV_INTERNAL std::vector<std::string> ABOUT_ReportLines(const char* connectedHost, int port);
