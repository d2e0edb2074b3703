// What the log window's files share: the state kept with each log window.
#pragma once

#include "core32_internal.h"

#include <string>

struct LogState {
    HWND owner = nullptr;
    HWND window = nullptr;
    HINSTANCE module = nullptr;
    UINT titleId = 0;
    UINT commandId = 0;
    bool running = false;
    int page = 0;
    char printTime[80] = "";
    char saveName[256] = "";
    bool fromStart = false;  // made by TVLogStart
    char helpFile[20] = "";
    int helpContext = 0;
    int optionsHelpContext = 0;
    UINT labels[7] = {};
    bool keepOpen = false;
    bool optionsEnabled = false;
    int optionCount = 0;
    TVLogOptions options{};
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string buffer;  // keep-open mode: at most 1024 characters waiting for the file
    DWORD flags = 0;
    WNDPROC viewProc = nullptr;
    bool optionsFirst = false;  // the options dialog runs before the first show
};

// Writes out what keep-open mode has buffered; closes the file after that.
void CORE_LogFlush(LogState& state);
// Opens a log file exclusively and at its end; tells the user when it cannot.
HANDLE CORE_LogOpenFile(LogState& state, const char* name);
void CORE_LogCloseFile(LogState& state);

// Writes the whole view into a file, as Save does once its dialog chose the
// name; disables Save and Print when every character was written.
TV_INTERNAL BOOL CORE_LogSaveView(HWND log, LPCSTR path);

// Prints the view into pages (returns the number of pages, 0 for no log
// window), and the same written as a PDF file at a host path.
class PdfTextPages;
TV_INTERNAL int CORE_LogPrint(HWND log, PdfTextPages& pages);
TV_INTERNAL BOOL CORE_LogPrintToFile(HWND log, const char* hostPath);
// Asks for a printer and prints the log on it; the pages printed (0 when
// cancelled or failed, a failure reported).
TV_INTERNAL int CORE_LogPrintToPrinter(HWND log);

// The log options' profile file beside a configuration file.
TV_INTERNAL std::string CORE_LogProfileName(const std::string& fileName);

// Runs the options dialog over the log window; IDOK when it applied them.
INT_PTR CORE_LogRunOptions(LogState& state);
