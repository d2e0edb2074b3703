/*
 * Keeps one shared set of four fonts and three brushes for the controls, and draws their two-tone
 * edges. The first acquire builds the set and the last release destroys it, with a count under a
 * mutex between them, so each acquire needs its own release. Edge drawing uses stock brushes and
 * does not depend on the set.
 */
#include "controlres.h"

#include "core32_internal.h"

#include <cstring>
#include <mutex>

namespace {

CORE_ControlResources gResources;
std::mutex gResourcesLock;

HFONT MakeFont(int index, int pixelsPerInch, bool japanese, BYTE charset) {
    LOGFONTA lf{};
    const int points = japanese ? 10 : 8;
    // A negative height asks for character height without internal leading. At 96 pixels per inch,
    // 8 points give -(8 * 96 / 72) = -10, and the 10 points for Japanese give -13.
    lf.lfHeight = -(points * pixelsPerInch / 72);
    lf.lfWeight = index == 3 && !japanese ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const std::string face = CORE_String(IDS_CORE_FONT_FACE_1 + static_cast<UINT>(index));
    // The structure was zeroed, so copying at most 31 characters leaves the 32nd as the
    // terminator.
    std::strncpy(lf.lfFaceName, face.c_str(), 31);
    return CreateFontIndirectA(&lf);
}

void Build(CORE_ControlResources& r) {
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    const int language = INTGetLanguageID();
    const bool japanese = language == TVLANG_JAPANESE;
    const BYTE charset = TVGetDefaultCharSet(language);
    for (int i = 0; i < 4; ++i) {
        r.fonts[i] = MakeFont(i, pixelsPerInch, japanese, charset);
        r.created[i] = r.fonts[i] != nullptr;
        if (!r.fonts[i]) {
            // Stock fonts stand in for fonts that cannot be made; they are
            // never deleted.
            r.fonts[i] = static_cast<HFONT>(i == 2 ? GetStockObject(ANSI_FIXED_FONT) : TVGetStockFont(ANSI_VAR_FONT));
        }
    }
    r.face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    r.highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    r.shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
}

void Destroy(CORE_ControlResources& r) {
    for (int i = 0; i < 4; ++i) {
        // Only fonts made by MakeFont are deleted; clearing the entries lets a later acquire build
        // the set afresh.
        if (r.created[i]) DeleteObject(r.fonts[i]);
        r.fonts[i] = nullptr;
        r.created[i] = false;
    }
    for (HBRUSH* brush : {&r.face, &r.highlight, &r.shadow}) {
        if (*brush) DeleteObject(*brush);
        *brush = nullptr;
    }
}

}  // namespace

const CORE_ControlResources& CORE_AcquireControlResources() {
    std::lock_guard lock(gResourcesLock);
    if (gResources.references++ == 0) Build(gResources);
    // The reference outlives the lock; its handles stay valid until the caller's matching release.
    return gResources;
}

void CORE_ReleaseControlResources() {
    std::lock_guard lock(gResourcesLock);
    // A surplus release is ignored, so the count cannot go below zero and upset the next acquire.
    if (gResources.references <= 0) return;
    if (gResources.references-- == 1) Destroy(gResources);
}

// Takes neither the lock nor a reference, so the handles are usable only while someone holds an
// acquire.
const CORE_ControlResources& CORE_PeekControlResources() { return gResources; }

void CORE_Draw3DEdge(HDC dc, const RECT* rect, UINT flags) {
    if (!dc || !rect) return;
    int topLeft = 0;
    int bottomRight = 0;
    // The flags are tested in order and the first match wins: sunken beats raised if both are set.
    if (flags & CORE_EDGE_SUNKEN) {
        topLeft = GRAY_BRUSH;
        bottomRight = WHITE_BRUSH;
    } else if (flags & CORE_EDGE_RAISED) {
        topLeft = WHITE_BRUSH;
        bottomRight = GRAY_BRUSH;
    } else if (flags & CORE_EDGE_WHITE) {
        topLeft = bottomRight = WHITE_BRUSH;
    } else if (flags & CORE_EDGE_BLACK_LIGHT) {
        topLeft = BLACK_BRUSH;
        bottomRight = LTGRAY_BRUSH;
    } else if (flags & CORE_EDGE_BLACK) {
        topLeft = bottomRight = BLACK_BRUSH;
    } else {
        return;
    }
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    SetBrushOrgEx(dc, 0, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(topLeft));
    PatBlt(dc, rect->left, rect->top, 1, height, PATCOPY);
    PatBlt(dc, rect->left, rect->top, width, 1, PATCOPY);
    SelectObject(dc, GetStockObject(bottomRight));
    // Right and bottom lie outside the rectangle, hence the -1. Drawn second, these lines take the
    // top right and bottom left corners.
    PatBlt(dc, rect->right - 1, rect->top, 1, height, PATCOPY);
    PatBlt(dc, rect->left, rect->bottom - 1, width, 1, PATCOPY);
    SelectObject(dc, old);
}
