/*
 * Keeps the terminal font in g_tnFont: it loads the private font files, turns the stored text into
 * a LOGFONT and back, builds up to six font objects and works out the character cell. The
 * TNFONTRECORD form of TNFONT_SelectTerminalFont parses the stored text or falls back on the
 * default, then calls the TNFONT form, which replaces the fonts and measures them.
 * TNFONT_FitFontToWindow later changes the size in the description. Both pass the cell to the
 * split window when there is one. The private files must be added before the default font is asked
 * for, since the outcome decides its face.
 */
#include "tnfont.h"

#include "softfont.h"

#include "../frame/fontdlg.h"
#include "core/emulator.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/settings.h"
#include "dbcs.h"
#include "psmgr.h"
#include "splitwnd.h"
#include "termframe.h"

#include <tvcore32.h>
#include <tvgraphics.h>

#include <platform/kernel.h>
#include <platform/user.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Zeroed at start, so every handle is null and the face name is empty; the empty name is how
// TNFONT_SelectTerminalFont recognises that no font has been chosen yet.
TNFONT g_tnFont{};

namespace {

// Truncates instead of rounding to nearest as the Windows function does: 13 * 72 / 96 gives 9, not
// 10. TNFONT_ScaleTrueTypeFont adds a point to its starting size to make up for this.
int MulDiv(int a, int b, int c) { return c == 0 ? -1 : static_cast<int>((static_cast<long long>(a) * b) / c); }

// The order matters: the add and remove functions report success for the first two entries only.
constexpr const char* kBitmapFiles[] = {"zarnfnt.FON", "zarnspl.FON", "zarnpc.FON"};
// Special face first, PC face second; the pair is loaded together or not at all.
constexpr const char* kTrueTypePair[] = {"tvspec.ttf", "tvpc.ttf"};
int g_trueTypeLoaded = 0;
bool g_privateAdded = false;  // the private files were added and not removed since
std::vector<std::string> g_testFolders;
// Kept apart from the list so that an empty test list means no folders, rather than the program's
// usual ones.
bool g_useTestFolders = false;

std::vector<std::string> FontFolders() {
    if (g_useTestFolders) return g_testFolders;
    std::vector<std::string> out;
    char path[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, path, MAX_PATH) > 0) {
        std::string p = path;
        // The folder is kept without its trailing separator, which FindFontFile puts back:
        // "C:\app\tn.exe" gives "C:\app".
        const size_t slash = p.find_last_of("\\/");
        if (slash != std::string::npos) out.push_back(p.substr(0, slash));
    }
    char cfg[MAX_PATH] = {};
    if (PSMGR_Frame().GetConfigFolder(cfg, sizeof cfg) && cfg[0]) out.push_back(cfg);
    return out;
}

// A private file only where the program put it: its own folder or the
// configuration folder, never the current directory, and always by its full
// path, so that no planted file of the same name is parsed.
std::string FindFontFile(const char* name) {
    // The first folder that has the file wins; an empty string tells the caller that none has it.
    for (const std::string& folder : FontFolders()) {
        std::string full = folder + "\\" + name;
        if (GetFileAttributesA(full.c_str()) != INVALID_FILE_ATTRIBUTES) return full;
    }
    return {};
}

