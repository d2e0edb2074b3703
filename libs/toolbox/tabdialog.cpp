// Tabbed dialog boxes: the frame template and every page template merged
// into one dialog template, controls of page i renumbered id + i * 1000,
// and the frame procedure that shows one page at a time and hands each
// control's command to its page with the id its template gave it.
#include "toolbox_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Control 101 of page 2 becomes 2101; dividing by the step gives the page back and the remainder
// the template's id. This holds only while template ids stay below 1000.
constexpr int kPageIdStep = 1000;

// ---- Walking dialog templates (the standard layout, 16-bit characters) ----

struct ItemView {
    std::size_t offset;  // of the item's fixed part in the template
    std::size_t size;    // fixed part, class, title and creation data
    WORD id;
    short x, y;
    std::string cls;     // the class by name; empty when given by ordinal
    WORD clsOrdinal;
};

// Reads go through Need, so a template cut short ends in false and not in a read past its end.
// Positions count from the start of the template, which is also what the alignment refers to.
class Walker {
public:
    Walker(const BYTE* data, std::size_t size) : p_(data), size_(size) {}

    // Header and every item the header counts; false for a template that
    // does not hold what it says.
    bool Walk(std::vector<ItemView>& items, std::size_t& end) {
        if (size_ < sizeof(DLGTEMPLATE)) return false;
        DLGTEMPLATE header;
        std::memcpy(&header, p_, sizeof header);
        pos_ = sizeof header;
        // Menu and window class may each be a string or an ordinal; the title is a plain string.
        if (!SkipNameOrOrdinal() || !SkipNameOrOrdinal() || !SkipString()) return false;
        // The point size and the face name are present only with this style.
        if (header.style & DS_SETFONT) {
            if (!Skip(2) || !SkipString()) return false;
        }
        // Set before the loop too, so that a template without items still has a valid end.
        end = pos_;
        for (WORD i = 0; i < header.cdit; ++i) {
            // Each item starts on a multiple of 4. The offset is taken after the padding, so a
            // copied item carries none of it and the merge has to align again.
            Align();
            ItemView item{};
            item.offset = pos_;
            DLGITEMTEMPLATE fixed;
            if (!Need(sizeof fixed)) return false;
            std::memcpy(&fixed, p_ + pos_, sizeof fixed);
            pos_ += sizeof fixed;
            item.id = fixed.id;
            item.x = fixed.x;
            item.y = fixed.y;
            if (!ReadNameOrOrdinal(item.cls, item.clsOrdinal) || !SkipNameOrOrdinal()) return false;
            WORD extra = 0;
            if (!ReadWord(extra)) return false;
            // A nonzero word counts the creation data including itself.
            if (extra > 2 && !Skip(extra - 2u)) return false;
            item.size = pos_ - item.offset;
            end = pos_;
            items.push_back(item);
        }
        return true;
    }

private:
    bool Need(std::size_t n) const { return pos_ + n <= size_; }
    bool Skip(std::size_t n) {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }
    // Rounds up to a multiple of 4: 58 becomes 60, while 60 stays.
    void Align() { pos_ = (pos_ + 3) & ~std::size_t(3); }
    bool ReadWord(WORD& w) {
        if (!Need(2)) return false;
        std::memcpy(&w, p_ + pos_, 2);
        pos_ += 2;
        return true;
    }
    bool SkipString() {
        std::string ignored;
        return ReadString(ignored, 0);
    }
    // A nonzero first is a character the caller has already taken from the stream; 0 means that
    // reading starts here. Characters from 0x100 up turn into '?', which is enough because the
    // text serves only to compare class names.
    bool ReadString(std::string& out, WORD first) {
        WORD w = first;
        if (!first && !ReadWord(w)) return false;
        while (w) {
            out.push_back(w < 0x100 ? static_cast<char>(w) : '?');
            if (!ReadWord(w)) return false;
        }
        return true;
    }
    // The first word decides: 0xFFFF announces an ordinal in the next word, 0 is an empty name,
    // and anything else is already the first character of a string.
    bool ReadNameOrOrdinal(std::string& name, WORD& ordinal) {
        ordinal = 0;
        WORD w = 0;
        if (!ReadWord(w)) return false;
        if (w == 0xFFFF) return ReadWord(ordinal);
        if (w == 0) return true;
        return ReadString(name, w);
    }
    bool SkipNameOrOrdinal() {
        std::string name;
        WORD ordinal;
        return ReadNameOrOrdinal(name, ordinal);
    }

