// The printer program's state for fuzz targets and benchmarks: a session,
// a page buffer and a print job into a file through the file printer (or a
// queue named by the caller), without windows.
#pragma once

#include "prtjob.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace hpfile {

inline std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// A device-names record as the print set-up makes one.
inline HGLOBAL DevNames(const char* driver, const char* device, const char* port) {
    std::string block(sizeof(DEVNAMES), '\0');
    WORD offsets[3];
    for (int i = 0; i < 3; ++i) {
        const char* text = i == 0 ? driver : i == 1 ? device : port;
        offsets[i] = static_cast<WORD>(block.size());
        block.append(text).push_back('\0');
    }
    std::memcpy(block.data(), offsets, sizeof offsets);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    std::memcpy(GlobalLock(h), block.data(), block.size());
    GlobalUnlock(h);
    return h;
}

// Sets the program up once: File New's settings on the file printer, a
// bound session, no pause before pages. The file printer needs no print
// server, and none is reached until a caller starts one of its own.
inline void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("CUPS_SERVER", "/nonexistent/hostprint.sock", 1);
    g_pagePauseMs = 0;
    g_instance = GetModuleHandleA(nullptr);
    PRT_AllocSession();
    std::memset(&g_settings, 0, sizeof g_settings);
    g_settings.maxPresPos = 132;
    g_settings.maxPresLine = 66;
    g_settings.newLine = 2;
    g_settings.fontKind = 1;
    g_settings.adjustFontToPage = 1;
    g_settings.devNames = DevNames(TV_FILE_PRINTER_DRIVER, TV_FILE_PRINTER_NAME, TV_FILE_PRINTER_PORT);
    g_settings.pageBufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
    g_settings.pageBuffer = static_cast<PRT_PAGEBUFFER*>(GlobalLock(g_settings.pageBufferHandle));
    g_session->printerOrientation = 1;
    PRT_DefaultFontForPrinter();
    PRT_EmptyPage();
    g_session->bound = 1;
}

// Makes `device` the selection (a queue of the CUPS server now named).
inline void UsePrinter(const char* device, const char* port) {
    PRT_ClosePrintJob(1);
    PRT_FreePrinterSelection();
    g_settings.devNames = DevNames(TV_FILE_PRINTER_DRIVER, device, port);
}

// Opens a job of `kind` into `file` (empty: the selected queue).
inline bool OpenJob(int kind, const std::string& file) {
    g_settings.fontKind = static_cast<int16_t>(kind);
    PRT_SetField(g_settings.printFile, file.c_str());
    PRT_DeletePageFonts();
    PRT_CopyPageFormat();
    g_fmt = PRT_FORMATTER{};
    g_fmt.formatChanged = 1;
    g_main.printerError = 0;
    if (!PRT_OpenPrintJob(1)) return false;
    PRT_AutoFontSize();
    PRT_PageMetrics();
    return true;
}

}  // namespace hpfile
