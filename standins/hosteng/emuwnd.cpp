/*
 * Draws the engine's terminal screen in a window and turns the user's keys, mouse and commands
 * into calls on the engine. WindowProc receives the messages: painting reads the screen cell by
 * cell, keys become KeyEvents for KeyTyped, and a mouse drag becomes a selection in cells. Cell
 * width and height come from the current font, and both drawing and mouse positions depend on
 * them, so MakeFont must have run before either. The window is created through Make and deletes
 * itself once its handle is gone.
 */
#include "emuwnd.h"

#include "engine.h"

#include <platform/testing/remote.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace hosteng {

namespace {
const UINT gTestTextMessage = platform::testing::RemoteTextMessage();
// The host's seven colours.
COLORREF HostColorRgb(uint8_t code) {
    static constexpr COLORREF kColors[7] = {RGB(64, 128, 255), RGB(255, 64, 64), RGB(255, 128, 255), RGB(0, 255, 0),
                                            RGB(64, 224, 208), RGB(255, 255, 0), RGB(255, 255, 255)};
    // Only codes 0xF1 to 0xF7 may come in: 0xF4 gives index 3, green. Paint tests for 0, a cell
    // without a host colour, before it calls this.
    return kColors[code - 0xF1];
}

// The high bit says that the key is down; the low bit is only its toggle state and must be masked
// out.
bool Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool Control() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
}  // namespace

// Returns null when the window cannot be created. A window that is returned belongs to itself, so
// the caller destroys the window and does not delete the object.
EmulationWindow* EmulationWindow::Make(Engine* engine, CWnd* parent, bool topLevel, const RECT& rect) {
    auto* w = new EmulationWindow(engine);
    const char* windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_IBEAM), nullptr);
    const DWORD style = topLevel ? (WS_OVERLAPPEDWINDOW | WS_VISIBLE) : (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    const std::string title = std::string(engine->Traits().program);
    // For a child window the menu argument carries its control id, here one of MFC's pane ids; a
    // top-level window gets neither a parent nor an id.
    if (!w->CreateEx(0, windowClass, title.c_str(), style, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, topLevel || parent == nullptr ? nullptr : parent->GetSafeHwnd(),
                     topLevel ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_PANE_FIRST + 1)))) {
        delete w;
        return nullptr;
    }
    // Measuring the font needs the window's device context, so this comes after the creation.
    w->MakeFont();
    return w;
}

// The last call on the object after its window is destroyed; pointers to it are dead from here on.
void EmulationWindow::PostNcDestroy() { delete this; }

// The configured font, or the same face `height` pixels high (0: as configured).
void EmulationWindow::MakeFont(int height) {
    // The old font must not be selected into a device context at this point, which is why Paint
    // fits the font before it selects one.
    if (font_ != nullptr) DeleteObject(font_);
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(lf.lfFaceName, "Courier New");
    // A configured font replaces the whole default, not just the face, but only if it names a
    // face.
    if (engine_->View().font != nullptr && engine_->View().font->lfFaceName[0]) lf = *engine_->View().font;
    // The sign is kept because it has a meaning to Windows: negative is the character height,
    // positive the cell height. With -16 configured, a height of 12 becomes -12.
    if (height > 0) lf.lfHeight = lf.lfHeight < 0 ? -height : height;
    font_ = CreateFontIndirectA(&lf);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // At least 1, since CellAt divides by both.
    cellWidth_ = std::max<int>(1, tm.tmAveCharWidth);
    cellHeight_ = std::max<int>(1, tm.tmHeight);
}

void EmulationWindow::FontChanged() {
    MakeFont();
    // No client width is -1, so the next FitFont cannot take the fit as unchanged and measures
    // again.
    fitted_[0] = -1;
    Repaint();
}

