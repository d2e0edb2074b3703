// Message boxes on the desktop. Without a desktop the window manager answers
// each box by its default button (tests set their own answers); a user at a
// desktop reads the box and chooses: the box becomes a dialog built in
// memory, its text above a row of buttons, the default button focused.
#include "present/msgbox.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::present {

namespace {

struct Button {
    int id;
    const char* label;
};

std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

// The template in memory: words, strings as UTF-16 (code page 1252 text
// widened byte by byte keeps its Latin-1 part), items on 4-byte bounds.
class TemplateWriter {
public:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const std::string& s) {
        for (unsigned char c : s) Word(c);
        Word(0);
    }
    void Align() {
        if (words_.size() % 2) Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const std::string& text) {
        Align();
        Dword(style);
        Dword(0);
        for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
        Word(id);
        Word(0xFFFF);
        Word(cls);
        Text(text);
        Word(0);
    }
    WORD* Data() { return words_.data(); }

private:
    std::vector<WORD> words_;
};

struct Answer {
    std::vector<Button> buttons;
    int defaultId = IDOK;
};

bool Has(const Answer& a, int id) {
    return std::any_of(a.buttons.begin(), a.buttons.end(), [id](const Button& b) { return b.id == id; });
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const auto* a = reinterpret_cast<const Answer*>(lParam);
        if (HWND def = GetDlgItem(dialog, a->defaultId)) SetFocus(def);
        return FALSE;
    }
    case WM_COMMAND: {
        const auto* a = reinterpret_cast<const Answer*>(GetWindowLongPtrA(dialog, DWLP_USER));
        int id = LOWORD(wParam);
        if (!a || HIWORD(wParam) != BN_CLICKED) return FALSE;
        // Escape and the close box are Cancel where there is one, else OK
        // of a box with OK alone.
        if (id == IDCANCEL && !Has(*a, IDCANCEL)) {
            if (a->buttons.size() != 1 || a->buttons[0].id != IDOK) return TRUE;
            id = IDOK;
        }
        if (Has(*a, id)) EndDialog(dialog, id);
        return TRUE;
    }
    case WM_CLOSE: SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int ShowMessageBox(const platform::user::MessageBoxRecord& box) {
    Answer answer;
    answer.buttons = ButtonsOf(box.type);
    const std::size_t def = std::min<std::size_t>((box.type & MB_DEFMASK) >> 8, answer.buttons.size() - 1);
    answer.defaultId = answer.buttons[def].id;

    // The text in lines, each cut to the box's width (dialog units: a
    // character is about 4 wide and 8 high).
    constexpr int kCharWidth = 4, kLineHeight = 8, kMaxChars = 70, kButtonWidth = 50, kButtonGap = 6, kMargin = 7;
    int lines = 0, widest = 0;
    std::size_t at = 0;
    while (at <= box.text.size()) {
        std::size_t end = box.text.find('\n', at);
        if (end == std::string::npos) end = box.text.size();
        std::size_t length = end - at;
        if (length && box.text[end - 1] == '\r') --length;
        lines += std::max<int>(1, static_cast<int>((length + kMaxChars - 1) / kMaxChars));
        widest = std::max<int>(widest, static_cast<int>(std::min<std::size_t>(length, kMaxChars)));
        at = end + 1;
    }
    const int buttons = static_cast<int>(answer.buttons.size());
    const int rowWidth = buttons * kButtonWidth + (buttons - 1) * kButtonGap;
    const int textWidth = std::max(widest * kCharWidth + kCharWidth, rowWidth);
    const int width = textWidth + 2 * kMargin;
    const int textHeight = lines * kLineHeight;
    const int height = kMargin + textHeight + kMargin + 14 + kMargin;

    TemplateWriter t;
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    t.Dword(0);
    t.Word(static_cast<WORD>(1 + buttons));
    for (short v : {short(0), short(0), static_cast<short>(width), static_cast<short>(height)}) t.Word(static_cast<WORD>(v));
    t.Word(0);  // no menu
    t.Word(0);  // the dialog class
    t.Text(box.caption);
    t.Word(8);
    t.Text("MS Sans Serif");
    t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMargin, kMargin, static_cast<short>(textWidth),
           static_cast<short>(textHeight), 0xFFFF, 0x0082, box.text);
    int x = (width - rowWidth) / 2;
    for (const Button& b : answer.buttons) {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == answer.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.Item(style, static_cast<short>(x), static_cast<short>(kMargin + textHeight + kMargin), kButtonWidth, 14,
               static_cast<WORD>(b.id), 0x0080, b.label);
        x += kButtonWidth + kButtonGap;
    }
    HWND owner = box.owner && IsWindow(box.owner) ? box.owner : GetActiveWindow();
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.Data()), owner, &BoxProc,
                                              reinterpret_cast<LPARAM>(&answer));
    return r > 0 ? static_cast<int>(r) : answer.defaultId;
}

}  // namespace platform::present
