// The pad window: a grid of push buttons showing the names placed on them;
// a click hands the name's text to the host.
#include "keypad_internal.h"

#include "tvtoolbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tvkeypad {

namespace {

constexpr char kPadClass[] = "Button_Palette:CHILD";

int Frame() { return ::GetSystemMetrics(SM_CXFRAME); }
int Border() { return ::GetSystemMetrics(SM_CXBORDER); }

// The size the grid should have now. The button array keeps the size it was made with in
// previousCapacity, and loops over the array must use that one.
int Capacity(const PadState& s) { return s.rows * s.columns; }

// Null for an index outside the array, for a pad without buttons and for a slot whose window could
// not be created, so callers test the result.
HWND Button(PadState& s, int index) {
    return s.buttons && index >= 0 && index < s.previousCapacity ? s.buttons[index] : nullptr;
}

// One pixel is added to the rounded-down share so that a row leaves no gap at the right: 640 over
// 15 columns gives 42 + 1, and 15 * 43 is 645. At least one column is assumed, which keeps the
// division from failing.
int ButtonWidth(BPstruct* bp) {
    PadState& s = State(bp);
    int width = s.configMode ? s.width - 4 * Border() : s.width;
    return width / std::max(s.columns, 1) + 1;
}

void DestroyEndScrolls(PadState& s) {
    if (s.scrollLeft) ::DestroyWindow(s.scrollLeft);
    if (s.scrollRight) ::DestroyWindow(s.scrollRight);
    // Nulled so that a second call does nothing; both LayOut and DestroyButtons call this.
    s.scrollLeft = s.scrollRight = nullptr;
}

void DestroyButtons(PadState& s) {
    DestroyEndScrolls(s);
    if (s.buttonsHandle) {
        // Runs over the capacity the array was allocated with, because rows and columns may
        // already hold the new grid's values.
        for (int i = 0; i < s.previousCapacity; ++i)
            if (s.buttons[i]) ::DestroyWindow(s.buttons[i]);
        ::GlobalUnlock(s.buttonsHandle);
        ::GlobalFree(s.buttonsHandle);
    }
    s.buttons = nullptr;
    s.buttonsHandle = nullptr;
    // With 0 here the loops over the buttons end at once and Button returns null until
    // CreateButtons has run again.
    s.previousCapacity = 0;
}

// Subclass procedure of the pad's buttons. It finds the original procedure through the parent's
// record, so a button whose pad has no record falls back to the default handling.
LRESULT CALLBACK ButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND pad = ::GetParent(hWnd);
    BPstruct* bp = RecordOf(pad);
    WNDPROC super = bp ? State(bp).buttonProc : nullptr;
    // Posted and not sent, so that the button finishes the click first; the pad then gives the
    // focus back to the host.
    if (message == WM_LBUTTONUP) ::PostMessageA(pad, WM_LBUTTONUP, wParam, lParam);
    // Puts the plain push-button style back, so that a button does not keep the default-button
    // border after losing the focus.
    if (message == WM_KILLFOCUS) ::PostMessageA(hWnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (!super) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    return ::CallWindowProcA(super, hWnd, message, wParam, lParam);
}

// Builds the whole grid anew and returns the number of slots, or 0 when the memory could not be
// had. A slot may still be null if its window failed.
int CreateButtons(BPstruct* bp, bool visible) {
    PadState& s = State(bp);
    DestroyButtons(s);
    s.columns = std::max(s.columns, 1);
    int n = Capacity(s);
    s.buttonsHandle = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HWND) * static_cast<size_t>(n));
    if (!s.buttonsHandle) return 0;
    // The block stays locked until DestroyButtons, which keeps s.buttons valid for that whole
    // time.
    s.buttons = static_cast<HWND*>(::GlobalLock(s.buttonsHandle));
    s.previousCapacity = n;
    int w = ButtonWidth(bp);
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            // Ids follow this index row by row, and PositionKey turns them back into places: with
            // 8 columns, row 1 and column 0 give index 8, which is "B1".
            int index = r * s.columns + c;
            HWND b = ::CreateWindowExA(WS_EX_ACCEPTFILES, "button", "", WS_CHILD | BS_PUSHBUTTON, -1 + c * w,
                                       r * kButtonHeight, w, kButtonHeight, bp->pad,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstButtonId + index)),
                                       bp->hostInstance, nullptr);
            s.buttons[index] = b;
            if (!b) continue;
            auto old = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc)));
            // ButtonProc must never be stored as the original, or it would call itself without
            // end. One value serves the grid, since its buttons share one window class.
            if (old != &ButtonProc) s.buttonProc = old;
            // The narrow layout asks for hidden buttons and then shows only those that fit.
            if (visible) ::ShowWindow(b, SW_SHOW);
        }
    }
    PutNames(bp);
    return n;
}

