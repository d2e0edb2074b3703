// CTVListBox: an owner-drawn list box of rows of typed cells in up to 20
// columns, with a column header painted in its caption bar (resize, move,
// sort by a title, flip the direction on the arrow box), search by the
// sort column, and the rows' user-data words reached through the usual
// LB_GETITEMDATA/LB_SETITEMDATA.
//
// The control bar library (tvctrls) has a list box of the same class name;
// it lives in a namespace of its own and is not exported, so a program may
// hold both.
#pragma once

#include <framework/afxwin.h>

// What the list box tells its parent (wParam: the list box's window), only
// with LBS_NOTIFY. Below WM_USER, as the family's programs expect.
#define WM_TVLB_COLWIDTHS 1001   // lParam: the int widths by logical column
#define WM_TVLB_COLORDER 1002    // lParam: the int logical column by display position
#define WM_TVLB_COLSELECTED 1003 // lParam: the sort column
#define WM_TVLB_ARROWSTATE 1004  // lParam: 1 ascending, 0 descending

// Cell kinds.
#define TVLB_EMPTY 0
#define TVLB_TEXT 1
#define TVLB_ICON 2
#define TVLB_INTEGER 3
#define TVLB_LONG 4

struct IStorage;
struct CPrintInfo;
class COleDataSource;
class COleDataObject;

class AFX_EXT_CLASS CTVLBCell : public CObject {
public:
    static constexpr int kTextSize = 260;

    CTVLBCell();
    // The text follows SetText's grammar; cut at 259 characters.
    explicit CTVLBCell(LPCSTR text, COLORREF color = 0);
    CTVLBCell(const CTVLBCell& other);
    ~CTVLBCell() override = default;

    // The cell buffer of the clipboard and drag data: kind, the value's
    // first four bytes twice, colour, display text, value string.
    virtual int GetDataSize() const;
    // Writes GetDataSize() bytes; answers how many.
    virtual int SerializeToBuffer(BYTE* buffer) const;
    // Reads a buffer of `size` bytes (which may come from another
    // program): FALSE, and the cell unchanged, for one under 16 bytes or
    // whose strings are not terminated inside it; texts cut at 259.
    virtual BOOL DeserializeFromBuffer(const BYTE* buffer, int size);
    virtual void Draw(CDC* pDC, BOOL useOwnColor, const RECT& rect, UINT action, UINT state);
    // The 376-byte "Cell%d" stream of a row storage: kind, display text
    // area, the value's first 100 bytes, its number twice, colour. Reading
    // ends both texts inside their areas, whatever the file holds.
    virtual HRESULT SerializeToStorage(IStorage* storage, LPCSTR name);
    virtual HRESULT DeserializeFromStorage(IStorage* storage, LPCSTR name);
    virtual BOOL operator==(const CTVLBCell& other) const;
    virtual BOOL operator<(const CTVLBCell& other) const;
    virtual BOOL operator>(const CTVLBCell& other) const;
    virtual CTVLBCell& operator=(const CTVLBCell& other);

    UINT GetType() const { return m_nType; }
    CString GetText() const { return m_szText; }
    // "%d42" an integer 42 shown "42", "%l" a long, "%s" a text, "%i" an
    // icon resource name; another "%x" changes nothing; anything else is a
    // text cell of the whole text.
    void SetText(LPCSTR text);
    COLORREF GetColorRef() const { return m_crColor; }
    void SetColorRef(COLORREF color) { m_crColor = color; }
    // The number of kinds 3 and 4; the value string of kinds 1 and 2.
    LONG GetNumber() const;
    CString GetValue() const;

protected:
    UINT m_nType = TVLB_EMPTY;
    char m_szText[kTextSize] = {};
    COLORREF m_crColor = 0;
    BYTE m_value[kTextSize] = {};
};

class CTVLBRow;
class CTVLBDropSource;
class CTVLBDropTarget;
class CTVLBPrintHolder;

class AFX_EXT_CLASS CTVListBox : public CListBox {
    DECLARE_DYNCREATE(CTVListBox)
public:
    static constexpr int kMaxColumns = 20;

