// A tool bar in its profile section ("TLB_" and the base name), one key
// per button, and the default tool bar kept in memory to go back to.
#include "uikit_internal.h"
#include "uikit_ids.h"

#include <uikit/docktoolbar.h>
#include <uikit/tbrecord.h>

#include <platform/profile.h>

#include <cstdlib>
#include <cstring>

using uikit::State;

namespace {

// One unsigned decimal and the blanks before it.
bool ReadUnsigned(const char*& p, UINT& value) {
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull would accept a sign and wrap "-1" to a huge value, so the first character has to be
    // a digit.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(p, &end, 10);
    // Values over 32 bits are clamped, not cut: 5000000000 becomes 4294967295.
    value = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(v);
    p = end;
    return true;
}

// Saving and loading both get their key names here, so they agree even when the resource strings
// are missing and the built-in names are used.
CString ButtonKey(int n) {
    CString str;
    if (n == 0) {
        str = uikit::LibString(IDS_TB_BUTTON0);
        if (str.IsEmpty()) str = "button0";
        return str;
    }
    CString fmt = uikit::LibString(IDS_TB_BUTTONFMT);
    // A format without "%d" would give the same key to each button after the first. With the
    // built-in one, 3 gives "button3".
    if (fmt.Find("%d") < 0) fmt = "button%d";
    str.Format(fmt, n);
    return str;
}

CString ModuleString(HINSTANCE hModule, UINT nID) {
    char sz[260] = {};
    // An ID of 0 stands for no string, and a failed load also gives an empty result.
    if (nID != 0) ::LoadStringA(hModule, nID, sz, sizeof sz);
    return CString(sz);
}

// Makes the application's module the default for resource loading again; called as the bar's
// saving and loading end.
void AppModuleCurrent() {
    if (State().hAppInstance != nullptr) AfxSetResourceHandle(State().hAppInstance);
}

}  // namespace

BOOL ToolBarButtonProfileRecord::Parse(LPCSTR lpszValue) {
    *this = ToolBarButtonProfileRecord();
    if (lpszValue == nullptr) return FALSE;
    const char* p = lpszValue;
    // All four numbers are required. A record that lacks one is refused, and LoadCurrentTB then
    // skips it.
    if (!ReadUnsigned(p, nModuleFlag) || !ReadUnsigned(p, nID) || !ReadUnsigned(p, nBitmapID) ||
        !ReadUnsigned(p, nState))
        return FALSE;
    const char* d1 = std::strchr(lpszValue, '$');
    if (d1 == nullptr) {
        strLabel = lpszValue;
        return TRUE;
    }
    // In "1 100 3 4 $Cut$Cuts it$a.bmp" the three marks give the label "Cut", the tip "Cuts it"
    // and the file "a.bmp". If a later mark is missing, the last text found runs to the end and
    // the remaining fields stay at their defaults.
    const char* d2 = std::strchr(d1 + 1, '$');
    strLabel = d2 ? CString(d1 + 1, static_cast<int>(d2 - d1 - 1)) : CString(d1 + 1);
    if (d2 == nullptr) return TRUE;
    const char* d3 = std::strchr(d2 + 1, '$');
    strTip = d3 ? CString(d2 + 1, static_cast<int>(d3 - d2 - 1)) : CString(d2 + 1);
    // Takes everything after the third mark, so a "$" within a file name survives.
    if (d3 != nullptr) strFile = d3 + 1;
    return TRUE;
}

// The counterpart of Parse, with the same order of fields. Label and tip are written unescaped, so
// a "$" in either would shift the fields after it; the property dialogs refuse one for that
// reason.
CString ToolBarButtonProfileRecord::Format() const {
    CString str;
    str.Format("%u %u %u %u $%s$%s$%s", nModuleFlag, nID, nBitmapID, nState, static_cast<LPCSTR>(strLabel),
               static_cast<LPCSTR>(strTip), static_cast<LPCSTR>(strFile));
    return str;
}

