// The multi-column list box: typed cells, rows as the items' data, adding,
// drawing, sorting by a column and searching the sort column.
#include "listbox_internal.h"

#include <foundation/tvwinapp.h>

#include "foundation_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Longest text a cell keeps: one byte of each kTextSize buffer stays reserved for the terminating
// zero.
constexpr int kMaxText = CTVLBCell::kTextSize - 1;

// Cuts at kMaxText bytes and always writes a terminator, so `to` must have room for kTextSize
// bytes. A null source gives an empty string. strnlen stops at the limit, so a longer source isn't
// read to its end.
void CopyCut(char* to, const char* from) {
    std::size_t n = from ? ::strnlen(from, kMaxText) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 become where char is signed. Null gives an empty string.
std::string Upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- cells --------------------------------------------------------------------

CTVLBCell::CTVLBCell() = default;

CTVLBCell::CTVLBCell(LPCSTR text, COLORREF color) : m_crColor(color) { SetText(text); }

// CObject itself can't be copied, so its part is built afresh and the assignment below copies the
// cell's own fields.
CTVLBCell::CTVLBCell(const CTVLBCell& other) : CObject() { *this = other; }

// A leading marker picks the kind and is cut off before storing: "%d42" becomes an integer cell
// with text "42" and number 42, while "%s%d5" is the plain text "%d5". A lone "%" or a string
// without a marker is text. m_szText keeps the characters, m_value the typed value that comparing
// and drawing use.
void CTVLBCell::SetText(LPCSTR text) {
    if (text == nullptr) text = "";
    UINT kind = TVLB_TEXT;
    const char* rest = text;
    if (text[0] == '%' && text[1] != '\0') {
        switch (text[1]) {
        case 'd': kind = TVLB_INTEGER; break;
        case 'l': kind = TVLB_LONG; break;
        case 's': kind = TVLB_TEXT; break;
        case 'i': kind = TVLB_ICON; break;
        default: return;  // an unknown marker leaves the cell as it was
        }
        rest = text + 2;
    }
    m_nType = kind;
    CopyCut(m_szText, rest);
    // Clearing the whole value first leaves zeros behind a number's four bytes, which the
    // string-length reads of m_value rely on.
    std::memset(m_value, 0, sizeof m_value);
    if (kind == TVLB_INTEGER || kind == TVLB_LONG) {
        // Both kinds keep a signed 32-bit number, whatever the host's long is.
        const auto number = static_cast<std::int32_t>(kind == TVLB_INTEGER ? std::atoi(rest) : std::atol(rest));
        std::memcpy(m_value, &number, sizeof number);
    } else {
        CopyCut(reinterpret_cast<char*>(m_value), rest);
    }
}

// Copies the bytes out instead of casting the pointer, as m_value is a byte array with no promised
// alignment for an integer. It has meaning only for the two number kinds; for text it would be the
// first four characters.
LONG CTVLBCell::GetNumber() const {
    std::int32_t number = 0;
    std::memcpy(&number, m_value, sizeof number);
    return number;
}

// Reads the value area as a string, which fits text and icon cells. For a number cell it gives the
// raw bytes up to the first zero, not the digits; those are in m_szText.
CString CTVLBCell::GetValue() const {
    return CString(reinterpret_cast<const char*>(m_value), static_cast<int>(::strnlen(reinterpret_cast<const char*>(m_value), kMaxText)));
}

CTVLBCell& CTVLBCell::operator=(const CTVLBCell& other) {
    if (this == &other) return *this;
    m_nType = other.m_nType;
    std::memcpy(m_szText, other.m_szText, sizeof m_szText);
    std::memcpy(m_value, other.m_value, sizeof m_value);
    m_crColor = other.m_crColor;
    return *this;
}

namespace {

// Orders two cells: by kind, then texts without case or numbers.
int CompareCells(UINT kindA, const BYTE* valueA, UINT kindB, const BYTE* valueB) {
    // Cells of different kinds never compare equal: the smaller kind constant goes first, so a
    // column of mixed kinds sorts into groups.
    if (kindA != kindB) return kindA < kindB ? -1 : 1;
    if (kindA == TVLB_TEXT || kindA == TVLB_ICON) {
        // Reduced to -1, 0 or 1, since lstrcmpi promises only the sign of its result.
        const int c = ::lstrcmpiA(reinterpret_cast<const char*>(valueA), reinterpret_cast<const char*>(valueB));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (kindA == TVLB_INTEGER || kindA == TVLB_LONG) {
        std::int32_t a = 0, b = 0;
        std::memcpy(&a, valueA, sizeof a);
        std::memcpy(&b, valueB, sizeof b);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // A kind outside the four known ones, which DeserializeFromBuffer can store, counts as equal
    // to any cell of that same kind.
    return 0;
}

}  // namespace

BOOL CTVLBCell::operator==(const CTVLBCell& other) const {
    return m_nType == other.m_nType && CompareCells(m_nType, m_value, other.m_nType, other.m_value) == 0;
}

// CompareItem sorts with this and operator>. Both go through CompareCells, so the two can't both
// hold for one pair of cells.
BOOL CTVLBCell::operator<(const CTVLBCell& other) const {
    return CompareCells(m_nType, m_value, other.m_nType, other.m_value) < 0;
}

BOOL CTVLBCell::operator>(const CTVLBCell& other) const {
    return CompareCells(m_nType, m_value, other.m_nType, other.m_value) > 0;
}

void CTVLBCell::Draw(CDC* pDC, BOOL useOwnColor, const RECT& rect, UINT, UINT) {
    // Colour 0, black, stands for "no own colour": such a cell is written in whatever text colour
    // the DC has. `saved` also serves as the flag for restoring, as SaveDC answers 0 when it
    // fails.
    const int saved = useOwnColor && m_crColor != 0 ? pDC->SaveDC() : 0;
    if (saved != 0) pDC->SetTextColor(m_crColor);
    RECT r = rect;
    // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_EXTERNALLEADING | DT_NOPREFIX;
    // The widest number, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char number[16];
    switch (m_nType) {
    case TVLB_TEXT: pDC->DrawText(reinterpret_cast<const char*>(m_value), -1, &r, format); break;
    case TVLB_INTEGER:
        std::snprintf(number, sizeof number, "%d", static_cast<int>(GetNumber()));
        pDC->DrawText(number, -1, &r, format);
        break;
    case TVLB_LONG:
        // Printed as unsigned, unlike TVLB_INTEGER: a stored -1 shows as 4294967295.
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(GetNumber()));
        pDC->DrawText(number, -1, &r, format);
        break;
    case TVLB_ICON: {
        // For an icon cell the value is a resource name, looked up in the application's instance
        // rather than in this library's module.
        HICON icon = ::LoadIconA(AfxGetInstanceHandle(), reinterpret_cast<const char*>(m_value));
        if (icon != nullptr) {
            pDC->DrawIcon(rect.left, rect.top + 1, icon);
            ::DestroyIcon(icon);
        }
        break;
    }
    default: break;
    }
    if (saved != 0) pDC->RestoreDC(saved);
}

// ---- the cell buffer of clipboard and drag data ------------------------------------

namespace {

// Fixed head of the buffer, four 4-byte fields: the kind at 0, the first four value bytes at 4 and
// again at 8, and the colour at 12. The text and then the value follow as zero-terminated strings.
constexpr int kBufferHead = 16;

// Length of the value read as a string. For a number this stops at its first zero byte: 258 is
// stored as 02 01 00 00 and has length 2.
std::size_t ValueLength(const BYTE* value) {
    return ::strnlen(reinterpret_cast<const char*>(value), CTVLBCell::kTextSize);
}

}  // namespace

// The head plus both strings with their terminators. A cell made from "%d258" needs 16 + (3 + 1) +
// (2 + 1) = 23 bytes.
int CTVLBCell::GetDataSize() const {
    return kBufferHead + static_cast<int>(::strnlen(m_szText, kTextSize) + 1 + ValueLength(m_value) + 1);
}

// The caller provides at least GetDataSize() bytes; the size of the buffer isn't passed in. The
// number travels whole in the head, because its string form ends at the first zero byte. Answers
// the bytes written, 0 for a null buffer.
int CTVLBCell::SerializeToBuffer(BYTE* buffer) const {
    if (buffer == nullptr) return 0;
    const std::uint32_t kind = m_nType, color = m_crColor;
    std::memcpy(buffer, &kind, 4);
    std::memcpy(buffer + 4, m_value, 4);
    std::memcpy(buffer + 8, m_value, 4);
    std::memcpy(buffer + 12, &color, 4);
    const std::size_t n = ::strnlen(m_szText, kTextSize), m = ValueLength(m_value);
    BYTE* p = buffer + kBufferHead;
    std::memcpy(p, m_szText, n);
    p[n] = 0;
    std::memcpy(p + n + 1, m_value, m);
    p[n + 1 + m] = 0;
    return GetDataSize();
}

// Every check comes before the first assignment, so a refused buffer leaves the cell unchanged.
// Bytes behind the second string are ignored.
BOOL CTVLBCell::DeserializeFromBuffer(const BYTE* buffer, int size) {
    // The buffer may come from another program: both strings must end
    // inside it.
    if (buffer == nullptr || size < kBufferHead) return FALSE;
    const char* text = reinterpret_cast<const char*>(buffer + kBufferHead);
    const std::size_t room = static_cast<std::size_t>(size - kBufferHead);
    const void* textEnd = std::memchr(text, 0, room);
    if (textEnd == nullptr) return FALSE;
    const char* value = static_cast<const char*>(textEnd) + 1;
    // What is left after the text and its terminator. It is 0 when the text ends on the buffer's
    // last byte, and then there is no value string to look for.
    const std::size_t valueRoom = room - static_cast<std::size_t>(value - text);
    if (valueRoom == 0 || std::memchr(value, 0, valueRoom) == nullptr) return FALSE;
    std::uint32_t kind = 0, color = 0;
    std::memcpy(&kind, buffer, 4);
    std::memcpy(&color, buffer + 12, 4);
    m_nType = kind;
    std::memset(m_value, 0, sizeof m_value);
    // Takes all four number bytes from the head. The string alone would lose those behind a zero
    // byte: 65537 is 01 00 01 00, and its string holds only the first 01.
    std::memcpy(m_value, buffer + 4, 4);
    m_crColor = color;
    CopyCut(m_szText, text);
    // The value string goes over the start of the value area: for numbers
    // it is the number's bytes up to the first zero, so the number survives.
    const std::size_t m = std::min<std::size_t>(std::strlen(value), kMaxText);
    std::memcpy(m_value, value, m);
    // With a number and m below 4, the terminator would fall inside the number's four bytes, so it
    // is left out. Behind them the area is already zero from the memset.
    if (m >= 4 || (kind != TVLB_INTEGER && kind != TVLB_LONG)) m_value[m] = 0;
    return TRUE;
}

// ---- the list box ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTVListBox, CListBox)

BEGIN_MESSAGE_MAP(CTVListBox, CListBox)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_NCPAINT()
    ON_WM_NCMOUSEMOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(LB_GETITEMDATA, OnGetItemData)
    ON_MESSAGE(LB_SETITEMDATA, OnSetItemData)
    ON_MESSAGE(LB_FINDSTRING, OnFindString)
    ON_MESSAGE(LB_FINDSTRINGEXACT, OnFindStringExact)
    ON_MESSAGE(LB_SELECTSTRING, OnSelectString)
    ON_MESSAGE(LB_GETTEXT, OnGetText)
    ON_MESSAGE(LB_SETTABSTOPS, OnSetTabStops)
END_MESSAGE_MAP()

CTVListBox::CTVListBox() {
    // Columns start in their natural order, each one resizable and movable.
    for (int i = 0; i < kMaxColumns; ++i) {
        m_nColOrder[i] = i;
        m_bColResizable[i] = 1;
        m_bColMovable[i] = 1;
    }
    m_highlightBrush.CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
}

// The window must go while this object is still a CTVListBox: destroying it sends WM_DESTROY and
// the item deletions, and OnDestroy and DeleteItem have to be reachable to free the rows and the
// drag and drop objects.
CTVListBox::~CTVListBox() {
    if (m_hWnd != nullptr) DestroyWindow();
    delete m_pHeaderFont;
}

// The title carries the column headings, separated by tabs; OnCreate splits it. Null makes a list
// without a caption.
BOOL CTVListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, LPCSTR title) {
    return CWnd::Create("LISTBOX", title ? title : "", style, rect, parent, id);
}

// Adds the styles the class depends on, whatever the caller passed. Owner drawing without
// LBS_HASSTRINGS makes the list box keep the pointer given to LB_ADDSTRING as item data, which is
// how rows are stored. The caption appears only with a title.
BOOL CTVListBox::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE;
    const char* title = cs.lpszName ? cs.lpszName : "";
    if (*title != '\0') cs.style |= WS_CAPTION;
    if (std::strchr(title, '\t') != nullptr) cs.style |= LBS_USETABSTOPS;
    cs.lpszClass = "LISTBOX";
    return TRUE;
}