    CTVListBox();
    ~CTVListBox() override;

    // A "LISTBOX" window with the title as its text: a title with tabs
    // names the columns (multi-column mode), any title gives the caption
    // bar the header lives in.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, LPCSTR title);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override { return Create(style, rect, parent, id, ""); }

    // The cell goes into (row, column): an existing row, or a new row of
    // empty cells added to the list. The row index, or -1 (nothing
    // changed) for a column outside the list's or a negative row.
    int AddCell(int row, int column, const CTVLBCell& cell);
    int AddString(LPCSTR text, int row, int column, COLORREF color);
    // The text split at tabs over the columns; the last part fills the rest.
    int AddString(LPCSTR text, int row, COLORREF color);
    // Null for a row or column outside the list.
    CTVLBCell* GetCell(int row, int column);
    CString GetString(int row, int column);
    int GetColumnCount() const { return m_nColumns; }
    // Re-sorts a list with LBS_SORT by the logical column.
    void SortByCol(int column);

    // The rows into (or from) the storage `storageName` of a compound
    // file, which other lists of as many columns read. 1 on success; `code`
    // has the storage code that decided the outcome (0 when a file of
    // another column count is refused, which leaves the list as it was).
    BOOL Save(LPCSTR fileName, LPCSTR storageName, LONG& code);
    BOOL Load(LPCSTR fileName, LPCSTR storageName, LONG& code);
    // Prints the rows as a table (a boxed header of the text and number
    // columns' titles, one band a row, texts wrapped in their columns and
    // continued on the next page) through the framework's print loop, on
    // the printer the print dialog gives (the default one, without asking,
    // with defaultPrinter).
    void Print(LPCSTR title, BOOL defaultPrinter = FALSE);
    // An element name in the 64 UTF-16 characters of `buffer`.
    static void ConvertStringToWChar(LPCSTR text, WCHAR* buffer);

    // Column geometry (arrays of GetColumnCount() entries).
    void GetColumnWidth(int* widths) const;
    void SetColumnWidth(const int* widths);
    void GetColumnSort(int* order) const;
    // Takes only a permutation of the columns; another order changes nothing.
    BOOL SetColumnSort(const int* order);
    void SetArrowState(int state) { m_nArrowState = state; }
    int GetArrowState() const { return m_nArrowState; }
    int GetSortColumn() const { return m_nSortColumn; }
    void EnableColumnSwap(int enable) { m_bColumnSwap = enable; }
    void EnableColumnResizing(int index, int enable);
    void EnableColumnMoving(int index, int enable);
    // Left and right client x of a logical column.
    CRect GetColumnPos(int column) const;

