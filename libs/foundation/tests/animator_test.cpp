// The animator on the headless screen under the simulated clock: the
// library's frames in order, a missing frame, stop and restart, and one
// drawing context however often it starts.
#include "widgets.h"

#include <foundation/animator.h>

#include <gtest/gtest.h>

#include <cstdint>

using foundtest::HostWindow;

namespace {

class TestAnimator : public CTVAnimator {
public:
    HDC KeptDC() const { return m_pDC != nullptr ? m_pDC->m_hDC : nullptr; }
};

// The first pixel of each built-in frame: its background.
constexpr std::uint32_t kFrameColour[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

class Animator : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HostWindow host{200, 200};

    void TearDown() override {
        drive.DestroyAll();
        foundtest::DeleteTempMaps();
    }
    static std::uint32_t PixelAt(HWND hwnd, int x, int y) {
        platform::Surface shot = platform::testing::CapturePixels(hwnd, true);
        return shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF;
    }
};

TEST_F(Animator, LibraryFramesFollowEachOtherOnTheTimer) {
    auto* animator = new TestAnimator;
    // A client larger than the 32 x 32 frames: the copy is clipped to them.
    ASSERT_TRUE(animator->Create(&host, 5, CRect(10, 10, 50, 50), -1, 0, 0));
    const HWND hwnd = animator->m_hWnd;
    drive.Idle();
    EXPECT_EQ(4, animator->GetFrameCount());
    EXPECT_EQ(kFrameColour[0], PixelAt(hwnd, 1, 1));
    EXPECT_EQ(0xFFFFFFu, PixelAt(hwnd, 0, 0));  // 1 pixel in from the edges
    EXPECT_EQ(kFrameColour[0], PixelAt(hwnd, 32, 32));  // the frame's last pixel
    // Past the 32 x 32 frame the copy is clipped: nothing of it lands there.
    EXPECT_NE(kFrameColour[0], PixelAt(hwnd, 36, 36));
    EXPECT_EQ(1u, animator->StartAnimate(100));
    std::string order;
    for (int step = 1; step <= 5; ++step) {
        drive.Advance(100);
        EXPECT_EQ(kFrameColour[step % 4], PixelAt(hwnd, 1, 1)) << step;
        order += std::to_string(108 + animator->GetCurrentFrame()) + " ";
    }
    EXPECT_EQ("109 110 111 108 109 ", order);

    animator->StopAnimate();
    drive.Advance(500);
    EXPECT_EQ(1, animator->GetCurrentFrame());
    animator->StopAnimate();  // nothing running: nothing happens
    animator->StartAnimate(100);
    drive.Advance(100);
    EXPECT_EQ(2, animator->GetCurrentFrame());  // resumes where it stopped
    animator->DestroyWindow();  // deletes the object
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(Animator, MissingFrameFailsWithoutWindow) {
    auto* animator = new TestAnimator;
    EXPECT_FALSE(animator->Create(&host, 5, CRect(0, 0, 34, 34), 501, 3, 0));
    EXPECT_EQ(nullptr, animator->GetSafeHwnd());
    EXPECT_EQ(0, animator->GetFrameCount());
    delete animator;

    // Icons from the library's own set: it has none.
    animator = new TestAnimator;
    EXPECT_FALSE(animator->Create(&host, 5, CRect(0, 0, 34, 34), -1, 0, 1));
    EXPECT_EQ(nullptr, animator->GetSafeHwnd());
    delete animator;
}

TEST_F(Animator, SecondStartKeepsOneContextAndTheNewPeriod) {
    auto* animator = new TestAnimator;
    ASSERT_TRUE(animator->Create(&host, 5, CRect(0, 0, 34, 34), -1, 0, 0));
    animator->StartAnimate(1000);
    const HDC first = animator->KeptDC();
    ASSERT_NE(nullptr, first);
    animator->StartAnimate(100);
    EXPECT_NE(nullptr, animator->KeptDC());
    // The first context went back already: releasing it again fails.
    EXPECT_EQ(0, ::ReleaseDC(animator->m_hWnd, first));
    drive.Advance(100);
    EXPECT_EQ(1, animator->GetCurrentFrame());
    animator->DestroyWindow();
}

}  // namespace
