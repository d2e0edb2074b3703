// The collections and their enumerator, the profiles, and the status,
// clipboard and file-transfer objects.
#include <cstring>
#include <memory>
#include <new>

#include "collectionfill.h"
#include "hostctl.h"

// Turns one number into both halves of an automation error: the code is also the ID of its message
// in the module's string table, so a new kErr value needs a string resource under the same number.
// It takes the object to raise on as a parameter so that an object that has lost its control can
// still report an error on itself.
void HostCtlRaise(CAutomationTarget* on, LONG code) {
    // Zero-filled, so if the string table has no entry for the code the error still goes out, with
    // an empty text.
    char text[256] = {};
    ::LoadStringA(AfxGetStaticModuleHandle(), static_cast<UINT>(code), text, sizeof text);
    on->ThrowError(code, text);
}

// ---------------------------------------------------------------------------
// Collections.

void CHostCtlCollection::Clear(bool orphan) {
    // The list is swapped into a local before anything is let go. Orphan and ExternalRelease run
    // other objects' code, and anything that looks at the collection meanwhile finds it empty
    // instead of holding pointers that are being released.
    std::vector<CHostCtlItem*> items;
    items.swap(m_items);
    for (CHostCtlItem* item : items) {
        // Orphaning must come before the release, since the release may destroy the item. An item
        // that a script still holds lives on past this loop.
        if (orphan) {
            item->Orphan();
        }
        // Gives back the collection's own reference.
        item->ExternalRelease();
    }
}

// Looks an item up by name when the variant is a string, otherwise by zero-based position. A plain
// string is never read as a number: "2" looks for an item named 2, while the integer 2 gives the
// third item. The caller owns the reference on the returned interface.
LPDISPATCH CHostCtlCollection::Item(const VARIANT& index) {
    CHostCtlItem* found = nullptr;
    if (index.vt == VT_BSTR) {
        // Room for two ANSI bytes per UTF-16 unit plus a terminator: a five-character name gets 12
        // bytes. A null BSTR counts as length 0 and leaves two zero bytes, so the search is for an
        // empty name.
        std::vector<char> name(SysStringLen(index.bstrVal) * 2 + 2, '\0');
        if (index.bstrVal != nullptr) {
            TvBstrToA(index.bstrVal, name.data(), static_cast<int>(name.size()));
        }
        for (CHostCtlItem* item : m_items) {
            // The first match ends the search, so with duplicate names the later ones can be
            // reached only by position.
            if (item->ItemName() == name.data()) {
                found = item;
                break;
            }
        }
    } else {
        VARIANT position;
        VariantInit(&position);
        // The conversion lets scripts pass any numeric type; an empty variant becomes 0 and so
        // means the first item. The sign has to be tested before the cast to size_t, which would
        // turn -1 into a huge position.
        if (SUCCEEDED(VariantChangeType(&position, &index, 0, VT_I4)) && position.lVal >= 0) {
            found = At(static_cast<size_t>(position.lVal));
        }
    }
    if (found == nullptr) {
        // An unknown name, a position without an item and a value that can't be converted all end
        // in the same error.
        m_owner->Raise(kErrItemNotFound);
        return nullptr;
    }
    return found->GetIDispatch(TRUE);
}

// Every _NewEnum of one collection hands out the same enumerator from the
// start: nested loops over one collection share their place.
LPUNKNOWN CHostCtlCollection::GetNewEnum() {
    // Rewinding here is what makes a second For Each start at the first item, since the embedded
    // enumerator keeps its position from the last loop.
    m_enum.m_position = 0;
    // The enumerator is a member of the collection, so this reference is counted on the collection
    // and keeps both alive while the caller holds the enumerator.
    m_enum.AddRef();
    return &m_enum;
}