    virtual void OnColumnsWidthChanged();
    virtual void OnColumnsSortChanged();
    virtual void OnArrowStateChanged();
    virtual void OnColumnsSelected(int column);
    // Drag and drop and the clipboard: the list box decides when a drag
    // starts, shows the drag cursors and a drop marker, deletes the rows a
    // move took; the data come from a derived class (CacheSelectedRows,
    // OnDrop, OnDataPaste), which may use the cells' buffer format.
    // 0 when the drop target could not be registered (drags still start).
    BOOL EnableDragAndDrop();
    // Called on every mouse move in the list: a drag of the selected rows
    // when drag and drop is enabled and the left button is down inside the
    // list; the drop effect, 0 when no drag ran (the default mouse
    // handling then runs).
    virtual DWORD DoDragDrop(UINT nFlags, CPoint point);
    // Copy with Ctrl held, else move; drag-over moves the drop marker.
    virtual DWORD OnDragEnter(COleDataObject* dataObject, DWORD keyState, CPoint point);
    virtual DWORD OnDragOver(COleDataObject* dataObject, DWORD keyState, CPoint point);
    // Removes the marker and answers TRUE; takes no data.
    virtual BOOL OnDrop(COleDataObject* dataObject, DWORD dropEffect, CPoint point);
    virtual void OnDragLeave();
    virtual HRESULT GiveFeedback(DWORD dropEffect);
    // The rows put into the source; none in the base class.
    virtual int CacheSelectedRows(COleDataSource* dataSource, BOOL forDrag);
    virtual void DeleteSelectedRows();
    virtual void OnEndDragDrop(DWORD dropEffect);
    virtual BOOL OnDataPaste(COleDataObject* dataObject);
    void CopyToClipboard();
    void CutToClipboard();
    BOOL PasteFromClipboard();
    // The row the drop marker is on, -1 without one.
    int GetGhostRow() const { return m_nGhostRow; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
    void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    int AddRow(CTVLBRow* row);
    int InsertRow(int index, CTVLBRow* row);
    CTVLBRow* GetRow(int index);
    DWORD Style() const { return GetStyle(); }
    BOOL MultiColumn() const { return (GetStyle() & LBS_USETABSTOPS) != 0; }

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetItemData(WPARAM wParam, LPARAM lParam);
    LRESULT OnFindString(WPARAM wParam, LPARAM lParam);
    LRESULT OnFindStringExact(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectString(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    // The header.
    LRESULT OnSetTabStops(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnNcPaint();
    void OnNcMouseMove(UINT nHitTest, CPoint point);
    void OnNcLButtonDown(UINT nHitTest, CPoint point);
    void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    // Drag and drop, print (see their own files).
    BOOL m_bDragDrop = FALSE;
    CTVLBDropSource* m_pDropSource = nullptr;
    CTVLBDropTarget* m_pDropTarget = nullptr;
    HCURSOR m_hDragCursors[4] = {};
    int m_nGhostRow = -1;
    CTVLBPrintHolder* m_pPrintHolder = nullptr;

    int m_nColumns = 1;
    CString m_strTitles[kMaxColumns];
    int m_nColOrder[kMaxColumns] = {};
    int m_nColWidth[kMaxColumns] = {};
    int m_colPos[kMaxColumns][2] = {};
    int m_bColResizable[kMaxColumns] = {};
    int m_bColMovable[kMaxColumns] = {};
    int m_nSortColumn = 0;
    int m_bColumnSwap = 1;
    BOOL m_bResizing = FALSE;
    BOOL m_bMoving = FALSE;
    int m_nTrackX = 0;
    int m_nGrabOffset = 0;
    int m_nTrackColumn = 0;
    int m_nMinX = 0;
    int m_nArrowState = 1;
    HICON m_hUpArrow = nullptr;
    HICON m_hDownArrow = nullptr;
    HCURSOR m_hResizeCursor = nullptr;
    HCURSOR m_hMoveCursor = nullptr;
    int m_nLastWidth = 0;
    CFont* m_pHeaderFont = nullptr;
    CBrush m_highlightBrush;
    BOOL m_bOwnRows = TRUE;
    BOOL m_bRawItemData = FALSE;

private:
    friend class CTVLBPrintHolder;
    void CalcPrintingDimentions(CDC* pDC, CPrintInfo* pInfo);
    int CalcMaxStringWidth(CDC* pDC, int column);
    int CalcMaxLongWidth(CDC* pDC, int column);
    void PrintPage(CDC* pDC, CPrintInfo* pInfo);
    int PrintHeader(CDC* pDC, CPrintInfo* pInfo);
    int PrintCurRow(CDC* pDC, CPrintInfo* pInfo, int firstLine);
    int PrintRemainder(CDC* pDC, CPrintInfo* pInfo);
    void CheckStopCondition(CPrintInfo* pInfo);

    int m_nCellHeight = 0;  // of the list's font, 0 until measured
    int RowAt(CPoint point);
    void MoveMarker(CPoint point);
    void DrawMarker(int row);
    void DestroyDragDrop();
    void RebuildPositions();
    int ClientWidth() const;
    // Header geometry in window coordinates; x of a screen point in header
    // coordinates.
    CRect CaptionRect() const;
    int HeaderX(CPoint screen) const;
    int CellHeight();
    void DrawResizeLine(int x);
    void DrawMoveRect(int x);
    void InvalidateAll();
};
