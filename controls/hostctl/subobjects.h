// The control's automation sub-objects: the terminal preferences with the
// font, colours, hot spots and button pad, the profile collection, the
// status, clipboard and file-transfer objects, and the enumerator the two
// collections share in design. The embedded ones live and die with the
// control and do nothing at their final release; a Profile or TNColor is
// deleted at its last release.
#pragma once

#include <framework/afxdisp.h>
#include <displayinterface.h>

#include <cstddef>
#include <vector>

class CTN32AtxCtrl;

// Raises `code` with its text from the control module's string table on
// the call in progress (nothing outside a call).
void HostCtlRaise(CAutomationTarget* on, LONG code);

// An item of a collection: a Profile or a TNColor. It knows its control
// until the control goes; then its members raise 1004.
class CHostCtlItem : public CCmdTarget, public CAutomationTarget {
public:
    CHostCtlItem(CTN32AtxCtrl* owner, LPCSTR name) : m_owner(owner), m_name(name) { EnableAutomation(); }
    const CString& ItemName() const { return m_name; }
    void Orphan() { m_owner = nullptr; }

protected:
    CTN32AtxCtrl* m_owner;
    CString m_name;
};

class CHostCtlCollection;

// The enumerator of a collection: a place in its list. The one embedded in
// the collection counts with the collection; a clone counts for itself and
// holds the collection while it lives.
class CHostCtlEnum final : public IEnumVARIANT {
public:
    CHostCtlEnum(CHostCtlCollection* collection, bool embedded) : m_collection(collection), m_embedded(embedded) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
    HRESULT Skip(ULONG celt) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** ppEnum) override;

    size_t m_position = 0;

private:
    CHostCtlCollection* m_collection;
    bool m_embedded;
    ULONG m_refs = 1;
};

// A list of items, each holding one reference the list owns.
class CHostCtlCollection : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlCollection(CTN32AtxCtrl* owner) : m_owner(owner), m_enum(this, true) { EnableAutomation(); }
    ~CHostCtlCollection() override { Clear(true); }
    void OnFinalRelease() override {}

    size_t Size() const { return m_items.size(); }
    CHostCtlItem* At(size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    // Drops every item; `orphan` when the control goes.
    void Clear(bool orphan);
    void Add(CHostCtlItem* item) { m_items.push_back(item); }

protected:
    LONG GetCount() { return static_cast<LONG>(m_items.size()); }
    // By exact name, or by zero-based position; 1008 when there is none.
    LPDISPATCH Item(const VARIANT& index);
    LPUNKNOWN GetNewEnum();
    // Rebuilds the list from the engine's entries: `countOf` says how many
    // there are, `fill` hands them out, `make(block, entry)` makes an
    // entry's item (null when out of memory). FALSE after raising.
    // Defined in collectionfill.h.
    template <class Entry, class Make>
    BOOL RefreshFrom(int (hosteng::DisplayInterface::*countOf)(),
                     int (hosteng::DisplayInterface::*fill)(Entry* entries, int maximum), Make make);

    CTN32AtxCtrl* m_owner;
    std::vector<CHostCtlItem*> m_items;
    CHostCtlEnum m_enum;
};

// ---------------------------------------------------------------------------
// Profiles.

class CHostCtlProfile : public CHostCtlItem {
public:
    CHostCtlProfile(CTN32AtxCtrl* owner, LPCSTR name, LONG type) : CHostCtlItem(owner, name), m_type(type) {}
    LONG ConnType() const { return m_type; }

private:
    CString GetName() { return m_name; }
    LONG GetConnType() { return m_type; }
    LONG m_type;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlProfiles : public CHostCtlCollection {
public:
    using CHostCtlCollection::CHostCtlCollection;
    // Rebuilds the list from the engine; FALSE after raising.
    BOOL Refresh();
    // The profile of exactly that name, or null.
    CHostCtlProfile* Find(LPCSTR name) const;

private:
    DECLARE_DISPATCH_MAP()
};

// ---------------------------------------------------------------------------
// Terminal preferences.

class CHostCtlColor : public CHostCtlItem {
public:
    CHostCtlColor(CTN32AtxCtrl* owner, const hosteng::ColorEntry& entry);
    void SetToDefault();
    void Apply();

private:
    BOOL Usable();
    LONG GetForeColor();
    void SetForeColor(LONG color);
    LONG GetBackColor();
    void SetBackColor(LONG color);
    CString GetName();

