// The numeric box: a digits-only edit field with spin arrows, keeping an
// unsigned value inside a range with a step size.
#include "core32_internal.h"

#include <cstdint>
#include <string>

namespace {

// Offsets of the box's extra data.
constexpr int kValue = 0;
constexpr int kStep = 4;
constexpr int kMinimum = 8;
constexpr int kMaximum = 12;
// The edit's former window procedure, read and written pointer-sized: where pointers take eight
// bytes it fills offsets 16 to 23, so it has to stay the last field or the ones behind it must
// move.
constexpr int kEditProc = 16;

constexpr int kEditId = 1;
constexpr int kSpinId = 2;
constexpr UINT kSetRange = NBM_SETRANGE;
constexpr LRESULT kDialogCode = 0x81;  // arrow keys and characters

// The cast keeps the bit pattern, so a maximum of 0xFFFFFFFF goes into the window long as -1 and
// comes back unchanged.
DWORD Field(HWND box, int offset) { return static_cast<DWORD>(GetWindowLongA(box, offset)); }
void SetField(HWND box, int offset, DWORD value) { SetWindowLongA(box, offset, static_cast<LONG>(value)); }

HWND Edit(HWND box) { return CORE_ChildById(box, kEditId); }

void Beep() { MessageBeep(0); }

// With the whole text selected, the next digit typed replaces the number instead of being added to
// it.
void SelectAllAndFocus(HWND edit) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

// Setting the text makes the edit send EN_UPDATE and EN_CHANGE to the box, so CheckText sees
// numbers written here just as it sees typed ones.
void SetNumber(HWND edit, DWORD value) { SetWindowTextA(edit, std::to_string(value).c_str()); }

// Steps compare as signed numbers, so before a range is set (maximum
// 0xFFFFFFFF, that is -1) every step up is refused.
void Step(HWND box, bool up) {
    const int32_t value = static_cast<int32_t>(Field(box, kValue));
    const int32_t step = static_cast<int32_t>(Field(box, kStep));
    // The sum is taken in 64 bits so that a step near the 32-bit limits cannot wrap round and pass
    // the range test. A step that would overshoot is refused, not shortened: with range 1 to 10,
    // step 3 and value 9, stepping up gives 12, beeps and leaves 9.
    const int64_t next = up ? int64_t{value} + step : int64_t{value} - step;
    if (up && next > static_cast<int32_t>(Field(box, kMaximum))) return Beep();
    if (!up && next < static_cast<int32_t>(Field(box, kMinimum))) return Beep();
    HWND edit = Edit(box);
    // kValue is not written here; the EN_CHANGE that follows the new text makes CheckText store
    // it.
    SetNumber(edit, static_cast<DWORD>(static_cast<int32_t>(next)));
    SelectAllAndFocus(edit);
}

// The field's text as an unsigned number; numbers beyond 32 bits read as
// 0x100000000 so that they count as above any maximum.
bool ReadNumber(HWND edit, uint64_t& number) {
    const int length = GetWindowTextLengthA(edit);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), length + 1)));
    // An emptied field is no number, so deleting the last digit ends in the beep of CheckText
    // while kValue keeps the last accepted number.
    if (text.empty()) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        // Holding the number at this mark after each digit keeps the 64-bit product from
        // overflowing however long the text is; once reached, further digits cannot bring it back
        // into range.
        if (number > 0xFFFFFFFFull) number = 0x100000000ull;
    }
    return true;
}

// Runs on each EN_CHANGE and is the place where text becomes the box's value. Text that is no
// number is left standing with a beep, and a number in range is stored.
void CheckText(HWND box) {
    HWND edit = Edit(box);
    uint64_t number = 0;
    if (!ReadNumber(edit, number)) {
        Beep();
        SelectAllAndFocus(edit);
        return;
    }
    // The limits compare unsigned here, unlike in Step, so with the initial maximum of 0xFFFFFFFF
    // a typed 4294967295 is still accepted.
    const DWORD minimum = Field(box, kMinimum), maximum = Field(box, kMaximum);
    if (number >= minimum && number <= maximum) {
        SetField(box, kValue, static_cast<DWORD>(number));
        return;
    }
    // A number out of range is replaced by the nearer limit: 75 in a range of 1 to 50 becomes 50.
    // The new text brings EN_CHANGE back into this function, and that nested run stores the limit.
    SetNumber(edit, number < minimum ? minimum : maximum);
    Beep();
    SelectAllAndFocus(edit);
}

