// A frame with a customisable dock tool bar docked at its top, the stock
// bitmaps 1 to 3 and the command strings 200 to 203 of the test program.
#pragma once

#include "uikit_fixture.h"

namespace uikittest {

// Reaches the protected helpers the tests look at.
class CTestBar : public CTVCustDockToolBar {
public:
    using CTVDockToolBar::AdjustButtonText;
    using CTVDockToolBar::CalcInsertIndex;
};

class ToolBarTest : public UikitTest {
protected:
    CTestBar bar;

    void SetUp() override {
        UikitTest::SetUp();
        ASSERT_TRUE(bar.Create(&frame));
        bar.EnableDocking(CBRS_ALIGN_ANY);
        frame.EnableDocking(CBRS_ALIGN_ANY);
        frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
        frame.RecalcLayout();
        drive.Idle();
    }

    void TearDown() override {
        if (bar.m_hWnd) bar.DestroyWindow();
        UikitTest::TearDown();
    }

    // Binds the engine (and so the profile and sections) to this bar.
    void BindBar() { Bind(FALSE, bar.m_hWnd); }

    int Add(UINT nID, UINT nBitmap, int nIndex = -1, DWORD dwState = TBSTATE_ENABLED) {
        return bar.InsertButton(nID, nBitmap, 0u, 0u, App(), dwState, nullptr, nIndex);
    }
    int Sep(int nIndex = -1) { return bar.InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, nIndex); }

    TBBUTTON Button(int nPos) {
        TBBUTTON b{};
        bar.SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(&b));
        return b;
    }

    // The bar as text: command ids, "|" for separators.
    std::string Layout() {
        std::string out;
        for (int i = 0; i < bar.GetCount(); ++i) {
            TBBUTTON b = Button(i);
            if (!out.empty()) out += ' ';
            out += b.idCommand == 0 ? std::string("|") : std::to_string(b.idCommand);
        }
        return out;
    }

    std::string Labels() {
        std::string out;
        for (INT_PTR i = 0; i < bar.m_labels.GetSize(); ++i) out += std::string(bar.m_labels[i]) + ";";
        return out;
    }

    std::string Tips() {
        std::string out;
        for (INT_PTR i = 0; i < bar.m_tips.GetSize(); ++i) out += std::string(bar.m_tips[i]) + ";";
        return out;
    }

    CPoint Centre(int nPos) {
        CRect rc;
        bar.SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(&rc));
        return rc.CenterPoint();
    }

    std::string Section(const char* section = kTlb) {
        char buf[8192] = {};
        DWORD n = ::GetPrivateProfileSectionA(section, buf, sizeof buf, kProfile);
        std::string out(buf, n);
        for (char& c : out)
            if (c == 0) c = '\n';
        return out;
    }
};

}  // namespace uikittest