// Serves only IUnknown and IEnumVARIANT, and clears the output pointer when refusing, as COM
// requires.
HRESULT CHostCtlEnum::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumVARIANT)) {
        *ppv = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// There are two kinds of enumerator. The embedded one shares the collection's lifetime and
// forwards its counting there; a clone lives on the heap and counts for itself in m_refs.
ULONG CHostCtlEnum::AddRef() {
    if (m_embedded) {
        return m_collection->ExternalAddRef();
    }
    return ++m_refs;
}

ULONG CHostCtlEnum::Release() {
    if (m_embedded) {
        // An embedded enumerator must never reach the delete below, because its memory belongs to
        // the collection.
        return m_collection->ExternalRelease();
    }
    ULONG left = --m_refs;
    if (left == 0) {
        // The pointer is copied out first because m_collection is gone after the delete. The
        // collection is released last, undoing the reference taken in Clone; that may destroy the
        // collection, so nothing may touch it afterwards.
        CHostCtlCollection* collection = m_collection;
        delete this;
        collection->ExternalRelease();
    }
    return left;
}

// Hands out up to celt items from the current position and moves it past them. With three items
// and the position at 2, a request for two fills one slot, reports 1 and returns S_FALSE; the next
// call reports 0. A request for zero items returns S_OK.
HRESULT CHostCtlEnum::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    // The count may be left out only when at most one item is asked for, because then S_OK or
    // S_FALSE already tells the caller how many came back.
    if (pCeltFetched == nullptr && celt > 1) {
        return E_INVALIDARG;
    }
    if (celt > 0 && rgVar == nullptr) {
        return E_POINTER;
    }
    // All slots are initialised before any is filled, so those beyond the last item reach the
    // caller as VT_EMPTY. The old contents are overwritten without being cleared, as they may be
    // uninitialised memory.
    for (ULONG i = 0; i < celt; ++i) {
        VariantInit(&rgVar[i]);
    }
    ULONG given = 0;
    // Size is read again on each pass, so the loop goes by the collection's present length and not
    // by its length when enumeration began.
    while (given < celt && m_position < m_collection->Size()) {
        CHostCtlItem* item = m_collection->At(m_position++);
        if (item == nullptr) {
            return E_UNEXPECTED;
        }
        rgVar[given].vt = VT_DISPATCH;
        // TRUE adds a reference for the caller, who drops it by clearing the variant.
        rgVar[given].pdispVal = item->GetIDispatch(TRUE);
        ++given;
    }
    if (pCeltFetched != nullptr) {
        *pCeltFetched = given;
    }
    return given < celt ? S_FALSE : S_OK;
}

// Steps one at a time and stops at the end, so the position can neither pass Size nor overflow.
// With three items and the position at 1, Skip(5) leaves it at 3 and returns S_FALSE.
HRESULT CHostCtlEnum::Skip(ULONG celt) {
    for (ULONG i = 0; i < celt; ++i) {
        if (m_position >= m_collection->Size()) {
            return S_FALSE;
        }
        ++m_position;
    }
    return S_OK;
}