    int32_t m_id;
    COLORREF m_defaultFore;
    COLORREF m_defaultBack;
    BOOL m_changed = FALSE;
    COLORREF m_fore;
    COLORREF m_back;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlColors : public CHostCtlCollection {
public:
    using CHostCtlCollection::CHostCtlCollection;
    BOOL Refresh();

private:
    LONG GetColorCount();
    LPDISPATCH ColorItem(const VARIANT& index);
    LPUNKNOWN GetColorEnum();
    void SetToDefualt();
    void Apply();
    BOOL Usable();
    DECLARE_DISPATCH_MAP()
};

class CHostCtlFont : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlFont(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}
    void Reload();

private:
    // The engine's font unless changes wait for Apply; FALSE after raising.
    BOOL Current();
    CString GetFaceName();
    void SetFaceName(LPCSTR name);
    BOOL GetItalic();
    void SetItalic(BOOL on);
    BOOL GetBold();
    void SetBold(BOOL on);
    LONG GetHeight();
    void SetHeight(LONG height);
    LONG GetWidth();
    void SetWidth(LONG width);
    BOOL GetAdjust();
    void SetAdjust(BOOL on);
    LONG GetCharSet();
    void SetCharSet(LONG set);
    void Apply();

    CTN32AtxCtrl* m_owner;
    LOGFONTA m_font{};
    BOOL m_adjust = FALSE;
    BOOL m_changed = FALSE;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlHotSpot : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlHotSpot(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}

private:
    int32_t* Flag(size_t offset);
    BOOL Get(size_t offset);
    void Set(size_t offset, BOOL on);
    BOOL GetPFxx() { return Get(offsetof(hosteng::HotSpotFlags, templatePFxx)); }
    void SetPFxx(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, templatePFxx), on); }
    BOOL GetFxx() { return Get(offsetof(hosteng::HotSpotFlags, templateFxx)); }
    void SetFxx(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, templateFxx), on); }
    BOOL GetFPxx() { return Get(offsetof(hosteng::HotSpotFlags, templateFPxx)); }
    void SetFPxx(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, templateFPxx), on); }
    BOOL GetXx() { return Get(offsetof(hosteng::HotSpotFlags, templateXx)); }
    void SetXx(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, templateXx), on); }
    BOOL GetScriptName() { return Get(offsetof(hosteng::HotSpotFlags, useAsScriptName)); }
    void SetScriptName(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, useAsScriptName), on); }
    BOOL GetCopyToCaret() { return Get(offsetof(hosteng::HotSpotFlags, copyToCaret)); }
    void SetCopyToCaret(BOOL on) { Set(offsetof(hosteng::HotSpotFlags, copyToCaret), on); }

    CTN32AtxCtrl* m_owner;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlButtonPad : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlButtonPad(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}

private:
    BOOL GetShow();
    void SetShow(BOOL on);
    CTN32AtxCtrl* m_owner;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlTerminalPref : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlTerminalPref(CTN32AtxCtrl* owner);
    void OnFinalRelease() override {}
    // After the emulation is made and after each configuration load; FALSE
    // after raising.
    BOOL Refresh();
    void Release() { m_colors.Clear(true); }

private:
    hosteng::DataBlock3270* Block();
    LPDISPATCH GetFont() { return m_font.GetIDispatch(TRUE); }
    LPDISPATCH GetColorNames() { return m_colors.GetIDispatch(TRUE); }
    LPDISPATCH GetHotSpot() { return m_hotSpot.GetIDispatch(TRUE); }
    LPDISPATCH GetButtonPad() { return m_buttonPad.GetIDispatch(TRUE); }
    BOOL GetShowIBMStatusBar();
    void SetShowIBMStatusBar(BOOL on);
    CString GetCountryAlias();
    void SetCountryAlias(LPCSTR alias);
    BOOL GetCursorTypeBlock();
    void SetCursorTypeBlock(BOOL on);
    BOOL GetCursorTypeUnderline();
    void SetCursorTypeUnderline(BOOL on);
    // The preferences stored, then applied by the engine.
    BOOL GetApplied(size_t offset);
    void SetApplied(size_t offset, BOOL on);
    BOOL GetRuler(size_t offset);
    void SetRuler(size_t offset, BOOL on);
