// Dialog boxes: templates, creation, DefDlgProc and the modal loop.
#include "controls.h"
#include "state.h"

#include <platform/gdi.h>
#include <platform/kernel.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform::user::controls {

namespace {

// Builds dialog boxes from binary templates, handles their messages and runs modal ones.
// ParseTemplate decodes the template, and CreateFromTemplate converts dialog units to pixels,
// creates the window and its controls and sends WM_INITDIALOG; RunModal then pumps messages until
// EndDialog marks the dialog as ended. DefDlgProcA offers a message to the application's dialog
// procedure first and falls back to DefaultDialogMessage. They share one DialogInfo per dialog
// handle, used under Locked and erased at WM_NCDESTROY. Locks are released before messages are
// sent to controls, and handles are checked again after calls that may destroy the dialog.
struct DialogInfo {
    // The font WM_SETFONT gave, which WM_GETFONT reports. It is not deleted through this field.
    HFONT font = nullptr;
    int baseX = 8;  // pixels for 4 horizontal dialog units
    int baseY = 16;  // pixels for 8 vertical dialog units
    HFONT ownedFont = nullptr;  // made from the template; deleted with the dialog
    // Id of the default push button; 0 means there is none.
    WORD defId = 0;
    // Where the focus returns on activation. The control may be gone or disabled by then, so
    // RestoreFocus checks it first.
    HWND savedFocus = nullptr;
    bool modal = false;
    // Set by EndDialog and tested by RunModal before it waits for a message; the window still
    // exists at that point.
    bool ended = false;
    INT_PTR result = 0;
};

std::unordered_map<HWND, DialogInfo>& Infos() {
    // Allocated once and never destroyed, so the map still works for windows torn down during
    // static destruction.
    static auto* m = new std::unordered_map<HWND, DialogInfo>;
    return *m;
}

// The pointer is good while the lock is held: WM_NCDESTROY erases the entry it points to.
DialogInfo* InfoOf(HWND dlg) {
    auto it = Infos().find(dlg);
    return it == Infos().end() ? nullptr : &it->second;
}

// Creates the entry with the 8x16 defaults when there is none, as for a WM_SETFONT that arrives
// before CreateFromTemplate has filled it in.
DialogInfo& EnsureInfo(HWND dlg) { return Infos()[dlg]; }

// ---- Templates -----------------------------------------------------------------

class TemplateReader {
public:
    // Reads the template in place without copying it. A read past the end sets a failure that
    // lasts: later reads give 0, so callers can read a whole run of fields and test Ok() once.
    TemplateReader(const BYTE* p, std::size_t size) : p_(p), size_(size) {}
    bool Ok() const { return ok_; }
    WORD Word() {
        if (!Need(2)) return 0;
        WORD w;
        // Copied bytewise, because a word may sit at an odd address.
        std::memcpy(&w, p_ + pos_, 2);
        pos_ += 2;
        return w;
    }
    DWORD Dword() {
        // The low word comes first. Two statements fix the order of the reads.
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    BYTE Byte() { return Need(1) ? p_[pos_++] : 0; }
    std::string Text() {
        std::string s;
        while (ok_) {
            // A failed read also gives 0 and so ends the text like its terminator.
            WORD w = Word();
            if (!w) break;
            s += FromUtf16(w);
        }
        return s;
    }
    // A name or an ordinal (0xFFFF, n); an empty name is "".
    void NameOrOrdinal(std::string& name, WORD& ordinal) {
        ordinal = 0;
        name.clear();
        WORD first = Word();
        if (first == 0xFFFF) {
            ordinal = Word();
            return;
        }
        if (first == 0) return;
        // This word was consumed while looking for the 0xFFFF marker and is already the first
        // character.
        name += FromUtf16(first);
        name += Text();
    }
    // Rounds up from the start of the template, not from the memory address: 18 becomes 20, and 20
    // stays. Overshooting the end is caught by the next read.
    void Align4() { pos_ = (pos_ + 3) & ~std::size_t(3); }
    const BYTE* Here() const { return p_ + pos_; }
    void Skip(std::size_t n) {
        if (Need(n)) pos_ += n;
    }

private:
    bool Need(std::size_t n) {
        // Once ok_ is false it is not set again, even for a shorter read that would fit.
        if (!ok_ || pos_ + n > size_) ok_ = false;
        return ok_;
    }
    const BYTE* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// One control as the template states it, with position and size still in dialog units. A nonzero
// ordinal takes the place of the name beside it.
struct ItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string cls;
    WORD clsOrdinal = 0;
    std::string text;
    WORD textOrdinal = 0;
    // Points into the template, so the template must stay in memory until the control has been
    // created.
    const BYTE* data = nullptr;
    WORD dataSize = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    WORD menuOrdinal = 0;
    std::string cls;
    WORD clsOrdinal = 0;
    std::string title;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    std::string face;
    std::vector<ItemTemplate> items;
};

// Fills `t` from either template format and returns false if the data ends too soon; `t` is then
// partly filled and must not be used.
bool ParseTemplate(const void* data, std::size_t size, DialogTemplate& t) {
    TemplateReader r(static_cast<const BYTE*>(data), size);
    WORD first = r.Word(), second = r.Word();
    // The extended format opens with the words 1 and 0xFFFF. In the older one the same four bytes
    // are the style, so they are joined below: 0x00C0 and 0x80C8 give 0x80C800C0.
    bool extended = first == 1 && second == 0xFFFF;
    WORD count;
    if (extended) {
        r.Dword();  // help id
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = first | (static_cast<DWORD>(second) << 16);
        t.exStyle = r.Dword();
    }
    count = r.Word();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    r.NameOrOrdinal(t.menu, t.menuOrdinal);
    r.NameOrOrdinal(t.cls, t.clsOrdinal);
    t.title = r.Text();
    // The font fields are present only with these style bits; reading them without the bits would
    // shift what follows.
    if (t.style & (DS_SETFONT | DS_FIXEDSYS)) {
        t.pointSize = r.Word();
        if (extended) {
            t.weight = r.Word();
            t.italic = r.Byte();
            r.Byte();  // character set
        }
        t.face = r.Text();
    }
    for (WORD i = 0; i < count && r.Ok(); ++i) {
        // Items start on 4-byte boundaries, whatever length the texts before them had.
        r.Align4();
        ItemTemplate it;
        if (extended) {
            r.Dword();  // help id
            it.exStyle = r.Dword();
            it.style = r.Dword();
        } else {
            // The older format has style before extended style, the extended one the other way
            // round.
            it.style = r.Dword();
            it.exStyle = r.Dword();
        }
        it.x = static_cast<short>(r.Word());
        it.y = static_cast<short>(r.Word());
        it.cx = static_cast<short>(r.Word());
        it.cy = static_cast<short>(r.Word());
        // The id is 32 bits wide in the extended format and 16 in the older one.
        it.id = extended ? r.Dword() : r.Word();
        r.NameOrOrdinal(it.cls, it.clsOrdinal);
        r.NameOrOrdinal(it.text, it.textOrdinal);
        it.dataSize = r.Word();
        if (it.dataSize) {
            // Taken before Skip moves the position past the data.
            it.data = r.Here();
            r.Skip(it.dataSize);
        }
        t.items.push_back(std::move(it));
    }
    return r.Ok();
}

const char* ClassOfOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    // The caller turns an unknown ordinal into a STATIC control.
    default: return nullptr;
    }
}

