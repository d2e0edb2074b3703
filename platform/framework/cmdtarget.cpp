// Message-map look-up and command dispatch.
#include <framework/afxwin.h>

// Finds the handler for a message or command in a class's chain of message maps and calls it with
// the argument list its entry's signature names. FindMessageEntry answers look-ups for a given map
// and remembers the plain window messages, while OnCmdMsg searches the target's own maps for
// commands, notifications and update requests and makes the call. CCmdUI travels through the same
// dispatch as the extra argument of an update request: DoUpdate sends it, the handler calls back
// into it, and a flag it carries tells DoUpdate whether the enabled state was settled.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map holds just the end marker and has no base map, so a search that climbs this far
    // stops here with no match.
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &_messageEntries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

// An entry for a registered message points to a variable holding the number, so the value is read
// at match time and nMessage is ignored.
bool EntryMatches(const AFX_MSGMAP_ENTRY& e, UINT nMsg, UINT nCode, UINT nID) {
    if (e.pnRegisteredMessage != nullptr) {
        if (*e.pnRegisteredMessage != nMsg) return false;
    } else if (e.nMessage != nMsg) {
        return false;
    }
    // Reflected messages are the ordinary number plus WM_REFLECT_BASE; taking the base off lets a
    // reflected WM_NOTIFY use the same low-word comparison as a direct one.
    UINT nBase = nMsg >= WM_REFLECT_BASE ? nMsg - WM_REFLECT_BASE : nMsg;
    if (nBase == WM_NOTIFY) {
        // Notification codes are small negative numbers; compare their low words.
        if (LOWORD(e.nCode) != LOWORD(nCode)) return false;
    } else if (e.nCode != nCode) {
        return false;
    }
    // Both ends of the id range are included; an entry for a single id has the same value in both.
    return nID >= e.nID && nID <= e.nLastID;
}

// The most derived map is searched first and the first match wins, so a class overrides its base's
// entry for the same message. Every entry table must finish with an AfxSig_end entry, since
// nothing else stops the inner loop.
const AFX_MSGMAP_ENTRY* ScanMaps(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID) {
    for (; pMap != nullptr; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (EntryMatches(*e, nMsg, nCode, nID)) return e;
        }
    }
    return nullptr;
}

// Window messages carry no code or id, so their answer depends only on the
// map and the message: a fixed, allocation-free cache keeps it.
struct CacheSlot {
    const AFX_MSGMAP* pMap;
    UINT nMsg;
    const AFX_MSGMAP_ENTRY* pEntry;
};
// Each thread has its own table, so no lock is needed. An unused slot is all zero and answers a
// null map with no entry, which is also what a scan would give.
constexpr size_t kCacheSlots = 512;
thread_local CacheSlot t_cache[kCacheSlots];

}  // namespace

// Pass zero for both code and id to use the cache; any other value goes straight to the scan,
// because a slot's key holds neither. Misses are cached too, as a null entry. A map must therefore
// stay unchanged at its address once it has been looked up.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID) {
    if (nCode != 0 || nID != 0) return ScanMaps(pMap, nMsg, nCode, nID);
    // The multiplier is odd, so for one map two messages share a slot only if their numbers differ
    // by a multiple of 512, such as 0x0010 and 0x0210. The newer one then replaces the older,
    // which costs a rescan but never a wrong answer, as both key fields are compared.
    size_t nSlot = ((reinterpret_cast<UINT_PTR>(pMap) >> 4) ^ (nMsg * 2654435761u)) % kCacheSlots;
    CacheSlot& slot = t_cache[nSlot];
    if (slot.pMap == pMap && slot.nMsg == nMsg) return slot.pEntry;
    const AFX_MSGMAP_ENTRY* pEntry = ScanMaps(pMap, nMsg, 0, 0);
    slot = {pMap, nMsg, pEntry};
    return pEntry;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT nMsg = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    // A notification arrives with WM_NOTIFY in the high word and its code in the low word:
    // 0x004EFFFE becomes WM_NOTIFY with code 0xFFFE, which matches an entry for -2.
    if (code != CN_UPDATE_COMMAND_UI && HIWORD(code) == WM_NOTIFY) {
        nMsg = WM_NOTIFY;
        code = LOWORD(code);
    }
    const AFX_MSGMAP_ENTRY* e = ScanMaps(GetMessageMap(), nMsg, code, nID);
    if (e == nullptr) return FALSE;
    // With pHandlerInfo given this is only a query: the handler is reported and not run, and
    // pExtra is not looked at.
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
    }
    // The signature decides the type the stored pointer is cast back to, so it must agree with the
    // handler's real declaration. The handlers that return BOOL can answer FALSE to report the
    // command as not handled.
    switch (e->nSig) {
    case AfxSig_vv:
        (this->*e->pfn)();
        return TRUE;
    case AfxSig_bv:
        return (this->*AfxPmsgCast<BOOL (CCmdTarget::*)()>(e->pfn))();
    case AfxSig_vw:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        return TRUE;
    case AfxSig_bw:
        return (this->*AfxPmsgCast<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(nID);
    case AfxSig_cmdui:
    case AfxSig_cmduiw: {
        auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
        if (pCmdUI == nullptr) return FALSE;
        // Cleared before the call, so an update counts as handled unless the handler itself sets
        // the flag to pass it on.
        pCmdUI->m_bContinueRouting = FALSE;
        if (e->nSig == AfxSig_cmdui) {
            (this->*AfxPmsgCast<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(pCmdUI);
        } else {
            (this->*AfxPmsgCast<void (CCmdTarget::*)(CCmdUI*, UINT)>(e->pfn))(pCmdUI, nID);
        }
        return !pCmdUI->m_bContinueRouting;
    }
    case AfxSig_notify:
    case AfxSig_notifyw:
    case AfxSig_bnotify: {
        auto* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        if (pNotify == nullptr) return FALSE;
        if (e->nSig == AfxSig_notify) {
            (this->*AfxPmsgCast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNotify->pNMHDR, pNotify->pResult);
            return TRUE;
        }
        if (e->nSig == AfxSig_notifyw) {
            (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(nID, pNotify->pNMHDR,
                                                                                           pNotify->pResult);
            return TRUE;
        }
        return (this->*AfxPmsgCast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNotify->pNMHDR,
                                                                                          pNotify->pResult);
    }
    default:
        return FALSE;
    }
}

void CCmdUI::Enable(BOOL bOn) {
    if (m_pOther != nullptr) {
        HWND hWnd = m_pOther->m_hWnd;
        // Focus leaves a control that is being disabled.
        if (!bOn && ::GetFocus() == hWnd) ::SetFocus(::GetParent(hWnd));
        ::EnableWindow(hWnd, bOn);
    }
    // Set even when there is no control, because DoUpdate reads it to learn that a handler has
    // made the choice.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pOther != nullptr) m_pOther->SendMessage(0x00F1 /* BM_SETCHECK */, static_cast<WPARAM>(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
    if (m_pOther != nullptr && lpszText != nullptr) m_pOther->SetWindowText(lpszText);
}

// The update handler runs first. If it left the enabled state alone, a second, query-only pass
// asks whether a CN_COMMAND handler exists for the id and enables or disables to match. The return
// value reports the update pass alone, not the state chosen.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (pTarget == nullptr) return FALSE;
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info = {nullptr, nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}