// A scroll button is as wide as a grid button is high and spans every row.
HWND MakeEndScroll(BPstruct* bp, const char* text, int id, int x) {
    PadState& s = State(bp);
    HWND b = ::CreateWindowExA(0, "button", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 0, kButtonHeight,
                               s.rows * kButtonHeight, bp->pad, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               bp->hostInstance, nullptr);
    if (b) SubclassButton(b);
    return b;
}

// Carries out a finished click. A button counts as named only if its place has a name and that
// name has a text; a plain click on any other button does nothing.
void ButtonAction(BPstruct* bp, int id, bool doubleClick) {
    PadState& s = State(bp);
    std::string key = PositionKey(bp, id);
    std::string name, text;
    // The high bit means the key is down at this moment, which for a single click is after the
    // double-click time has run out.
    bool modified = (::GetKeyState(VK_SHIFT) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000) || doubleClick;
    if (LookUp(&s.pos, key, &name) && LookUp(&s.descr, name, &text)) {
        if (modified) {
            // Done before the host is told, because SendMessage returns only after the host has
            // dealt with the command.
            ClearShiftAlt();
            s.preselect = 1;
            s.preselectName = name;
            ::SendMessageA(bp->host, WM_COMMAND, IDM_BUTTON_PAD, 0);
        } else {
            // The message carries a plain pointer to writable, zero-ended text. The copy may be
            // local because SendMessage waits for the host.
            std::vector<char> copy(text.begin(), text.end());
            copy.push_back('\0');
            ::SendMessageA(bp->host, WM_BP_RUNMACRO, 1, reinterpret_cast<LPARAM>(copy.data()));
        }
    } else if (modified) {
        s.preselect = 0;
        ::SendMessageA(bp->host, WM_COMMAND, IDM_BUTTON_PAD, 0);
    }
}

void HandleId(BPstruct* bp, int id, bool doubleClick) {
    PadState& s = State(bp);
    // Cleared before acting, since the host may handle messages inside the call, and a click
    // arriving then has to start a new wait.
    s.clickPending = false;
    if (id >= kFirstButtonId && id < kFirstButtonId + Capacity(s)) {
        ButtonAction(bp, id, doubleClick);
    } else if (id == kScrollRightId) {
        // The last start still fills four places: with 15 columns it stops at 12, which shows 12
        // to 15. doubleClick is not looked at here, so two quick presses move one column.
        if (s.firstVisible < s.columns - 3) {
            ++s.firstVisible;
            LayOut(bp);
        }
    } else if (id == kScrollLeftId) {
        // Columns are counted from 1 here, so 1 is the leftmost start.
        if (s.firstVisible > 1) {
            --s.firstVisible;
            LayOut(bp);
        }
    }
}

// Tells single from double clicks. The first click only starts the timer; then either WM_TIMER
// finishes it as a single click or a second click arrives and decides here.
void OnClick(BPstruct* bp, int id) {
    PadState& s = State(bp);
    if (!s.clickPending) {
        s.pendingId = id;
        s.clickPending = true;
        ::SetTimer(bp->pad, kClickTimer, ::GetDoubleClickTime(), nullptr);
        return;
    }
    ::KillTimer(bp->pad, kClickTimer);
    if (id == s.pendingId) {
        HandleId(bp, id, true);
    } else {
        // Another button within the double-click time: the first is dropped.
        s.pendingId = id;
        // The second button acts at once and leaves nothing pending, so a third click starts a new
        // wait.
        HandleId(bp, id, false);
    }
}

// Ends a drag on the pad: with trash set the dragged button loses its name, otherwise the dropped
// name goes on the target button.
void OnDropFiles(BPstruct* bp, HDROP drop) {
    PadState& s = State(bp);
    char name[512] = {};
    // Takes only the first dropped item, and takes it before DragFinish releases the handle.
    UINT n = ::DragQueryFileA(drop, 0, name, sizeof name);
    ::DragFinish(drop);
    if (n > 0 && name[0]) s.changed = 1;
    if (s.trash) {
        if (s.dragSource) {
            for (int i = 0; i < s.previousCapacity; ++i)
                if (s.buttons[i] == s.dragSource) {
                    // Only the place is removed; the name keeps its text in s.descr.
                    RemoveEntry(&s.pos, PositionKey(bp, kFirstButtonId + i));
                    ::SetWindowTextA(s.buttons[i], "");
                }
        }
    } else if (n > 0 && name[0]) {
        // The slot is tested for null as well, or an empty slot would match a null dragTarget.
        for (int i = 0; i < s.previousCapacity; ++i)
            if (s.buttons[i] && s.buttons[i] == s.dragTarget) PlaceName(bp, s.buttons[i], name);
    }
    // The flag holds for one drop only.
    s.trash = 0;
}

