// Text output and measurement.
#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi/printdc.h"
#include "gdi/raster.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace platform::gdi {

TV_INTERNAL std::vector<std::string> FontFamilies();
TV_INTERNAL bool FamilyKnown(const char* name);

namespace {

// Falls back to the stock system font when no font is selected or the selected one cannot be
// realized. The fallback can fail too, so callers test for null.
FontFace* FaceOf(Dc& dc) {
    FontFace* f = dc.s.font ? RealizeFont(*dc.s.font) : nullptr;
    if (!f) {
        auto fallback = std::static_pointer_cast<Font>(StockObject(SYSTEM_FONT));
        f = RealizeFont(*fallback);
    }
    return f;
}

// Returns the run's width and appends each character's left edge, counted from the start of the
// run. An entry of dx replaces both the font width and the extra spacing: widths 6 and 7 with an
// extra of 1 give edges 0 and 7 and a width of 15, while dx of 10 and 10 gives 0 and 10 and a
// width of 20.
int Advance(Dc& dc, FontFace& f, const unsigned char* s, int n, const INT* dx, std::vector<int>* positions) {
    int x = 0;
    for (int i = 0; i < n; ++i) {
        if (positions) positions->push_back(x);
        x += dx ? dx[i] : f.widths[s[i]] + dc.s.charExtra;
    }
    return x;
}

// Draws one glyph from its coverage map. The pen and baseline are surface positions: a baseline of
// 20 and a top of 9 put the first row at y 11. Rows and columns outside the clip are skipped, with
// its right and bottom edges exclusive.
void BlendGlyph(const Canvas& c, const Glyph& g, int penX, int baseY, std::uint32_t color, const RECT* clip) {
    int x0 = penX + g.left, y0 = baseY - g.top;
    std::uint32_t cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    for (int gy = 0; gy < g.height; ++gy) {
        int y = y0 + gy;
        if (clip && (y < clip->top || y >= clip->bottom)) continue;
        const std::uint8_t* a = &g.alpha[static_cast<size_t>(gy) * g.width];
        int lo = x0, hi = x0 + g.width;
        if (clip) {
            lo = std::max(lo, static_cast<int>(clip->left));
            hi = std::min(hi, static_cast<int>(clip->right));
        }
        ForSpan(c, y, lo, hi, [&](std::uint32_t* row, int sa, int sb) {
            for (int x = sa; x < sb; ++x) {
                // The column is counted from the glyph's own left edge, not from the start of the
                // span, because clipping may have moved that start to the right.
                std::uint32_t alpha = a[x - x0];
                if (alpha == 0) continue;
                // A mono canvas cannot hold mixed colours, so coverage from 128 up becomes the
                // full colour and anything less leaves the pixel alone.
                if (alpha == 255 || c.mono) {
                    if (alpha >= 128) row[x] = color;
                    continue;
                }
                std::uint32_t d = row[x];
                // The two weights add up to 255, so a channel cannot leave 0 to 255; the 127
                // rounds to nearest. Black text over white at coverage 128 gives (255 * 127 + 127)
                // / 255 = 127.
                std::uint32_t r = (cr * alpha + ((d >> 16) & 0xFF) * (255 - alpha) + 127) / 255;
                std::uint32_t gg = (cg * alpha + ((d >> 8) & 0xFF) * (255 - alpha) + 127) / 255;
                std::uint32_t b = (cb * alpha + (d & 0xFF) * (255 - alpha) + 127) / 255;
                row[x] = (r << 16) | (gg << 8) | b;
            }
        });
    }
}

// Works in surface coordinates on the part of the rectangle inside the clip; a null clip leaves it
// whole. If the two do not overlap vertically, no row is visited.
void FillSolid(const Canvas& c, const RECT& r, std::uint32_t color, const RECT* clip) {
    RECT q = r;
    if (clip) {
        q.left = std::max(q.left, clip->left);
        q.top = std::max(q.top, clip->top);
        q.right = std::min(q.right, clip->right);
        q.bottom = std::min(q.bottom, clip->bottom);
    }
    for (int y = q.top; y < q.bottom; ++y)
        ForSpan(c, y, q.left, q.right, [&](std::uint32_t* row, int a, int b) { std::fill(row + a, row + b, color); });
}

}  // namespace

