// A terminal window of the view's benchmarks: a frame around the split
// window, whose display operations it counts, and an emulator bound to it,
// on the emulations' neighbour doubles.
#pragma once

#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/neighbours/settings.h"
#include "doubles/neighbours_double.h"
#include "psmgr.h"
#include "splitwnd.h"
#include "tests/splitframe.h"
#include "tnfont.h"

#include <framework/afxwin.h>
#include <framework/splitter.h>
#include <platform/testing/driver.h>

#include <memory>
#include <optional>

namespace viewbench {

class CCountingSplitWnd : public CSplitWnd {
public:
    // Counts the operation before passing it on, so the view still draws as usual.
    void DoDisplayOp(DISPLAYOP* op) override {
        ++ops;
        CSplitWnd::DoDisplayOp(op);
    }
    long long ops = 0;
};

using CBenchFrame = viewtest::CSplitFrame<CCountingSplitWnd>;

struct SessionSettings {
    int columns = 80;
    int rows = 24;
    int scrollMode = 0;
    int historyKb = 0;
    int emulation = EMU_VT100;
    // 1 the system caret, 0 the block drawn into the pixels; unset: the
    // settings' own.
    std::optional<int> blinkingCursor = std::nullopt;
};

// Sets up settings, font, frame and emulator in that order, as each step uses the ones before it.
// The font and the neighbours' settings are global, so two sessions must not overlap.
struct Session {
    platform::testing::Driver drive;
    std::unique_ptr<CBenchFrame> frame;
    std::unique_ptr<CEmulator> emulator;

    explicit Session(const SessionSettings& s) {
        // Clears what an earlier session set, so each benchmark starts from the same settings.
        emutest::ResetNeighbours();
        emutest::SetIntSetting(EMUSET_SCREEN_ROWS, s.rows);
        emutest::SetIntSetting(EMUSET_EMULATION, s.emulation);
        emutest::SetIntSetting(EMUSET_HISTORY_SIZE, s.historyKb);
        if (s.blinkingCursor) emutest::SetIntSetting(EMUSET_BLINKING_CURSOR, *s.blinkingCursor);
        if (s.columns > 80) emutest::SetOptions(emutest::Options() | TNOPT_132_COLUMNS);
        g_nCachedScrollMode = static_cast<BYTE>(s.scrollMode);
        g_tnFont = TNFONT{};
        g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
        TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
        TNFONT_SelectTerminalFont(nullptr, &g_tnFont);
        frame = std::make_unique<CBenchFrame>();
        CCreateContext context;
        context.m_pCurrentDoc = new viewtest::CSplitDoc;
        context.m_pNewViewClass = RUNTIME_CLASS(CPSMgr);
        // The client area has to hold the whole screen and the scroll bar. With cells of 8 by 16
        // and a bar of 17, 80 by 24 gives 657 by 384; the call below then adds the window's
        // borders and caption.
        RECT rc{0, 0, s.columns * g_tnFont.cellWidth + GetSystemMetrics(SM_CXVSCROLL), s.rows * g_tnFont.cellHeight};
        AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, 0);
        frame->Create(nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                      CRect(0, 0, rc.right - rc.left, rc.bottom - rc.top), nullptr, nullptr, 0, &context);
        frame->InitialUpdateFrame(context.m_pCurrentDoc, TRUE);
        frame->split.SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
        drive.Idle();
        CEmulator* made = nullptr;
        EMINIT_CreateEmulator(&made, s.emulation);
        // Without an emulator for this emulation the session keeps only its window, and emulator
        // stays null.
        if (made) {
            made->Create(&frame->split);
            emulator.reset(made);
            frame->split.AttachEmulator();
        }
        drive.Idle();
        // Drawing done during set-up is not part of the measurement.
        frame->split.ops = 0;
    }
    ~Session() {
        // The emulator goes first because it is bound to the split window inside the frame. The
        // fonts go last, when no window is left to draw with them.
        emulator.reset();
        frame->DestroyWindow();
        drive.Idle();
        frame.reset();
        TNFONT_DeleteFonts(&g_tnFont);
        TNFONT_RemovePrivateFonts();
    }
    CPSMgr* View() { return frame->split.ScreenView(); }
};

}  // namespace viewbench