HRESULT CHostCtlEnum::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT CHostCtlEnum::Clone(IEnumVARIANT** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    // The false makes this a free-standing enumerator with its own count and position. Moving it
    // does not disturb the shared embedded one, which makes Clone the way to walk a collection
    // independently.
    auto* copy = new (std::nothrow) CHostCtlEnum(m_collection, false);
    if (copy == nullptr) {
        *ppEnum = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->m_position = m_position;
    // The clone holds a plain pointer to the collection, so it needs this reference to keep the
    // collection alive; Release gives it back when the clone goes.
    m_collection->ExternalAddRef();
    *ppEnum = copy;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Profiles.

BEGIN_DISPATCH_MAP(CHostCtlProfile, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlProfile, "Name", 1, GetName, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlProfile, "ConnType", 2, GetConnType, SetNotSupported, VT_I4)
END_DISPATCH_MAP()

BEGIN_DISPATCH_MAP(CHostCtlProfiles, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlProfiles, "Count", 1, GetCount, SetNotSupported, VT_I4)
    DISP_FUNCTION_ID(CHostCtlProfiles, "Item", 2, Item, VT_DISPATCH, VTS_VARIANT)
    DISP_PROPERTY_EX_ID(CHostCtlProfiles, "_NewEnum", DISPID_NEWENUM, GetNewEnum, SetNotSupported, VT_UNKNOWN)
END_DISPATCH_MAP()

LONG ConnTypeOfEngineCode(uint16_t code, int32_t coaxVariant) {
    // Maps the engine's codes to the numbers scripts see. Coax alone needs the second argument:
    // variant 1 gives 3, and any other value gives 4. A code not listed here comes out as 0.
    switch (code) {
    case hosteng::kConnTN3270: return 1;
    case hosteng::kConnNW4SAA: return 2;
    case hosteng::kConnCoax: return coaxVariant == 1 ? 3 : 4;
    case hosteng::kConnNTServer: return 6;
    case hosteng::kConn8022: return 5;
    default: return 0;
    }
}

BOOL CHostCtlProfiles::Refresh() {
    // RefreshFrom is told how to count and fetch the engine's entries, and the lambda makes one
    // item from each. The lambda returns null when memory runs out, as the allocation does not
    // throw.
    return RefreshFrom(&hosteng::DisplayInterface::GetProfileCount, &hosteng::DisplayInterface::GetProfiles,
                       [this](const hosteng::DataBlock3270& block, const hosteng::ProfileEntry& e) -> CHostCtlItem* {
                           CString name = ReadRecordText(e.name, sizeof e.name);
                           // The coax variant comes from the data block and not from the entry, so
                           // all coax profiles of one refresh get the same type.
                           return new (std::nothrow) CHostCtlProfile(
                               m_owner, name, ConnTypeOfEngineCode(e.connectionType, block.connection.coaxVariant));
                       });
}

// Returns a borrowed pointer with no reference added, or null without raising an error; the caller
// decides what a missing profile means. The cast holds because Refresh creates nothing but
// CHostCtlProfile items.
CHostCtlProfile* CHostCtlProfiles::Find(LPCSTR name) const {
    for (CHostCtlItem* item : m_items) {
        if (item->ItemName() == name) {
            return static_cast<CHostCtlProfile*>(item);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Status.

BEGIN_DISPATCH_MAP(CHostCtlStatus, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlStatus, "LastErrorCode", 1, GetLastErrorCode, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlStatus, "LastErrorText", 2, GetLastErrorText, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlStatus, "ConnectionStatus", 3, GetConnectionStatus, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlStatus, "LastStatusLine", 4, GetLastStatusLine, SetNotSupported, VT_BSTR)
END_DISPATCH_MAP()

LONG CHostCtlStatus::GetLastErrorCode() { return m_owner->LastErrorCode(); }
// Like its neighbours, this asks the control at the time of the call. The status object keeps no
// copy, so a script holding it sees the present state.
CString CHostCtlStatus::GetLastErrorText() { return m_owner->LastErrorText(); }
LONG CHostCtlStatus::GetConnectionStatus() { return m_owner->ConnectionState(); }
CString CHostCtlStatus::GetLastStatusLine() { return m_owner->LastStatusLine(); }

// ---------------------------------------------------------------------------
// Clipboard.

BEGIN_DISPATCH_MAP(CHostCtlClipBoard, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "CopyStyle", 1, GetCopyStyle, SetCopyStyle, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "CopyConvertSpaceToTab", 2, GetCopyConvertSpaceToTab,
                        SetCopyConvertSpaceToTab, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "CopyMinTabConvertSize", 3, GetCopyMinTabConvertSize,
                        SetCopyMinTabConvertSize, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "CopyConvertFAToTabs", 4, GetCopyConvertFAToTabs, SetCopyConvertFAToTabs,
                        VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "PasteStyle", 5, GetPasteStyle, SetPasteStyle, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "PasteDataAtEOL", 6, GetPasteDataAtEOL, SetPasteDataAtEOL, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "PasteConvertTabToSpace", 7, GetPasteConvertTabToSpace,
                        SetPasteConvertTabToSpace, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "PasteTabConvertSize", 8, GetPasteTabConvertSize, SetPasteTabConvertSize,
                        VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlClipBoard, "GraphicCopy", 9, GetGraphicCopy, SetGraphicCopy, VT_BOOL)
    DISP_FUNCTION_ID(CHostCtlClipBoard, "Copy", 10, Copy, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlClipBoard, "Paste", 11, Paste, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlClipBoard, "CanPatse", 12, CanPatse, VT_BOOL, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlClipBoard, "SelectAll", 13, SelectAll, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlClipBoard, "SetSelectRect", 14, SetSelectRect, VT_EMPTY, VTS_I4 VTS_I4 VTS_I4 VTS_I4)
END_DISPATCH_MAP()

hosteng::DataBlock3270* CHostCtlClipBoard::Block() {
    // Requires the engine as well as the data block, so a method that gets a non-null result may
    // call Engine() without testing it again. The error is already raised when null comes back.
    if (m_owner->Engine() == nullptr || m_owner->DataBlock() == nullptr) {
        m_owner->Raise(kErrInternal);
        return nullptr;
    }
    return m_owner->DataBlock();
}

LONG CHostCtlClipBoard::GetCopyStyle() {
    auto* b = Block();
    return b != nullptr ? b->copyStyle : 0;
}

// Graphic copy is the engine's to switch off: a text style chosen while it
// is on only turns it off.
void CHostCtlClipBoard::SetCopyStyle(LONG style) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    // Graphic style is refused here too; it can be switched on only through SetGraphicCopy.
    if (style != hosteng::kCopyLine && style != hosteng::kCopyBlock) {
        return m_owner->Raise(kErrBadParameter);
    }
    // Outside graphic mode the two fields are set together, so lastTextCopyStyle holds the text
    // style last chosen here even after copyStyle turns to graphic.
    if (b->copyStyle != hosteng::kCopyGraphic) {
        b->lastTextCopyStyle = static_cast<uint16_t>(style);
        b->copyStyle = static_cast<uint16_t>(style);
        return;
    }
    if (b->graphicsAvailable == 0) {
        return m_owner->Raise(kErrNeedGraph);
    }
    m_owner->Engine()->SetGraphicCopy(FALSE);
}

BOOL CHostCtlClipBoard::GetCopyConvertSpaceToTab() {
    auto* b = Block();
    return b != nullptr && b->copySpacesToTabs != 0;
}
void CHostCtlClipBoard::SetCopyConvertSpaceToTab(BOOL on) {
    if (auto* b = Block()) {
        b->copySpacesToTabs = on;
    }
}

LONG CHostCtlClipBoard::GetCopyMinTabConvertSize() {
    auto* b = Block();
    return b != nullptr ? b->copyMinimumTabRun : 0;
}
void CHostCtlClipBoard::SetCopyMinTabConvertSize(LONG size) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    // Runs of 2 to 20 spaces are accepted, both ends included. The check comes before the
    // narrowing cast, so the value always fits 16 bits.
    if (size < 2 || size > 20) {
        return m_owner->Raise(kErrBadParameter);
    }
    b->copyMinimumTabRun = static_cast<uint16_t>(size);
}

BOOL CHostCtlClipBoard::GetCopyConvertFAToTabs() {
    auto* b = Block();
    return b != nullptr && b->copyFieldAttributesToTabs != 0;
}
void CHostCtlClipBoard::SetCopyConvertFAToTabs(BOOL on) {
    if (auto* b = Block()) {
        b->copyFieldAttributesToTabs = on;
    }
}

LONG CHostCtlClipBoard::GetPasteStyle() {
    auto* b = Block();
    return b != nullptr ? b->pasteStyle : 0;
}
void CHostCtlClipBoard::SetPasteStyle(LONG style) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    if (style != 0 && style != 1) {
        return m_owner->Raise(kErrBadParameter);
    }
    b->pasteStyle = static_cast<uint16_t>(style);
}

LONG CHostCtlClipBoard::GetPasteDataAtEOL() {
    auto* b = Block();
    return b != nullptr ? b->pasteBeyondLineEnd : 0;
}
void CHostCtlClipBoard::SetPasteDataAtEOL(LONG how) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    if (how != 0 && how != 1) {
        return m_owner->Raise(kErrBadParameter);
    }
    b->pasteBeyondLineEnd = static_cast<uint16_t>(how);
}

BOOL CHostCtlClipBoard::GetPasteConvertTabToSpace() {
    auto* b = Block();
    return b != nullptr && b->pasteTabsToSpaces != 0;
}
void CHostCtlClipBoard::SetPasteConvertTabToSpace(BOOL on) {
    if (auto* b = Block()) {
        b->pasteTabsToSpaces = on;
    }
}

LONG CHostCtlClipBoard::GetPasteTabConvertSize() {
    auto* b = Block();
    return b != nullptr ? b->pasteTabSize : 0;
}
void CHostCtlClipBoard::SetPasteTabConvertSize(LONG size) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    // Unlike the copy side, a size of 1 is accepted here; the upper limit is 20 as well.
    if (size < 1 || size > 20) {
        return m_owner->Raise(kErrBadParameter);
    }
    b->pasteTabSize = static_cast<uint16_t>(size);
}

