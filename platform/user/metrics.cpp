// System metrics, colours and parameters, at the values of Windows 95 on a
// 1024x768 screen with small fonts.
#include "state.h"

#include <platform/kernel.h>
#include <platform/gdi.h>

#include <atomic>
#include <cstring>

namespace platform::user {

namespace {

// Answers queries for screen metrics, system colours and system parameters from tables and a
// little shared state. Metric computes size-dependent values from the two screen atomics and looks
// the rest up in a fixed table; GetSystemMetrics and SystemParametersInfoA both draw on it.
// SetScreenSize changes those atomics and then resizes the desktop window under the lock. Colours
// live in an atomic array that has to be filled from the defaults before it is read or written, so
// both colour calls start with InitColors. The work area is guarded by the Locked scope and falls
// back to the full screen.
std::atomic<int> g_screenWidth{1024};
std::atomic<int> g_screenHeight{768};
// Read and written under Locked, and meaningful only while g_workAreaSet is true.
RECT g_workArea{};
// While false, each work area query is worked out from the current screen size, so it follows
// SetScreenSize. An area set explicitly does not change with the screen.
bool g_workAreaSet = false;

struct MetricRow {
    int index;
    int value;
};

// Values that do not follow the screen size.
constexpr MetricRow kMetrics[] = {
    {SM_CXVSCROLL, 16},      {SM_CYHSCROLL, 16},     {SM_CYCAPTION, 19},    {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},        {SM_CXDLGFRAME, 3},     {SM_CYDLGFRAME, 3},    {SM_CYVTHUMB, 16},
    {SM_CXHTHUMB, 16},       {SM_CXICON, 32},        {SM_CYICON, 32},       {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},       {SM_CYMENU, 19},        {SM_CYKANJIWINDOW, 0}, {SM_MOUSEPRESENT, 1},
    {SM_CYVSCROLL, 16},      {SM_CXHSCROLL, 16},     {SM_DEBUG, 0},         {SM_SWAPBUTTON, 0},
    {SM_CXMIN, 112},         {SM_CYMIN, 27},         {SM_CXSIZE, 18},       {SM_CYSIZE, 18},
    {SM_CXFRAME, 4},         {SM_CYFRAME, 4},        {SM_CXMINTRACK, 112},  {SM_CYMINTRACK, 27},
    {SM_CXDOUBLECLK, 4},     {SM_CYDOUBLECLK, 4},    {SM_CXICONSPACING, 75}, {SM_CYICONSPACING, 75},
    {SM_MENUDROPALIGNMENT, 0}, {SM_PENWINDOWS, 0},   {SM_CMOUSEBUTTONS, 2},
    {SM_SECURE, 0},          {SM_CXEDGE, 2},         {SM_CYEDGE, 2},        {SM_CXMINSPACING, 160},
    {SM_CYMINSPACING, 24},   {SM_CXSMICON, 16},      {SM_CYSMICON, 16},     {SM_CYSMCAPTION, 15},
    {SM_CXSMSIZE, 12},       {SM_CYSMSIZE, 14},      {SM_CXMENUSIZE, 18},   {SM_CYMENUSIZE, 18},
    {SM_ARRANGE, 8},         {SM_CXMINIMIZED, 160},  {SM_CYMINIMIZED, 24},  {SM_NETWORK, 3},
    {SM_CLEANBOOT, 0},       {SM_CXDRAG, 2},         {SM_CYDRAG, 2},        {SM_SHOWSOUNDS, 0},
    {SM_CXMENUCHECK, 13},    {SM_CYMENUCHECK, 13},   {SM_SLOWMACHINE, 0},   {SM_MIDEASTENABLED, 0},
    {SM_MOUSEWHEELPRESENT, 0},
};

// Packs red into the low byte, green above it and blue above that: Rgb(255, 255, 225) gives
// 0x00E1FFFF.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// A row's position is its COLOR_ index, so rows must stay in the numeric order of those constants.
constexpr COLORREF kDefaultColors[] = {
    Rgb(192, 192, 192),  // COLOR_SCROLLBAR
    Rgb(0, 128, 128),    // COLOR_BACKGROUND
    Rgb(0, 0, 128),      // COLOR_ACTIVECAPTION
    Rgb(128, 128, 128),  // COLOR_INACTIVECAPTION
    Rgb(192, 192, 192),  // COLOR_MENU
    Rgb(255, 255, 255),  // COLOR_WINDOW
    Rgb(0, 0, 0),        // COLOR_WINDOWFRAME
    Rgb(0, 0, 0),        // COLOR_MENUTEXT
    Rgb(0, 0, 0),        // COLOR_WINDOWTEXT
    Rgb(255, 255, 255),  // COLOR_CAPTIONTEXT
    Rgb(192, 192, 192),  // COLOR_ACTIVEBORDER
    Rgb(192, 192, 192),  // COLOR_INACTIVEBORDER
    Rgb(128, 128, 128),  // COLOR_APPWORKSPACE
    Rgb(0, 0, 128),      // COLOR_HIGHLIGHT
    Rgb(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    Rgb(192, 192, 192),  // COLOR_BTNFACE
    Rgb(128, 128, 128),  // COLOR_BTNSHADOW
    Rgb(128, 128, 128),  // COLOR_GRAYTEXT
    Rgb(0, 0, 0),        // COLOR_BTNTEXT
    Rgb(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    Rgb(0, 0, 0),        // COLOR_3DDKSHADOW
    Rgb(192, 192, 192),  // COLOR_3DLIGHT
    Rgb(0, 0, 0),        // COLOR_INFOTEXT
    Rgb(255, 255, 225),  // COLOR_INFOBK
};
constexpr int kColorCount = sizeof kDefaultColors / sizeof kDefaultColors[0];
// COLOR_INFOBK is 24, so 25 rows are required. This catches a missing or extra row, but not two
// rows in the wrong order.
static_assert(kColorCount == COLOR_INFOBK + 1);

std::atomic<COLORREF> g_colors[kColorCount];
std::atomic<bool> g_colorsInit{false};

void InitColors() {
    // exchange returns the earlier value, so only the first call copies the defaults. Copying
    // again would wipe out colours set by SetSysColors.
    if (g_colorsInit.exchange(true)) return;
    for (int i = 0; i < kColorCount; ++i) g_colors[i] = kDefaultColors[i];
}

// The records SystemParametersInfo fills, laid out as callers expect.
using LogFontRecord = LOGFONTA;  // the layout SystemParametersInfo fills
// Five 4-byte fields, eight single bytes and a 32-byte face name make 60.
static_assert(sizeof(LogFontRecord) == 60);

// Callers pass a pointer to their own structure, which is written through this type, so field
// order and sizes are a binary contract. New fields cannot be added or moved here.
struct NonClientMetricsRecord {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LogFontRecord lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LogFontRecord lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LogFontRecord lfMenuFont;
    LogFontRecord lfStatusFont;
    LogFontRecord lfMessageFont;
};
// Ten 4-byte fields and five 60-byte fonts: 40 + 300 = 340, with no padding.
// SPI_GETNONCLIENTMETRICS compares the caller's size with this number.
static_assert(sizeof(NonClientMetricsRecord) == 340);

// Starts from a zeroed record, so width, angles, italic and the other fields left unset stay 0.
// Callers pass 700 for captions and 400 for other text.
LogFontRecord DialogFont(LONG weight) {
    LogFontRecord f{};
    // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign asks for character height instead of
    // cell height.
    f.lfHeight = -11;  // 8 points at 96 dots per inch
    f.lfWeight = weight;
    f.lfCharSet = 0;
    f.lfPitchAndFamily = 0x22;  // variable pitch, Swiss
    std::strcpy(f.lfFaceName, "MS Sans Serif");
    return f;
}

}  // namespace

// Screen-dependent indices are handled first, then the table is searched. On a 1024x768 screen
// SM_CYFULLSCREEN gives 749, SM_CXMAXTRACK 1036 and SM_CXMAXIMIZED 1032.
int Metric(int index) {
    int w = g_screenWidth, h = g_screenHeight;
    switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    case SM_CXFULLSCREEN: return w;
    case SM_CYFULLSCREEN: return h - 19;
    case SM_CXMAXTRACK: return w + 12;
    case SM_CYMAXTRACK: return h + 12;
    case SM_CXMAXIMIZED: return w + 8;
    case SM_CYMAXIMIZED: return h + 8;
    // A double-byte system is one whose ANSI code page is double-byte.
    case SM_DBCSENABLED: {
        const UINT acp = GetACP();
        return acp == 932 || acp == 936 || acp == 949 || acp == 950 ? 1 : 0;
    }
    default: break;
    }
    for (auto& m : kMetrics)
        if (m.index == index) return m.value;
    // An unknown index gives 0, which a caller cannot tell from a metric whose value is 0.
    return 0;
}

void SetScreenSize(int width, int height) {
    // A zero or negative size is ignored as a whole, so neither dimension changes.
    if (width <= 0 || height <= 0) return;
    g_screenWidth = width;
    g_screenHeight = height;
    Locked lock;
    // There may be no desktop window yet; the stored size then still serves Metric. The desktop
    // has no frame, so its client area equals its rectangle.
    if (Window* d = Desktop()) {
        d->rect = {0, 0, width, height};
        d->client = d->rect;
    }
}

}  // namespace platform::user

using namespace platform::user;

int GetSystemMetrics(int nIndex) { return Metric(nIndex); }

DWORD GetSysColor(int nIndex) {
    InitColors();
    // A bad index returns 0, the same value as black.
    if (nIndex < 0 || nIndex >= kColorCount) return 0;
    return g_colors[nIndex];
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    // Null arrays are accepted only with a count of zero, which changes no colour but still sends
    // the notification.
    if (cElements < 0 || (cElements && (!lpaElements || !lpaRgbValues))) return FALSE;
    // This must come before the loop. Otherwise the first later GetSysColor would copy the
    // defaults over the colours stored here.
    InitColors();
    // Elements outside 0 to 24 are skipped without failing the call, and the valid ones around
    // them still take effect.
    for (int i = 0; i < cElements; ++i)
        if (lpaElements[i] >= 0 && lpaElements[i] < kColorCount) g_colors[lpaElements[i]] = lpaRgbValues[i];
    Locked lock;
    // A copy, because a window may create or destroy others while handling the message, which
    // would upset a walk over the live list. Find then skips windows that have gone in the
    // meantime.
    std::vector<HWND> list = Desktop()->children;
    for (HWND h : list)
        if (Find(h)) Send(h, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

// The low word is the width 8 and the high word the height 16, so the result is 0x00100008.
LONG GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT) {
    // Both helpers fail on a null pointer without setting the last error.
    auto setInt = [&](int v) {
        if (!pvParam) return FALSE;
        *static_cast<int*>(pvParam) = v;
        return TRUE;
    };
    auto setBool = [&](BOOL v) {
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = v;
        return TRUE;
    };
    switch (uiAction) {
    case SPI_GETWORKAREA: {
        if (!pvParam) return FALSE;
        Locked lock;
        *static_cast<RECT*>(pvParam) = g_workAreaSet ? g_workArea : RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
        return TRUE;
    }
    case SPI_SETWORKAREA: {
        Locked lock;
        // A null pointer drops the explicit area, and queries return the full screen again.
        if (!pvParam) {
            g_workAreaSet = false;
            return TRUE;
        }
        g_workArea = *static_cast<const RECT*>(pvParam);
        g_workAreaSet = true;
        return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NonClientMetricsRecord*>(pvParam);
        // The size may come in the record or in uiParam: cbSize 0 with uiParam 340 is accepted,
        // and the call fails only when neither matches. cbSize is then filled in for the caller.
        if (!m || (m->cbSize != sizeof *m && uiParam != sizeof *m)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        m->cbSize = sizeof *m;
        m->iBorderWidth = 1;
        m->iScrollWidth = Metric(SM_CXVSCROLL);
        m->iScrollHeight = Metric(SM_CYHSCROLL);
        m->iCaptionWidth = Metric(SM_CXSIZE);
        m->iCaptionHeight = Metric(SM_CYSIZE);
        m->lfCaptionFont = DialogFont(700);
        m->iSmCaptionWidth = Metric(SM_CXSMSIZE);
        m->iSmCaptionHeight = Metric(SM_CYSMSIZE);
        m->lfSmCaptionFont = DialogFont(700);
        m->iMenuWidth = Metric(SM_CXMENUSIZE);
        m->iMenuHeight = Metric(SM_CYMENUSIZE);
        m->lfMenuFont = DialogFont(400);
        m->lfStatusFont = DialogFont(400);
        m->lfMessageFont = DialogFont(400);
        return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
        if (!pvParam) return FALSE;
        *static_cast<LogFontRecord*>(pvParam) = DialogFont(400);
        return TRUE;
    case SPI_GETBEEP: return setBool(TRUE);
    case SPI_GETBORDER: return setInt(1);
    case SPI_GETKEYBOARDSPEED: return setInt(31);
    case SPI_GETKEYBOARDDELAY: return setInt(1);
    case SPI_GETSCREENSAVETIMEOUT: return setInt(900);
    case SPI_ICONHORIZONTALSPACING:
    // Unlike the plain getters, a null pointer succeeds here, and nothing is stored.
    case SPI_ICONVERTICALSPACING: return pvParam ? setInt(75) : TRUE;
    case SPI_GETICONTITLEWRAP: return setBool(TRUE);
    case SPI_GETMENUDROPALIGNMENT: return setBool(FALSE);
    case SPI_GETFASTTASKSWITCH: return setBool(TRUE);
    case SPI_GETDRAGFULLWINDOWS: return setBool(FALSE);
    case SPI_GETSHOWSOUNDS: return setBool(FALSE);
    case SPI_GETKEYBOARDPREF: return setBool(FALSE);
    case SPI_GETSCREENREADER: return setBool(FALSE);
    case SPI_GETFONTSMOOTHING: return setBool(FALSE);
    case SPI_GETWHEELSCROLLLINES: return setInt(3);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return setInt(4);
    case SPI_GETMOUSEHOVERTIME: return setInt(400);
    case SPI_SETDOUBLECLICKTIME: return SetDoubleClickTime(uiParam);
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}
