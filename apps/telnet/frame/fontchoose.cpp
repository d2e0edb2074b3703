/*
 * Runs the common font dialog with a hook that adds a cell-size list for the private bitmap faces.
 * FILESPEC_ChooseFontWithKind resets the shared state g, opens the dialog and copies the result
 * into the caller's record only after acceptance. Meanwhile the hook sends WM_INITDIALOG to OnInit
 * and commands to OnCommand, which switches between the cell list and the standard controls as the
 * face changes. Follow-up work is posted back to the dialog as private commands. Since g is one
 * static object, only one such dialog can run at a time.
 */
#include "fontchoose.h"

#include "dlgres.h"
#include "dlgutil.h"
#include "fontdlg.h"
#include "tnsettings.h"

#include "tnfont.h"

#include <platform/commdlg.h>
#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>

BOOL PSMGR_IsGraphicsActive();

namespace {

constexpr int kFace = 1136, kStyle = 1137, kSize = 1138, kFaceLabel = 1089, kSizeLabel = 1090;
constexpr int kCellLabel = 1099, kCells = 1147, kAdjust = 1049, kMatch = 1050, kSampleArea = 1094;
constexpr int kSampleArea95 = 1107, kScriptLabel = 1103, kScript = 1140, kApply = 1026;
// Apart from the controls above, these are commands the hook posts or sends to its own dialog;
// OnCommand handles them beside the real control ids.
constexpr int kSizeChosen = 1184, kAdjustToggled = 1185, kRepaint = 1186, kFaceChanged = 1187, kBadCombo = 1189;

// What the dialog keeps while it runs.
struct FontState {
    // The common dialog reads and writes this copy, so the caller's font stays untouched on
    // cancel.
    LOGFONTA working{};
    // The result for a private face, whose size comes from the cell list rather than from the
    // common dialog.
    LOGFONTA privateFont{};
    // Last face handled, so that repeated notifications for the same face do not switch the
    // controls again.
    char rememberedFace[LF_FACESIZE] = "";
    char privateFace[LF_FACESIZE] = "";
    int sampleHeight = 0, sampleWidth = 0;
    bool cellMode = false;
    bool adjust = false;
    bool match = false;
    bool changed = false;
    // Set only when OK passed the combo checks; without it the dialog's own success is not enough.
    bool accepted = false;
    bool newShell = false;
    // The table that "match" switches to; 0 leaves nothing to switch to.
    int proportionKind = 0;
    // The table now in the cell list, and so the one its item data indexes.
    int listKind = 0;
} g;

std::span<const FONTDLGCELL> Table(int kind) {
    if (kind == FONTDLG_TABLE_GRAPHICS) return g_fontDlgGraphicsCells;
    if (kind == FONTDLG_TABLE_TEKTRONIX) return g_fontDlgTekCells;
    return g_fontDlgCells;
}

// Exact match only; -1 when the table lacks the size.
int Position(int kind, int width, int height) {
    const auto table = Table(kind);
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].width == width && table[i].height == height) return static_cast<int>(i);
    return -1;
}

// Starting values for a private face until a cell is picked; 9x12 is one of the plain table's
// sizes.
void DefaultPrivateFont() {
    g.privateFont = LOGFONTA{};
    g.privateFont.lfHeight = 12;
    g.privateFont.lfWidth = 9;
    g.privateFont.lfWeight = 400;
    g.privateFont.lfCharSet = 255;
    g.privateFont.lfQuality = 2;
    lstrcpynA(g.privateFont.lfFaceName, DLG_String(IDS_FACE_ZARN).c_str(), LF_FACESIZE);
}

void Show(HWND d, int id, bool on) {
    if (HWND c = ::GetDlgItem(d, id)) ::ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}

void SizeControls(HWND d, bool enabled) {
    for (int id : {kCellLabel, kCells, kSizeLabel, kSize}) DLG_Enable(d, id, enabled);
}