BOOL CHostCtlClipBoard::GetGraphicCopy() {
    auto* b = Block();
    return b != nullptr && b->copyStyle == hosteng::kCopyGraphic;
}
void CHostCtlClipBoard::SetGraphicCopy(BOOL on) {
    auto* b = Block();
    if (b == nullptr) {
        return;
    }
    if (b->graphicsAvailable == 0) {
        return m_owner->Raise(kErrNeedGraph);
    }
    // Both sides are reduced to true or false, so any nonzero value counts as on, and the engine
    // is called only when the mode really changes. copyStyle is not written here; the switch is
    // left to the engine.
    if ((on != 0) != (b->copyStyle == hosteng::kCopyGraphic)) {
        m_owner->Engine()->SetGraphicCopy(on);
    }
}

void CHostCtlClipBoard::Copy() {
    if (Block() != nullptr) {
        m_owner->Engine()->CopySelection();
    }
}
void CHostCtlClipBoard::Paste() {
    if (Block() != nullptr) {
        m_owner->Engine()->PasteClipboard();
    }
}
BOOL CHostCtlClipBoard::CanPatse() {
    auto* b = Block();
    // Both conditions must hold: the engine's flag that pasting is possible, and text on the
    // Windows clipboard at this moment. The answer can change as soon as another program alters
    // the clipboard.
    return b != nullptr && b->pastePossible != 0 && ::IsClipboardFormatAvailable(CF_TEXT);
}
void CHostCtlClipBoard::SelectAll() {
    if (Block() != nullptr) {
        m_owner->Engine()->SelectWholeScreen();
    }
}
void CHostCtlClipBoard::SetSelectRect(LONG left, LONG top, LONG right, LONG bottom) {
    if (Block() != nullptr) {
        // The rectangle lives on the stack, so it is valid only during the call.
        RECT r{left, top, right, bottom};
        m_owner->Engine()->SetSelection(&r);
    }
}

