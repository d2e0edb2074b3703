// The animator: frames loaded as a whole or not at all, drawn 1 pixel in
// from the client's top left corner, on a kept client device context.
#include <foundation/animator.h>
#include <foundation/tvwinapp.h>

#include "foundation_ids.h"

BEGIN_MESSAGE_MAP(CTVAnimator, CWnd)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kAnimationTimer = 1;
}

CTVAnimator::~CTVAnimator() {
    // An animator whose window never came deletes its frames here.
    if (m_pDC != nullptr) StopAnimate();
    FreeFrames();
}

BOOL CTVAnimator::Create(CWnd* parent, UINT id, CRect rect, int firstId, int count, UINT kind) {
    m_nKind = kind;
    if (!AutoLoad(firstId, count)) return FALSE;
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id)) {
        FreeFrames();
        return FALSE;
    }
    m_bWindowMade = TRUE;
    return TRUE;
}

BOOL CTVAnimator::AutoLoad(int firstId, int count) {
    HINSTANCE module = AfxGetInstanceHandle();
    if (firstId < 0) {
        module = FoundationModule();
        firstId = IDB_FOUND_BUSY_FIRST;
        count = IDB_FOUND_BUSY_COUNT;
    }
    if (count <= 0) return FALSE;
    FreeFrames();
    if (m_nKind == 0) {
        m_pBitmaps = new CBitmap[count];
        for (int i = 0; i < count; ++i) {
            HBITMAP bitmap = ::LoadBitmapA(module, MAKEINTRESOURCE(firstId + i));
            if (bitmap == nullptr) {
                delete[] m_pBitmaps;
                m_pBitmaps = nullptr;
                return FALSE;
            }
            m_pBitmaps[i].Attach(bitmap);
        }
    } else if (m_nKind == 1) {
        m_pIcons = new HICON[count]();
        for (int i = 0; i < count; ++i) {
            // Only an icon the module has: loading a name it lacks still
            // answers a handle.
            const LPCSTR name = MAKEINTRESOURCE(firstId + i);
            if (::FindResourceA(module, name, RT_GROUP_ICON) != nullptr) m_pIcons[i] = ::LoadIconA(module, name);
            if (m_pIcons[i] == nullptr) {
                for (int j = 0; j < i; ++j) ::DestroyIcon(m_pIcons[j]);
                delete[] m_pIcons;
                m_pIcons = nullptr;
                return FALSE;
            }
        }
    }
    m_nCurrent = 0;
    m_nCount = count;
    return TRUE;
}

void CTVAnimator::FreeFrames() {
    delete[] m_pBitmaps;  // each CBitmap deletes its bitmap
    m_pBitmaps = nullptr;
    if (m_pIcons != nullptr) {
        for (int i = 0; i < m_nCount; ++i) {
            if (m_pIcons[i] != nullptr) ::DestroyIcon(m_pIcons[i]);
        }
        delete[] m_pIcons;
        m_pIcons = nullptr;
    }
    m_nCurrent = 0;
    m_nCount = 0;
}

UINT CTVAnimator::StartAnimate(UINT milliseconds) {
    if (m_hWnd == nullptr) return 0;
    // A second start keeps one drawing context: the earlier one goes first.
    if (m_pDC != nullptr) StopAnimate();
    // A context of its own, not a temporary wrapper that an idle pass of the
    // application would delete while the animation runs.
    m_pDC = new CDC;
    m_pDC->Attach(::GetDC(m_hWnd));
    m_nTimer = SetTimer(kAnimationTimer, milliseconds);
    return static_cast<UINT>(m_nTimer);
}

void CTVAnimator::StopAnimate() {
    if (m_pDC != nullptr) {
        const HDC dc = m_pDC->Detach();
        if (m_hWnd != nullptr) ::ReleaseDC(m_hWnd, dc);
        delete m_pDC;
        m_pDC = nullptr;
    }
    if (m_nTimer != 0) {
        if (m_hWnd != nullptr) KillTimer(m_nTimer);
        m_nTimer = 0;
    }
}

BOOL CTVAnimator::DrawBitmap(CDC* dc) {
    if (m_pBitmaps == nullptr || m_nCount == 0) return FALSE;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return FALSE;
    CBitmap* old = memory.SelectObject(&m_pBitmaps[m_nCurrent]);
    CRect client;
    GetClientRect(&client);
    const BOOL ok = dc->StretchBlt(client.left + 1, client.top + 1, client.Width(), client.Height(), &memory, 0, 0,
                                   client.Width(), client.Height(), SRCCOPY);
    memory.SelectObject(old);
    return ok;
}

BOOL CTVAnimator::DrawIcon(CDC* dc) {
    if (m_pIcons == nullptr || m_nCount == 0) return FALSE;
    CRect client;
    GetClientRect(&client);
    return dc->DrawIcon(client.left + 1, client.top + 1, m_pIcons[m_nCurrent]);
}

void CTVAnimator::OnTimer(UINT_PTR id) {
    if (id != m_nTimer || m_nCount == 0) return;
    m_nCurrent = (m_nCurrent + 1) % m_nCount;
    if (m_pDC == nullptr) return;
    if (m_nKind == 0) {
        DrawBitmap(m_pDC);
    } else if (m_nKind == 1) {
        DrawIcon(m_pDC);
    }
}

void CTVAnimator::OnPaint() {
    CPaintDC dc(this);
    if (m_nKind == 0 && m_pBitmaps != nullptr) {
        DrawBitmap(&dc);
    } else if (m_nKind == 1 && m_pIcons != nullptr) {
        DrawIcon(&dc);
    }
}

void CTVAnimator::OnDestroy() {
    StopAnimate();
    FreeFrames();
    CWnd::OnDestroy();
}

// Only a window that Create made takes the object with it: a creation that
// fails half-way leaves the object to the caller, who deletes it.
void CTVAnimator::PostNcDestroy() {
    if (m_bWindowMade) delete this;
}