// Posted, not sent, so the program does not wait for other programs' windows to handle the
// message.
void BroadcastFontChange() { ::PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

// True also guarantees that DBCS_GetState() is not null, which callers rely on when they read the
// language right after.
bool IsDbcsLanguageSystem() {
    const DBCSSTATE* s = DBCS_GetState();
    return s && s->enabled && (s->language == DBCSLANG_JAPANESE || s->language == DBCSLANG_KOREAN ||
                               s->language == DBCSLANG_CHINESE_SIMPLIFIED ||
                               s->language == DBCSLANG_CHINESE_TRADITIONAL);
}

// Writes the flag into the caller's own description, so one LOGFONT serves for the plain and the
// underlined font and keeps the flag of the last call.
HFONT MakeFont(LOGFONTA* lf, BYTE underline) {
    lf->lfUnderline = underline;
    return CreateFontIndirectA(lf);
}

// The initial values are the answer for a face that is not installed: not TrueType, and -1, which
// no charset byte can equal.
struct FaceQuery {
    int trueType = 0;
    int firstCharset = -1;
};

int CALLBACK FaceProc(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM lParam) {
    auto* q = reinterpret_cast<FaceQuery*>(lParam);
    if (q->firstCharset < 0) q->firstCharset = lf->lfCharSet;
    if (type & TRUETYPE_FONTTYPE) q->trueType = 1;
    return 0;  // the first member decides
}

// The enumeration calls FaceProc before it returns, so the result can live on this stack frame.
FaceQuery QueryFace(const char* face) {
    FaceQuery q;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, face, FaceProc, reinterpret_cast<LPARAM>(&q));
    ReleaseDC(nullptr, dc);
    return q;
}

}  // namespace

void TNFONT_SetFontFolders(const char* const* folders) {
    g_testFolders.clear();
    g_useTestFolders = folders != nullptr;
    for (; folders && *folders; ++folders) g_testFolders.push_back(*folders);
}

// The broadcast follows only a successful add, so other programs are not made to rebuild their
// font lists for nothing.
int TNFONT_AddFontFile(const char* file) {
    if (AddFontResourceA(file) <= 0) return 0;
    BroadcastFontChange();
    return 1;
}

// Returns 1 when either of the first two bitmap files was added, the value kept in
// privateBitmapFonts. The TrueType pair does not affect it and is reported by
// TNFONT_PrivateTrueTypeLoaded. g_privateAdded is set even when no file is found, so a later font
// selection does not search again.
int TNFONT_AddPrivateFonts() {
    int result = 0;
    g_privateAdded = true;
    for (int i = 0; i < 3; ++i) {
        const std::string path = FindFontFile(kBitmapFiles[i]);
        if (path.empty()) continue;
        if (AddFontResourceA(path.c_str()) > 0 && i < 2) result = 1;
    }
    const std::string special = FindFontFile(kTrueTypePair[0]);
    const std::string pc = FindFontFile(kTrueTypePair[1]);
    // If the second file is missing or fails, the first is taken out again, so g_trueTypeLoaded
    // stands for both companions being present.
    if (!special.empty() && TNFONT_AddFontFile(special.c_str())) {
        if (!pc.empty() && TNFONT_AddFontFile(pc.c_str()))
            g_trueTypeLoaded = 1;
        else
            RemoveFontResourceA(special.c_str());
    }
    return result;
}

// Files are removed by path and looked up afresh, so the font folders must be the same as when the
// files were added.
int TNFONT_RemovePrivateFonts() {
    int result = 0;
    g_privateAdded = false;
    for (int i = 0; i < 3; ++i) {
        const std::string path = FindFontFile(kBitmapFiles[i]);
        if (!path.empty() && RemoveFontResourceA(path.c_str()) && i < 2) result = 1;
    }
    if (g_trueTypeLoaded) {
        RemoveFontResourceA(FindFontFile(kTrueTypePair[1]).c_str());
        RemoveFontResourceA(FindFontFile(kTrueTypePair[0]).c_str());
        g_trueTypeLoaded = 0;
    }
    return result;
}

int TNFONT_PrivateTrueTypeLoaded() { return g_trueTypeLoaded; }

// Forgets the handles without deleting them. For fonts the record still owns use
// TNFONT_DeleteFonts, or the objects leak.
void TNFONT_ClearFontHandles(TNFONT* font) {
    font->mainPlain = font->mainUnderlined = nullptr;
    font->specialPlain = font->specialUnderlined = nullptr;
    font->pcPlain = font->pcUnderlined = nullptr;
}