// Places and draws one run for ExtTextOutA and Tabbed, which both hold the GDI lock around the
// call. A DC with neither pixels nor a printer counts as success and draws nothing. A null string
// is fit only for n of 0, since the empty string standing in for it has no characters to read.
TV_INTERNAL BOOL DrawTextLine(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* str, UINT n,
                              const INT* dx) {
    Canvas c;
    // A printer DC has no pixels: its device is the page (origin 0).
    if (!MakeCanvas(dc, c) && !dc.printer) return TRUE;
    FontFace* f = FaceOf(dc);
    if (!f) return FALSE;
    const auto* s = reinterpret_cast<const unsigned char*>(str ? str : "");
    UINT align = dc.s.textAlign;
    // With TA_UPDATECP the caller's x and y are ignored and the run starts at the DC's current
    // position.
    if (align & TA_UPDATECP) {
        x = dc.s.current.x;
        y = dc.s.current.y;
    }
    std::vector<int> positions;
    int width = Advance(dc, *f, s, static_cast<int>(n), dx, &positions);
    POINT p = ToSurface(dc, c, x, y);
    int left = p.x;
    // TA_CENTER contains the TA_RIGHT bit, so both bits are masked and the result compared whole;
    // a plain bit test for TA_RIGHT would also catch centred text.
    switch (align & TA_CENTER) {
        case TA_RIGHT: left -= width; break;
        case TA_CENTER: left -= width / 2; break;
        default: break;
    }
    int top = p.y;
    // TA_BASELINE contains the TA_BOTTOM bit and must be tested first. For y 100, ascent 12 and
    // height 15, the top is 100 by default, 88 for TA_BASELINE and 85 for TA_BOTTOM, with
    // baselines at 112, 100 and 97.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= f->tm.tmAscent;
    else if (align & TA_BOTTOM)
        top -= f->tm.tmHeight;
    int baseline = top + f->tm.tmAscent;
    RECT surfaceRect{};
    if (rect) surfaceRect = RectToSurface(dc, c, *rect);
    // The rectangle limits the text only with ETO_CLIPPED; given alone or with ETO_OPAQUE, it does
    // not cut glyphs off.
    const RECT* clip = (rect && (options & ETO_CLIPPED)) ? &surfaceRect : nullptr;
    if (dc.printer) {
        PrintText(dc, *f, left, top, baseline, width, positions.data(), s, n, options, rect ? &surfaceRect : nullptr,
                  clip != nullptr);
    }
    std::uint32_t bk = DevicePixel(dc, dc.s.bkColor), fg = DevicePixel(dc, dc.s.textColor);
    if (!dc.printer) {
        if (rect && (options & ETO_OPAQUE)) FillSolid(c, surfaceRect, bk, nullptr);
        // The run's own background is left out when the opaque rectangle has been filled already.
        // Both fills come before the first glyph, so a glyph that overhangs its neighbour is not
        // erased.
        if (dc.s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
            FillSolid(c, RECT{left, top, left + width, top + f->tm.tmHeight}, bk, clip);
        for (UINT i = 0; i < n; ++i) BlendGlyph(c, f->GlyphOf(s[i]), left + positions[i], baseline, fg, clip);
        if (f->underline)
            FillSolid(c,
                      RECT{left, baseline + f->underlinePos, left + width, baseline + f->underlinePos + f->underlineThickness},
                      fg, clip);
        if (f->strikeOut)
            FillSolid(c, RECT{left, baseline - f->strikePos, left + width, baseline - f->strikePos + f->underlineThickness},
                      fg, clip);
    }
    if (align & TA_UPDATECP) {
        // Left-aligned text moves the current position right by its width and right-aligned text
        // moves it left; centred text leaves it where it was.
        if ((align & TA_CENTER) == TA_LEFT) dc.s.current.x += width;
        if ((align & TA_CENTER) == TA_RIGHT) dc.s.current.x -= width;
    }
    return TRUE;
}

// Measures with the font's own widths and the extra spacing, the same sum DrawTextLine uses when
// it gets no dx, so measured and drawn runs agree.
TV_INTERNAL int TextWidth(Dc& dc, const char* s, int n) {
    FontFace* f = FaceOf(dc);
    if (!f) return 0;
    return Advance(dc, *f, reinterpret_cast<const unsigned char*>(s), n, nullptr, nullptr);
}

TV_INTERNAL FontFace* DcFace(Dc& dc) { return FaceOf(dc); }

}  // namespace platform::gdi