#define HOSTCTL_APPLIED(name, field)                                                         \
    BOOL Get##name() { return GetApplied(offsetof(hosteng::DataBlock3270, field)); }         \
    void Set##name(BOOL on) { SetApplied(offsetof(hosteng::DataBlock3270, field), on); }
    HOSTCTL_APPLIED(ShowNulls, showNulls)
    HOSTCTL_APPLIED(ShowAttributes, showAttributes)
    HOSTCTL_APPLIED(TypeAhead, typeAhead)
    HOSTCTL_APPLIED(AutoReset, autoReset)
    HOSTCTL_APPLIED(NumericFieldsSupport, numericFieldsSupport)
    HOSTCTL_APPLIED(NullProcessing, nullProcessing)
    HOSTCTL_APPLIED(AlwaysAutoSkip, alwaysAutoSkip)
    HOSTCTL_APPLIED(DeleteAfterBackspace, deleteAfterBackspace)
    HOSTCTL_APPLIED(FieldOutlining, fieldOutlining)
#undef HOSTCTL_APPLIED
    BOOL GetShowHorizRuler() { return GetRuler(offsetof(hosteng::DataBlock3270, horizontalRuler)); }
    void SetShowHorizRuler(BOOL on) { SetRuler(offsetof(hosteng::DataBlock3270, horizontalRuler), on); }
    BOOL GetShowVertRuler() { return GetRuler(offsetof(hosteng::DataBlock3270, verticalRuler)); }
    void SetShowVertRuler(BOOL on) { SetRuler(offsetof(hosteng::DataBlock3270, verticalRuler), on); }

    CTN32AtxCtrl* m_owner;
    CHostCtlFont m_font;
    CHostCtlColors m_colors;
    CHostCtlHotSpot m_hotSpot;
    CHostCtlButtonPad m_buttonPad;
    DECLARE_DISPATCH_MAP()
};

// ---------------------------------------------------------------------------
// Status, clipboard, file transfer.

class CHostCtlStatus : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlStatus(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}

private:
    LONG GetLastErrorCode();
    CString GetLastErrorText();
    LONG GetConnectionStatus();
    CString GetLastStatusLine();
    CTN32AtxCtrl* m_owner;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlClipBoard : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlClipBoard(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}

private:
    hosteng::DataBlock3270* Block();
    LONG GetCopyStyle();
    void SetCopyStyle(LONG style);
    BOOL GetCopyConvertSpaceToTab();
    void SetCopyConvertSpaceToTab(BOOL on);
    LONG GetCopyMinTabConvertSize();
    void SetCopyMinTabConvertSize(LONG size);
    BOOL GetCopyConvertFAToTabs();
    void SetCopyConvertFAToTabs(BOOL on);
    LONG GetPasteStyle();
    void SetPasteStyle(LONG style);
    LONG GetPasteDataAtEOL();
    void SetPasteDataAtEOL(LONG how);
    BOOL GetPasteConvertTabToSpace();
    void SetPasteConvertTabToSpace(BOOL on);
    LONG GetPasteTabConvertSize();
    void SetPasteTabConvertSize(LONG size);
    BOOL GetGraphicCopy();
    void SetGraphicCopy(BOOL on);
    void Copy();
    void Paste();
    BOOL CanPatse();
    void SelectAll();
    void SetSelectRect(LONG left, LONG top, LONG right, LONG bottom);
    CTN32AtxCtrl* m_owner;
    DECLARE_DISPATCH_MAP()
};

class CHostCtlFileTransfer : public CCmdTarget, public CAutomationTarget {
public:
    explicit CHostCtlFileTransfer(CTN32AtxCtrl* owner) : m_owner(owner) { EnableAutomation(); }
    void OnFinalRelease() override {}

private:
    // Placeholders: they read as fixed values and ignore what is written.
    CString GetEmptyText() { return CString(); }
    void SetIgnoredText(LPCSTR) {}
    BOOL GetTrue() { return TRUE; }
    void SetIgnoredFlag(BOOL) {}
    LONG GetZero() { return 0; }
    void SetIgnoredNumber(LONG) {}
    void SendDlg();
    void ReceiveDlg();
    void SetupDlg();
    void Transfer(int result);
    CTN32AtxCtrl* m_owner;
    DECLARE_DISPATCH_MAP()
};