// Tries three choices in order: the language's fixed font on a double-byte system, the private
// bitmap face when its files were added, and Courier otherwise. The description is cleared first,
// so fields not set here are 0.
void TNFONT_GetDefaultFont(HINSTANCE, LOGFONTA* lf) {
    std::memset(lf, 0, sizeof *lf);
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    lf->lfWeight = FW_NORMAL;
    if (IsDbcsLanguageSystem()) {
        // Chosen by screen height: 600 lines give 8, 768 give 10 and 1080 give 12.
        const int size = screen <= 600 ? 8 : (screen <= 768 ? 10 : 12);
        lf->lfHeight = lf->lfWidth = size;
        lf->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        const int lang = DBCS_GetState()->language;
        lf->lfCharSet = TVGetDefaultCharSet(lang);
        TVGetDefaultFixedFont(lang, lf->lfFaceName, LF_FACESIZE);
        return;
    }
    if (g_tnFont.privateBitmapFonts) {
        // The starting pair covers heights from 601 to 768. A screen of 480 lines gets 6 by 11,
        // one of 600 gets 7 by 14 and one of 1080 gets 10 by 20.
        int w = 9, h = 18;
        if (screen <= 480) {
            w = 6;
            h = 11;
        } else if (screen <= 600) {
            w = 7;
            h = 14;
        } else if (screen > 768) {
            w = 10;
            h = 20;
        }
        lf->lfWidth = w;
        lf->lfHeight = h;
        lf->lfCharSet = OEM_CHARSET;
        // Proof quality keeps GDI from stretching a raster font to a size its file does not hold.
        lf->lfQuality = PROOF_QUALITY;
        std::strcpy(lf->lfFaceName, TNFONT_FACE_ZARN);
        return;
    }
    lf->lfHeight = 10;
    lf->lfWidth = 10;
    lf->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(lf->lfFaceName, "Courier");
}

// Copies the face name and returns the first character after it, usually the comma before the
// height; null means the text was blank and face was not written. The buffer must hold LF_FACESIZE
// bytes. A longer name is cut but still read to its end, so the numbers behind it are found.
const char* TNFONT_ScanFaceName(const char* text, char* face) {
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return nullptr;
    int n = 0;
    const bool dbcs = IsDbcsLanguageSystem();
    while (*text) {
        const BYTE c = static_cast<BYTE>(*text);
        // A double-byte character is taken whole, so its second byte is never tested as a
        // separator. It is also stored whole or not at all: with 30 bytes used, the pair no longer
        // fits before the terminator.
        if (dbcs && DBCS_IsLeadByte(c) && text[1]) {
            if (n + 2 <= LF_FACESIZE - 1) {
                face[n++] = text[0];
                face[n++] = text[1];
            }
            text += 2;
            continue;
        }
        // Any other character ends the name, a comma as much as a hyphen or a full stop.
        if (!(IsCharAlphaNumericA(static_cast<CHAR>(c)) || c == '_' || c == ' ' || c == '\t')) break;
        if (n < LF_FACESIZE - 1) face[n++] = static_cast<char>(c);
        ++text;
    }
    face[n] = 0;
    return text;
}

namespace {
// A decimal number, optionally led by a comma and a minus, after blanks.
const char* NextNumber(const char* p, int* out) {
    while (*p == ' ' || *p == '\t') ++p;
    // One comma at most is skipped, so "18 9" and "18, 9" read alike while an empty field, as in
    // "18,,9", stops the reading.
    if (*p == ',') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    // The output is left untouched on failure, so the caller's field keeps its value.
    if (*p < '0' || *p > '9') return nullptr;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 1000000000) v = v * 10 + (*p - '0');
        ++p;
    }
    *out = static_cast<int>(negative ? -v : v);
    return p;
}
}  // namespace