// ---------------------------------------------------------------------------
// File transfer.

BEGIN_DISPATCH_MAP(CHostCtlFileTransfer, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlFileTransfer, "HostProgramName", 1, GetEmptyText, SetIgnoredText, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlFileTransfer, "HostTranslateChars", 2, GetTrue, SetIgnoredFlag, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlFileTransfer, "LocalTranslationFile", 3, GetEmptyText, SetIgnoredText, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlFileTransfer, "ResponceTimeout", 4, GetZero, SetIgnoredNumber, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlFileTransfer, "UseExpandedPackets", 5, GetTrue, SetIgnoredFlag, VT_BOOL)
    DISP_FUNCTION_ID(CHostCtlFileTransfer, "SendDlg", 6, SendDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlFileTransfer, "ReceiveDlg", 7, ReceiveDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlFileTransfer, "SetupDlg", 8, SetupDlg, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

void CHostCtlFileTransfer::Transfer(int result) {
    // Translates the result of the send and receive dialogs. 0 raises nothing, 2 and 3 have errors
    // of their own, and any other value, such as 1 or -1, is reported as not available.
    switch (result) {
    case 0: return;
    case 2: return m_owner->Raise(kErrFtNotConnected);
    case 3: return m_owner->Raise(kErrFtBadConnection);
    default: return m_owner->Raise(kErrFtNotAvailable);
    }
}

void CHostCtlFileTransfer::SendDlg() {
    if (m_owner->Engine() == nullptr || m_owner->DataBlock() == nullptr) {
        return m_owner->Raise(kErrInternal);
    }
    Transfer(m_owner->Engine()->FileTransferSendDialog());
}

void CHostCtlFileTransfer::ReceiveDlg() {
    if (m_owner->Engine() == nullptr || m_owner->DataBlock() == nullptr) {
        return m_owner->Raise(kErrInternal);
    }
    Transfer(m_owner->Engine()->FileTransferReceiveDialog());
}

void CHostCtlFileTransfer::SetupDlg() {
    if (m_owner->Engine() == nullptr || m_owner->DataBlock() == nullptr) {
        return m_owner->Raise(kErrInternal);
    }
    // Setup does not go through Transfer: here every nonzero result, 2 and 3 included, means not
    // available.
    if (m_owner->Engine()->FileTransferSetupDialog() != 0) {
        m_owner->Raise(kErrFtNotAvailable);
    }
}
