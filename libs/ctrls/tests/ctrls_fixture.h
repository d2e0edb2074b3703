// A dialog of the test program's own holding a "TVListBox" (211, sorted,
// with header), an unsorted one (212) and two "TVBitmapButton"s (300 with
// bitmaps, 301 without); it forwards the owner-draw messages to the
// control as the suite's dialogs do, and records what its lists notify.
#pragma once

#include "tvctrls.h"
#include "listbox.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctrlstest {

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
}

inline INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DRAWITEM: {
            HWND item = ::GetDlgItem(hDlg, static_cast<int>(wParam));
            if (message == WM_DRAWITEM) item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
            LRESULT r = item ? ::SendMessageA(item, message, wParam, lParam) : 0;
            if (message == WM_COMPAREITEM) return r;
            ::SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, r);
            return TRUE;
        }
        default:
            if (message >= tvctrls::TVLBN_WIDTHSCHANGED && message <= tvctrls::TVLBN_HEADERMOUSEMOVE) {
                Notices().push_back({message, wParam, lParam});
                return TRUE;
            }
            return FALSE;
    }
}

class CtrlsTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND dlg = nullptr;
    HWND list = nullptr;
    HWND plain = nullptr;

    void SetUp() override {
        Notices().clear();
        dlg = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "CTRLS_DLG", nullptr, &DialogProc, 0);
        ASSERT_NE(dlg, nullptr);
        list = ::GetDlgItem(dlg, 211);
        plain = ::GetDlgItem(dlg, 212);
        ASSERT_NE(list, nullptr);
        drive.Idle();
    }
    void TearDown() override {
        if (dlg) ::DestroyWindow(dlg);
        drive.Idle();
    }

    tvctrls::CTVListBox* Object(HWND hwnd) { return dynamic_cast<tvctrls::CTVListBox*>(CWnd::FromHandlePermanent(hwnd)); }

    // Adds a row of cells the way the suite's dialogs do: column 0 at
    // row = count, the further columns at the same row number.
    void AddRow(HWND hwnd, std::vector<std::string> cells) {
        int row = static_cast<int>(::SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
        for (size_t c = 0; c < cells.size(); ++c) TVLBAddString(hwnd, row, static_cast<int>(c), cells[c].c_str());
    }

    std::string Cell(HWND hwnd, int row, int column) {
        UINT kind = 9, length = 0;
        TVLBGetCellInfo(hwnd, row, column, &kind, &length);
        std::string s(length + 1, '\0');
        TVLBGetCellData(hwnd, row, column, s.data());
        s.resize(length);
        return s;
    }

    std::string Column(HWND hwnd, int column) {
        std::string out;
        int n = static_cast<int>(::SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) out += (i ? "," : "") + Cell(hwnd, i, column);
        return out;
    }
};

}  // namespace ctrlstest