void CTVDockToolBar::SaveCurrentTB(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    // The buttons are read from the control itself, so without a window there is nothing to save
    // and the stored section stays.
    if (strFile.IsEmpty() || s.szTlbSection[0] == 0 || m_hWnd == nullptr) return;
    // Every record is made before the section is replaced, so that one
    // unreadable button costs that button only.
    std::vector<CString> records;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b))) continue;
        ToolBarButtonProfileRecord rec;
        UINT nID = static_cast<UINT>(b.idCommand);
        LRESULT st = SendMessage(TB_GETSTATE, nID, 0);
        // A negative answer means the control has no state for this ID; the button is then
        // recorded as enabled.
        rec.nState = st < 0 ? TBSTATE_ENABLED : static_cast<UINT>(st);
        if (nID != 0) {
            CMenuItemAttr* pAttr = s.pAttrById ? CCustMenu::FindAttrById(nID) : nullptr;
            // Such a command is saved under its replacement ID, with label, tip and bitmap from
            // its attributes in place of the bar's own data.
            if (pAttr != nullptr && pAttr->m_dwFlags == CMA_DEFAULT_ID) {
                rec.nID = pAttr->m_nReplaceID;
                rec.strLabel = ModuleString(s.hAppInstance, pAttr->m_nLabelID);
                rec.strTip = ModuleString(s.hAppInstance, pAttr->m_nTipID);
                rec.nBitmapID = pAttr->m_nBitmap;
                rec.nModuleFlag = 1;
            } else {
                HINSTANCE hModule = nullptr;
                if (!GetButtonInfo(nID, rec.strLabel, rec.strTip, rec.nBitmapID, hModule, rec.strFile)) continue;
                rec.nID = nID;
                // Just the kind of module is stored, as a handle has no meaning in a later run: 0
                // for this library, 1 for any other, which LoadCurrentTB turns into the
                // application.
                rec.nModuleFlag = hModule == s.hLibInstance ? 0 : 1;
            }
        }
        records.push_back(rec.Format());
    }
    // Keys are numbered by record and not by button position. If the third of five buttons was
    // skipped, the keys still run from 0 to 3; a gap would end LoadCurrentTB's loop early.
    std::string section;
    for (size_t i = 0; i < records.size(); ++i) {
        section += static_cast<LPCSTR>(ButtonKey(static_cast<int>(i)));
        section += '=';
        section += static_cast<LPCSTR>(records[i]);
        section += '\0';
    }
    // The section format ends each line with a null and the whole list with one more.
    section += '\0';
    // A program saves its bar as it starts, mostly just as it was loaded: a
    // section that already holds these records is left alone, where
    // replacing it rewrote (and flushed to disk) the file twice per start.
    if (!records.empty()) {
        // The two spare characters expose a longer stored section. The call returns its length
        // without the final null, so a match gives section.size() - 1; a truncated read gives the
        // buffer size less 2, which is section.size() and fails the test.
        std::string stored(section.size() + 2, '\0');
        const DWORD got = ::GetPrivateProfileSectionA(s.szTlbSection, stored.data(),
                                                      static_cast<DWORD>(stored.size()), strFile);
        if (got + 1 == section.size() && stored.compare(0, section.size(), section) == 0) {
            AppModuleCurrent();
            return;
        }
    }
    ::WritePrivateProfileStringA(s.szTlbSection, nullptr, nullptr, strFile);
    // With no records the section stays deleted.
    if (!records.empty()) ::WritePrivateProfileSectionA(s.szTlbSection, section.data(), strFile);
    AppModuleCurrent();
}

void CTVDockToolBar::LoadCurrentTB(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    if (strFile.IsEmpty() || s.szTlbSection[0] == 0) return;
    // The first key is read before the bar is emptied, so a missing or empty profile leaves the
    // present buttons in place.
    CString strValue = uikit::ProfileString(s.szTlbSection, ButtonKey(0), "", strFile);
    if (strValue.IsEmpty()) return;
    CleanUpToolBar(TRUE);
    // Runs up to the first key that is missing or empty. A record that can't be parsed is passed
    // over, as the loop step still moves on to the next key.
    for (int n = 0; !strValue.IsEmpty(); strValue = uikit::ProfileString(s.szTlbSection, ButtonKey(++n), "", strFile)) {
        ToolBarButtonProfileRecord rec;
        if (!rec.Parse(strValue)) continue;
        HINSTANCE hModule = rec.nModuleFlag ? s.hAppInstance : s.hLibInstance;
        // The saved state is not taken: buttons come back enabled.
        InsertButton(rec.nID, rec.nBitmapID, rec.strLabel, rec.strTip, hModule, TBSTATE_ENABLED,
                     rec.strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(rec.strFile), -1);
        m_bRepaint = FALSE;
    }
    // The layout is worked out once, after the last button is in.
    RecalcParentLayout();
    RecalcToolRect();
    ActivateTips();
    AppModuleCurrent();
}