    const BYTE* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The data points into the module's resource and is not owned here. A null pointer marks a page
// that has no template.
struct LoadedTemplate {
    const BYTE* data = nullptr;
    std::size_t size = 0;
    std::vector<ItemView> items;
    std::size_t end = 0;  // one past the last item
};

// An ordinal travels in the pointer itself and can't be read as a string, so such keys are equal
// only when the pointer values are.
bool SameKey(LPCSTR a, LPCSTR b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return lstrcmpiA(a, b) == 0;
}

bool LoadTemplate(HINSTANCE module, LPCSTR name, LoadedTemplate& out) {
    HRSRC found = FindResourceA(module, name, RT_DIALOG);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return false;
    out.data = static_cast<const BYTE*>(LockResource(loaded));
    out.size = SizeofResource(module, found);
    return out.data && Walker(out.data, out.size).Walk(out.items, out.end);
}

// Builds the merged template in a movable block; false (nothing allocated)
// when any template is missing, the frame has no usable tab strip, or the
// pages bring more controls than the id table holds.
bool MergeTemplates(HINSTANCE module, TVTabDialog* context) {
    // Entry 0 is the frame, so a count of 2 is the smallest with a page in it.
    if (context->count < 2 || !context->pages) return false;
    context->pageControlCount = 0;
    std::vector<LoadedTemplate> templates(static_cast<std::size_t>(context->count));
    for (LONG i = 0; i < context->count; ++i) {
        LPCSTR name = context->pages[i].dialogTemplate;
        // A page may go without controls of its own, but the frame can't: its template is the base
        // of the merge and brings the strip.
        if (!name) {
            if (i == 0) return false;
            continue;
        }
        if (!LoadTemplate(module, name, templates[static_cast<std::size_t>(i)])) return false;
    }

    const LoadedTemplate& frame = templates[0];
    const ItemView* strip = nullptr;
    // The loop runs on after a match, so with several strips the last one counts.
    for (const ItemView& item : frame.items)
        if (!item.cls.empty() && lstrcmpiA(item.cls.c_str(), tvtoolbox::kTabStripClass) == 0) strip = &item;
    if (!strip || strip->x < 0 || strip->y < 0) return false;

    std::size_t pageControls = 0;
    for (LONG i = 1; i < context->count; ++i) pageControls += templates[static_cast<std::size_t>(i)].items.size();
    // The second test keeps the sum inside the 16-bit item count of the header.
    if (pageControls > TVTAB_MAX_PAGE_CONTROLS || frame.items.size() + pageControls > 0xFFFF) return false;

    // Copies up to the end of the last item, leaving off whatever follows in the resource, so that
    // page items can be appended directly.
    std::vector<BYTE> block(frame.data, frame.data + frame.end);
    DLGTEMPLATE header;
    std::memcpy(&header, block.data(), sizeof header);
    for (LONG i = 1; i < context->count; ++i) {
        const LoadedTemplate& page = templates[static_cast<std::size_t>(i)];
        if (!page.data) continue;
        DLGTEMPLATE pageHeader;
        std::memcpy(&pageHeader, page.data, sizeof pageHeader);
        for (const ItemView& item : page.items) {
            // Restores the alignment each item needs; the bytes added are zero.
            block.resize((block.size() + 3) & ~std::size_t(3));
            std::size_t at = block.size();
            block.insert(block.end(), page.data + item.offset, page.data + item.offset + item.size);
            DLGITEMTEMPLATE fixed;
            std::memcpy(&fixed, &block[at], sizeof fixed);
            // Item 5 of page 3 gets 3005.
            fixed.id = static_cast<WORD>(item.id + i * kPageIdStep);
            fixed.x = static_cast<short>(strip->x - pageHeader.x + item.x);
            // Moves the item from the page's origin to the strip's and below the tabs. With the
            // strip at y 10, the page at 0, the item at 20 and tabs 15 high, it lands at 45. All
            // of these are dialog units, so tabHeight must not yet have been turned into pixels.
            fixed.y = static_cast<short>(strip->y - pageHeader.y + item.y + context->tabHeight);
            std::memcpy(&block[at], &fixed, sizeof fixed);
            // ShowPage and TV_EnableTab find the page controls through this table, not by walking
            // the dialog's children.
            context->pageControlIds[context->pageControlCount++] = fixed.id;
            ++header.cdit;
        }
    }
    // The header was changed in a copy; without writing it back the dialog would create the
    // frame's items alone.
    std::memcpy(block.data(), &header, sizeof header);

    HGLOBAL merged = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    if (!merged) return false;
    void* p = GlobalLock(merged);
    if (!p) {
        GlobalFree(merged);
        return false;
    }
    std::memcpy(p, block.data(), block.size());
    GlobalUnlock(merged);
    context->dialogTemplate = merged;
    context->stripId = strip->id;
    return true;
}

// ---- The frame procedure ----

TVTabDialog* ContextOf(HWND dialog) {
    // The context hangs on the dialog's user slot, so page and frame procedures must leave
    // DWLP_USER alone. The result is null before WM_INITDIALOG and again after WM_DESTROY.
    return IsWindow(dialog) ? reinterpret_cast<TVTabDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)) : nullptr;
}

