// Print jobs, pages and the printer choice until the real output lands: a
// job is a memory device context that is opened and closed, a formatter run
// prints nothing and succeeds, the page buffer is emptied when "sent", the
// printer set-up is cancelled and the "Font" key is kept as read.
#include "hostprint.h"

#include <cstring>

namespace {

HDC gJobDc = nullptr;
int (*gFormatJobForTest)() = nullptr;
int (*gEndPageForTest)() = nullptr;

void EmptyPageBuffer() {
    if (g_settings.pageBuffer) g_settings.pageBuffer->writePos = offsetof(PRT_PAGEBUFFER, data);
}

}  // namespace

int PRT_FormatJob() {
    if (!gJobDc) PRT_OpenPrintJob(1);
    return gFormatJobForTest ? gFormatJobForTest() : 0;
}

HDC PRT_OpenPrintJob(int start) {
    PRT_ClosePrintJob(1);
    if (start) gJobDc = CreateCompatibleDC(nullptr);
    return gJobDc;
}

void PRT_ClosePrintJob(int endOfJob) {
    if (!gJobDc || !g_session) return;
    if (endOfJob) PRT_OutputText(1);
    DeleteDC(gJobDc);
    gJobDc = nullptr;
    g_main.printerError = 0;
}

int PRT_JobIsOpen() { return gJobDc != nullptr; }
int PRT_Outputting() { return 0; }

int PRT_OutputText(int jobEnd) {
    (void)jobEnd;
    EmptyPageBuffer();
    return 1;
}

int PRT_StartDoc() { return 1; }
int PRT_StartPage() { return 1; }
int PRT_EndPage() { return gEndPageForTest ? gEndPageForTest() : 1; }
int PRT_EndDoc() { return 1; }
void PRT_CopyPageFormat() {}
void PRT_DeletePageFonts() {}
void PRT_ShowPagesPrinted() {}

int PRT_UseDefaultPrinter(HWND owner) {
    (void)owner;
    return 0;
}

int PRT_PrintSetup(HWND owner, UINT titleId) {
    (void)owner;
    (void)titleId;
    return 0;
}

void PRT_FreePrinterSelection() {
    if (g_settings.devNames) GlobalFree(g_settings.devNames);
    g_settings.devNames = nullptr;
}

void PRT_ReadFontKey(LOGFONTA* font, const char* section, const char* file) {
    (void)font;
    GetPrivateProfileStringA(section, PRT_String(827).c_str(), "", g_settings.fontText, sizeof g_settings.fontText,
                             file);
}

void PRT_WriteFontKey(const LOGFONTA* font, const char* section, const char* file) {
    (void)font;
    WritePrivateProfileStringA(section, PRT_String(827).c_str(), g_settings.fontText, file);
}

void PRT_ShowPrinterInfo() {}

void PRT_SetFormatJobForTest(int (*formatJob)()) { gFormatJobForTest = formatJob; }
void PRT_SetEndPageForTest(int (*endPage)()) { gEndPageForTest = endPage; }