// Reads what TNFONT_FormatFontText writes, field by field in the same order. A short text is
// accepted: "Zarn, 18, 9" sets face, height and width and leaves the weight and the rest as they
// were. Without a readable face nothing changes.
void TNFONT_ParseFontText(LOGFONTA* lf, const char* text) {
    char face[LF_FACESIZE] = {};
    const char* p = TNFONT_ScanFaceName(text, face);
    if (!p || !face[0]) return;
    std::memcpy(lf->lfFaceName, face, LF_FACESIZE);
    int v = 0;
    LONG* longs[] = {&lf->lfHeight, &lf->lfWidth, &lf->lfWeight};
    for (LONG* field : longs) {
        if (!(p = NextNumber(p, &v))) return;
        *field = v;
    }
    BYTE* bytes[] = {&lf->lfCharSet, &lf->lfOutPrecision, &lf->lfClipPrecision, &lf->lfQuality,
                     &lf->lfPitchAndFamily};
    for (BYTE* field : bytes) {
        if (!(p = NextNumber(p, &v))) return;
        *field = static_cast<BYTE>(v);
    }
}

// The default bitmap font on a 768-line screen becomes "Zarn, 18, 9, 400, 255, 0, 0, 2, 0".
// Italic, underline and strikeout are not part of the text. The caller supplies a buffer large
// enough for the name and eight numbers.
void TNFONT_FormatFontText(const LOGFONTA* lf, char* text) {
    // One byte longer than the field, so a name that fills it completely is still terminated.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf->lfFaceName, LF_FACESIZE);
    std::sprintf(text, "%s, %d, %d, %d, %d, %d, %d, %d, %d", face, static_cast<int>(lf->lfHeight),
                 static_cast<int>(lf->lfWidth), static_cast<int>(lf->lfWeight), lf->lfCharSet, lf->lfOutPrecision,
                 lf->lfClipPrecision, lf->lfQuality, lf->lfPitchAndFamily);
}

void TNFONT_MeasureFont(TNFONT* font, HWND window, const LOGFONTA* description) {
    HDC dc = GetDC(window);
    HFONT f = CreateFontIndirectA(description);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE a{};
    // The width of one letter stands for every column, which holds for fixed-pitch faces.
    GetTextExtentPoint32A(dc, "A", 1, &a);
    font->cellHeight = tm.tmHeight;
    font->cellWidth = a.cx;
    // GDI does not delete a font that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(window, dc);
}

// Nulling each handle makes a second call harmless. None of the fonts may still be selected into a
// device context.
void TNFONT_DeleteFonts(TNFONT* font) {
    HFONT* handles[] = {&font->mainPlain,    &font->mainUnderlined, &font->specialPlain,
                        &font->specialUnderlined, &font->pcPlain,   &font->pcUnderlined};
    for (HFONT* h : handles) {
        if (*h) DeleteObject(*h);
        *h = nullptr;
    }
}

// Replaces all the font objects from font->main, so handles copied from the record earlier are
// dead afterwards. It also sets faceClass and the cell size. The companion handles stay null for
// faces other than Zarn and ANSI TrueType ones, and drawing code must allow for that.
void TNFONT_SelectTerminalFont(HWND window, TNFONT* font) {
    TNFONT_DeleteFonts(font);
    font->mainPlain = MakeFont(&font->main, 0);
    font->mainUnderlined = MakeFont(&font->main, 1);
    const int type = FONTDLG_GetFaceType(nullptr, font->main.lfFaceName);
    const char* special = nullptr;
    const char* pc = nullptr;
    if (type == FONTDLG_FACE_ZARN) {
        font->faceClass = 1;
        special = TNFONT_FACE_ZARN_SPECIAL;
        pc = TNFONT_FACE_ZARN_PC;
    } else if (type == FONTDLG_FACE_TRUETYPE_ANSI) {
        font->faceClass = 0;
        special = TNFONT_FACE_TV_SPECIAL;
        pc = TNFONT_FACE_TV_PC;
    } else if (type == 0) {
        // Without a known type the charset decides: an ANSI face is class 0 like the TrueType
        // ones, but gets no companions.
        font->faceClass = font->main.lfCharSet == ANSI_CHARSET ? 0 : 2;
    } else {
        font->faceClass = 2;
    }
    if (special) {
        // The companions copy the whole description and change only the name, so their size and
        // weight match the main font's.
        font->special = font->main;
        std::snprintf(font->special.lfFaceName, LF_FACESIZE, "%s", special);
        font->specialPlain = MakeFont(&font->special, 0);
        font->specialUnderlined = MakeFont(&font->special, 1);
        font->pc = font->main;
        std::snprintf(font->pc.lfFaceName, LF_FACESIZE, "%s", pc);
        font->pcPlain = MakeFont(&font->pc, 0);
        font->pcUnderlined = MakeFont(&font->pc, 1);
    }
    TNFONT_MeasureFont(font, window, &font->main);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font->mainPlain);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE a{};
    GetTextExtentPoint32A(dc, "A", 1, &a);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Before the split window exists the size stays in the record, and TNFONT_ApplyCellSize can
    // hand it over later.
    if (g_pSplitWnd) g_pSplitWnd->SetCharSize(a.cx, tm.tmHeight);
}

