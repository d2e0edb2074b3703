// The terminal preferences: display settings read and written in the
// engine's data block, the screen font and colours handed to the engine
// when applied, the hot-spot templates and the button pad.
#include <cstring>
#include <memory>
#include <new>

#include "collectionfill.h"
#include "hostctl.h"

namespace {

// Reaches a 32-bit flag in the data block by its byte offset, which lets one getter and one setter
// serve many properties. The cast to a byte pointer makes the offset count bytes instead of whole
// blocks. Nothing checks the offset, so it must come from offsetof on an int32_t member; a 16-bit
// field would have its neighbour overwritten.
int32_t& Field(hosteng::DataBlock3270* block, size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(block) + offset);
}

}  // namespace

// ---------------------------------------------------------------------------
// TerminalPref.

BEGIN_DISPATCH_MAP(CHostCtlTerminalPref, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "Font", 1, GetFont, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ColorNames", 2, GetColorNames, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ShowIBMStatusBar", 3, GetShowIBMStatusBar, SetShowIBMStatusBar, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "HotSpot", 4, GetHotSpot, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ButtonPad", 5, GetButtonPad, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "CountryAlias", 6, GetCountryAlias, SetCountryAlias, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "CursorTypeBlock", 7, GetCursorTypeBlock, SetCursorTypeBlock, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "CursorTypeUnderline", 8, GetCursorTypeUnderline,
                        SetCursorTypeUnderline, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ShowNulls", 9, GetShowNulls, SetShowNulls, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ShowAttributes", 10, GetShowAttributes, SetShowAttributes, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "TypeAhead", 11, GetTypeAhead, SetTypeAhead, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "AutoReset", 12, GetAutoReset, SetAutoReset, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "NumericFieldsSupport", 13, GetNumericFieldsSupport,
                        SetNumericFieldsSupport, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "NullProcessing", 14, GetNullProcessing, SetNullProcessing, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "AlwaysAutoSkip", 15, GetAlwaysAutoSkip, SetAlwaysAutoSkip, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "DeleteAfterBackspace", 16, GetDeleteAfterBackspace,
                        SetDeleteAfterBackspace, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "FieldOutlining", 17, GetFieldOutlining, SetFieldOutlining, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ShowHorizRuler", 18, GetShowHorizRuler, SetShowHorizRuler, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlTerminalPref, "ShowVertRuler", 19, GetShowVertRuler, SetShowVertRuler, VT_BOOL)
END_DISPATCH_MAP()

CHostCtlTerminalPref::CHostCtlTerminalPref(CTN32AtxCtrl* owner)
    : m_owner(owner), m_font(owner), m_colors(owner), m_hotSpot(owner), m_buttonPad(owner) {
    // MFC hands out an IDispatch only for objects that have enabled automation, so this has to
    // happen before a script asks for the object.
    EnableAutomation();
}

hosteng::DataBlock3270* CHostCtlTerminalPref::Block() {
    // The engine is tested along with the block, which is why the setters below call Engine()
    // straight after a non-null Block().
    if (m_owner->DataBlock() == nullptr || m_owner->Engine() == nullptr) {
        m_owner->Raise(kErrInternal);
        return nullptr;
    }
    return m_owner->DataBlock();
}

// Brings the preferences into line with the data block: first the font, then the colours, then the
// ruler flags. A failure in the colours returns before the ruler flags are touched.
BOOL CHostCtlTerminalPref::Refresh() {
    hosteng::DataBlock3270* block = Block();
    if (block == nullptr) {
        return FALSE;
    }
    m_font.Reload();
    if (!m_colors.Refresh()) {
        return FALSE;
    }
    // Makes the single flags agree with the master switch. Suppose rulersOn is 0 but verticalRuler
    // is still 1: turning on only the horizontal ruler would set rulersOn to 1 in SetRuler, and
    // the vertical one would come on with it.
    if (block->rulersOn == 0) {
        block->verticalRuler = 0;
        block->horizontalRuler = 0;
    }
    return TRUE;
}

BOOL CHostCtlTerminalPref::GetShowIBMStatusBar() {
    auto* b = Block();
    return b != nullptr && b->statusBarShown != 0;
}
void CHostCtlTerminalPref::SetShowIBMStatusBar(BOOL on) {
    auto* b = Block();
    // The engine is called only on a real change, with both sides reduced to true or false. The
    // flag itself is not written here.
    if (b != nullptr && (on != 0) != (b->statusBarShown != 0)) {
        m_owner->Engine()->ShowStatusBar(on);
    }
}

CString CHostCtlTerminalPref::GetCountryAlias() {
    auto* b = Block();
    // The alias sits in a fixed-size field, so the read is bounded by the size of that field.
    return b != nullptr ? ReadRecordText(b->record.countryAlias, sizeof b->record.countryAlias) : CString();
}
void CHostCtlTerminalPref::SetCountryAlias(LPCSTR alias) {
    if (Block() == nullptr) {
        return;
    }
    // The length test comes first, so the engine sees only aliases of exactly three characters. A
    // wrong length and a refusal by the engine give the same error.
    if (std::strlen(alias) != 3 || !m_owner->Engine()->SetCountryAlias(alias)) {
        m_owner->Raise(kErrBadParameter);
    }
}

BOOL CHostCtlTerminalPref::GetCursorTypeBlock() {
    auto* b = Block();
    // Bit 0 alone decides the shape: set means block, clear means underline. The two cursor
    // properties are therefore opposite views of one bit, and setting either to False turns the
    // other to True.
    return b != nullptr && (b->cursorType & 1) != 0;
}
void CHostCtlTerminalPref::SetCursorTypeBlock(BOOL on) {
    if (auto* b = Block()) {
        // Only bit 0 changes and the other bits are kept: a cursorType of 6 becomes 7 for block
        // and goes back to 6 for underline.
        b->cursorType = on ? (b->cursorType | 1) : (b->cursorType & ~1);
    }
}
BOOL CHostCtlTerminalPref::GetCursorTypeUnderline() {
    auto* b = Block();
    return b != nullptr && (b->cursorType & 1) == 0;
}
void CHostCtlTerminalPref::SetCursorTypeUnderline(BOOL on) {
    if (auto* b = Block()) {
        // The mirror image of SetCursorTypeBlock: on clears the bit, off sets it.
        b->cursorType = on ? (b->cursorType & ~1) : (b->cursorType | 1);
    }
}

// Common getter for the flags that take effect through ApplyPreferences; the offset has to meet
// the conditions of Field.
BOOL CHostCtlTerminalPref::GetApplied(size_t offset) {
    auto* b = Block();
    return b != nullptr && Field(b, offset) != 0;
}
void CHostCtlTerminalPref::SetApplied(size_t offset, BOOL on) {
    if (auto* b = Block()) {
        // The flag must be stored before ApplyPreferences, which is given no value and so can't
        // learn of the change from its arguments.
        Field(b, offset) = on;
        m_owner->Engine()->ApplyPreferences();
    }
}

BOOL CHostCtlTerminalPref::GetRuler(size_t offset) {
    auto* b = Block();
    // A ruler counts as shown only if its own flag and the master switch are both on.
    return b != nullptr && Field(b, offset) != 0 && b->rulersOn != 0;
}
void CHostCtlTerminalPref::SetRuler(size_t offset, BOOL on) {
    if (auto* b = Block()) {
        Field(b, offset) = on;
        // The master switch is worked out again from both flags, so it must follow the write
        // above. With both rulers on, turning one off leaves rulersOn at 1; turning the other off
        // as well makes it 0.
        b->rulersOn = (b->verticalRuler != 0 || b->horizontalRuler != 0) ? 1 : 0;
        m_owner->Engine()->ApplyPreferences();
    }
}

// ---------------------------------------------------------------------------
// HotSpot and ButtonPad.

BEGIN_DISPATCH_MAP(CHostCtlHotSpot, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "TmplPFxx", 1, GetPFxx, SetPFxx, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "TmplFxx", 2, GetFxx, SetFxx, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "TmplFPxx", 3, GetFPxx, SetFPxx, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "Tmplxx", 4, GetXx, SetXx, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "UseAsScriptName", 5, GetScriptName, SetScriptName, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlHotSpot, "CopyToCaret", 6, GetCopyToCaret, SetCopyToCaret, VT_BOOL)
END_DISPATCH_MAP()

int32_t* CHostCtlHotSpot::Flag(size_t offset) {
    // Only the data block is needed, as the hot-spot flags are read and written in place without a
    // call to the engine.
    hosteng::DataBlock3270* b = m_owner->DataBlock();
    if (b == nullptr) {
        m_owner->Raise(kErrInternal);
        return nullptr;
    }
    // The offset counts from the start of the hotSpot member, not of the block, so the two are
    // added: offset 4 means the second 32-bit flag in hotSpot.
    return &Field(b, offsetof(hosteng::DataBlock3270, hotSpot) + offset);
}
BOOL CHostCtlHotSpot::Get(size_t offset) {
    int32_t* f = Flag(offset);
    // A null pointer means that Flag has already raised the error, so nothing more is reported
    // here.
    return f != nullptr && *f != 0;
}
void CHostCtlHotSpot::Set(size_t offset, BOOL on) {
    if (int32_t* f = Flag(offset)) {
        *f = on;
    }
}

BEGIN_DISPATCH_MAP(CHostCtlButtonPad, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlButtonPad, "Show", 1, GetShow, SetShow, VT_BOOL)
END_DISPATCH_MAP()

BOOL CHostCtlButtonPad::GetShow() {
    hosteng::DataBlock3270* b = m_owner->DataBlock();
    if (b == nullptr) {
        m_owner->Raise(kErrInternal);
        return FALSE;
    }
    return b->buttonPadShown != 0;
}
void CHostCtlButtonPad::SetShow(BOOL on) {
    hosteng::DataBlock3270* b = m_owner->DataBlock();
    // Showing the pad is the engine's work, so the setter needs the engine where the getter does
    // with the block alone.
    if (b == nullptr || m_owner->Engine() == nullptr) {
        return m_owner->Raise(kErrInternal);
    }
    // Asking for the state the pad is already in does nothing.
    if ((on != 0) != (b->buttonPadShown != 0)) {
        m_owner->Engine()->ShowButtonPad(on);
    }
}

// ---------------------------------------------------------------------------
// TNFont: changes wait in the object until Apply.

BEGIN_DISPATCH_MAP(CHostCtlFont, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "FaceName", 1, GetFaceName, SetFaceName, VT_BSTR)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "Italic", 2, GetItalic, SetItalic, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "Bold", 3, GetBold, SetBold, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "Height", 4, GetHeight, SetHeight, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "Width", 5, GetWidth, SetWidth, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "Adjust", 6, GetAdjust, SetAdjust, VT_BOOL)
    DISP_PROPERTY_EX_ID(CHostCtlFont, "CharSet", 7, GetCharSet, SetCharSet, VT_I4)
    DISP_FUNCTION_ID(CHostCtlFont, "Apply", 8, Apply, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

void CHostCtlFont::Reload() {
    // Without a data block the last known font stays in place and no error is raised; callers that
    // need one go through Current.
    if (hosteng::DataBlock3270* b = m_owner->DataBlock()) {
        m_font = b->font;
        m_adjust = b->fontAdjust;
    }
}

// Every property of the font starts here. With no change waiting, it takes a fresh copy from the
// data block, so reads follow the engine. With one waiting, the copy is left alone so that earlier
// edits survive: after Height is set from 10 to 12, it reads 12 although the block still says 10.
// A setter must therefore set m_changed whenever it writes, or the next call would wipe its edit.
BOOL CHostCtlFont::Current() {
    if (m_owner->DataBlock() == nullptr || m_owner->Engine() == nullptr) {
        m_owner->Raise(kErrInternal);
        return FALSE;
    }
    if (!m_changed) {
        Reload();
    }
    return TRUE;
}

CString CHostCtlFont::GetFaceName() {
    return Current() ? ReadRecordText(m_font.lfFaceName, sizeof m_font.lfFaceName) : CString();
}
void CHostCtlFont::SetFaceName(LPCSTR name) {
    if (!Current()) {
        return;
    }
    // lfFaceName has 32 bytes including the terminator, so 31 characters fit and 32 are refused
    // instead of being cut short.
    if (std::strlen(name) >= sizeof m_font.lfFaceName) {
        return m_owner->Raise(kErrBadParameter);
    }
    // Setting the name it already has marks no change, so Apply has nothing to send on its
    // account.
    if (GetFaceName() != name) {
        WriteRecordText(m_font.lfFaceName, sizeof m_font.lfFaceName, name);
        m_changed = TRUE;
    }
}

BOOL CHostCtlFont::GetItalic() { return Current() && m_font.lfItalic != 0; }
void CHostCtlFont::SetItalic(BOOL on) {
    if (Current() && m_font.lfItalic != static_cast<BYTE>(on)) {
        m_font.lfItalic = static_cast<BYTE>(on);
        m_changed = TRUE;
    }
}

// Any weight above 400 counts as bold, so 500 and 600 do as well as 700.
BOOL CHostCtlFont::GetBold() { return Current() && m_font.lfWeight > FW_NORMAL; }
void CHostCtlFont::SetBold(BOOL on) {
    if (!Current()) {
        return;
    }
    // The weight moves only when it lies on the wrong side of FW_NORMAL. A font of weight 600
    // keeps its 600 when Bold is set to True; set to False it drops to 400, and True after that
    // gives 700.
    if (on && m_font.lfWeight <= FW_NORMAL) {
        m_font.lfWeight = FW_BOLD;
        m_changed = TRUE;
    } else if (!on && m_font.lfWeight > FW_NORMAL) {
        m_font.lfWeight = FW_NORMAL;
        m_changed = TRUE;
    }
}

LONG CHostCtlFont::GetHeight() { return Current() ? m_font.lfHeight : 0; }
void CHostCtlFont::SetHeight(LONG height) {
    // Equality is tested before the range, so a script can write back the height it just read
    // without an error, even if the engine's own value lies outside 6 to 27.
    if (!Current() || height == m_font.lfHeight) {
        return;
    }
    if (height < 6 || height > 27) {
        return m_owner->Raise(kErrBadParameter);
    }
    m_font.lfHeight = height;
    m_changed = TRUE;
}

LONG CHostCtlFont::GetWidth() { return Current() ? m_font.lfWidth : 0; }
void CHostCtlFont::SetWidth(LONG width) {
    // As with the height, the present width is accepted even when it lies outside 4 to 16.
    if (!Current() || width == m_font.lfWidth) {
        return;
    }
    if (width < 4 || width > 16) {
        return m_owner->Raise(kErrBadParameter);
    }
    m_font.lfWidth = width;
    m_changed = TRUE;
}

BOOL CHostCtlFont::GetAdjust() { return Current() && m_adjust != 0; }
void CHostCtlFont::SetAdjust(BOOL on) {
    // Compared as true or false, so another nonzero value for on is not taken for a change.
    if (Current() && (on != 0) != (m_adjust != 0)) {
        m_adjust = on;
        m_changed = TRUE;
    }
}

LONG CHostCtlFont::GetCharSet() { return Current() ? m_font.lfCharSet : 0; }
void CHostCtlFont::SetCharSet(LONG set) {
    // The cast comes before the comparison so that it tests the very byte that would be stored.
    if (Current() && m_font.lfCharSet != static_cast<BYTE>(set)) {
        m_font.lfCharSet = static_cast<BYTE>(set);
        m_changed = TRUE;
    }
}

// Sends all waiting edits to the engine in one call, so a script can set several properties and
// have the font change once. With nothing waiting the engine is not called.
void CHostCtlFont::Apply() {
    if (!Current()) {
        return;
    }
    if (m_changed) {
        m_owner->Engine()->SetFont(&m_font, m_adjust);
        // Cleared once the engine has the font and before the preferences are applied, so any read
        // of the font from here on comes from the data block again.
        m_changed = FALSE;
        m_owner->Engine()->ApplyPreferences();
    }
    // Takes back what the data block now holds, which need not be what was asked for.
    Reload();
}

// ---------------------------------------------------------------------------
// TNColors and TNColor.

BEGIN_DISPATCH_MAP(CHostCtlColor, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlColor, "ForeColor", 1, GetForeColor, SetForeColor, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlColor, "BackColor", 2, GetBackColor, SetBackColor, VT_I4)
    DISP_PROPERTY_EX_ID(CHostCtlColor, "Name", 3, GetName, SetNotSupported, VT_BSTR)
    DISP_FUNCTION_ID(CHostCtlColor, "SetToDefault", 4, SetToDefault, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlColor, "Apply", 5, Apply, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CHostCtlColor::CHostCtlColor(CTN32AtxCtrl* owner, const hosteng::ColorEntry& entry)
    : CHostCtlItem(owner, ReadRecordText(entry.name, sizeof entry.name)),
      m_id(entry.colorId),
      m_defaultFore(entry.defaultForeground),
      m_defaultBack(entry.defaultBackground),
      m_fore(entry.foreground),
      m_back(entry.background) {}

// A colour outlives its control only as a name: it can do nothing more.
BOOL CHostCtlColor::Usable() {
    // The null test on the owner is needed because a script may keep a colour after its collection
    // has let go of it.
    if (m_owner == nullptr || m_owner->DataBlock() == nullptr || m_owner->Engine() == nullptr) {
        // Raised on the colour itself, since there may be no control left to raise it through.
        HostCtlRaise(this, kErrInternal);
        return FALSE;
    }
    return TRUE;
}

LONG CHostCtlColor::GetForeColor() { return Usable() ? static_cast<LONG>(m_fore) : 0; }
// The new colour waits in the object until Apply. Unlike the font, a colour is marked as changed
// even if the value is the same, and its getters return the object's own copy without reading the
// data block again.
void CHostCtlColor::SetForeColor(LONG color) {
    if (Usable()) {
        m_fore = static_cast<COLORREF>(color);
        m_changed = TRUE;
    }
}
LONG CHostCtlColor::GetBackColor() { return Usable() ? static_cast<LONG>(m_back) : 0; }
void CHostCtlColor::SetBackColor(LONG color) {
    if (Usable()) {
        m_back = static_cast<COLORREF>(color);
        m_changed = TRUE;
    }
}
CString CHostCtlColor::GetName() { return Usable() ? m_name : CString(); }

// Returns to the defaults that came with the colour's entry when the object was made. This too
// waits for Apply.
void CHostCtlColor::SetToDefault() {
    if (Usable()) {
        m_fore = m_defaultFore;
        m_back = m_defaultBack;
        m_changed = TRUE;
    }
}

void CHostCtlColor::Apply() {
    // An unchanged colour is skipped, so applying the whole collection costs one engine call for
    // each edited colour only.
    if (!Usable() || !m_changed) {
        return;
    }
    // Without a loaded configuration the call ends in an error and m_changed stays set, so the
    // edit is still waiting and a later Apply can send it.
    if (m_owner->DataBlock()->configurationLoaded == 0) {
        return m_owner->Raise(kErrInternal);
    }
    // Only the ID and the two current colours are filled in; the name and the default colours go
    // out as zeros.
    hosteng::ColorEntry entry{};
    entry.colorId = m_id;
    entry.foreground = m_fore;
    entry.background = m_back;
    m_owner->Engine()->SetColor(&entry);
    m_changed = FALSE;
}

// Count, Item and _NewEnum go through wrappers of this class instead of straight to the base
// collection, so each one checks for the engine and data block first.
BEGIN_DISPATCH_MAP(CHostCtlColors, CAutomationTarget)
    DISP_PROPERTY_EX_ID(CHostCtlColors, "Count", 1, GetColorCount, SetNotSupported, VT_I4)
    DISP_FUNCTION_ID(CHostCtlColors, "Item", 2, ColorItem, VT_DISPATCH, VTS_VARIANT)
    DISP_FUNCTION_ID(CHostCtlColors, "SetToDefualt", 4, SetToDefualt, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CHostCtlColors, "Apply", 5, Apply, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY_EX_ID(CHostCtlColors, "_NewEnum", DISPID_NEWENUM, GetColorEnum, SetNotSupported, VT_UNKNOWN)
END_DISPATCH_MAP()

BOOL CHostCtlColors::Usable() {
    if (m_owner->DataBlock() == nullptr || m_owner->Engine() == nullptr) {
        m_owner->Raise(kErrInternal);
        return FALSE;
    }
    return TRUE;
}

LONG CHostCtlColors::GetColorCount() { return Usable() ? GetCount() : 0; }
// With no engine or data block the error is raised by Usable and the caller gets null; the base
// lookup and its own not-found error are never reached.
LPDISPATCH CHostCtlColors::ColorItem(const VARIANT& index) { return Usable() ? Item(index) : nullptr; }
LPUNKNOWN CHostCtlColors::GetColorEnum() { return Usable() ? GetNewEnum() : nullptr; }

void CHostCtlColors::SetToDefualt() {
    if (Usable()) {
        // Marks every colour as changed but sends nothing; Apply has to follow.
        for (CHostCtlItem* item : m_items) {
            static_cast<CHostCtlColor*>(item)->SetToDefault();
        }
    }
}

void CHostCtlColors::Apply() {
    if (Usable()) {
        for (CHostCtlItem* item : m_items) {
            // Each colour decides for itself whether it has anything to send. The cast relies on
            // Refresh putting only CHostCtlColor objects in the list.
            static_cast<CHostCtlColor*>(item)->Apply();
        }
    }
}

BOOL CHostCtlColors::Refresh() {
    // Works like the refresh of the profiles, but the data block is not needed here. The
    // constructor copies the values it needs out of the entry, so the colour does not depend on
    // the entry afterwards.
    return RefreshFrom(&hosteng::DisplayInterface::GetColorCount, &hosteng::DisplayInterface::GetColors,
                       [this](const hosteng::DataBlock3270&, const hosteng::ColorEntry& e) -> CHostCtlItem* {
                           return new (std::nothrow) CHostCtlColor(m_owner, e);
                       });
}