// Page 0 reaches the frame's own procedure. A page out of range or without a procedure answers 0,
// and called lets the caller tell that from a procedure that returned 0.
INT_PTR CallPage(const TVTabDialog* context, LONG page, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam,
                 bool* called = nullptr) {
    if (page < 0 || page >= context->count || !context->pages[page].procedure) return 0;
    if (called) *called = true;
    return context->pages[page].procedure(dialog, msg, wParam, lParam);
}

bool IsDropDownCombo(HWND control) {
    char cls[16];
    GetClassNameA(control, cls, sizeof cls);
    if (lstrcmpiA(cls, "ComboBox") != 0) return false;
    // The two low bits hold the combo type as a number: simple is 1, drop-down 2, drop-down list
    // 3. Testing the bit of CBS_DROPDOWN alone would let lists through as well.
    return (GetWindowLongA(control, GWL_STYLE) & 3) == CBS_DROPDOWN;
}

// A control belongs to the current page when its id divided by the step gives that page; the other
// controls in the table are hidden. Ids without a window are passed over.
void ShowPage(HWND dialog, TVTabDialog* context) {
    for (LONG i = 0; i < context->pageControlCount; ++i) {
        WORD id = context->pageControlIds[i];
        HWND control = GetDlgItem(dialog, id);
        if (!control) continue;
        if (id / kPageIdStep == context->current) {
            ShowWindow(control, SW_SHOW);
            continue;
        }
        if (IsWindowVisible(control) && IsDropDownCombo(control)) {
            RECT r;
            GetClientRect(control, &r);
            // The count of 2 converts both corners of the rectangle from the control's coordinates
            // to the dialog's, where it is painted over.
            MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&r), 2);
            InflateRect(&r, 2, 2);
            HDC dc = GetDC(dialog);
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &r, face);
            DeleteObject(face);
            ReleaseDC(dialog, dc);
        }
        ShowWindow(control, SW_HIDE);
    }
    HWND strip = GetDlgItem(dialog, context->stripId);
    if (strip) {
        // The strip covers the page area, so it goes to the bottom of the Z order to lie behind
        // the page's controls.
        SetWindowPos(strip, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        InvalidateRect(strip, nullptr, TRUE);
        UpdateWindow(strip);
    }
}