// The 8-point dialog font measures 6x13 pixels per average character; other
// sizes scale from it. Without a font the system font's 8x16 applies.
void BaseUnitsFor(const DialogTemplate& t, int& bx, int& by) {
    if (!(t.style & (DS_SETFONT | DS_FIXEDSYS)) || t.pointSize == 0 || t.pointSize == 0x7FFF) {
        bx = 8;
        by = 16;
        if (t.pointSize == 0x7FFF || (t.style & DS_FIXEDSYS)) {
            bx = 6;
            by = 13;
        }
        return;
    }
    // Adding 4 before dividing by 8 rounds to nearest: 8 points give 6x13, 9 points 7x15, 10
    // points 8x16. The floor of 1 keeps tiny fonts from collapsing the dialog.
    bx = std::max(1, (t.pointSize * 6 + 4) / 8);
    by = std::max(1, (t.pointSize * 13 + 4) / 8);
}

int Scale(int v, int base, int div) {
    // The product is 64 bits wide so that it cannot overflow. Halves round away from zero on both
    // sides: 7 units at base 6 over 4 are 10.5 and give 11, and -7 gives -11.
    long long p = static_cast<long long>(v) * base;
    return static_cast<int>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

// Creates the dialog hidden, then its font and controls, then lets the application initialise it,
// and shows it last. Returns null if the template is bad, creation fails or the dialog is
// destroyed on the way.
HWND CreateFromTemplate(HINSTANCE inst, const void* data, std::size_t size, HWND parent, DLGPROC proc,
                        LPARAM param, bool modal) {
    DialogTemplate t;
    if (!data || !ParseTemplate(data, size, t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int bx, by;
    BaseUnitsFor(t, bx, by);
    // Kept hidden until WM_INITDIALOG has been handled, so that half-built contents are not seen;
    // the template's own bit is looked at again at the end.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD ex = t.exStyle;
    if (t.style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
    if (t.style & DS_CONTROL) {
        // DS_CONTROL makes the dialog a page inside another one: a child without a caption, whose
        // controls take part in the outer dialog's Tab order.
        style &= ~(WS_CAPTION | WS_SYSMENU | WS_POPUP);
        style |= WS_CHILD;
        ex |= WS_EX_CONTROLPARENT;
    }
    HMENU menu = nullptr;
    if (!(style & WS_CHILD) && (t.menuOrdinal || !t.menu.empty()))
        menu = LoadMenuA(inst, t.menuOrdinal ? MAKEINTRESOURCE(t.menuOrdinal) : t.menu.c_str());
    // The template gives the client size, and the frame, caption and menu are added around it: 200
    // units at base 6 are 300 pixels of client width.
    RECT r{0, 0, Scale(t.cx, bx, 4), Scale(t.cy, by, 8)};
    AdjustWindowRectEx(&r, style, menu != nullptr, ex);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = Scale(t.x, bx, 4), y = Scale(t.y, by, 8);
    HWND owner = parent;
    if (!(style & WS_CHILD) && parent) {
        // An owner must be a top-level window, even if the caller passed one of its children.
        owner = GetAncestor(parent, GA_ROOT);
        if (!(t.style & DS_ABSALIGN)) {
            // The position counts from the parent's client area unless DS_ABSALIGN makes it a
            // screen position.
            POINT p{x, y};
            ClientToScreen(parent, &p);
            x = p.x;
            y = p.y;
        }
    }
    if (t.style & (DS_CENTER | DS_CENTERMOUSE)) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (style & WS_CHILD) GetClientRect(parent, &area);
        // Centring replaces the position worked out above and uses the outer size, frame included.
        x = area.left + (area.right - area.left - w) / 2;
        y = area.top + (area.bottom - area.top - h) / 2;
    }
    const char* cls = t.clsOrdinal ? nullptr : (t.cls.empty() ? "#32770" : t.cls.c_str());
    HWND dlg = CreateWindowExA(ex, cls ? cls : MAKEINTRESOURCE(t.clsOrdinal), t.title.c_str(), style, x, y, w, h,
                               owner, menu, inst, reinterpret_cast<LPVOID>(param));
    if (!dlg) {
        // A menu belongs to its window only once that window exists.
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    // Set after creation, so the application's procedure does not see the messages sent while the
    // window was being created; DefDlgProcA finds no procedure and uses the defaults.
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    {
        Locked lock;
        DialogInfo& info = EnsureInfo(dlg);
        info.baseX = bx;
        info.baseY = by;
        info.modal = modal;
    }
    HFONT font = nullptr;
    if ((t.style & DS_SETFONT) && t.pointSize && t.pointSize != 0x7FFF) {
        // A negative height asks for character height. At 96 pixels per inch 8 points give (768 +
        // 36) / 72, which is 11.
        font = CreateFontA(-Scale(t.pointSize, 96, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, t.face.c_str());
        if (font) {
            SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            Locked lock;
            // From here on WM_NCDESTROY deletes the font.
            if (DialogInfo* info = InfoOf(dlg)) info->ownedFont = font;
        }
    }
    for (const ItemTemplate& it : t.items) {
        const char* icls = it.clsOrdinal ? ClassOfOrdinal(it.clsOrdinal) : it.cls.c_str();
        if (!icls) icls = "STATIC";
        std::string text = it.textOrdinal ? std::string() : it.text;
        // The id travels in the menu argument, as is usual for child windows, and the control's
        // template data arrives as its creation parameter.
        HWND c = CreateWindowExA(it.exStyle | WS_EX_NOPARENTNOTIFY, icls, text.c_str(), it.style | WS_CHILD,
                                 Scale(it.x, bx, 4), Scale(it.y, by, 8), Scale(it.cx, bx, 4), Scale(it.cy, by, 8),
                                 dlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)), inst,
                                 const_cast<BYTE*>(it.data));
        if (!c) {
            // Code run by the control's creation may have destroyed the dialog, and then there is
            // nothing left to undo.
            if (!IsWindow(dlg)) return nullptr;
            if (t.style & DS_NOFAILCREATE) continue;
            // One missing control cancels the whole dialog, unless DS_NOFAILCREATE allows it to be
            // left out. The controls already made go with it.
            DestroyWindow(dlg);
            return nullptr;
        }
        if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (it.textOrdinal && IsWindowOfClass(c, "STATIC")) {
            DWORD type = it.style & SS_TYPEMASK;
            if (type == SS_ICON) {
                // For an icon control the ordinal names an icon resource, not a text.
                HICON icon = LoadIconA(inst, MAKEINTRESOURCE(it.textOrdinal));
                SendMessageA(c, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            }
        }
        // The control itself says whether it is a default button. If several do, the last one in
        // the template wins.
        if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            Locked lock;
            if (DialogInfo* info = InfoOf(dlg)) info->defId = static_cast<WORD>(it.id);
        }
    }
    if (!IsWindow(dlg)) return nullptr;
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // The answer decides about the focus: nonzero asks for it to be set here, 0 means the
    // procedure has placed it.
    LRESULT init = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    if (init) {
        // Looked up again, because the procedure may have enabled, hidden or added controls.
        first = GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (first) {
            {
                Locked lock;
                // Stored first, so that an activation caused by showing the dialog restores the
                // focus to this control.
                if (DialogInfo* info = InfoOf(dlg)) info->savedFocus = first;
            }
            // A child page that is not visible must not take the focus away from the dialog around
            // it.
            if (!(style & WS_CHILD) || IsWindowVisible(dlg)) DialogSetFocus(dlg, first);
        }
    }
    // The procedure may already have shown or destroyed the dialog.
    if ((t.style & WS_VISIBLE) && IsWindow(dlg) && !IsWindowVisible(dlg)) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    return IsWindow(dlg) ? dlg : nullptr;
}

bool FindTemplate(HINSTANCE inst, LPCSTR name, const void*& data, std::size_t& size) {
    HRSRC res = FindResourceA(inst, name, RT_DIALOG);
    if (!res) return false;
    HGLOBAL g = LoadResource(inst, res);
    // The data stays in the loaded module, so the caller has nothing to free and may use it while
    // the module is loaded.
    data = LockResource(g);
    size = SizeofResource(inst, res);
    return data != nullptr;
}

// The brush a dialog's background takes: what WM_CTLCOLORDLG answers.
HBRUSH DialogBrush(HWND dlg, HDC hdc) {
    return reinterpret_cast<HBRUSH>(SendMessageA(dlg, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc),
                                                 reinterpret_cast<LPARAM>(dlg)));
}

bool IsChildControl(HWND dlg, HWND ctl) { return ctl && IsChild(dlg, ctl); }

void RestoreFocus(HWND dlg) {
    HWND target = nullptr;
    {
        Locked lock;
        if (DialogInfo* info = InfoOf(dlg)) target = info->savedFocus;
    }
    // The control's own visible bit is tested, not IsWindowVisible, which would be false for
    // controls of a dialog that is still hidden.
    if (!target || !IsChildControl(dlg, target) || !IsWindowEnabled(target) ||
        !(GetWindowLongA(target, GWL_STYLE) & WS_VISIBLE))
        target = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (target) DialogSetFocus(dlg, target);
}

void SaveFocus(HWND dlg) {
    HWND f = GetFocus();
    // A focus outside the dialog leaves the remembered control as it was.
    if (!IsChildControl(dlg, f)) return;
    Locked lock;
    if (DialogInfo* info = InfoOf(dlg)) info->savedFocus = f;
}

// Messages whose answer is the dialog procedure's own return value rather
// than DWL_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

// What a dialog does when its procedure declines a message. Focus, default button and closing are
// handled here, and the rest goes to DefWindowProcA.
LRESULT DefaultDialogMessage(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        HBRUSH brush = DialogBrush(dlg, reinterpret_cast<HDC>(wParam));
        // Without an answer the background takes the button face colour.
        if (!brush) brush = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
        RECT r;
        GetClientRect(dlg, &r);
        const PaintBridge* p = Painting();
        if (p && p->fillRect && wParam) p->fillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_SHOWWINDOW:
        if (!wParam) SaveFocus(dlg);
        return DefWindowProcA(dlg, msg, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(dlg);
        else if (!IsIconic(dlg))
            RestoreFocus(dlg);
        // DefWindowProcA is left out here because it would give the focus to the dialog window
        // itself instead of a control.
        return 0;
    case WM_SETFOCUS: RestoreFocus(dlg); return 0;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dlg, IDCANCEL);
        // Closing acts as a press of Cancel and leaves the rest to the procedure. A disabled
        // Cancel button blocks it; a missing one does not.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NCDESTROY: {
        HFONT owned = nullptr;
        {
            Locked lock;
            if (DialogInfo* info = InfoOf(dlg)) owned = info->ownedFont;
            // The entry goes while the lock is held. A modal loop that finds no entry afterwards
            // takes the dialog as finished.
            Infos().erase(dlg);
        }
        if (owned) DeleteObject(owned);
        return DefWindowProcA(dlg, msg, wParam, lParam);
    }
    case WM_SETFONT: {
        Locked lock;
        EnsureInfo(dlg).font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        Locked lock;
        DialogInfo* info = InfoOf(dlg);
        return reinterpret_cast<LRESULT>(info ? info->font : nullptr);
    }
    case DM_GETDEFID: {
        Locked lock;
        DialogInfo* info = InfoOf(dlg);
        // The high word marks the answer as valid, and the low word is the id.
        if (info && info->defId) return MAKELONG(info->defId, DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        HWND oldBtn = nullptr, newBtn = GetDlgItem(dlg, static_cast<int>(wParam));
        {
            Locked lock;
            DialogInfo& info = EnsureInfo(dlg);
            if (info.defId) oldBtn = GetDlgItem(dlg, info.defId);
            // The new id is stored before the buttons are restyled, and the lock ends first
            // because restyling sends messages.
            info.defId = static_cast<WORD>(wParam);
        }
        // A button is changed only if it reports itself as the default, so other controls with
        // this id keep their style.
        if (oldBtn && oldBtn != newBtn && (SendMessageA(oldBtn, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SendMessageA(oldBtn, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (newBtn && (SendMessageA(newBtn, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(newBtn, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: {
        HWND target;
        // With a nonzero low word wParam is the control itself. Otherwise it is a direction, and
        // nonzero means the previous control.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
        if (target && IsChildControl(dlg, target)) DialogSetFocus(dlg, target);
        return 0;
    }
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: return DefWindowProcA(dlg, msg, wParam, lParam);
    default: return DefWindowProcA(dlg, msg, wParam, lParam);
    }
}

LRESULT CALLBACK DialogClassProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(dlg, msg, wParam, lParam);
}

// The modal dialogs whose loops run on this thread, innermost last.
thread_local std::vector<HWND> t_modalDialogs;

// What a modal dialog's loop does with a message before dispatching it:
// the message filter, then the dialog's keyboard handling.
bool ModalLoopTakes(HWND dlg, MSG& m) {
    if (CallMsgFilterA(&m, MSGF_DIALOGBOX)) return true;
    // The filter may have run code that destroyed the dialog.
    return IsWindow(dlg) && IsDialogMessageA(dlg, &m);
}

// Returns what EndDialog was given, or -1 if the dialog vanished or the loop stopped without it.
// The owner is disabled for that time.
INT_PTR RunModal(HWND dlg, HWND owner) {
    t_modalDialogs.push_back(dlg);
    struct Leave {
        // Pops the dialog on every way out, so the stack matches the loops that are still running.
        ~Leave() { t_modalDialogs.pop_back(); }
    } leave;
    bool endedEarly;
    {
        Locked lock;
        DialogInfo* info = InfoOf(dlg);
        endedEarly = !info || info->ended;
    }
    // An owner that was already disabled is not enabled at the end either.
    bool reenable = owner && IsWindowEnabled(owner) && !endedEarly;
    if (reenable) EnableWindow(owner, FALSE);
    // A dialog that ended in WM_INITDIALOG is never shown.
    if (!endedEarly && IsWindow(dlg) && !IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
    bool idleMsg = !(GetWindowLongA(dlg, GWL_STYLE) & DS_NOIDLEMSG);
    MSG m;
    INT_PTR result = -1;
    for (;;) {
        {
            Locked lock;
            // Tested before waiting: an end set in WM_INITDIALOG or by the last message must not
            // leave the loop blocked in GetMessageA.
            DialogInfo* info = InfoOf(dlg);
            if (!info || info->ended) {
                if (info) result = info->result;
                break;
            }
        }
        // The queue is empty, so the owner is told before the loop blocks.
        if (idleMsg && owner && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
            SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT was meant for the thread's main loop and is posted again so that the outer
            // loop ends too.
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!ModalLoopTakes(dlg, m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The owner is enabled before the dialog goes away; a disabled owner could not become active
    // again, and another window would come to the front.
    if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) {
        if (owner && IsWindow(owner) && GetActiveWindow() == dlg) SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}

INT_PTR ModalFromTemplate(HINSTANCE inst, const void* data, std::size_t size, HWND parent, DLGPROC proc,
                          LPARAM param) {
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND dlg = CreateFromTemplate(inst, data, size, owner, proc, param, true);
    // The same -1 also stands for a dialog that was destroyed during its creation.
    if (!dlg) return -1;
    return RunModal(dlg, owner);
}

}  // namespace

void RegisterDialogClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the window slots that hold the dialog procedure and its message result.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    RegisterSystemClass(wc);
}

// Moves the default look between buttons before moving the focus. The stored default id stays as
// it is: with OK as the default, going from Cancel to an edit field makes Cancel plain and OK the
// default again.
void DialogSetFocus(HWND dlg, HWND ctl) {
    // The control describes itself in these bits: plain push button, default push button, or text
    // that can be selected.
    LRESULT code = SendMessageA(ctl, WM_GETDLGCODE, 0, 0);
    // The focused push button answers Enter; elsewhere the dialog's default
    // button shows as the default again.
    WORD defId = 0;
    {
        Locked lock;
        if (DialogInfo* info = InfoOf(dlg)) defId = info->defId;
    }
    HWND focus = GetFocus();
    // The button losing the focus becomes plain if another push button takes over or if it was the
    // default only while focused.
    if (focus && focus != ctl && IsChildControl(dlg, focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) &&
        ((code & DLGC_UNDEFPUSHBUTTON) || GetDlgCtrlID(focus) != defId))
        SendMessageA(focus, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (code & DLGC_UNDEFPUSHBUTTON) {
        HWND def = defId ? GetDlgItem(dlg, defId) : nullptr;
        if (def && def != ctl && (SendMessageA(def, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SendMessageA(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        SendMessageA(ctl, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    } else if (!(code & DLGC_DEFPUSHBUTTON) && defId) {
        HWND def = GetDlgItem(dlg, defId);
        if (def && (SendMessageA(def, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    // Arriving in an edit control selects its whole text, so typing replaces it.
    if (code & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
    SetFocus(ctl);
}

}  // namespace platform::user::controls

namespace platform::user {

bool ModalDialogTakes(MSG& m) {
    // Treats a message as RunModal's loop would, for the innermost modal dialog of this thread.
    // False means the caller still has to dispatch it.
    if (controls::t_modalDialogs.empty()) return false;
    return controls::ModalLoopTakes(controls::t_modalDialogs.back(), m);
}

}  // namespace platform::user

using namespace platform::user;
using namespace platform::user::controls;

LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hDlg)) return 0;
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    if (proc) {
        // Cleared so that a result left by an earlier message is not returned for this one.
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        // The procedure destroyed the dialog, so its result slot can no longer be read.
        if (!IsWindow(hDlg)) return AnswersDirectly(Msg) ? r : 0;
        if (r) return AnswersDirectly(Msg) ? r : GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        // Declined colour messages go on to the default brushes. The other direct answers end
        // here, with -1 asking a list box for its usual key handling.
        if (AnswersDirectly(Msg) && Msg != WM_CTLCOLORDLG && Msg != WM_CTLCOLORSTATIC && Msg != WM_CTLCOLORBTN &&
            Msg != WM_CTLCOLOREDIT && Msg != WM_CTLCOLORLISTBOX && Msg != WM_CTLCOLORSCROLLBAR &&
            Msg != WM_CTLCOLORMSGBOX)
            return Msg == WM_VKEYTOITEM || Msg == WM_CHARTOITEM ? -1 : 0;
    }
    return DefaultDialogMessage(hDlg, Msg, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    // A template in memory comes without a length, so it must be well formed. Half the range
    // serves as the bound because adding a read length to a position below it cannot wrap around.
    return CreateFromTemplate(hInstance, lpTemplate, SIZE_MAX / 2, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    const void* data;
    std::size_t size;
    if (!FindTemplate(hInstance, lpTemplateName, data, size)) return nullptr;
    return CreateFromTemplate(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return ModalFromTemplate(hInstance, hDialogTemplate, SIZE_MAX / 2, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    const void* data;
    std::size_t size;
    if (!FindTemplate(hInstance, lpTemplateName, data, size)) return -1;
    return ModalFromTemplate(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

// Records the result and leaves destruction to RunModal. For a modeless dialog nothing but the
// entry changes, so its creator has to destroy it.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool modal;
    {
        Locked lock;
        DialogInfo& info = EnsureInfo(hDlg);
        info.ended = true;
        info.result = nResult;
        modal = info.modal;
    }
    if (modal) {
        HWND owner = GetWindow(hDlg, GW_OWNER);
        // Enabled before the dialog is hidden, so that activation can pass to the owner.
        if (owner) EnableWindow(owner, TRUE);
        ShowWindow(hDlg, SW_HIDE);
        // Wake the modal loop so that it sees the end.
        PostMessageA(hDlg, WM_NULL, 0, 0);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (!lpRect) return FALSE;
    int bx = 8, by = 16;
    {
        Locked lock;
        DialogInfo* info = InfoOf(hDlg);
        // The conversion needs the dialog's base units, so a window without an entry fails and the
        // rectangle stays unchanged.
        if (!info) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        bx = info->baseX;
        by = info->baseY;
    }
    // Horizontal values use quarters of the base width, vertical ones eighths of the base height:
    // at 6x13 the point (4, 8) becomes (6, 13).
    lpRect->left = Scale(lpRect->left, bx, 4);
    lpRect->right = Scale(lpRect->right, bx, 4);
    lpRect->top = Scale(lpRect->top, by, 8);
    lpRect->bottom = Scale(lpRect->bottom, by, 8);
    return TRUE;
}