void CTVDockToolBar::StoreDefaultTB() {
    int n = GetCount();
    // Only the first snapshot counts: while one is held further calls do nothing, and
    // CleanUpDefaultTB has to run before another can be taken.
    if (n < 1 || m_nDefaultButtons >= 1) return;
    m_pDefaultButtons = new TBBUTTON[static_cast<size_t>(n)];
    for (int i = 0; i < n; ++i) {
        m_pDefaultButtons[i] = TBBUTTON{};
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&m_pDefaultButtons[i]));
    }
    m_nDefaultButtons = n;
    // Adds the data that TBBUTTON doesn't carry. These lists have entries for real buttons only,
    // while m_pDefaultButtons includes the separators.
    CopyStorages(m_defaultInfos, m_defaultLabels, m_defaultTips);
}

void CTVDockToolBar::RestoreDefaultTB() {
    if (m_nDefaultButtons < 1 || m_pDefaultButtons == nullptr) return;
    CleanUpToolBar(TRUE);
    // k counts the real buttons, to match the lists without separators. Unlike LoadCurrentTB, this
    // gives each button the state it had in the snapshot.
    size_t k = 0;
    for (int i = 0; i < m_nDefaultButtons; ++i) {
        const TBBUTTON& b = m_pDefaultButtons[i];
        if (b.idCommand == 0) {
            InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, -1);
            continue;
        }
        if (k >= m_defaultInfos.size()) break;
        const CTVButtonInfo* pInfo = m_defaultInfos[k];
        CString strFile = pInfo->m_strBitmapFile;
        InsertButton(static_cast<UINT>(b.idCommand), pInfo->m_nBitmapID, m_defaultLabels[static_cast<INT_PTR>(k)],
                     m_defaultTips[static_cast<INT_PTR>(k)], pInfo->m_hResModule, b.fsState,
                     strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(strFile), -1);
        ++k;
    }
    if (m_bWrapping) WrapButtons();
    RecalcParentLayout();
}

void CTVDockToolBar::ModifyDefaultTB(UINT nOldID, UINT nNewID, HINSTANCE hModule, UINT nBitmapID, UINT nLabelID,
                                     UINT nTipID) {
    if (nNewID == 0 || hModule == nullptr) return;
    CString strLabel = ModuleString(hModule, nLabelID);
    CString strTip = ModuleString(hModule, nTipID);
    // A string that is empty or couldn't be loaded is passed as null, which the other overload
    // takes as "keep the present text".
    ModifyDefaultTB(nOldID, nNewID, hModule, nBitmapID, strLabel.IsEmpty() ? nullptr : static_cast<LPCSTR>(strLabel),
                    strTip.IsEmpty() ? nullptr : static_cast<LPCSTR>(strTip));
}

// Changes the stored default only; the visible bar follows at the next RestoreDefaultTB. Each
// default button with nOldID is replaced, not just the first. A zero bitmap ID or a null text
// keeps the old value, while the module is replaced in any case.
void CTVDockToolBar::ModifyDefaultTB(UINT nOldID, UINT nNewID, HINSTANCE hModule, UINT nBitmapID, LPCSTR lpszLabel,
                                     LPCSTR lpszTip) {
    if (nNewID == 0 || hModule == nullptr) return;
    size_t k = 0;
    for (int i = 0; i < m_nDefaultButtons; ++i) {
        TBBUTTON& b = m_pDefaultButtons[i];
        if (b.idCommand == 0) continue;
        if (static_cast<UINT>(b.idCommand) == nOldID && k < m_defaultInfos.size()) {
            b.idCommand = static_cast<int>(nNewID);
            CTVButtonInfo* pInfo = m_defaultInfos[k];
            if (nBitmapID != 0) pInfo->m_nBitmapID = nBitmapID;
            pInfo->m_hResModule = hModule;
            if (lpszLabel != nullptr) m_defaultLabels[static_cast<INT_PTR>(k)] = lpszLabel;
            if (lpszTip != nullptr) m_defaultTips[static_cast<INT_PTR>(k)] = lpszTip;
        }
        // Moves on for each real button, changed or not, or later buttons would be given their
        // neighbour's data.
        ++k;
    }
}

void CTVDockToolBar::CleanUpDefaultTB() {
    // The copies share their bitmaps with the bar's own entries.
    for (CTVButtonInfo* p : m_defaultInfos) delete p;
    m_defaultInfos.clear();
    m_defaultLabels.RemoveAll();
    m_defaultTips.RemoveAll();
    // Deleting null does nothing, so this may run without a snapshot. The count of 0 lets
    // StoreDefaultTB take a new one.
    delete[] m_pDefaultButtons;
    m_pDefaultButtons = nullptr;
    m_nDefaultButtons = 0;
}