using namespace platform::gdi;

// Only records the description; a face is looked for when the font is first needed through FaceOf.
// The last name byte is zeroed so that an unterminated name cannot run on.
HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->type = OBJ_FONT;
    font->lf = *lf;
    font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(InsertObject(font));
}

HFONT CreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitch, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfEscapement = esc;
    lf.lfOrientation = orient;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strike);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
    // The structure starts zeroed and one byte is held back, so a longer name is cut to 31
    // characters and stays terminated.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !tm) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    *tm = f->tm;
    return TRUE;
}

// With a null buffer the answer includes the terminator, otherwise it is the count copied without
// it. For a five-letter family that is 6 for null, and 3 for a buffer of 4.
int GetTextFaceA(HDC hdc, int c, LPSTR name) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    FontFace* f = FaceOf(*dc);
    if (!f) return 0;
    int len = static_cast<int>(f->family.size());
    if (!name) return len + 1;
    if (c <= 0) return 0;
    int n = std::min(len, c - 1);
    std::memcpy(name, f->family.data(), static_cast<size_t>(n));
    name[n] = 0;
    return n;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE size) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !size || n < 0 || (n > 0 && !s)) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    size->cx = TextWidth(*dc, s, n);
    size->cy = f->tm.tmHeight;
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR s, int n, LPSIZE size) { return GetTextExtentPoint32A(hdc, s, n, size); }

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR s, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !size || n < 0 || (n > 0 && !s)) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    int x = 0, fits = 0;
    for (int i = 0; i < n; ++i) {
        // The dx array receives running right edges here, not the single advances ExtTextOutA
        // takes. The loop goes on past maxExtent because the size covers the whole string: three
        // widths of 6 with a limit of 13 give a fit of 2 and a cx of 18.
        x += f->widths[static_cast<unsigned char>(s[i])] + dc->s.charExtra;
        if (dx) dx[i] = x;
        if (x <= maxExtent) fits = i + 1;
    }
    if (fit) *fit = fits;
    size->cx = x;
    size->cy = f->tm.tmHeight;
    return TRUE;
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT out) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    // The range is inclusive, so the output needs last - first + 1 entries, and 255 is the highest
    // character a byte can name.
    if (!dc || !out || first > last || last > 255) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c) out[c - first] = f->widths[c];
    return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT out) { return GetCharWidth32A(hdc, first, last, out); }

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, LPABC out) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !out || first > last || last > 255) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        const Glyph& gl = f->GlyphOf(static_cast<unsigned char>(c));
        int w = f->widths[c];
        // The three parts add up to the advance: width 8, left 1 and glyph width 6 give 1, 6 and
        // 1. A glyph without pixels puts the whole advance in the last part.
        int a = gl.width ? gl.left : 0;
        int b = gl.width ? gl.width : 0;
        out[c - first] = ABC{a, static_cast<UINT>(b), w - a - b};
    }
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR s, UINT n, const INT* dx) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (n > 0 && !s) return FALSE;
    return DrawTextLine(*dc, x, y, options, rect, s, n, dx);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) {
    // A negative count is refused here, as the cast to UINT would turn it into a huge length.
    if (n < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, s, static_cast<UINT>(n), nullptr);
}