// Both fonts copy the dialog's and differ from it in weight alone. When the dialog reports no
// font, both members borrow the strip's, and being equal is what tells WM_DESTROY not to delete
// them.
void MakeFonts(HWND dialog, TVTabDialog* context) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    if (font && GetObjectA(font, sizeof lf, &lf)) {
        lf.lfWeight = FW_NORMAL;
        context->normalFont = CreateFontIndirectA(&lf);
        lf.lfWeight = FW_BOLD;
        context->boldFont = CreateFontIndirectA(&lf);
        return;
    }
    HWND strip = GetDlgItem(dialog, context->stripId);
    HFONT stripFont = strip ? reinterpret_cast<HFONT>(SendMessageA(strip, WM_GETFONT, 0, 0)) : nullptr;
    context->normalFont = stripFont;
    context->boldFont = stripFont;
}

// A nonzero notified says that the strip has already told both pages about the change, so only the
// current page and the display are updated. Otherwise the old page hears KILLACTIVE first and the
// new one SETACTIVE, whose answer becomes the result; without a procedure it is 1.
INT_PTR Select(HWND dialog, TVTabDialog* context, WPARAM page, LPARAM notified) {
    // The comparison is unsigned, so a negative page passed as WPARAM is turned away here too.
    if (page >= static_cast<WPARAM>(context->count)) return 1;
    INT_PTR result = 1;
    LONG next = static_cast<LONG>(page);
    if (!notified && next != context->current) {
        CallPage(context, context->current, dialog, WM_COMMAND, TVTABN_KILLACTIVE, 0);
        bool called = false;
        INT_PTR r = CallPage(context, next, dialog, WM_COMMAND, TVTABN_SETACTIVE, 0, &called);
        if (called) result = r;
    }
    // Set after the notifications: while those run, TV_TabGetCurrentUserData still refers to the
    // page being left.
    context->current = next;
    ShowPage(dialog, context);
    return result;
}

