// The trading lists of the demonstration program: two lists of the
// foundation's list box whose rows move by dragging (copied with Ctrl
// held) and travel through the clipboard, as text any program reads and
// as cell buffers these lists read back whole.
#include "panes.h"

#include <framework/afxole.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Moves rows between two lists by way of a data object in two formats: a private one with every
// cell's buffer, and plain text. Copying fills both from the selected rows; dropping and pasting
// both end in TakeRows, which prefers the private one. The window owns the two lists, links them
// as partners so that Tab switches between them, and shares its width between them.
const CLIPFORMAT gRowsFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("TV founddemo rows"));

// Gives a movable global block holding a copy of the data, or null when there is no memory.
HGLOBAL Block(const void* data, std::size_t size) {
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (h == nullptr) return nullptr;
    std::memcpy(::GlobalLock(h), data, size);
    ::GlobalUnlock(h);
    return h;
}

constexpr int kTradeLeft = 2001;
constexpr int kTradeRight = 2002;

}  // namespace

BEGIN_MESSAGE_MAP(CRowList, CShownList)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// The rows' cells one after the other, each as its size and its buffer.
int CRowList::CacheSelectedRows(COleDataSource* source, BOOL) {
    std::vector<BYTE> cells;
    std::string text;
    int rows = 0;
    for (int i = 0; i < GetCount(); ++i) {
        // A negative answer is an error and counts as not selected.
        if (GetSel(i) <= 0) continue;
        ++rows;
        for (int c = 0; c < GetColumnCount(); ++c) {
            CTVLBCell* cell = GetCell(i, c);
            const std::int32_t size = cell->GetDataSize();
            const std::size_t at = cells.size();
            // Growing may move the storage, so the place is kept as an offset. A 10-byte cell at 0
            // takes 14 bytes, and the next starts at 14.
            cells.resize(at + 4 + static_cast<std::size_t>(size));
            std::memcpy(&cells[at], &size, 4);
            cell->SerializeToBuffer(&cells[at + 4]);
            text += (c ? "\t" : "") + std::string(cell->GetText());
        }
        text += "\r\n";
    }
    if (rows == 0) return 0;
    source->CacheGlobalData(gRowsFormat, Block(cells.data(), cells.size()));
    // The extra byte is the closing zero that CF_TEXT needs.
    source->CacheGlobalData(CF_TEXT, Block(text.c_str(), text.size() + 1));
    return rows;
}

void CRowList::DeleteSelectedRows() {
    // Runs from the end because a deletion moves later rows up: with rows 1 and 2 selected,
    // deleting 1 first would make 2 the new 1, and a forward loop would step past it.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (GetSel(i) > 0) DeleteString(static_cast<UINT>(i));
    }
}

// Cell buffers when the data have them, else text lines split at tabs.
BOOL CRowList::TakeRows(COleDataObject* data) {
    if (HGLOBAL h = data->GetGlobalData(gRowsFormat)) {
        const auto* p = static_cast<const BYTE*>(::GlobalLock(h));
        const std::size_t size = ::GlobalSize(h);
        std::size_t at = 0;
        while (at + 4 <= size) {
            // Read once before any cell is added, so that all cells of a row go to the same new
            // row at the end.
            const int row = GetCount();
            for (int c = 0; c < GetColumnCount(); ++c) {
                std::int32_t n = 0;
                if (at + 4 > size) break;
                std::memcpy(&n, p + at, 4);
                CTVLBCell cell;
                // Another program may have made the block: a bad size ends it.
                if (n < 0 || static_cast<std::size_t>(n) > size - at - 4 || !cell.DeserializeFromBuffer(p + at + 4, n)) {
                    // The break leaves only the column loop; moving to the end stops the row loop
                    // too.
                    at = size;
                    break;
                }
                AddCell(row, c, cell);
                at += 4 + static_cast<std::size_t>(n);
            }
        }
        ::GlobalUnlock(h);
        ::GlobalFree(h);
        // Returns here so that the text form does not add the same rows again.
        return TRUE;
    }
    HGLOBAL h = data->GetGlobalData(CF_TEXT);
    if (h == nullptr) return FALSE;
    const char* p = static_cast<const char*>(::GlobalLock(h));
    // The length is bounded by the block, in case the text has no closing zero.
    const std::string text(p, ::strnlen(p, ::GlobalSize(h)));
    ::GlobalUnlock(h);
    ::GlobalFree(h);
    for (std::size_t start = 0; start < text.size();) {
        // After "\r\n" the next search starts on the "\n" and finds an empty piece, which is
        // skipped, as blank lines are.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Pasted text is text, whatever marker it starts with.
        if (end > start) AddString(("%s" + text.substr(start, end - start)).c_str(), GetCount(), 0);
        start = end + 1;
    }
    return TRUE;
}

// The base class runs first, but TakeRows gives the result. Rows go to the end, wherever the point
// is.
BOOL CRowList::OnDrop(COleDataObject* data, DWORD effect, CPoint point) {
    CTVListBox::OnDrop(data, effect, point);
    return TakeRows(data);
}

BOOL CRowList::OnDataPaste(COleDataObject* data) { return TakeRows(data); }

void CRowList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Without a partner, Tab goes to the base list like other keys.
    if (nChar == VK_TAB && m_partner != nullptr) {
        m_partner->SetFocus();
        return;
    }
    CTVListBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- the window ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradeWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CTradeWindow* CTradeWindow::Open() {
    auto* window = new CTradeWindow;
    if (!window->CreateEx(0, AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                                 reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1))),
                          "Trading Lists", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 520, 300, nullptr, nullptr)) {
        return nullptr;  // PostNcDestroy deleted it
    }
    return window;
}

int CTradeWindow::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    const DWORD style = WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY;
    if (!m_left.Create(style, CRect(0, 0, 10, 10), this, kTradeLeft, "Item\tCount") ||
        !m_right.Create(style, CRect(0, 0, 10, 10), this, kTradeRight, "Item\tCount")) {
        return -1;
    }
    m_left.SetPartner(&m_right);
    m_right.SetPartner(&m_left);
    // The %d marker is not part of the shown text: "apple\t%d3" reads back as apple and 3.
    for (const char* row : {"apple\t%d3", "pear\t%d5", "plum\t%d8", "quince\t%d1"}) m_left.AddString(row, m_left.GetCount(), 0);
    m_left.EnableDragAndDrop();
    m_right.EnableDragAndDrop();
    m_left.SetSel(0, TRUE);
    CRect client;
    GetClientRect(&client);
    // Replaces the 10 by 10 rectangles the lists were created with.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return 0;
}

void CTradeWindow::OnSize(UINT, int cx, int cy) {
    // A size message may come before the lists exist.
    if (m_left.m_hWnd == nullptr) return;
    // At a width of 500 the left list spans 4 to 248 and the right 252 to 496, leaving 4 pixels at
    // each edge and between them.
    const int half = cx / 2;
    m_left.MoveWindow(4, 4, half - 6, cy - 8);
    m_right.MoveWindow(half + 2, 4, cx - half - 6, cy - 8);
}

void CTradeWindow::OnSetFocus(CWnd*) {
    if (m_left.m_hWnd != nullptr) m_left.SetFocus();
}