// Emptying the combo also drops its selection, so callers that want to keep it must read it first
// and select again afterwards.
void FillSizeList(HWND d) {
    ::SendDlgItemMessageA(d, kCells, CB_RESETCONTENT, 0, 0);
    const auto table = Table(g.listKind);
    for (size_t i = 0; i < table.size(); ++i) {
        char text[16];
        // The plain list shows both numbers, as in " 8x16"; the proportion tables have one height
        // per width, so the width alone identifies an entry.
        if (g.listKind == 0) {
            std::snprintf(text, sizeof text, "%2dx%2d", table[i].width, table[i].height);
        } else {
            std::snprintf(text, sizeof text, "%2d", table[i].width);
        }
        // The table index goes into the item data, so the position helpers do not depend on the
        // order of the items in the combo.
        const LRESULT item = ::SendDlgItemMessageA(d, kCells, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendDlgItemMessageA(d, kCells, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    }
}

// For private faces: the cell list replaces style and point size, and fitting to the window greys
// the list because the size is then not the user's to pick.
void ShowCellSizeMode(HWND d) {
    g.cellMode = true;
    for (int id : {kFaceLabel, kSizeLabel, kStyle, kSize}) Show(d, id, false);
    if (g.newShell) {
        Show(d, kSampleArea95, true);
        for (int id : {kSampleArea, kScript, kScriptLabel}) Show(d, id, false);
    } else {
        Show(d, kSampleArea, true);
    }
    Show(d, kCellLabel, true);
    Show(d, kCells, true);
    DLG_Enable(d, kAdjust, true);
    DLG_Check(d, kAdjust, g.adjust);
    SizeControls(d, !g.adjust);
}

// For other faces. withAdjust is true for the TrueType kinds, which can be fitted to a window;
// otherwise the adjust box is cleared and greyed.
void ShowStandardMode(HWND d, bool withAdjust) {
    g.cellMode = false;
    Show(d, kCellLabel, false);
    Show(d, kCells, false);
    if (g.newShell) {
        Show(d, kSampleArea95, false);
        for (int id : {kSampleArea, kScript, kScriptLabel}) Show(d, id, true);
    }
    for (int id : {kFaceLabel, kSizeLabel, kStyle, kSize}) Show(d, id, true);
    if (withAdjust) {
        DLG_Enable(d, kAdjust, true);
        DLG_Check(d, kAdjust, g.adjust);
        for (int id : {kCellLabel, kCells, kSizeLabel}) DLG_Enable(d, id, !g.adjust);
        if (!g.adjust) DLG_Enable(d, kSize, true);
    } else {
        DLG_Check(d, kAdjust, false);
        DLG_Enable(d, kAdjust, false);
    }
}

// Relies on the three private types being consecutive, 9000 to 9002.
bool IsPrivate(WORD type) { return type >= FONTDLG_FACE_ZARN && type <= FONTDLG_FACE_ZARN_PC; }
// The range 9006 to 9009 also takes in the two TV faces.
bool IsTrueTypeKind(WORD type) { return type >= FONTDLG_FACE_TRUETYPE_ANSI && type <= FONTDLG_FACE_TRUETYPE_DBCS; }

// Returns a table index, not a combo row; -1 when nothing is selected.
int SelectedPosition(HWND d) {
    const LRESULT sel = ::SendDlgItemMessageA(d, kCells, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return -1;
    return static_cast<int>(::SendDlgItemMessageA(d, kCells, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

// Leaves the selection alone when no item carries the position.
void SelectPosition(HWND d, int position) {
    const int count = static_cast<int>(::SendDlgItemMessageA(d, kCells, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (::SendDlgItemMessageA(d, kCells, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == position) {
            ::SendDlgItemMessageA(d, kCells, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// Posting lets the current message finish first. After a list selection, for example, the combo's
// text is up to date only once its notification has been handled.
void Post(HWND d, int command, LPARAM lParam = 0) { ::PostMessageA(d, WM_COMMAND, static_cast<WPARAM>(command), lParam); }

// 0 when the combo's text is one of its items (then selected) or the face
// names a TrueType face; else a beep, the first item put back, and 1.
int CheckComboInput(HWND d, int id) {
    const std::string text = DLG_GetText(d, id, 255);
    if (DLG_ComboSelectText(d, id, text.c_str()) >= 0) return 0;
    // The test looks at the face whichever combo is being checked: a TrueType face scales, so a
    // typed size missing from the list is still usable.
    if (TNFONT_IsTrueTypeFace(DLG_GetText(d, kFace, LF_FACESIZE - 1).c_str())) return 0;
    ::MessageBeep(0);
    Post(d, kBadCombo, id);
    return 1;
}

void DrawSample(HWND d) {
    HWND area = ::GetDlgItem(d, g.newShell ? kSampleArea95 : kSampleArea);
    if (!area || !::IsWindowVisible(area)) return;
    ::SendMessageA(d, WM_COMMAND, kSizeChosen, 0);
    // The size was just refreshed by a direct send rather than a post, because the font below
    // needs it now.
    RECT r;
    ::GetWindowRect(area, &r);
    ::MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    // The rectangle was mapped from screen to dialog coordinates because this is the dialog's own
    // DC.
    HDC dc = ::GetDC(d);
    HBRUSH fill = ::CreateSolidBrush(::GetSysColor(g.newShell ? COLOR_BTNFACE : COLOR_WINDOW));
    ::FillRect(dc, &r, fill);
    ::DeleteObject(fill);
    HFONT font = ::CreateFontA(g.sampleHeight, g.sampleWidth, 0, 0, 400, 0, 0, 0, 255, 0, 0, 2, 0, g.privateFace);
    // The old font must be selected back before the new one is deleted, as a font still in a DC
    // must not be deleted.
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, "AaBbYyZz", 8, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(d, dc);
}

void ClassifyFace(HWND d, WORD type) {
    if (IsPrivate(type)) {
        // The face type doubles as the string id of the face's name.
        lstrcpynA(g.privateFace, DLG_String(type).c_str(), LF_FACESIZE);
        ShowCellSizeMode(d);
        Post(d, kRepaint);
    } else if (IsTrueTypeKind(type)) {
        ShowStandardMode(d, true);
    } else {
        ShowStandardMode(d, false);
    }
}

void OnCommand(HWND d, int id, int, LPARAM lParam) {
    switch (id) {
    case IDOK:
        if (CheckComboInput(d, kFace) || CheckComboInput(d, kStyle) || CheckComboInput(d, kSize)) return;
        // The cell list only counts while it is shown.
        if (g.cellMode && CheckComboInput(d, kCells)) return;
        g.accepted = true;
        return;
    case kAdjust: Post(d, kAdjustToggled); return;
    case kFace: Post(d, kFaceChanged); return;
    case kCells: Post(d, kSizeChosen, 1); return;
    case kMatch: {
        const bool on = DLG_IsChecked(d, kMatch);
        g.match = on;
        // Without a proportion table only the flag is kept; the list stays plain.
        if (g.proportionKind <= 0) return;
        // Read before FillSizeList clears the selection. The mapping back to plain also needs the
        // old listKind, so listKind changes only afterwards.
        const int current = SelectedPosition(d);
        int mapped = current < 0 ? 0
                     : on       ? FONTDLG_PlainToGraphicsIndex(current, g.proportionKind)
                                : FONTDLG_GraphicsToPlainIndex(current, g.listKind);
        g.listKind = on ? g.proportionKind : 0;
        FillSizeList(d);
        SelectPosition(d, mapped);
        Post(d, kSizeChosen, 1);
        return;
    }
    case kSizeChosen: {
        const int position = SelectedPosition(d);
        const auto table = Table(g.listKind);
        // With nothing selected the previous size stays. Otherwise the sample and the font to be
        // stored change together.
        if (position >= 0 && static_cast<size_t>(position) < table.size()) {
            g.sampleWidth = g.privateFont.lfWidth = table[static_cast<size_t>(position)].width;
            g.sampleHeight = g.privateFont.lfHeight = table[static_cast<size_t>(position)].height;
        }
        // A user's choice comes with 1. DrawSample sends 0, as a repaint posted from here would
        // call DrawSample again without end.
        if (lParam) {
            Post(d, kRepaint);
            g.changed = true;
        }
        return;
    }
    case kAdjustToggled:
        g.changed = true;
        g.adjust = DLG_IsChecked(d, kAdjust);
        for (int c : {kCellLabel, kCells, kSizeLabel, kSize}) DLG_Enable(d, c, !g.adjust);
        if (g.adjust) Post(d, kRepaint);
        return;
    case kRepaint: DrawSample(d); return;
    case kFaceChanged: {
        const std::string face = DLG_GetText(d, kFace, LF_FACESIZE - 1);
        const WORD type = FONTDLG_GetFaceType(nullptr, face.c_str());
        // A new face may need the other set of controls; the same face needs at most a new sample.
        if (face != g.rememberedFace) {
            lstrcpynA(g.rememberedFace, face.c_str(), LF_FACESIZE);
            ClassifyFace(d, type);
        } else if (type != 0) {
            Post(d, kRepaint);
        }
        return;
    }
    case kBadCombo: {
        // CheckComboInput passes the id of the rejected combo in lParam.
        const int combo = static_cast<int>(lParam);
        const std::string first = DLG_ComboItemText(d, combo, 0);
        ::SetDlgItemTextA(d, combo, first.c_str());
        ::SendDlgItemMessageA(d, combo, CB_SETCURSEL, 0, 0);
        ::SetFocus(::GetDlgItem(d, combo));
        return;
    }
    default: return;
    }
}

void OnInit(HWND d) {
    DLG_Check(d, kMatch, g.match);
    // The same emulation bit that FILESPEC_ChooseFont takes as its VT340 flag; without it there
    // are no proportions to match.
    DLG_Enable(d, kMatch, (PREFERIO_CurrentEmulationMask() & 0x40) != 0);
    Show(d, kApply, false);
    FillSizeList(d);
    g.sampleHeight = g.working.lfHeight;
    g.sampleWidth = g.working.lfWidth;
    DefaultPrivateFont();
    lstrcpynA(g.privateFace, DLG_String(IDS_FACE_ZARN).c_str(), LF_FACESIZE);
    lstrcpynA(g.rememberedFace, g.working.lfFaceName, LF_FACESIZE);
    const WORD type = FONTDLG_GetFaceType(nullptr, g.working.lfFaceName);
    if (IsPrivate(type)) {
        lstrcpynA(g.privateFace, DLG_String(type).c_str(), LF_FACESIZE);
        g.adjust = PORTING_GetInt(TNSET_ADJUSTFONT) != 0;
        g.privateFont.lfHeight = g.sampleHeight;
        g.privateFont.lfWidth = g.sampleWidth;
        ShowCellSizeMode(d);
        // With a proportion table listed, a size such as 8x12 may be missing from it, and then
        // nothing is selected.
        const int position = Position(g.listKind, g.sampleWidth, g.sampleHeight);
        if (position >= 0) SelectPosition(d, position);
    } else if (IsTrueTypeKind(type)) {
        g.adjust = PORTING_GetInt(TNSET_ADJUSTFONT) != 0;
        ShowStandardMode(d, true);
    } else {
        g.adjust = false;
        ShowStandardMode(d, false);
    }
    DLG_Check(d, kAdjust, g.adjust);
    if (g.adjust) {
        for (int c : {kCellLabel, kCells, kSizeLabel, kSize}) DLG_Enable(d, c, false);
    }
    g.changed = g.accepted = false;
}

}  // namespace

UINT_PTR CALLBACK FILESPEC_FontHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: OnInit(dialog); return 1;
    case WM_PAINT:
        if (!g.cellMode) return 0;
        // Posted so that the sample is drawn after the dialog has painted itself, not underneath
        // it.
        Post(dialog, kRepaint);
        return 0;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam), lParam); return 0;
    default: return 0;
    }
}

// Fitting to the window rules out matching. Tektronix graph mode has its own table only while the
// character size is 0; any other size uses the graphics table.
int FONTDLG_ProportionKind(bool vt340, bool adjust, bool graphicsActive, bool tekGraphMode, int tekCharSize) {
    if (!vt340 || adjust || !graphicsActive) return FONTDLG_TABLE_PLAIN;
    return !tekGraphMode || tekCharSize != 0 ? FONTDLG_TABLE_GRAPHICS : FONTDLG_TABLE_TEKTRONIX;
}

// Takes the last entry that is no larger either way. Plain 50 (16x16) passes over 12x24, 10x20 and
// 9x18 as too tall and gives 3 (8x16). Where nothing fits, as for 5x6, it gives 0 although that
// cell is taller.
int FONTDLG_PlainToGraphicsIndex(int plain, int kind) {
    if (kind == FONTDLG_TABLE_PLAIN) return plain;
    if (plain < 0 || plain >= static_cast<int>(std::size(g_fontDlgCells))) return 0;
    const FONTDLGCELL size = g_fontDlgCells[plain];
    const auto table = Table(kind);
    for (size_t i = table.size(); i-- > 0;)
        if (table[i].width <= size.width && table[i].height <= size.height) return static_cast<int>(i);
    return 0;
}

// Every proportion cell is also in the plain table and maps to itself: graphics 2 (7x14) gives
// plain 18. A round trip can still shrink a size, since 16x16 goes to 8x16 and stays there.
int FONTDLG_GraphicsToPlainIndex(int graphics, int kind) {
    const auto table = Table(kind == FONTDLG_TABLE_PLAIN ? FONTDLG_TABLE_GRAPHICS : kind);
    if (graphics < 0 || static_cast<size_t>(graphics) >= table.size()) return 0;
    const FONTDLGCELL size = table[static_cast<size_t>(graphics)];
    // Starts at 49 because entry 50 is 16 wide and no proportion cell is wider than 12.
    for (int i = 49; i >= 0; --i)
        if (g_fontDlgCells[i].width <= size.width && g_fontDlgCells[i].height <= size.height) return i;
    return 0;
}

int FILESPEC_ChooseFont(TNFONT* font, HWND owner) {
    const bool vt340 = (PREFERIO_CurrentEmulationMask() & 0x40) != 0;
    const bool adjust = PORTING_GetInt(TNSET_ADJUSTFONT) != 0;
    // The graphics pane does not say whether it is in Tektronix graph mode;
    // it counts as not (the ReGIS proportions).
    const int kind = FONTDLG_ProportionKind(vt340, adjust, PSMGR_IsGraphicsActive() != FALSE, false,
                                            static_cast<int>(PORTING_GetInt(TNSET_TEKCHARSIZE)));
    return FILESPEC_ChooseFontWithKind(font, owner, kind);
}

int FILESPEC_ChooseFontWithKind(TNFONT* font, HWND owner, int proportionKind) {
    if (!font) return 0;
    for (;;) {
        g = FontState{};
        g.match = PORTING_GetInt(TNSET_MATCHFONT) != 0;
        g.newShell = PORTING_IsNewShell() != 0;
        g.proportionKind = proportionKind;
        g.listKind = g.match ? proportionKind : 0;
        // Kept because both the question below and the match box can set listKind back to 0, while
        // the check after the dialog needs the table first asked for.
        const int firstListKind = g.listKind;
        g.working = font->main;
        const std::string templateName = DLG_String(g.newShell ? IDS_FONTDLG95 : IDS_FONTDLG);
        CHOOSEFONTA cf{};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = owner;
        cf.hInstance = DLG_Module(owner);
        cf.lpLogFont = &g.working;
        cf.lpfnHook = FILESPEC_FontHookProc;
        cf.Flags = CF_FIXEDPITCHONLY | CF_APPLY | CF_INITTOLOGFONTSTRUCT | CF_ENABLETEMPLATE | CF_ENABLEHOOK |
                   CF_SCREENFONTS;
        cf.nFontType = SCREEN_FONTTYPE;
        // templateName has to live until ChooseFontA returns, as only its pointer is stored.
        cf.lpTemplateName = templateName.c_str();
        if (g.listKind > 0 &&
            ::MessageBoxA(owner, DLG_String(IDS_ASK_MATCHING).c_str(), DLG_String(IDS_SELECT_FONT).c_str(),
                          MB_YESNO | MB_ICONINFORMATION) == IDNO) {
            // Answering No gives the plain list for this run; the match flag itself is unchanged.
            g.proportionKind = g.listKind = 0;
        }
        const BOOL chosen = ::ChooseFontA(&cf);
        if (!chosen || !g.accepted) return 0;
        const WORD type = FONTDLG_GetFaceType(nullptr, g.working.lfFaceName);
        if (!IsPrivate(type)) {
            font->main = g.working;
            TNFONT_MeasureFont(font, owner, &g.working);
            font->faceClass = 0;
        } else {
            // Asks only when matching was on at the start, the list ended up plain and the size is
            // not in the first table. With the graphics table 8x16 passes at once, while 8x12
            // brings the question.
            bool accept = g.listKind > 0 || firstListKind == 0 ||
                          Position(firstListKind, g.privateFont.lfWidth, g.privateFont.lfHeight) >= 0;
            if (!accept) {
                accept = ::MessageBoxA(owner, DLG_String(IDS_ASK_NOT_MATCHING).c_str(),
                                       DLG_String(IDS_SELECT_FONT).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
            }
            // No opens the dialog again with fresh state; the caller's font has not been changed
            // yet.
            if (!accept) continue;
            lstrcpynA(g.privateFont.lfFaceName, g.privateFace, LF_FACESIZE);
            font->main = g.privateFont;
            font->cellHeight = g.privateFont.lfHeight;
            font->cellWidth = g.privateFont.lfWidth;
            // Only the first of the three private faces gets class 1.
            font->faceClass = type == FONTDLG_FACE_ZARN ? 1 : 0;
        }
        // The flags reach the font and the settings only here, so a cancelled dialog changes
        // neither.
        font->fitToWindow = g.adjust ? 1 : 0;
        const DWORD adjustValue = g.adjust ? 1 : 0, matchValue = g.match ? 1 : 0;
        PORTING_SetSetting(TNSET_ADJUSTFONT, &adjustValue);
        PORTING_SetSetting(TNSET_MATCHFONT, &matchValue);
        return 1;
    }
}
