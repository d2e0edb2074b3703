// A printer program's state for the output tests: the session record, the
// page buffer and File New's settings on the private cupsd's default queue.
#pragma once

#include "printers.h"
#include "prtjob.h"

#include <platform/testing/driver.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace hptest {

// Resets the program's global printer state before each test and releases it afterwards, so that
// tests can drive dialogs and compare the files they produce. SetUp allocates the session first,
// then clears the globals and attaches a locked page buffer; TearDown undoes this and frees the
// session last. Tests pick a queue, answer dialogs through window messages, then read the result
// by its host path. Reading is binary, so line endings survive, and a file that cannot be opened
// reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PrinterSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Cupsd()) GTEST_SKIP() << "cupsd is not installed";
        g_instance = GetModuleHandleA(nullptr);
        ASSERT_NE(PRT_AllocSession(), nullptr);
        std::memset(&g_settings, 0, sizeof g_settings);
        g_main = PRT_MAINSTATE{};
        g_job = PRT_JOB{};
        g_fmt = PRT_FORMATTER{};
        g_mainDlg = nullptr;
        g_frame = nullptr;
        g_quitting = 0;
        PRT_SetWindowsVersionForTest(4 * 256, 2);
        std::system(("mkdir -p '" + tvtest::DriveC() + "/HP'").c_str());
        // A movable block has no fixed address until it is locked, so the settings keep both the
        // handle and the pointer. The lock is held until TearDown.
        pageHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
        PRT_DefaultConfig();
        g_settings.pageBufferHandle = pageHandle;
        g_settings.pageBuffer = static_cast<PRT_PAGEBUFFER*>(GlobalLock(pageHandle));
        PRT_EmptyPage();
        g_session->bound = 1;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed an assertion, so there may be
        // no session to release.
        if (!g_session) return;
        PRT_SetEndPageForTest(nullptr);
        PRT_SetInterpreterForTest(nullptr);
        PRT_ClosePrintJob(1);
        PRT_DeletePageFonts();
        PRT_FreePrinterSelection();
        if (pageHandle) {
            GlobalUnlock(pageHandle);
            GlobalFree(pageHandle);
        }
        // The settings are global and outlive the fixture, so the pointer to the freed block must
        // not stay in them.
        g_settings.pageBuffer = nullptr;
        PRT_FreeSession();
    }
    // Makes `queue` the selection (as a stored configuration would).
    static void Select(const std::string& queue) {
        std::system(("lpadmin -d " + queue + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(PRT_UseDefaultPrinter(nullptr));
        std::system((std::string("lpadmin -d ") + kRawQueue + " >/dev/null 2>&1").c_str());
    }
    static std::string Host(const std::string& name) { return tvtest::DriveC() + "/HP/" + name; }
    static std::string Slurp(const std::string& path) { return ReadFile(path); }
    // Returns a reference into the session itself, so writes change the live font record.
    static LOGFONTA& Font() { return *reinterpret_cast<LOGFONTA*>(g_session->printerFont); }
    // The dialog a modal loop shows now.
    static HWND Active() { return GetActiveWindow(); }
    // SendMessageA is synchronous: the dialog has handled the click by the time this returns.
    static void Click(HWND dialog, int id) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Answers a save dialog with `path` (a drive-C path).
    static void SaveAs(const char* path) {
        HWND d = Active();
        SetDlgItemTextA(d, 0x480, path);
        Click(d, IDOK);
    }
    platform::testing::Driver drive;
    HGLOBAL pageHandle = nullptr;
};

}  // namespace hptest