// The whole screen and its operator line stay in the window: while they do
// not fit, the configured font is made smaller (never below 6 pixels).
void EmulationWindow::FitFont() {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    Terminal& t = engine_->Screen();
    const int key[4] = {client.right, client.bottom, t.Rows(), t.Columns()};
    // Runs on every paint; without this test each one would create fonts anew. Only a new client
    // size or screen size goes further.
    if (std::equal(std::begin(key), std::end(key), std::begin(fitted_))) return;
    std::copy(std::begin(key), std::end(key), std::begin(fitted_));
    if (client.right <= 0 || client.bottom <= 0) return;
    // Starts from the configured font again, so that a window made larger gets its full-size text
    // back.
    MakeFont();
    auto fits = [&] {
        // The extra row is the operator line and the 4 pixels are the gap around its rule. A
        // screen of 24 by 80 with cells of 8 by 16 needs 640 by 404 pixels.
        return t.Columns() * cellWidth_ <= client.right && (t.Rows() + 1) * cellHeight_ + 4 <= client.bottom;
    };
    // Goes down one pixel at a time and stops at 6, even if the screen still does not fit.
    for (int height = cellHeight_ - 1; !fits() && height >= 6; --height) MakeFont(height);
}

void EmulationWindow::Repaint() {
    // No erase is asked for, as Paint fills the whole background itself.
    if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void EmulationWindow::Paint() {
    // Has to come before the font is selected below, because it may delete font_ and create
    // another.
    FitFont();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = CreateSolidBrush(engine_->Color(1, true));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    Terminal& t = engine_->Screen();
    const RECT* sel = engine_->View().selection;
    for (int r = 0; r < t.Rows(); ++r) {
        const std::string row = t.RowText(r);
        // Runs of one look are drawn together.
        int c = 0;
        while (c < t.Columns()) {
            const CellLook look = t.Look(r, c);
            const uint8_t hostColor = t.HostColor(r, c);
            const uint8_t highlight = t.Highlight(r, c);
            // The selection's edges are cells and both ends count. A rectangle whose edges
            // coincide, a single cell, is taken as no selection.
            const bool selected = sel != nullptr && (sel->right > sel->left || sel->bottom > sel->top) &&
                                  r >= sel->top && r <= sel->bottom && c >= sel->left && c <= sel->right;
            int end = c + 1;
            while (end < t.Columns() && t.Look(r, end) == look && t.HostColor(r, end) == hostColor &&
                   t.Highlight(r, end) == highlight) {
                const bool s2 = sel != nullptr && (sel->right > sel->left || sel->bottom > sel->top) &&
                                r >= sel->top && r <= sel->bottom && end >= sel->left && end <= sel->right;
                // A run also ends at the selection's edge, because its text is drawn with one pair
                // of colours.
                if (s2 != selected) break;
                ++end;
            }
            const int id = selected ? 6 : look == CellLook::Intense ? 2 : look == CellLook::Input ? 3 : 1;
            // A host colour replaces only the foreground, and only outside the selection, so
            // selected text looks the same whatever the host sent.
            COLORREF fore = hostColor != 0 && !selected ? HostColorRgb(hostColor) : engine_->Color(id, false);
            COLORREF back = engine_->Color(id, true);
            // Reverse is left out for selected cells, which keep the selection's own colours.
            if ((highlight & kHighlightReverse) && !selected) std::swap(fore, back);
            SetTextColor(dc, fore);
            SetBkColor(dc, back);
            SetBkMode(dc, OPAQUE);
            TextOutA(dc, c * cellWidth_, r * cellHeight_, row.data() + c, end - c);
            if (highlight & kHighlightUnderline) {
                // One pixel high, in the last line of the row: with cells 16 high, row 2 is
                // underlined from y 47 to 48.
                RECT line{c * cellWidth_, (r + 1) * cellHeight_ - 1, end * cellWidth_, (r + 1) * cellHeight_};
                HBRUSH under = CreateSolidBrush(fore);
                FillRect(dc, &line, under);
                DeleteObject(under);
            }
            c = end;
        }
    }
    // The cursor: an underline, or a block when the preferences say so.
    RECT cur{t.CursorColumn() * cellWidth_, (t.CursorRow() + 1) * cellHeight_ - 2, (t.CursorColumn() + 1) * cellWidth_,
             (t.CursorRow() + 1) * cellHeight_};
    // Comes after the text, whose opaque background would otherwise paint over it.
    HBRUSH cursor = CreateSolidBrush(engine_->Color(5, false));
    FillRect(dc, &cur, cursor);
    DeleteObject(cursor);
    // The operator line under a rule.
    const int y = t.Rows() * cellHeight_ + 2;
    HPEN pen = CreatePen(PS_SOLID, 1, engine_->Color(4, false));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, t.Columns() * cellWidth_, y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    const std::string line = engine_->OperatorLine();
    SetTextColor(dc, engine_->Color(4, false));
    SetBkColor(dc, engine_->Color(4, true));
    // The text starts 4 pixels below the last row, the same 4 that FitFont reserves.
    TextOutA(dc, 0, y + 2, line.data(), static_cast<int>(line.size()));
    // The window's font has to leave the device context, or a later DeleteObject on it would fail.
    SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &ps);
}