int CTVListBox::OnCreate(LPCREATESTRUCT lpcs) {
    const std::string title = lpcs && lpcs->lpszName ? lpcs->lpszName : "";
    if (!title.empty()) {
        m_nColumns = 0;
        std::size_t start = 0;
        while (m_nColumns < kMaxColumns) {
            const std::size_t tab = title.find('\t', start);
            // The last possible column takes the whole remainder, further tabs included. Otherwise
            // "Name\tSize" gives two columns, and a trailing tab gives one more with an empty
            // title.
            if (tab == std::string::npos || m_nColumns == kMaxColumns - 1) {
                m_strTitles[m_nColumns++] = title.substr(start).c_str();
                break;
            }
            m_strTitles[m_nColumns++] = title.substr(start, tab - start).c_str();
            start = tab + 1;
        }
    }
    HINSTANCE module = FoundationModule();
    m_hUpArrow = ::LoadIconA(module, "UPARROW");
    m_hDownArrow = ::LoadIconA(module, "DOWNARROW");
    m_hResizeCursor = ::LoadCursorA(module, "SZH");
    m_hMoveCursor = ::LoadCursorA(module, "SZCOL");
    // Creates the list box proper; the font message below needs it to exist.
    if (Default() == -1) return -1;
    delete m_pHeaderFont;
    m_pHeaderFont = new CFont;
    m_pHeaderFont->Attach(::GetStockObject(ANSI_VAR_FONT));
    // Runs OnSetFont, which measures the row height for this font.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pHeaderFont->m_hObject), FALSE);
    return 0;
}