LRESULT CALLBACK PadProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Can be null, as during creation, when the window does not hold its record yet. Each case
    // that uses the record tests it first.
    BPstruct* bp = RecordOf(hWnd);
    switch (message) {
        case WM_CREATE: ::DragAcceptFiles(hWnd, TRUE); return 0;
        case WM_SETFOCUS:
            // wParam is the window that had the focus before.
            if (bp) bp->lastFocus = reinterpret_cast<HWND>(wParam);
            return 0;
        // Nothing is drawn, but the area must be marked valid or WM_PAINT would come again and
        // again.
        case WM_PAINT: ::ValidateRect(hWnd, nullptr); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
        case WM_PARENTNOTIFY: return 0;
        case WM_CLOSE:
            if (bp) {
                // Lists and buttons go while the record can still be reached through the window,
                // and bp->pad is cleared before the window is destroyed.
                DeleteAllLists(bp);
                DestroyButtons(State(bp));
                bp->pad = nullptr;
            }
            ::DestroyWindow(hWnd);
            return 0;
        case WM_GETMINMAXINFO:
            if (bp && State(bp).configMode) {
                auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
                mmi->ptMinTrackSize.x = State(bp).width - 2 * Border();
                // Replaces the value from CalcDimensions, so LayOut compares the pad with this
                // width from now on.
                State(bp).neededWidth = mmi->ptMinTrackSize.x;
                return 0;
            }
            break;
        case WM_COMMAND:
            if (bp) OnClick(bp, LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (bp && wParam == kClickTimer) {
                ::KillTimer(hWnd, kClickTimer);
                // A timer message already in the queue survives KillTimer, so the flag is checked
                // before acting.
                if (State(bp).clickPending) HandleId(bp, State(bp).pendingId, false);
            }
            return 0;
        case WM_LBUTTONUP:
            // Hands the keyboard back to the host after a mouse release on the pad or one of its
            // buttons.
            if (bp && bp->host) ::SetFocus(bp->host);
            return 0;
        case WM_DROPFILES:
            if (bp) OnDropFiles(bp, reinterpret_cast<HDROP>(wParam));
            return 0;
        default: break;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

BOOL RegisterPadClass() {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &PadProc;
    // Room for the record's handle, which CreatePadWindow stores at offset 0.
    wc.cbWndExtra = 4;
    wc.hInstance = Module();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kPadClass;
    return ::RegisterClassA(&wc) != 0;
}

// Makes the pad hidden and with no size; ShowPad measures and shows it later. On failure it
// returns null, with host and mode already set in the record.
HWND CreatePadWindow(BPstruct* bp, HWND host, int mode) {
    PadState& s = State(bp);
    s.configMode = mode == 1 ? 1 : 0;
    bp->host = host;
    HWND pad = ::CreateWindowExA(WS_EX_ACCEPTFILES, kPadClass, "", WS_CHILD | (mode == 1 ? 0 : WS_BORDER), 0, 0, 0, 0,
                                 host, nullptr, Module(), nullptr);
    if (!pad) return nullptr;
    ::SetWindowLongA(pad, 0, static_cast<LONG>(reinterpret_cast<UINT_PTR>(bp->self)));
    bp->pad = pad;
    LOGFONTA lf{};
    lf.lfHeight = 8;
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = 0x21;
    lstrcpyA(lf.lfFaceName, "Ms Sans Serif");
    // Used for measuring and for the buttons alike, and owned by the state until DestroyPadWindow
    // deletes it.
    s.font = ::CreateFontIndirectA(&lf);
    return pad;
}

void DestroyPadWindow(BPstruct* bp) {
    PadState& s = State(bp);
    ::KillTimer(bp->pad, kClickTimer);
    // The buttons go before the font, since they were told to draw with it.
    DestroyButtons(s);
    if (s.font) ::DeleteObject(s.font);
    s.font = nullptr;
    DeleteAllLists(bp);
    // The window may already be gone, for instance together with its parent.
    if (bp->pad && ::IsWindow(bp->pad)) ::DestroyWindow(bp->pad);
    bp->pad = nullptr;
}

// Turns a button id into its place, a row letter and a column number. With 8 columns the tenth
// button has index 10: 10 / 8 is 1, the rest is 2, so the result is "B2".
std::string PositionKey(BPstruct* bp, int id) {
    PadState& s = State(bp);
    int index = id - (kFirstButtonId - 1);
    int columns = std::max(s.columns, 1);
    int row = index / columns;
    int column = index % columns;
    // A rest of 0 means the last column of a row whose number the division already gave: index 8
    // of 8 columns is "A8", not "B0".
    if (column == 0) column = columns;
    else row += 1;
    char key[8];
    wsprintfA(key, "%c%d", 'A' + row - 1, column);
    return key;
}

// Needs bp->pad, whose device context measures the letter "n" in the button font. ShowPad calls
// this first because the other steps use the width and height set here.
void CalcDimensions(HWND host, BPstruct* bp) {
    PadState& s = State(bp);
    RECT rc{};
    ::GetClientRect(host, &rc);
    s.x = -1;
    s.width = rc.right - rc.left - 2 * Frame();
    s.height = s.rows * kButtonHeight;
    HDC hdc = ::GetDC(bp->pad);
    HGDIOBJ old = s.font ? ::SelectObject(hdc, s.font) : nullptr;
    SIZE n{};
    ::GetTextExtentPoint32A(hdc, "n", 1, &n);
    if (old) ::SelectObject(hdc, old);
    ::ReleaseDC(bp->pad, hdc);
    // A normal pad needs one letter per column, a configuration pad the full text limit. With "n"
    // 6 wide, a frame of 4 and 15 columns that is 98, or 1808 at a limit of 20.
    s.neededWidth = (s.configMode ? s.columns * s.textLimit : s.columns) * n.cx + 2 * Frame();
}

// Makes the host higher by the pad's height, or lower again when mode is 0. Both calls must see
// the same s.height, or the host does not get its old height back.
void EnlargeParent(HWND window, BPstruct* bp, int mode) {
    PadState& s = State(bp);
    RECT wr{};
    ::GetWindowRect(window, &wr);
    int h = wr.bottom - wr.top + (mode ? s.height : -s.height);
    // The dialog's remembered height is its own, without the pad: it stays
    // as it is, or every re-layout of the pad would lower the dialog's
    // minimum by a row.
    ::SetWindowPos(window, nullptr, 0, 0, wr.right - wr.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Shows or hides the pad. In configuration mode the host grows to make room and shrinks again on
// hiding.
void ShowPad(BPstruct* bp, int show) {
    if (!bp->pad) return;
    PadState& s = State(bp);
    // Resizing the host can lead back into BpView_OnSize, which does nothing while this is set.
    bp->busy = 1;
    if (show) {
        CalcDimensions(bp->host, bp);
        if (s.configMode) EnlargeParent(bp->host, bp, 1);
        ::SetWindowPos(bp->pad, nullptr, s.x, s.y, s.width + 2, s.height, SWP_NOZORDER | SWP_SHOWWINDOW);
        if (s.configMode) CreateButtons(bp, true);
        else LayOut(bp);
        bp->busy = 0;
        bp->shown = 1;
    } else {
        DestroyButtons(s);
        ::SetWindowPos(bp->pad, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_HIDEWINDOW);
        // Only a pad that was shown has made the host higher, so hiding it twice must not take the
        // height off twice.
        if (s.configMode && bp->shown) EnlargeParent(bp->host, bp, 0);
        bp->busy = 0;
        bp->shown = 0;
    }
}

// Fits the buttons to the pad's present width: all columns side by side, or four of them between
// two scroll buttons when the pad is too narrow.
void LayOut(BPstruct* bp) {
    PadState& s = State(bp);
    if (!bp->pad) return;
    RECT pr{};
    ::GetWindowRect(bp->pad, &pr);
    int padWidth = pr.right - pr.left;
    bool narrow = false;
    // Up to four columns are never narrow, as scrolling shows four at a time anyway.
    if (s.columns > 4) {
        // With a needed width of 98 and a frame of 4, a pad 90 wide gives 97 and is narrow, while
        // 91 gives 98 and is not.
        narrow = padWidth + 2 * Frame() - 1 < s.neededWidth;
        // A pad as wide as the screen counts as wide even if it would need more.
        if (padWidth >= ::GetSystemMetrics(SM_CXSCREEN)) narrow = false;
    }
    s.narrow = narrow;
    if (!narrow) {
        DestroyEndScrolls(s);
        // Existing buttons are only moved; they are created here just when there are none.
        if (s.buttons) {
            int w = ButtonWidth(bp);
            for (int r = 0; r < s.rows; ++r)
                for (int c = 0; c < s.columns; ++c)
                    if (HWND b = Button(s, r * s.columns + c))
                        ::SetWindowPos(b, nullptr, c * w, r * kButtonHeight, w, kButtonHeight,
                                       SWP_NOZORDER | SWP_SHOWWINDOW);
        } else {
            CreateButtons(bp, true);
        }
    } else {
        // Made anew and hidden at each narrow layout, so also after each scroll step.
        CreateButtons(bp, false);
        DestroyEndScrolls(s);
        s.scrollLeft = MakeEndScroll(bp, "<", kScrollLeftId, -1);
        RECT hr{};
        ::GetClientRect(bp->host, &hr);
        int right = s.configMode ? s.neededWidth - kButtonHeight - 1 : hr.right - 2 * Frame() - kButtonHeight - 1;
        s.scrollRight = MakeEndScroll(bp, ">", kScrollRightId, right);
        // A quarter of the space between the scroll buttons, rounded up: 101 gives 26, so four
        // buttons leave no gap.
        int d = (s.width - 2 * kButtonHeight + 3) / 4;
        for (int r = 0; r < s.rows; ++r)
            for (int c = 1; c <= s.columns; ++c) {
                HWND b = Button(s, r * s.columns + c - 1);
                if (!b) continue;
                // With firstVisible at 3, columns 3 to 6 get slots 0 to 3, while column 2 gets -1
                // and is hidden.
                int slot = c - s.firstVisible;
                if (slot >= 0 && slot < 4) {
                    ::SetWindowPos(b, nullptr, 20 + slot * d, r * kButtonHeight, d + 1, kButtonHeight,
                                   SWP_NOZORDER | SWP_SHOWWINDOW);
                } else {
                    ::ShowWindow(b, SW_HIDE);
                }
            }
    }
    // The names are put on again because their shortening depends on the new button widths.
    PutNames(bp);
}

// Shows as much of the name as fits, cutting from the end. Only the button's text is cut; the full
// name stays in s.pos, so look names up there and not on the button.
void ShowName(BPstruct* bp, HWND button, std::string name) {
    PadState& s = State(bp);
    RECT rc{};
    ::GetClientRect(button, &rc);
    int room = rc.right - rc.left - 2 * Border();
    HDC hdc = ::GetDC(button);
    HGDIOBJ old = s.font ? ::SelectObject(hdc, s.font) : nullptr;
    SIZE size{};
    // Ends with an empty text when not even one letter fits.
    while (!name.empty()) {
        ::GetTextExtentPoint32A(hdc, name.c_str(), static_cast<int>(name.size()), &size);
        if (size.cx <= room) break;
        name.pop_back();
    }
    if (old) ::SelectObject(hdc, old);
    ::ReleaseDC(button, hdc);
    if (name.size() > static_cast<size_t>(s.textLimit)) name.resize(static_cast<size_t>(s.textLimit));
    ::SetWindowTextA(button, name.c_str());
}

void PutNames(BPstruct* bp) {
    PadState& s = State(bp);
    for (int i = 0; i < s.previousCapacity; ++i) {
        HWND b = s.buttons[i];
        if (!b) continue;
        ::SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), TRUE);
        std::string name;
        // A null result pointer asks only whether the name has a text; a name without one leaves
        // its button blank.
        if (LookUp(&s.pos, PositionKey(bp, kFirstButtonId + i), &name) && LookUp(&s.descr, name, nullptr))
            ShowName(bp, b, name);
        else
            ::SetWindowTextA(b, "");
    }
}

// Puts a name on a button and records the place. The old entry is removed first, so that a key
// stands in the list once.
void PlaceName(BPstruct* bp, HWND button, const std::string& name) {
    PadState& s = State(bp);
    std::string key = PositionKey(bp, ::GetDlgCtrlID(button));
    RemoveEntry(&s.pos, key);
    // add_elem takes no list, so the list has to be chosen before the call.
    switch_to_list(&s.pos);
    add_elem((key + "=" + name).c_str(), 0, bp);
    ShowName(bp, button, name);
}

}  // namespace tvkeypad

void BpView_OnSize(HWND hParent, HWND hPad, UINT, int nWidth, int nY) {
    using namespace tvkeypad;
    // A minimised parent has no useful size, so the last layout is kept.
    if (!hParent || !::IsWindow(hParent) || !::IsWindow(hPad) || ::IsIconic(hParent)) return;
    BPstruct* bp = RecordOf(hPad);
    if (!bp || bp->busy) return;
    PadState& s = State(bp);
    s.width = nWidth;
    if (s.followY) s.y = nY;
    if (s.configMode) {
        s.width -= 2 * ::GetSystemMetrics(SM_CXBORDER);
        s.y -= 1;
    }
    ::SetWindowPos(hPad, nullptr, -1, s.y, s.width + 1, s.rows * kButtonHeight, SWP_NOZORDER);
    // Comes after the window was resized, because LayOut reads the width from the window itself.
    LayOut(bp);
}

// Shows every button, also those a narrow layout has hidden; the next narrow layout hides them
// again.
void BpView_ShowButtons(BPstruct* bp) {
    if (!bp || !bp->state) return;
    tvkeypad::PadState& s = tvkeypad::State(bp);
    for (int i = 0; s.buttons && i < s.previousCapacity; ++i) {
        if (!s.buttons[i]) continue;
        ::ShowWindow(s.buttons[i], SW_SHOW);
        ::InvalidateRect(s.buttons[i], nullptr, TRUE);
        ::UpdateWindow(s.buttons[i]);
    }
}

void BpView_ModifyNamesInButtonPad(BPstruct* bp) {
    using namespace tvkeypad;
    if (!bp || !bp->state) return;
    PadState& s = State(bp);
    // The current name is an entry "name=text" (or a bare name).
    std::string current = EntryKey(s.currentName.c_str());
    if (current.empty()) return;
    for (int i = 0; s.buttons && i < s.previousCapacity; ++i) {
        std::string placed;
        // A button whose place has no entry is passed over and stays empty.
        if (!s.buttons[i] || !LookUp(&s.pos, PositionKey(bp, kFirstButtonId + i), &placed)) continue;
        // Only a name with a description shows on its button.
        if (placed != current && LookUp(&s.descr, placed, nullptr)) PlaceName(bp, s.buttons[i], current);
    }
}

namespace tvkeypad {

// Takes the first button without text, row by row. If none is free, the name is not placed and the
// caller is not told.
void AddNameToEmptyButton(BPstruct* bp, const std::string& name) {
    PadState& s = State(bp);
    for (int i = 0; i < s.previousCapacity; ++i) {
        HWND b = s.buttons[i];
        if (b && ::GetWindowTextLengthA(b) == 0) {
            PlaceName(bp, b, name);
            return;
        }
    }
}

// Goes through all places without stopping at the first, since a name may stand on several
// buttons. Upper and lower case count as equal.
void DeleteNameFromButtons(BPstruct* bp, const std::string& name) {
    PadState& s = State(bp);
    for (int i = 0; i < s.previousCapacity; ++i) {
        std::string key = PositionKey(bp, kFirstButtonId + i), placed;
        if (LookUp(&s.pos, key, &placed) && lstrcmpiA(placed.c_str(), name.c_str()) == 0) {
            RemoveEntry(&s.pos, key);
            if (s.buttons[i]) ::SetWindowTextA(s.buttons[i], "");
        }
    }
}

bool LastRowFull(BPstruct* bp) {
    PadState& s = State(bp);
    for (int c = 0; c < s.columns; ++c) {
        HWND b = Button(s, (s.rows - 1) * s.columns + c);
        // A missing button counts as free here, whereas LastRowEmpty passes over it.
        if (!b || ::GetWindowTextLengthA(b) == 0) return false;
    }
    return true;
}

bool LastRowEmpty(BPstruct* bp) {
    PadState& s = State(bp);
    // A single row is reported as empty whatever it shows.
    if (s.rows == 1) return true;
    for (int c = 0; c < s.columns; ++c) {
        HWND b = Button(s, (s.rows - 1) * s.columns + c);
        if (b && ::GetWindowTextLengthA(b) > 0) return false;
    }
    return true;
}

// Clears only the low toggle bits; whether the keys are down stays as read. The change applies to
// the calling thread's key table.
void ClearShiftAlt() {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] &= ~1;
    keys[VK_MENU] &= ~1;
    ::SetKeyboardState(keys);
}

}  // namespace tvkeypad