int TNFONT_IsTrueTypeFace(const char* face) { return QueryFace(face).trueType; }
// Judged by the first member the system lists, so a face that offers ANSI only among its later
// members answers 0.
int TNFONT_HasAnsiCharset(const char* face) { return QueryFace(face).firstCharset == ANSI_CHARSET ? 1 : 0; }
int TNFONT_HasDbcsCharset(const char* face) {
    // Only a Japanese system asks this of a face: the Korean and Chinese
    // ones answer no at once, as do systems without double-byte text.
    if (!IsDbcsLanguageSystem()) return 0;
    const int lang = DBCS_GetState()->language;
    if (lang == DBCSLANG_KOREAN || lang == DBCSLANG_CHINESE_SIMPLIFIED || lang == DBCSLANG_CHINESE_TRADITIONAL) return 0;
    return QueryFace(face).firstCharset == TVGetDefaultCharSet(lang) ? 1 : 0;
}

// Finds the largest size that fits by trial, first for the height and then for the width, and
// leaves the result in cellWidth and cellHeight. The description and the font objects are not
// changed; TNFONT_FitFontToWindow copies the size into the description.
void TNFONT_ScaleTrueTypeFont(HWND window, TNFONT* font, int width, int height, int columns, int rows) {
    if (rows <= 0 || columns <= 0) return;
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Starts one point above the row height. With 480 pixels, 24 rows and 96 dpi a row is 20
    // pixels, or 15 points, so the search begins at 16.
    const int start = MulDiv(height / rows, 72, dpi) + 1;
    LOGFONTA lf = font->main;
    // Width 0 lets GDI choose the face's natural width, which becomes the starting point of the
    // second search.
    lf.lfWidth = 0;
    // Below 8 pixels the first loop would not run once and would leave a cell of 0 by 0, so the
    // old cell size is kept.
    if (MulDiv(start, dpi, 72) < 8) {
        ReleaseDC(window, dc);
        return;
    }
    auto measure = [&](const LOGFONTA& d, TEXTMETRICA* tm) {
        HFONT f = CreateFontIndirectA(&d);
        HGDIOBJ old = SelectObject(dc, f);
        GetTextMetricsA(dc, tm);
        SelectObject(dc, old);
        DeleteObject(f);
    };
    TEXTMETRICA tm{};
    int line = 0, average = 0;
    // Steps down a point at a time until all rows fit, counting external leading as part of a
    // line. At 8 pixels it gives up and keeps the last size measured, whether or not it fits.
    for (int p = start; MulDiv(p, dpi, 72) > 7; --p) {
        lf.lfHeight = -MulDiv(p, dpi, 72);
        measure(lf, &tm);
        line = tm.tmHeight + tm.tmExternalLeading;
        average = tm.tmAveCharWidth;
        if (rows * line <= height) break;
    }
    // Narrows the font until the columns fit: 80 columns in 640 pixels need an average width of 8
    // or less. It tries nothing narrower than 4.
    for (int w = average; w > 3; --w) {
        lf.lfHeight = -line;
        lf.lfWidth = w;
        measure(lf, &tm);
        average = tm.tmAveCharWidth;
        if (average * columns <= width) break;
    }
    ReleaseDC(window, dc);
    font->cellWidth = average;
    font->cellHeight = line;
}