void CTVListBox::OnDestroy() {
    if (m_hUpArrow) ::DestroyIcon(m_hUpArrow);
    if (m_hDownArrow) ::DestroyIcon(m_hDownArrow);
    if (m_hResizeCursor) ::DestroyCursor(m_hResizeCursor);
    if (m_hMoveCursor) ::DestroyCursor(m_hMoveCursor);
    m_hUpArrow = m_hDownArrow = nullptr;
    m_hResizeCursor = m_hMoveCursor = nullptr;
    DestroyDragDrop();
    Default();
}

int CTVListBox::CellHeight() {
    // Measured once a font: every row of a long list asks.
    if (m_nCellHeight > 0) return m_nCellHeight;
    CClientDC dc(this);
    HFONT font = GetFontHandle();
    HGDIOBJ old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA tm = {};
    dc.GetTextMetrics(&tm);
    // A row holds its text's descenders too, where they reach below the
    // text height.
    const int line = foundation::LineHeight(dc.m_hDC, font);
    if (old) dc.SelectObject(old);
    // Never below 1, as RowAt divides by this height.
    m_nCellHeight = std::max<int>(1, std::max<int>(tm.tmHeight, line) + tm.tmExternalLeading);
    return m_nCellHeight;
}

void CTVListBox::MeasureItem(LPMEASUREITEMSTRUCT lpmis) { lpmis->itemHeight = static_cast<UINT>(CellHeight()); }