POINT EmulationWindow::CellAt(LPARAM lParam) const {
    // The casts keep the sign: while the mouse is captured it can be left of or above the window,
    // and -5 arrives as 65531.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    Terminal& t = engine_->Screen();
    // Positions outside the screen go to the nearest cell. With cells 8 wide and 80 columns, x =
    // 700 would be column 87 and becomes 79.
    POINT p{std::clamp(x / cellWidth_, 0, t.Columns() - 1), std::clamp(y / cellHeight_, 0, t.Rows() - 1)};
    return p;
}

bool EmulationWindow::KeyDown(UINT vk) {
    // The clipboard: Ctrl+C or Ctrl+Insert copies the selection (or the
    // screen), Ctrl+V or Shift+Insert types the clipboard's text.
    if ((Control() && vk == 'C') || (Control() && vk == VK_INSERT)) {
        engine_->CopySelection();
        return true;
    }
    // The clipboard keys are tested before the switch, so Insert reaches KeyKind::Insert only
    // without Ctrl or Shift.
    if ((Control() && vk == 'V') || (Shift() && vk == VK_INSERT)) {
        engine_->PasteClipboard();
        return true;
    }
    KeyEvent k;
    const bool tn5250 = engine_->Traits().tn5250;
    if (vk >= VK_F1 && vk <= VK_F12) {
        k.kind = KeyKind::Function;
        // Shift adds 12: F1 is 1, Shift+F1 is 13 and Shift+F12 is 24.
        k.number = static_cast<int>(vk - VK_F1) + 1 + (Shift() ? 12 : 0);
    } else {
        switch (vk) {
        case VK_RETURN: k.kind = Control() || !tn5250 ? KeyKind::Enter : KeyKind::FieldExit; break;
        case VK_TAB: k.kind = Shift() ? KeyKind::BackTab : KeyKind::Tab; break;
        case VK_LEFT: k.kind = KeyKind::Left; break;
        case VK_RIGHT: k.kind = KeyKind::Right; break;
        case VK_UP: k.kind = KeyKind::Up; break;
        case VK_DOWN: k.kind = KeyKind::Down; break;
        case VK_HOME: k.kind = KeyKind::Home; break;
        case VK_BACK: k.kind = KeyKind::Backspace; break;
        case VK_DELETE: k.kind = KeyKind::Delete; break;
        case VK_INSERT: k.kind = KeyKind::Insert; break;
        case VK_END: k.kind = KeyKind::EraseEof; break;
        case VK_ESCAPE: k.kind = KeyKind::Reset; break;
        case VK_PAUSE: k.kind = KeyKind::Clear; break;
        case VK_PRIOR:
            // The 5250's roll keys are named after the way the text moves, so Page Up is Roll
            // Down.
            if (tn5250) k.kind = KeyKind::RollDown;
            else { k.kind = KeyKind::Attention; k.number = 1; }
            break;
        case VK_NEXT:
            if (tn5250) k.kind = KeyKind::RollUp;
            else { k.kind = KeyKind::Attention; k.number = 2; }
            break;
        // Not handled here: printable keys come back as WM_CHAR, with the keyboard layout applied.
        default: return false;
        }
    }
    // The 5250's Enter is the keypad's or Ctrl+Enter; the main Enter is Field Exit
    // on that keyboard, but hosts are reached with it too, so it sends Enter.
    if (tn5250 && k.kind == KeyKind::FieldExit) k.kind = KeyKind::Enter;
    engine_->KeyTyped(k);
    return true;
}