// What a dialog procedure answers for a message whose result is its own.
INT_PTR Answer(HWND dialog, INT_PTR result) {
    // The dialog manager hands the sender this slot's value when the procedure returns TRUE;
    // returning the result directly would lose it.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK FrameDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* context = reinterpret_cast<TVTabDialog*>(lParam);
        // Stored before any page is called, because the TV_ functions that a page may use during
        // its initialisation find the context through this slot.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        for (LONG i = 1; i < context->count; ++i) context->pages[i].enabled = 1;
        HWND strip = GetDlgItem(dialog, context->stripId);
        // For the strip this message means attaching the context; the same message sent to the
        // dialog selects a page.
        if (strip) SendMessageA(strip, WM_TVTABSELECT, 0, lParam);
        // All pages are initialised before the current one is activated, and the frame's procedure
        // gets its WM_INITDIALOG last, with fonts made and the page shown.
        for (LONG i = 1; i < context->count; ++i) CallPage(context, i, dialog, WM_COMMAND, TVTABN_INIT, 0);
        CallPage(context, context->current, dialog, WM_COMMAND, TVTABN_SETACTIVE, 0);
        MakeFonts(dialog, context);
        ShowPage(dialog, context);
        // The frame receives the context in lParam; the caller's own value is in its parameter
        // member.
        return context->pages[0].procedure(dialog, msg, wParam, reinterpret_cast<LPARAM>(context));
    }
    TVTabDialog* context = ContextOf(dialog);
    // Messages that arrive before WM_INITDIALOG or after WM_DESTROY end here unhandled.
    if (!context) return 0;
    TVTABPROC frame = context->pages[0].procedure;
    switch (msg) {
    case WM_COMMAND: {
        WORD id = LOWORD(wParam);
        // An id of 2101 reaches the current page as 101 with the notification code kept, while ids
        // below 1000, such as IDOK, go to the frame. The page is taken from the current selection
        // and not from the id.
        if (id >= kPageIdStep) {
            WPARAM mapped = MAKEWPARAM(id % kPageIdStep, HIWORD(wParam));
            return CallPage(context, context->current, dialog, msg, mapped, lParam);
        }
        return frame(dialog, msg, wParam, lParam);
    }
    case WM_TVTABSELECT:
        return Answer(dialog, Select(dialog, context, wParam, lParam));
    case WM_DESTROY: {
        // Fonts made at initialisation are two; borrowed ones are one.
        if (context->normalFont != context->boldFont) {
            if (context->normalFont) DeleteObject(context->normalFont);
            if (context->boldFont) DeleteObject(context->boldFont);
        }
        context->normalFont = context->boldFont = nullptr;
        if (context->dialogTemplate) {
            // A modal dialog still holds the lock at this point; the modeless form gave it back
            // after creation and cleared the pointer.
            if (context->lockedTemplate) GlobalUnlock(context->dialogTemplate);
            GlobalFree(context->dialogTemplate);
        }
        // Cleared so that FreeLeftTemplate finds nothing to free a second time.
        context->dialogTemplate = nullptr;
        context->lockedTemplate = nullptr;
        // The frame sees WM_DESTROY while the context is still attached, so it can read page data
        // one last time; the slot is emptied after that.
        INT_PTR r = frame(dialog, msg, wParam, lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return r;
    }
    default:
        return frame(dialog, msg, wParam, lParam);
    }
}

// Steps shared by the modal and the modeless forms; false when the
// templates cannot be merged.
bool Prepare(HINSTANCE module, TVTabPage* pages, int count, int tabHeight, int current, LPARAM parameter,
             TVTabDialog* context) {
    *context = TVTabDialog{};
    context->pages = pages;
    context->count = count;
    context->current = current;
    context->tabHeight = tabHeight;
    context->parameter = parameter;
    if (!pages || count < 2 || !pages[0].procedure || !MergeTemplates(module, context)) return false;
    // A vertical dialog unit is an eighth of the base height: 15 units at a base height of 16 make
    // 30 pixels. This has to follow the merge, which adds the height in dialog units, and precede
    // the strip's painting, which needs pixels.
    context->tabHeight = tabHeight * static_cast<short>(HIWORD(GetDialogBaseUnits())) / 8;
    context->frameProc = FrameDlgProc;
    context->lockedTemplate = GlobalLock(context->dialogTemplate);
    return true;
}

// The block when the dialog never got so far as to be destroyed.
void FreeLeftTemplate(TVTabDialog* context) {
    if (!context->dialogTemplate) return;
    if (context->lockedTemplate) GlobalUnlock(context->dialogTemplate);
    GlobalFree(context->dialogTemplate);
    context->dialogTemplate = nullptr;
    context->lockedTemplate = nullptr;
}

}  // namespace

// The context can live on the stack because the call lasts as long as the dialog. A null current
// starts at page 1; otherwise it is read at the start and receives the last selected page. If
// preparation fails, the result is -1 and current stays as it was.
INT_PTR WINAPI TV_TabDialogBoxParam(HINSTANCE module, HWND owner, TVTabPage* pages, int count, int tabHeight,
                                    int* current, LPARAM parameter) {
    TVTabDialog context;
    if (!Prepare(module, pages, count, tabHeight, current ? *current : 1, parameter, &context)) return -1;
    INT_PTR result = DialogBoxIndirectParamA(module, static_cast<LPCDLGTEMPLATEA>(context.lockedTemplate), owner,
                                             FrameDlgProc, reinterpret_cast<LPARAM>(&context));
    // Does nothing when WM_DESTROY has already freed the block.
    FreeLeftTemplate(&context);
    if (current) *current = context.current;
    return result;
}