// The default handling comes first so that the list has the new font when it is measured. Without
// the reset, CellHeight would go on answering the old font's height.
LRESULT CTVListBox::OnSetFont(WPARAM, LPARAM) {
    Default();
    m_nCellHeight = 0;
    SetItemHeight(0, static_cast<UINT>(CellHeight()));
    return 0;
}

// The list box's item data is the row pointer, but LB_GETITEMDATA is intercepted to answer the
// caller's own value. The flag lets this one request through to the default handling. It must be
// cleared right after, or outside callers would receive row pointers.
CTVLBRow* CTVListBox::GetRow(int index) {
    m_bRawItemData = TRUE;
    const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
    m_bRawItemData = FALSE;
    return data == LB_ERR ? nullptr : reinterpret_cast<CTVLBRow*>(data);
}

// Gives callers the value kept in the row, so they can use item data as with an ordinary list box
// without touching the row pointer.
LRESULT CTVListBox::OnGetItemData(WPARAM wParam, LPARAM) {
    if (m_bRawItemData) return Default();
    CTVLBRow* row = GetRow(static_cast<int>(wParam));
    return row ? static_cast<LRESULT>(row->m_dwData) : LB_ERR;
}

LRESULT CTVListBox::OnSetItemData(WPARAM wParam, LPARAM lParam) {
    if (m_bRawItemData) return Default();
    CTVLBRow* row = GetRow(static_cast<int>(wParam));
    if (row == nullptr) return LB_ERR;
    // The row keeps a DWORD: only the low 32 bits of the caller's value survive, so a 64-bit
    // pointer can't be stored here.
    row->m_dwData = static_cast<DWORD>(lParam);
    return 0;
}