LRESULT EmulationWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The test for 0 matters because 0 is WM_NULL, which must not be taken for a request when no
    // message number was obtained.
    if (message == gTestTextMessage && gTestTextMessage != 0) {
        auto* answer = reinterpret_cast<platform::testing::RemoteTextAnswer*>(lParam);
        if (answer == nullptr || answer->buffer == nullptr || answer->size == 0) return 0;
        const std::string text = engine_->ScreenText();
        // One byte is kept for the terminator; a size of 0 was refused above, as size - 1 would
        // wrap. Longer text is cut, and the length tells how much was copied.
        const size_t n = std::min<size_t>(text.size(), answer->size - 1);
        std::memcpy(answer->buffer, text.data(), n);
        answer->buffer[n] = 0;
        answer->length = static_cast<DWORD>(n);
        return 1;
    }
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Claims the background as erased; Paint fills it, and erasing it first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
        if (KeyDown(static_cast<UINT>(wParam))) return 0;
        break;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the host's window, and the host frees this engine as
        // its window goes: the close is posted, so that it runs once this
        // window's code has returned.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            if (HWND top = ::GetAncestor(m_hWnd, GA_ROOT)) ::PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        break;
    case WM_CHAR: {
        const uint8_t ch = static_cast<uint8_t>(wParam);
        // Control characters are dropped because KeyDown has dealt with their keys: Enter also
        // arrives here as 0x0D and Ctrl+C as 0x03.
        if (ch >= 0x20 && ch != 0x7F) {
            KeyEvent k;
            k.ch = ch;
            engine_->KeyTyped(k);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        // The capture keeps the mouse messages coming when the pointer leaves the window, so the
        // button's release is seen and ends the drag.
        dragging_ = true;
        dragFrom_ = dragTo_ = CellAt(lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) dragTo_ = CellAt(lParam);
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ::ReleaseCapture();
            dragTo_ = CellAt(lParam);
            // Press and release in the same cell are a click, passed on as row and then column; a
            // selection thus covers at least two cells.
            if (dragTo_.x == dragFrom_.x && dragTo_.y == dragFrom_.y) {
                engine_->CellClicked(dragFrom_.y, dragFrom_.x);
            } else {
                // Puts the corners in order, whichever way the mouse went: from column 10, row 5
                // to column 3, row 2 gives left 3, top 2, right 10, bottom 5.
                RECT cells{std::min(dragFrom_.x, dragTo_.x), std::min(dragFrom_.y, dragTo_.y),
                           std::max(dragFrom_.x, dragTo_.x), std::max(dragFrom_.y, dragTo_.y)};
                engine_->SelectionDone(cells);
                Repaint();
            }
        }
        return 0;
    case WM_GETMINMAXINFO: {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        if (mmi != nullptr) {
            // Only raises the minimum, to 20 columns by 6 rows of the current font.
            mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, 20 * cellWidth_);
            mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, 6 * cellHeight_);
        }
        return 0;
    }
    case WM_DESTROY:
        if (font_ != nullptr) {
            DeleteObject(font_);
            font_ = nullptr;
        }
        // The object is still whole here: PostNcDestroy deletes it later, on WM_NCDESTROY.
        engine_->EmulationWindowGone();
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Takes part in MFC's command routing: four commands are answered here, the rest go to the base
// class. TRUE ends the routing, FALSE lets it go on.
BOOL EmulationWindow::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const bool mine = nID == kCommandProgram || nID == kCommandConnect || nID == kCommandDisconnect ||
                      nID == kCommandAbout;
    if (!mine) return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Asked before a menu or button is shown: Connect and Disconnect are enabled in turn,
    // depending on the connection.
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (ui != nullptr) {
            if (nID == kCommandConnect) ui->Enable(!engine_->Connected());
            else if (nID == kCommandDisconnect) ui->Enable(engine_->Connected());
            else ui->Enable(TRUE);
        }
        return TRUE;
    }
    if (nCode != CN_COMMAND) return FALSE;
    // With handler info MFC only asks whether a handler exists, so the command must not run.
    if (pHandlerInfo != nullptr) return TRUE;
    switch (nID) {
    case kCommandConnect: engine_->ConnectHost(); break;
    case kCommandDisconnect: engine_->DisconnectHost(FALSE); break;
    case kCommandAbout: engine_->AboutDialog(); break;
    case kCommandProgram: engine_->ConnectionDialog(); break;
    default: break;
    }
    return TRUE;
}

}  // namespace hosteng