namespace {

// Width of a run with tabs expanded to the given stops; draws when `draw`.
LONG Tabbed(HDC hdc, int x, int y, LPCSTR s, int n, int nStops, const INT* stops, int origin, bool draw) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || n < 0 || (n > 0 && !s)) return 0;
    FontFace* f = FaceOf(*dc);
    if (!f) return 0;
    int defaultStop = 8 * std::max<LONG>(1, f->tm.tmAveCharWidth);
    // A single stop is a repeating interval, not one position; otherwise tabs repeat every eight
    // average character widths.
    if (nStops == 1 && stops && stops[0] > 0) defaultStop = stops[0];
    int pos = x;
    int start = 0;
    // Runs one step past the text so that the end closes the last piece just as a tab does.
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != '\t') continue;
        int w = TextWidth(*dc, s + start, i - start);
        if (draw) DrawTextLine(*dc, pos, y, 0, nullptr, s + start, static_cast<UINT>(i - start), nullptr);
        pos += w;
        if (i < n) {
            int next = -1;
            if (nStops > 1 && stops)
                for (int k = 0; k < nStops; ++k)
                    if (origin + stops[k] > pos) {
                        next = origin + stops[k];
                        break;
                    }
            // Used when no listed stop lies beyond pos. With origin 0 and an interval of 48, both
            // 48 and 50 move on to 96, so a tab on a stop still advances.
            if (next < 0) next = origin + ((pos - origin) / defaultStop + 1) * defaultStop;
            pos = next;
        }
        start = i + 1;
    }
    return MAKELONG(pos - x, f->tm.tmHeight);
}

}  // namespace

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR s, int n, int nStops, const INT* stops, int origin) {
    return Tabbed(hdc, x, y, s, n, nStops, stops, origin, true);
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR s, int n, int nStops, const INT* stops) {
    return static_cast<DWORD>(Tabbed(hdc, 0, 0, s, n, nStops, stops, 0, false));
}

// ---- Enumeration ----------------------------------------------------------------------

namespace {

// Selects a trial font of the family to learn its metrics, then reports them to the callback and
// returns its answer. No lock is held here during the callback, and a DC passed in gets its old
// font back.
int EnumOne(HDC hdc, const std::string& family, FONTENUMPROCA proc, LPARAM lParam) {
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    TEXTMETRICA tm{};
    HFONT font = CreateFontIndirectA(&lf);
    HDC probe = hdc ? hdc : CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(probe, font);
    GetTextMetricsA(probe, &tm);
    // The font must be out of the DC before it is deleted.
    SelectObject(probe, old);
    if (!hdc) DeleteDC(probe);
    DeleteObject(font);
    lf.lfHeight = tm.tmHeight;
    lf.lfCharSet = tm.tmCharSet;
    // TMPF_FIXED_PITCH is set for variable pitch fonts, the reverse of its name, hence the swapped
    // look.
    lf.lfPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH);
    lf.lfPitchAndFamily |= tm.tmPitchAndFamily & 0xF0;
    DWORD type = (tm.tmPitchAndFamily & TMPF_TRUETYPE) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
    return proc(&lf, &tm, type, lParam);
}

}  // namespace

int EnumFontFamiliesA(HDC hdc, LPCSTR name, FONTENUMPROCA proc, LPARAM lParam) {
    if (!proc) return 0;
    int result = 1;
    if (name && *name) {
        // An unknown family is no error: the callback is not run and the answer is 1, as for an
        // enumeration that was not stopped.
        if (!FamilyKnown(name)) return 1;
        return EnumOne(hdc, name, proc, lParam);
    }
    std::vector<std::string> seen;
    for (const std::string& family : FontFamilies()) {
        bool dup = false;
        // Names that differ only in case are one family and are reported once.
        for (auto& s : seen)
            if (strcasecmp(s.c_str(), family.c_str()) == 0) dup = true;
        if (dup) continue;
        seen.push_back(family);
        result = EnumOne(hdc, family, proc, lParam);
        if (!result) break;
    }
    return result;
}

int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lf, FONTENUMPROCA proc, LPARAM lParam, DWORD) {
    // Only the face name narrows the search; the character set in lf is not looked at.
    return EnumFontFamiliesA(hdc, lf && lf->lfFaceName[0] ? lf->lfFaceName : nullptr, proc, lParam);
}

int EnumFontsA(HDC hdc, LPCSTR name, FONTENUMPROCA proc, LPARAM lParam) {
    return EnumFontFamiliesA(hdc, name, proc, lParam);
}
