// The mouse selection of the terminal window: cells of the history (band 0),
// of the live screen (band 1), or a run from the history into the screen.
// The anchor stays where the selection began; the moving point follows the
// mouse. Readers get normalised, end-exclusive rectangles per band.
#pragma once

#include <platform/types.h>

constexpr int SELBAND_HISTORY = 0;
constexpr int SELBAND_SCREEN = 1;
// A line of the history is at most this long; Line mode uses it as "end of line".
constexpr int SEL_END_OF_LINE = 132;
// A pane's selection byte: 1 when it shows the selection, 0 for status lines.
constexpr BYTE SELPANE_NONE = 0;
constexpr BYTE SELPANE_SHOWN = 1;

class CSelection {
public:
    CSelection();
    void Clear(int = 0, int = 0, BOOL repaint = FALSE);
    void Begin(BYTE mask, int band, POINT point);
    void Extend(BYTE mask, int band, POINT point);
    void StopTracking(BYTE mask, POINT point);
    void ToggleTracking() { m_tracking = !m_tracking; }
    void SelectWord(BYTE mask, HWND window, int first, int end, int row, int band);
    RECT GetHistoryRect(BYTE mask, int* lineMode = nullptr);
    RECT GetScreenRect(BYTE mask, int* lineMode = nullptr);
    RECT GetHistoryRectDbcs(BYTE mask);
    RECT GetScreenRectDbcs(BYTE mask);

    bool IsTracking() const { return m_tracking != 0; }
    bool IsExtended() const { return m_extended != 0; }
    bool IsEmpty();
    int LineMode() const { return m_lineMode; }

private:
    void Results();
    bool InBandStep(RECT& band, POINT point);
    void Repaint(HWND window = nullptr);

    int m_tracking = 0;
    RECT m_screen;
    RECT m_history;
    RECT m_historyResult;
    RECT m_screenResult;
    int m_resultsValid = 0;
    int m_dbcsValid = 0;
    int m_anchorBand = 0;
    BYTE m_kindMask = 1;
    RECT m_empty{0, 0, 0, 0};
    int m_lineMode = 1;
    int m_direction = 0;
    int m_extended = 0;
};