// The former procedure is kept in the box, not in the edit, so it is looked up through the parent;
// without one the message goes to the default procedure.
LRESULT CallEdit(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND box = GetParent(edit);
    auto proc = reinterpret_cast<WNDPROC>(box ? GetWindowLongPtrA(box, kEditProc) : 0);
    return proc ? CallWindowProcA(proc, edit, msg, wParam, lParam) : DefWindowProcA(edit, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK NBOXEDIT_WndProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE:
        return kDialogCode;
    case WM_KEYDOWN:
        if (wParam == VK_UP) {
            Step(GetParent(edit), true);
        } else if (wParam == VK_DOWN) {
            Step(GetParent(edit), false);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_CHAR:
        // Other characters are swallowed before the edit sees them, control characters such as
        // Ctrl+V (0x16) included. Text that arrives by another way, such as WM_SETTEXT, is judged
        // by CheckText instead.
        if (!((wParam >= '0' && wParam <= '9') || wParam == '\t' || wParam == '\r' || wParam == '\b')) return 0;
        break;
    default:
        break;
    }
    return CallEdit(edit, msg, wParam, lParam);
}

LRESULT CALLBACK NUMBOX_WndProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        SetField(box, kValue, 0);
        SetField(box, kStep, 1);
        SetField(box, kMinimum, 0);
        SetField(box, kMaximum, 0xFFFFFFFFu);
        RECT rc;
        GetClientRect(box, &rc);
        const int w = rc.right, h = rc.bottom;
        HINSTANCE instance = CORE_Instance();
        // The edit ends 15 pixels before the right border and the arrows take the last 14, which
        // leaves a gap of one: in a box 80 wide the edit covers 0 to 64 and the arrows 66 to 79.
        HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 0, w - 15, h,
                                    box, reinterpret_cast<HMENU>(kEditId), instance, nullptr);
        if (!edit) return -1;
        if (HWND parent = GetParent(box)) {
            if (LRESULT font = SendMessageA(parent, WM_GETFONT, 0, 0)) SendMessageA(edit, WM_SETFONT, font, FALSE);
        }
        // The old procedure must be stored before the new one is set, because NBOXEDIT_WndProc
        // hands messages on through this field.
        SetWindowLongPtrA(box, kEditProc, GetWindowLongPtrA(edit, GWLP_WNDPROC));
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NBOXEDIT_WndProc));
        if (!CreateWindowExA(0, "TVMicroScrollBar", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | MSS_VERTICAL, w - 14, 0,
                             14, h, box, reinterpret_cast<HMENU>(kSpinId), instance, nullptr))
            return -1;
        return 0;
    }
    case kSetRange:
        SetField(box, kStep, static_cast<DWORD>(wParam));
        // Both limits travel in one lParam and are therefore 16 bits wide: 0x00640001 means 1 to
        // 100. The current value and text are not checked against the new range until the text
        // changes.
        SetField(box, kMinimum, LOWORD(lParam));
        SetField(box, kMaximum, HIWORD(lParam));
        return 1;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case EM_SETSEL:
    case EM_LIMITTEXT:
        // To its owner the box behaves like an edit: its text lives in the child, and a WM_SETTEXT
        // sent to the box passes through CheckText by way of EN_CHANGE.
        return SendMessageA(Edit(box), msg, wParam, lParam);
    case WM_ENABLE:
        SendMessageA(CORE_ChildById(box, kSpinId), msg, wParam, lParam);
        return SendMessageA(Edit(box), msg, wParam, lParam);
    case WM_SETFOCUS:
        SelectAllAndFocus(Edit(box));
        return 1;
    case WM_GETDLGCODE:
        return kDialogCode;
    case WM_VSCROLL:
        // Codes 0 and 1 are line up and line down. Other codes, such as the end of a scroll, write
        // the last accepted value back, which also replaces text that CheckText had refused.
        if (LOWORD(wParam) == 0) {
            Step(box, true);
        } else if (LOWORD(wParam) == 1) {
            Step(box, false);
        } else {
            HWND edit = Edit(box);
            SetNumber(edit, Field(box, kValue));
            SendMessageA(edit, EM_SETSEL, 0, -1);
        }
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId) {
            if (HIWORD(wParam) == EN_CHANGE) {
                CheckText(box);
            } else if (HIWORD(wParam) == EN_UPDATE) {
                // The notice is packed the 16-bit way: the control id alone in wParam, the low
                // half of the handle and EN_UPDATE (0x0400) in lParam. EN_UPDATE comes before
                // EN_CHANGE, so the parent hears of the new text before CheckText has judged it.
                const WORD handle = static_cast<WORD>(reinterpret_cast<UINT_PTR>(box) & 0xFFFF);
                SendMessageA(GetParent(box), WM_COMMAND, static_cast<WPARAM>(CORE_ControlId(box)),
                             MAKELONG(handle, 0x0400));
            }
        }
        return 1;
    default:
        return DefWindowProcA(box, msg, wParam, lParam);
    }
}