// The list box takes over the row pointer when this succeeds, and DeleteItem frees it later. On a
// negative answer the row still belongs to the caller.
int CTVListBox::AddRow(CTVLBRow* row) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row)));
}

int CTVListBox::InsertRow(int index, CTVLBRow* row) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(row)));
}

// Fills a cell of an existing row, or adds a new row when `row` is at or past the end. The answer
// is the row's actual index, which in a sorted list may differ from the one asked for, or a
// negative number on failure.
int CTVListBox::AddCell(int row, int column, const CTVLBCell& cell) {
    if (row < 0 || column < 0 || column >= m_nColumns) return -1;
    if (row < GetCount()) {
        CTVLBRow* target = GetRow(row);
        CTVLBCell* slot = target ? target->Cell(column) : nullptr;
        if (slot == nullptr) return -1;
        *slot = cell;
        return row;
    }
    auto* fresh = new CTVLBRow(m_nColumns);
    *fresh->Cell(column) = cell;
    const int index = AddRow(fresh);
    // The list box didn't take the row, so nobody else would free it.
    if (index < 0) delete fresh;
    return index;
}

int CTVListBox::AddString(LPCSTR text, int row, int column, COLORREF color) {
    return AddCell(row, column, CTVLBCell(text, color));
}

// Spreads tab-separated text over the columns. With three columns "a\tb" gives a, b, b, as the
// last part repeats in the columns left over; with two columns "a\tb\tc" gives a, b and drops c.
// Each part may carry its own kind marker. Answers the row's index, or `row` itself when no cell
// could be stored.
int CTVListBox::AddString(LPCSTR text, int row, COLORREF color) {
    std::string rest = text ? text : "";
    bool tabsLeft = true;
    int target = row;
    for (int column = 0; column < m_nColumns; ++column) {
        std::string part = rest;
        if (tabsLeft) {
            const std::size_t tab = rest.find('\t');
            if (tab == std::string::npos) {
                tabsLeft = false;
            } else {
                part = rest.substr(0, tab);
                rest = rest.substr(tab + 1);
            }
        }
        // A new row may land anywhere in a sorted list: its other cells
        // follow it there.
        const int index = AddString(part.c_str(), target, column, color);
        if (index >= 0) target = index;
    }
    return target;
}

