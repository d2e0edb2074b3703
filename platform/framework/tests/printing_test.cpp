// The framework's print loop against a private print server: pages come
// out as the view prints them, and the status dialog's Cancel stops the job.
#include <framework/afxwin.h>
#include <framework/docview.h>
#include <framework/printinfo.h>

#include <platform/print.h>
#include <platform/testing/cupsd.h>
#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Prints three pages through the framework's loop and records what the loop calls. OnPrint runs
// once per page: it notes the page number, writes a line of text, reads the status dialog's
// caption and, on the chosen page, presses Cancel. The fixture points a private print queue at a
// listener, so a test can read the finished job back or see that none arrived.
class CPagesView : public CView {
public:
    UINT m_nCancelOn = 0;           // page whose printing presses Cancel
    std::vector<UINT> m_printed;
    int m_nBegin = 0, m_nEnd = 0;
    CString m_strStatusTitle;
    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        pInfo->SetMaxPage(3);
        // Direct printing skips the print dialog, which would otherwise wait for a user.
        pInfo->m_bDirect = TRUE;
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo*) override { ++m_nBegin; }
    void OnEndPrinting(CDC*, CPrintInfo*) override { ++m_nEnd; }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        m_printed.push_back(pInfo->m_nCurPage);
        EXPECT_GT(pInfo->m_rectDraw.Width(), 4000);
        std::string text = "Printed page " + std::to_string(pInfo->m_nCurPage);
        ::TextOutA(pDC->m_hDC, 300, 300, text.c_str(), static_cast<int>(text.size()));
        HWND status = ::FindWindowA(nullptr, "Printing");
        if (status) m_strStatusTitle = platform::testing::WindowText(::GetDlgItem(status, 103)).c_str();
        // SendMessage returns after the dialog has handled the command, so the cancellation is
        // known before the loop can turn to the next page.
        if (pInfo->m_nCurPage == m_nCancelOn && status) ::SendMessageA(status, WM_COMMAND, IDCANCEL, 0);
    }
};

class PrintLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves the test body out, but TearDown still runs. The frame is null
        // then, which is why it is tested there.
        if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(cupsd.Start());
        ASSERT_TRUE(cupsd.AddRawQueue("tvprinter", listener.Port(), true));
        frame = new CFrameWnd;  // frames and views delete themselves when destroyed
        ASSERT_TRUE(frame->Create(nullptr, "Frame"));
        view = new CPagesView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame, 1));
    }
    void TearDown() override {
        // Destroying the frame destroys the child view too, and both objects delete themselves.
        if (frame && frame->m_hWnd) frame->DestroyWindow();
    }
    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
    platform::testing::Driver drive;
    CWinApp app{"Printing"};
    CFrameWnd* frame = nullptr;
    CPagesView* view = nullptr;
};

TEST_F(PrintLoop, PrintsEveryPageOfTheRangeAsOneJob) {
    view->OnFilePrint();
    EXPECT_EQ(view->m_printed, (std::vector<UINT>{1, 2, 3}));
    EXPECT_EQ(view->m_nBegin, 1);
    EXPECT_EQ(view->m_nEnd, 1);
    // The caption is read again on each page, so the value kept is that of the last.
    EXPECT_EQ(view->m_strStatusTitle, "Page 3");
    EXPECT_EQ(::FindWindowA(nullptr, "Printing"), nullptr) << "the status dialog is gone";
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    std::string pdf = std::string(std::getenv("TMPDIR")) + "/loop.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pdftotext opens it.
    std::ofstream(pdf, std::ios::binary) << job;
    std::string text = tvtest::Capture("pdftotext '" + pdf + "' - 2>/dev/null");
    for (const char* page : {"Printed page 1", "Printed page 2", "Printed page 3"})
        EXPECT_NE(text.find(page), std::string::npos) << page << "\n" << text;
}

TEST_F(PrintLoop, CancelInTheStatusDialogStopsTheJob) {
    view->m_nCancelOn = 2;
    view->OnFilePrint();
    // Page 2 is in the list because Cancel is pressed while it prints. Page 3 is not begun.
    EXPECT_EQ(view->m_printed, (std::vector<UINT>{1, 2}));
    // The end call comes after a cancelled job as well, so whatever a view sets up at the start
    // can be released there.
    EXPECT_EQ(view->m_nEnd, 1);
    std::string job;
    EXPECT_FALSE(listener.Next(job, 1000));
    EXPECT_TRUE(cupsd.Jobs().empty());
}

}  // namespace