void TNFONT_FitFontToWindow(HWND window, int rows, int columns, int width, int height, int one, int force) {
    int kind = FONTDLG_TABLE_PLAIN;
    // Tektronix graph mode keeps its own character proportions unless a
    // Tektronix character size was chosen (setting 201).
    if (EMU_GetIntSetting(56) && (PSMGR_IsGraphicsActive() || force))
        kind = PSMGR_TestGraphicsFlags(TVREGF_TEK) && EMU_GetIntSetting(201) == 0 ? FONTDLG_TABLE_TEKTRONIX
                                                                                  : FONTDLG_TABLE_GRAPHICS;
    // The TrueType path measures real fonts and ignores kind and one, which matter only to the
    // table search.
    if (EMU_GetIntSetting(59) && TNFONT_IsTrueTypeFace(g_tnFont.main.lfFaceName))
        TNFONT_ScaleTrueTypeFont(window, &g_tnFont, width, height, columns, rows);
    else
        FONTDLG_FitFontSize(&g_tnFont, width, height, columns, rows, one, kind);
    // The fitted size goes into the description too, so the next fonts created and the text form
    // of the font agree with the cell.
    g_tnFont.main.lfHeight = g_tnFont.cellHeight;
    g_tnFont.main.lfWidth = g_tnFont.cellWidth;
    if (g_pSplitWnd) g_pSplitWnd->SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
    if (IsDbcsLanguageSystem()) DBCS_ImeSetCompositionFont(window, &g_tnFont.main);
}

void TNFONT_ApplyCellSize(HWND window) {
    if (g_pSplitWnd) g_pSplitWnd->SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
    // InvalidateRect with a null handle would redraw every window on the screen, hence the test.
    if (window) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
}

// With setting 28 off, the chosen font is built, stored and shown at its own size. With it on, the
// view is sent a size message with its present dimensions, so the new face goes through the view's
// handling of a resize.
void TNFONT_DoFontDialog(HWND owner) {
    if (!PSMGR_Frame().ChooseFont(&g_tnFont, owner)) return;
    HWND term = g_pSplitWnd ? g_pSplitWnd->m_hWnd : nullptr;
    if (!EMU_GetIntSetting(28)) {
        TNFONT_SelectTerminalFont(term, &g_tnFont);
        if (IsDbcsLanguageSystem()) DBCS_ImeSetCompositionFont(term, &g_tnFont.main);
        PORTING_SetSetting(EMUSET_FONT, &g_tnFont.main);
        TNFONT_ApplyCellSize(term);
        return;
    }
    if (!g_pSplitWnd) return;
    CWnd* view = g_pSplitWnd->ScreenView();
    if (!view) return;
    RECT rc{};
    ::GetClientRect(view->m_hWnd, &rc);
    ::SendMessageA(view->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

// ---- What the emulations ask of the font code ------------------------------------------

int TNFONT_GetFaceKind() { return g_tnFont.faceClass; }

// Entry for the emulations: takes the font's text from the record and gives back the measured
// cell. An empty text keeps the font already in g_tnFont.
void TNFONT_SelectTerminalFont(HWND window, TNFONTRECORD* record) {
    if (record->text[0]) TNFONT_ParseFontText(&g_tnFont.main, record->text);
    // No font stored yet (a first start without a configuration file) and
    // none chosen by the frame: the default face, the private one when its
    // files are there. Without this an empty face name would be realised as
    // whatever proportional face the system offers first.
    if (!g_tnFont.main.lfFaceName[0]) {
        // This has to come before TNFONT_GetDefaultFont, which reads privateBitmapFonts. The test
        // avoids adding the files twice, as Windows counts each add and would want as many
        // removals.
        if (!g_privateAdded) g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
        TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
    }
    TNFONT_SelectTerminalFont(window, &g_tnFont);
    record->cellWidth = g_tnFont.cellWidth;
    record->cellHeight = g_tnFont.cellHeight;
}

CSoftFont* TNFONT_CreateSoftFont(CEmulator* owner) { return new CTnSoftFont(owner); }
