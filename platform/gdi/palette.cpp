// Logical palettes on a true-colour device: PALETTEINDEX colours resolve
// through the DC's selected palette when drawn, so animating an entry
// changes what later drawing with that index produces.
#include "gdi/objects.h"

#include <algorithm>

using namespace platform::gdi;

namespace {
// Builds palettes as Palette objects in the shared handle table and finds them again by handle to
// select, read or edit them. The calls that look a palette up take GdiLock first and hold it until
// they return, so the entries can't change halfway. A device context shares the Palette object
// itself, so an edit reaches every context that has it selected without selecting it again. Stock
// palettes can be selected and read, but the calls that change entries or size refuse them.
std::shared_ptr<Palette> Get(HPALETTE h) { return Lookup<Palette>(h, OBJ_PAL); }
}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pal = std::make_shared<Palette>();
    pal->type = OBJ_PAL;
    // The entries are copied with their flags, so the caller may free lp as soon as this returns.
    pal->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return static_cast<HPALETTE>(InsertObject(pal));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    auto pal = Get(hpal);
    if (!dc || !pal) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The old handle has to be read before dc->s.palette is replaced. Selecting the palette that
    // is already selected lowers and raises the same count, which leaves it unchanged.
    HPALETTE previous = static_cast<HPALETTE>(dc->s.palette->handle);
    --dc->s.palette->selections;
    dc->s.palette = pal;
    ++pal->selections;
    return previous;
}

UINT RealizePalette(HDC hdc) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return static_cast<UINT>(GDI_ERROR);
    // A true-colour device shows every entry as it is: nothing to map.
    return dc->s.palette->stock ? 0 : static_cast<UINT>(dc->s.palette->entries.size());
}

BOOL AnimatePalette(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
    Guard g(GdiLock());
    auto pal = Get(hpal);
    if (!pal || !entries || pal->stock) return FALSE;
    // Only entries created with PC_RESERVED may be animated.
    for (UINT i = 0; i < count && start + i < pal->entries.size(); ++i) {
        PALETTEENTRY& e = pal->entries[start + i];
        // Entries without the flag are skipped, not counted as an error: the call still returns
        // TRUE. peFlags is left alone below, so an entry stays open to later animation.
        if (!(e.peFlags & PC_RESERVED)) continue;
        e.peRed = entries[i].peRed;
        e.peGreen = entries[i].peGreen;
        e.peBlue = entries[i].peBlue;
    }
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, LPPALETTEENTRY out) {
    Guard g(GdiLock());
    auto pal = Get(hpal);
    if (!pal) return 0;
    UINT size = static_cast<UINT>(pal->entries.size());
    if (!out) return size;
    if (start >= size) return 0;
    // start is below size here, so the subtraction can't wrap. With 20 entries, start 16 and count
    // 8, n becomes 4.
    UINT n = std::min(count, size - start);
    std::copy(pal->entries.begin() + start, pal->entries.begin() + start + n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* in) {
    Guard g(GdiLock());
    auto pal = Get(hpal);
    if (!pal || !in || pal->stock) return 0;
    UINT size = static_cast<UINT>(pal->entries.size());
    if (start >= size) return 0;
    UINT n = std::min(count, size - start);
    // Whole entries are replaced, peFlags included, so this call can also make an entry open to
    // AnimatePalette or close it.
    std::copy(in, in + n, pal->entries.begin() + start);
    return n;
}

BOOL ResizePalette(HPALETTE hpal, UINT n) {
    Guard g(GdiLock());
    auto pal = Get(hpal);
    if (!pal || pal->stock || n == 0 || n > 1024) return FALSE;
    // Growing adds black entries without PC_RESERVED, which AnimatePalette passes over until
    // SetPaletteEntries gives them the flag.
    pal->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
    Guard g(GdiLock());
    auto pal = Get(hpal);
    if (!pal || pal->entries.empty()) return CLR_INVALID;
    UINT best = 0;
    long long bestDistance = -1;
    int r = GetRValue(color), gr = GetGValue(color), b = GetBValue(color);
    for (UINT i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY& e = pal->entries[i];
        long long d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - gr) * (e.peGreen - gr) +
                      (e.peBlue - b) * (e.peBlue - b);
        // The negative start value lets the first entry in. The strict comparison keeps the lowest
        // index when several entries are equally near.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) { return 0; }

HPALETTE CreateHalftonePalette(HDC) {
    std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 216;
    // The loops place a colour at index 36 * r + 6 * gr + b. For r 1, gr 2, b 3 that is index 51,
    // holding (51, 102, 153).
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int gr = 0; gr < 6; ++gr)
            for (int b = 0; b < 6; ++b)
                lp->palPalEntry[i++] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(gr * 51),
                                                    static_cast<BYTE>(b * 51), 0};
    return CreatePalette(lp);
}
