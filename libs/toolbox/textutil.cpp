// Small text utilities: measuring strings, naming temporary files, and
// appending to or cutting an edit control's text.
#include "toolbox_internal.h"

#include <cstring>

#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif

namespace {

// The text must stay shorter than this, which also keeps every real position distinct from the end
// marker below.
constexpr int kEditLimit = 65535;
constexpr WORD kAtEnd = 0xFFFF;

int TextLength(HWND edit) { return static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)); }

// Selects the range and replaces it: equal start and end insert, and an empty text deletes. FALSE
// means that the edit control cannot undo the change.
void Replace(HWND edit, int start, int end, LPCSTR text) {
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

}  // namespace

int WINAPI TV_GetTextExtension(HDC dc, LPCSTR text, int length, LPSIZE size) {
    if (!size) return 0;
    *size = SIZE{0, 0};
    // The size was zeroed first, so a null text measures as 0.
    if (text) GetTextExtentPointA(dc, text, length, size);
    return size->cx;
}

int WINAPI TV_GetCtlTextExtent(HWND control, LPCSTR text, int length, LPSIZE size) {
    if (!size) return 0;
    auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (!font) return 0;
    HDC dc = GetDC(control);
    if (!dc) return 0;
    // A device context does not come with the control's font, so it is selected for measuring and
    // taken out again before the release.
    HGDIOBJ previous = SelectObject(dc, font);
    int width = TV_GetTextExtension(dc, text, length, size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return width;
}

UINT WINAPI TV_GetTempFileName(LPCSTR folder, int, int, LPSTR name) {
    // With 0 as the number, Windows picks a unique name and also creates the file.
    return GetTempFileNameA(folder, "tll", 0, name);
}

int WINAPI TV_EditTextAdd(HWND edit, DWORD position, LPCSTR text) {
    if (!IsWindow(edit)) return 1;
    if (!text) text = "";
    int length = TextLength(edit);
    // Checked before anything is sent, so a refused text leaves the control unchanged.
    if (length + static_cast<int>(std::strlen(text)) >= kEditLimit) return 2;
    WORD at = LOWORD(position);
    int start = at == kAtEnd ? length : at;
    Replace(edit, start, start, text);
    return 0;
}

int WINAPI TV_EditTextDelete(HWND edit, WORD start, WORD end) {
    if (!IsWindow(edit)) return 1;
    int length = TextLength(edit);
    int last = end == kAtEnd ? length : end;
    // Equal ends take this path too and replace an empty range with nothing.
    if (last >= start) {
        Replace(edit, start, last, "");
        return 0;
    }
    // A range that wraps around: the tail from the start goes first, so that
    // the head's removal does not move it.
    Replace(edit, start, length, "");
    Replace(edit, 0, last, "");
    return 0;
}
