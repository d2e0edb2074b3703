// The object behind every "TVListBox" window: rows of cells in columns,
// kept sorted by a multi-key comparison, with a header in the caption band.
#pragma once

#include "ctrls_internal.h"

#include <memory>
#include <string>
#include <vector>

namespace tvctrls {

// Private messages of the list and the notifications it sends its parent.
enum : UINT {
    TVLBM_GETTABSTOPCOUNT = 1124,
    TVLBM_GETTABSTOPS = 1125,
    TVLBM_GETCOLUMNWIDTHS = 1126,
    TVLBM_SETCOLUMNWIDTHS = 1127,
    TVLBM_GETCOLUMNORDER = 1128,
    TVLBM_SETCOLUMNORDER = 1129,
    TVLBM_GETCOLUMNEXTENTS = 1130,
    TVLBM_ENABLECOLUMNMOVE = 1131,
    TVLBM_SHOWSORTARROW = 1132,
    TVLBM_GETSORTDIRECTION = 1133,
    TVLBM_SETSORTDIRECTION = 1134,
    TVLBN_WIDTHSCHANGED = 1144,
    TVLBN_COLUMNMOVED = 1145,
    TVLBN_SORTCOLUMN = 1146,
    TVLBN_SORTDIRECTION = 1147,
    TVLBN_HEADERMOUSEMOVE = 1148,
};

// Header flags.
inline constexpr DWORD kMoveDisabled = 1;
inline constexpr DWORD kDescending = 2;
inline constexpr DWORD kArrowShown = 4;

struct TVLBRow {
    std::vector<std::string> texts;
    std::vector<WORD> kinds;
    std::vector<WORD> icons;
    DWORD userData = 0;
    DWORD selectionMark = 0;

    const char* Text(size_t column) const { return column < texts.size() ? texts[column].c_str() : ""; }
    UINT Kind(size_t column) const { return column < kinds.size() ? kinds[column] : TVLB_CELL_TEXT; }
    void Grow(size_t column) {
        if (kinds.size() <= column) kinds.resize(column + 1, TVLB_CELL_TEXT);
        if (icons.size() <= column) icons.resize(column + 1, 0);
    }
};

class TV_INTERNAL CTVListBox : public CListBox {
public:
    static WNDPROC s_pfnSuper;
    void SetSuper(WNDPROC pfn) { m_pfnSuper = pfn; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

    // The exports' work.
    void Empty();
    int SetCell(int row, int column, const char* text, UINT iconId, bool icon);
    TVLBRow* Row(int row) const;
    int Find(const char* text, int column, int start, UINT flags) const;
    void Resort(int position);
    // Runs `work` (which moves rows) with drawing off, then paints once;
    // with the owner's drawing off, leaves that and the paint to its
    // WM_SETREDRAW TRUE.
    template <typename Work>
    void Quietly(Work work, bool header);
    void Reposition(int row);
    int Compare(const TVLBRow* a, const TVLBRow* b) const;

    int m_nColumns = 1;
    std::vector<int> m_sortKeys{0};
    std::vector<std::string> m_titles{std::string()};
    DWORD m_headerFlags = 0;
    HINSTANCE m_hOwner = nullptr;
    std::vector<int> m_widths{0};
    std::vector<int> m_order{0};
    std::vector<WORD> m_resizable{1};
    std::vector<WORD> m_movable{1};
    RECT m_lastClient{};
    bool m_resizing = false;
    bool m_moving = false;
    int m_dragX = 0;
    int m_grabOffset = 0;
    int m_dragged = 0;
    int m_leftLimit = 0;
    COLORREF m_textColour = 0;
    COLORREF m_windowColour = 0;
    HBRUSH m_highlightBrush = nullptr;
    HBRUSH m_faceBrush = nullptr;
    // Drawing switched off by the owner (WM_SETREDRAW FALSE), and whether
    // rows changed since: the header paint waits for drawing to come back.
    bool m_drawingOff = false;
    bool m_changedUnseen = false;

private:
    std::vector<std::unique_ptr<TVLBRow>> m_rows;  // every record, whatever the list box holds

    LRESULT OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
    // Rows and band to be painted again, now or when drawing comes back on.
    void ShowChanges();
    void OnDrawItem(LPDRAWITEMSTRUCT dis);
    void OnMeasureItem(LPMEASUREITEMSTRUCT mis);
    LRESULT OnPrivate(UINT message, WPARAM wParam, LPARAM lParam);
    void SetWidths(int count, const int* widths);
    void OnSize(int width, int height);
    int AverageCharWidth() const;
    int TabStops(int capacity, int* out) const;
    void ApplyTabStops();
    int LeftOf(int position) const;
    int PositionOfColumn(int column) const;
    int PositionAt(int x) const;
    bool Notify(UINT message, WPARAM wParam, LPARAM lParam);
    DWORD Style() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
    LRESULT Super(UINT message, WPARAM wParam, LPARAM lParam) { return CWnd::DefWindowProc(message, wParam, lParam); }
    // Header band.
    int BandX(int screenX) const;
    void PaintHeader();
    LRESULT OnNcLButtonDown(WPARAM hit, LPARAM lParam);
    void OnMouseMove(int x);
    void OnLButtonUp(int x);
    LRESULT OnNcLButtonDblClk(WPARAM hit, LPARAM lParam);
    void DrawResizeLine(int x);
    void DrawMoveRect(int x);
};

}  // namespace tvctrls