// The cell stays the row's property, and the pointer ends with the row. Null for a row or column
// that doesn't exist.
CTVLBCell* CTVListBox::GetCell(int row, int column) {
    if (row < 0 || row >= GetCount()) return nullptr;
    CTVLBRow* r = GetRow(row);
    return r ? r->Cell(column) : nullptr;
}

CString CTVListBox::GetString(int row, int column) {
    CTVLBCell* cell = GetCell(row, column);
    return cell ? cell->GetText() : CString();
}

// Runs for each row the list box drops, by deletion, reset or destruction, and frees it. SortByCol
// switches m_bOwnRows off to keep the rows through a reset.
void CTVListBox::DeleteItem(LPDELETEITEMSTRUCT lpdis) {
    if (m_bOwnRows) delete reinterpret_cast<CTVLBRow*>(lpdis->itemData);
}

// Called while the list box looks for the place of an added row. Arrow state 1 sorts ascending,
// any other value descending, by swapping the sign. A missing row or cell counts as equal.
int CTVListBox::CompareItem(LPCOMPAREITEMSTRUCT lpcis) {
    auto* a = reinterpret_cast<CTVLBRow*>(lpcis->itemData1);
    auto* b = reinterpret_cast<CTVLBRow*>(lpcis->itemData2);
    CTVLBCell* ca = a ? a->Cell(m_nSortColumn) : nullptr;
    CTVLBCell* cb = b ? b->Cell(m_nSortColumn) : nullptr;
    if (ca == nullptr || cb == nullptr) return 0;
    if (*ca < *cb) return m_nArrowState == 1 ? -1 : 1;
    if (*ca > *cb) return m_nArrowState == 1 ? 1 : -1;
    return 0;
}

// Sorts by taking all the rows out and adding them again, so that the list box places each through
// CompareItem. That works only with LBS_SORT, hence the check. The column is remembered even for
// an empty list. The reset also drops the selection and the scroll position.
void CTVListBox::SortByCol(int column) {
    if (!(GetStyle() & LBS_SORT) || column < 0 || column >= m_nColumns) return;
    m_nSortColumn = column;
    const int count = GetCount();
    if (count > 0) {
        SetRedraw(FALSE);
        std::vector<CTVLBRow*> rows;
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows.push_back(GetRow(i));
        // From here until the flag is set again, DeleteItem must not free rows: `rows` holds the
        // same pointers and adds them back below.
        m_bOwnRows = FALSE;
        ResetContent();
        m_bOwnRows = TRUE;
        for (CTVLBRow* row : rows) {
            if (row != nullptr) AddRow(row);
        }
        SetRedraw(TRUE);
    }
    InvalidateAll();
}

