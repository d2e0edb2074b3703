// The emulation window: paints the screen model's rows and the operator
// line, turns keys and mouse into the data-stream part's keys, cursor moves
// and selections, and carries out the commands routed to it.
#pragma once

#include <framework/afxwin.h>

namespace hosteng {

class Engine;

class EmulationWindow : public CWnd {
public:
    // A child of `parent`, or a top-level window (popup mode, no parent).
    static EmulationWindow* Make(Engine* engine, CWnd* parent, bool topLevel, const RECT& rect);
    void Repaint();
    void FontChanged();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

private:
    explicit EmulationWindow(Engine* engine) : engine_(engine) {}
    void Paint();
    bool KeyDown(UINT vk);
    POINT CellAt(LPARAM lParam) const;
    void MakeFont(int height = 0);
    void FitFont();

    Engine* engine_;
    HFONT font_ = nullptr;
    int cellWidth_ = 8, cellHeight_ = 16;
    // What the font was last fitted to: client width and height, rows, columns.
    int fitted_[4] = {-1, -1, -1, -1};
    bool dragging_ = false;
    POINT dragFrom_{0, 0}, dragTo_{0, 0};
};

}  // namespace hosteng