INT_PTR WINAPI TV_TabDialogBox(HINSTANCE module, HWND owner, TVTabPage* pages, int count, int tabHeight,
                               int* current) {
    return TV_TabDialogBoxParam(module, owner, pages, count, tabHeight, current, 0);
}

// The dialog keeps the pointer to the caller's context, which must therefore outlive the window.
HWND WINAPI TV_CreateTabDialog(HINSTANCE module, HWND owner, TVTabPage* pages, int count, int tabHeight,
                               int current, TVTabDialog* context) {
    if (!context || !Prepare(module, pages, count, tabHeight, current, 0, context)) return nullptr;
    HWND dialog = CreateDialogIndirectParamA(module, static_cast<LPCDLGTEMPLATEA>(context->lockedTemplate), owner,
                                             FrameDlgProc, reinterpret_cast<LPARAM>(context));
    if (!dialog) {
        FreeLeftTemplate(context);
        return nullptr;
    }
    // Creation has finished with the template, so the lock is given back now, and the cleared
    // pointer keeps WM_DESTROY from unlocking again. The block itself stays until then.
    if (context->lockedTemplate) {
        context->lockedTemplate = nullptr;
        GlobalUnlock(context->dialogTemplate);
    }
    return dialog;
}

void WINAPI TV_DestroyTabDialog(HWND dialog) {
    if (IsWindow(dialog)) DestroyWindow(dialog);
}

// Translates a template's id into the one in the merged dialog: 101 with the key of page 2 gives
// 2101. The frame's key and an unknown key leave the id as it is. If pages share a template, the
// first of them wins.
int WINAPI TV_TabGetID(HWND dialog, WORD id, LPCSTR key) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context) return 0;
    for (LONG k = 0; k < context->count; ++k)
        if (context->pages[k].dialogTemplate && SameKey(context->pages[k].dialogTemplate, key))
            return static_cast<WORD>(id + k * kPageIdStep);
    return id;
}

int WINAPI TV_EnableTab(HWND dialog, int page, BOOL enable) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context) return 0;
    if (page < 0 || page >= context->count) return 0;
    // The strip reads this flag for the label's colour and for deciding whether a click or arrow
    // key may go to the page.
    context->pages[page].enabled = enable;
    for (LONG i = 0; i < context->pageControlCount; ++i) {
        WORD id = context->pageControlIds[i];
        if (id / kPageIdStep != page) continue;
        if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, enable);
    }
    LONG any = 0;
    // Entry 0 is left out, so the strip is disabled once no page is enabled, whatever the frame's
    // own flag says.
    for (LONG i = 1; i < context->count; ++i) any |= context->pages[i].enabled;
    if (HWND strip = GetDlgItem(dialog, context->stripId)) {
        EnableWindow(strip, any != 0);
        InvalidateRect(strip, nullptr, FALSE);
        UpdateWindow(strip);
    }
    return 1;
}

LPCSTR WINAPI TV_TabName(HWND dialog, int page) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context || page < 0 || page >= context->count) return nullptr;
    return context->pages[page].label;
}

int WINAPI TV_IsTabEnabled(HWND dialog, int page) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context || page < 0 || page >= context->count) return 0;
    return context->pages[page].enabled;
}

LONG_PTR WINAPI TV_TabGetUserData(HWND dialog, int page) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context || page < 0 || page >= context->count) return 0;
    return context->pages[page].userValue;
}

LONG_PTR WINAPI TV_TabGetCurrentUserData(HWND dialog) {
    TVTabDialog* context = ContextOf(dialog);
    if (!context) return 0;
    // The callee checks the range of current, so no check is needed here.
    return TV_TabGetUserData(dialog, context->current);
}