// RDW_FRAME repaints the non-client area too, which the class handles itself through WM_NCPAINT.
void CTVListBox::InvalidateAll() {
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CTVListBox::DrawItem(LPDRAWITEMSTRUCT lpdis) {
    CBorrowedDC dc(lpdis->hDC);
    CDC* pDC = &dc;
    const int saved = pDC->SaveDC();
    // The cells are written in the list's font, the one its rows were
    // measured in, whatever font the DC came with.
    if (HFONT font = GetFontHandle()) pDC->SelectObject(font);
    BOOL useOwnColor = TRUE;
    // Item -1 means that the list is empty but has the focus: there is only the focus frame to
    // draw, and itemData holds no row.
    if (lpdis->itemID == static_cast<UINT>(-1)) {
        pDC->DrawFocusRect(&lpdis->rcItem);
        pDC->RestoreDC(saved);
        return;
    }
    // A disabled list is grey throughout, so the cells' own colours are turned off. For a selected
    // row the highlight text colour set further down replaces the grey.
    if (!IsWindowEnabled()) {
        pDC->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        useOwnColor = FALSE;
    }
    if (lpdis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        if (lpdis->itemState & ODS_SELECTED) {
            pDC->SelectObject(m_highlightBrush.m_hObject);
            pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
            pDC->SetBkMode(TRANSPARENT);
            useOwnColor = FALSE;
        }
        const RECT& r = lpdis->rcItem;
        // Fills the row with the DC's current brush, the highlight brush if selected, before the
        // cells write over it.
        pDC->PatBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        auto* row = reinterpret_cast<CTVLBRow*>(lpdis->itemData);
        for (int i = 0; row != nullptr && i < m_nColumns; ++i) {
            CTVLBCell* cell = row->Cell(i);
            if (cell == nullptr) continue;
            // Text starts 4 pixels inside the column's left edge; the right edge is the column's
            // own.
            RECT cellRect = {m_colPos[i][0] + 4, r.top, m_colPos[i][1], r.bottom};
            cell->Draw(pDC, useOwnColor, cellRect, lpdis->itemAction, lpdis->itemState);
        }
    }
    // DrawFocusRect inverts, so a second call takes the frame away. Focus changes alone therefore
    // need no repaint of the row.
    if (lpdis->itemAction == ODA_FOCUS) pDC->DrawFocusRect(&lpdis->rcItem);
    // Also takes the highlight brush and the font out of the DC again.
    pDC->RestoreDC(saved);
}

void CTVListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!(nFlags & (MK_SHIFT | MK_CONTROL))) {
        // A press on the selection keeps it, so that it can be dragged.
        CRect r;
        if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            const int count = GetCount();
            for (int i = 0; i < count; ++i) {
                // Returning without Default() keeps the list box from reducing a multiple
                // selection to the pressed row. With Shift or Ctrl held the press goes to the
                // default handling and changes the selection as usual.
                if (GetSel(i) > 0 && GetItemRect(i, &r) != LB_ERR && r.PtInRect(point)) return;
            }
        } else {
            const int sel = GetCurSel();
            if (sel >= 0 && GetItemRect(sel, &r) != LB_ERR && r.PtInRect(point)) return;
        }
    }
    Default();
}


// ---- search ----------------------------------------------------------------------

LRESULT CTVListBox::OnFindString(WPARAM wParam, LPARAM lParam) {
    // The caller's text is only read: the search works on an upper-cased copy.
    const std::string want = Upper(reinterpret_cast<LPCSTR>(lParam));
    const int count = GetCount();
    // Unlike the standard message, the search includes the row given in wParam and doesn't wrap
    // round; -1 starts at row 0. The text may stand anywhere in the cell, not just at its start,
    // and an empty text matches the first row that has a cell.
    for (int i = std::max(0, static_cast<int>(wParam)); i < count; ++i) {
        CTVLBRow* row = GetRow(i);
        CTVLBCell* cell = row ? row->Cell(m_nSortColumn) : nullptr;
        if (cell != nullptr && Upper(cell->GetText()).find(want) != std::string::npos) return i;
    }
    return LB_ERR;
}

// Compares the whole text of the sort column's cell without case, from the given row onwards and
// without wrapping. A null text looks for an empty cell.
LRESULT CTVListBox::OnFindStringExact(WPARAM wParam, LPARAM lParam) {
    const char* want = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    const int count = GetCount();
    for (int i = std::max(0, static_cast<int>(wParam)); i < count; ++i) {
        CTVLBRow* row = GetRow(i);
        CTVLBCell* cell = row ? row->Cell(m_nSortColumn) : nullptr;
        if (cell != nullptr && ::lstrcmpiA(cell->GetText(), want) == 0) return i;
    }
    return LB_ERR;
}

// Finds like OnFindString, then selects the row and scrolls it to the top. Refused for
// LBS_MULTIPLESEL, since SetCurSel serves single-selection lists.
LRESULT CTVListBox::OnSelectString(WPARAM wParam, LPARAM lParam) {
    if (GetStyle() & LBS_MULTIPLESEL) return LB_ERR;
    const LRESULT found = OnFindString(wParam, lParam);
    if (found == LB_ERR) return LB_ERR;
    SetCurSel(static_cast<int>(found));
    SetTopIndex(static_cast<int>(found));
    return found;
}

// The items are row pointers, not strings, and the default handling would copy the pointer into
// the caller's buffer. Nothing is written here; GetString reads a cell's text.
LRESULT CTVListBox::OnGetText(WPARAM, LPARAM) { return 0; }
