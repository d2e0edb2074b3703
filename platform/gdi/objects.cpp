// The handle table, stock objects and the calls common to all objects.
#include "gdi/objects.h"


#include <cstring>
#include <deque>

namespace platform::gdi {

namespace {

// Handle values: a distinct range from kernel handles, 4-aligned, < 2^32.
constexpr std::uintptr_t kHandleBase = 0x20000000;
// With 4 between neighbouring handles, the values run from 0x20000000 to 0x203FFFFC.
constexpr size_t kMaxObjects = 1 << 20;

// The index into slots is what a handle encodes, so a slot must not move while its handle is in
// use. An empty slot is null and its index waits in freeSlots. All of it is guarded by GdiLock.
struct Table {
    std::vector<std::shared_ptr<GdiObject>> slots;
    std::deque<size_t> freeSlots;  // reused oldest first, so stale handles stay stale longest
    std::shared_ptr<GdiObject> stock[DC_PEN + 1];
    std::shared_ptr<Bitmap> monoBitmap;
};

Table& TheTable() {
    static Table* table = new Table();  // outlives every static destructor that may still draw
    return *table;
}

// Builds the object only; StockObject marks it as stock, gives it a handle and caches it. Null
// means that the index names no stock object.
std::shared_ptr<GdiObject> MakeStock(int index) {
    auto solid = [](COLORREF c) {
        auto b = std::make_shared<Brush>();
        b->type = OBJ_BRUSH;
        b->color = c;
        return b;
    };
    auto pen = [](UINT style, COLORREF c) {
        auto p = std::make_shared<Pen>();
        p->type = OBJ_PEN;
        p->style = style;
        p->color = c;
        return p;
    };
    auto font = [](const char* face, int height, int pitch, int charset, int weight) {
        auto f = std::make_shared<Font>();
        f->type = OBJ_FONT;
        f->lf.lfHeight = height;
        f->lf.lfWeight = weight;
        f->lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
        f->lf.lfCharSet = static_cast<BYTE>(charset);
        // The face names passed below are shorter than the limit, so strncpy fills the rest with
        // zeros and the name is terminated.
        std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
        return f;
    };
    switch (index) {
        case WHITE_BRUSH: return solid(RGB(255, 255, 255));
        case LTGRAY_BRUSH: return solid(RGB(192, 192, 192));
        case GRAY_BRUSH: return solid(RGB(128, 128, 128));
        case DKGRAY_BRUSH: return solid(RGB(64, 64, 64));
        case BLACK_BRUSH: return solid(RGB(0, 0, 0));
        case NULL_BRUSH: {
            auto b = solid(0);
            b->style = BS_NULL;
            return b;
        }
        case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
        case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
        case NULL_PEN: return pen(PS_NULL, 0);
        case OEM_FIXED_FONT: return font("Terminal", 12, FIXED_PITCH | FF_MODERN, OEM_CHARSET, FW_NORMAL);
        case ANSI_FIXED_FONT: return font("Courier", 13, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, FW_NORMAL);
        case ANSI_VAR_FONT: return font("MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, FW_NORMAL);
        case SYSTEM_FONT: return font("System", 16, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, FW_BOLD);
        case DEVICE_DEFAULT_FONT: return font("System", 16, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, FW_BOLD);
        case SYSTEM_FIXED_FONT: return font("Fixedsys", 15, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, FW_NORMAL);
        // A negative height asks for the height of the characters, a positive one for that of the
        // whole cell.
        case DEFAULT_GUI_FONT: return font("MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, FW_NORMAL);
        case DEFAULT_PALETTE: {
            auto p = std::make_shared<Palette>();
            p->type = OBJ_PAL;
            static constexpr BYTE kSystem[20][3] = {
                {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
                {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
            // The order counts, as ResolveColor picks entries by position.
            for (auto& c : kSystem) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
            return p;
        }
        case DC_BRUSH: {
            auto b = solid(RGB(255, 255, 255));
            // Apart from this flag the brush equals WHITE_BRUSH; dcPen likewise sets DC_PEN apart
            // from BLACK_PEN.
            b->dcBrush = true;
            return b;
        }
        case DC_PEN: {
            auto p = pen(PS_SOLID, 0);
            p->dcPen = true;
            return p;
        }
        default: return nullptr;
    }
}

}  // namespace

// Recursive because calls that hold the lock use others that take it again, such as DeleteObject
// with LookupObject and RemoveObject. The mutex is never freed, so it can still be locked while
// static objects are being destroyed.
std::recursive_mutex& GdiLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

// Depths other than 1 become 32, so a request for 24 gives 32. Each pixel takes one 32-bit word
// even at depth 1, which makes the stride, counted in pixels, equal to the width. Pixels start at
// 0. The size must not be negative, and bits points into storage, so resizing storage elsewhere
// would leave it dangling.
void Bitmap::Allocate(int w, int h, int depth) {
    width = w;
    height = h;
    bpp = depth == 1 ? 1 : 32;
    storage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    bits = storage.data();
    stride = w;
}

// Puts the object in the table, which then shares ownership, and records the handle in the object
// itself. Returns null with ERROR_NOT_ENOUGH_MEMORY when no slot is left.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
    Guard g(GdiLock());
    Table& t = TheTable();
    size_t index;
    // Freed slots rest until more than 256 have gathered, and meanwhile the table grows. After 257
    // removals the next insertion takes the slot freed first. Once the table has reached its
    // limit, any free slot is taken at once.
    if (t.freeSlots.size() > 256 || (t.slots.size() >= kMaxObjects && !t.freeSlots.empty())) {
        index = t.freeSlots.front();
        t.freeSlots.pop_front();
    } else if (t.slots.size() < kMaxObjects) {
        index = t.slots.size();
        t.slots.emplace_back();
    } else {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Slot 5 becomes 0x20000014; LookupObject and RemoveObject reverse this sum.
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(kHandleBase + (index << 2));
    object->handle = h;
    t.slots[index] = std::move(object);
    return h;
}

// Returns null for foreign, misaligned, out-of-range and removed handles. The shared pointer keeps
// the object alive for the caller even if its slot is emptied after the lock is released. A stale
// handle gives null only until its slot is reused; from then on it names the new object.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Tested before the subtraction, which would wrap round for smaller values.
    if (value < kHandleBase || (value & 3) != 0) return nullptr;
    size_t index = (value - kHandleBase) >> 2;
    Guard g(GdiLock());
    Table& t = TheTable();
    if (index >= t.slots.size()) return nullptr;
    return t.slots[index];
}

// Frees the slot without looking at stock or selections; callers must check these first. Only the
// table's reference is dropped, so the object lives on while something else, such as a DC, holds
// it.
bool RemoveObject(HGDIOBJ handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < kHandleBase || (value & 3) != 0) return false;
    size_t index = (value - kHandleBase) >> 2;
    Guard g(GdiLock());
    Table& t = TheTable();
    // A second removal fails here. Otherwise the index would enter freeSlots twice and two later
    // objects would be given the same handle.
    if (index >= t.slots.size() || !t.slots[index]) return false;
    t.slots[index].reset();
    t.freeSlots.push_back(index);
    return true;
}

std::shared_ptr<Dc> LookupDc(HDC hdc) {
    auto object = LookupObject(hdc);
    // The type is checked first because the cast below is unchecked.
    if (!object || (object->type != OBJ_DC && object->type != OBJ_MEMDC)) return nullptr;
    return std::static_pointer_cast<Dc>(object);
}

std::shared_ptr<Bitmap> LookupBitmap(HGDIOBJ h) { return Lookup<Bitmap>(h, OBJ_BITMAP); }

std::shared_ptr<GdiObject> StockObject(int index) {
    // Index 9 is a gap in the numbering of stock objects. The range check also keeps the index
    // within the stock array.
    if (index < 0 || index > DC_PEN || index == 9) return nullptr;
    Guard g(GdiLock());
    Table& t = TheTable();
    // Made on first request and kept from then on, so repeated calls give the same object and
    // handle.
    if (!t.stock[index]) {
        auto object = MakeStock(index);
        if (!object) return nullptr;
        object->stock = true;
        InsertObject(object);
        t.stock[index] = object;
    }
    return t.stock[index];
}

// The 1 x 1 bitmap a memory DC starts with. One object serves all such DCs, which works because
// SelectObject exempts stock bitmaps from its rule of one DC at a time.
std::shared_ptr<Bitmap> StockMonoBitmap() {
    Guard g(GdiLock());
    Table& t = TheTable();
    if (!t.monoBitmap) {
        auto b = std::make_shared<Bitmap>();
        b->type = OBJ_BITMAP;
        b->stock = true;
        b->Allocate(1, 1, 1);
        b->bits[0] = 0;
        InsertObject(b);
        t.monoBitmap = b;
    }
    return t.monoBitmap;
}

// Gives the DC its default objects and replaces the whole state at once. SelectObject and
// GetCurrentObject use pen, brush and font without a null check, so a DC has to pass through here
// before them. Only a memory DC gets a bitmap.
void ResetDcState(Dc& dc) {
    DcState s;
    s.pen = std::static_pointer_cast<Pen>(StockObject(BLACK_PEN));
    s.brush = std::static_pointer_cast<Brush>(StockObject(WHITE_BRUSH));
    s.font = std::static_pointer_cast<Font>(StockObject(SYSTEM_FONT));
    s.palette = std::static_pointer_cast<Palette>(StockObject(DEFAULT_PALETTE));
    if (dc.memory) s.bitmap = StockMonoBitmap();
    dc.s = std::move(s);
}

COLORREF ResolveColor(const Dc& dc, COLORREF color) {
    DWORD kind = color >> 24;
    // A top byte of 1 marks a palette index in the low 16 bits: 0x01000007 means entry 7. For
    // other values the top byte is dropped and the rest is taken as RGB.
    if (kind == 1) {
        const auto& entries = dc.s.palette ? dc.s.palette->entries : std::vector<PALETTEENTRY>{};
        size_t index = color & 0xFFFF;
        // An index past the end falls back to entry 0; the next line returns before that entry is
        // read from an empty palette.
        if (index >= entries.size()) index = 0;
        if (entries.empty()) return 0;
        const PALETTEENTRY& e = entries[index];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return color & 0x00FFFFFF;
}

std::uint32_t MonoOf(std::uint32_t p) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // The weights add up to 100, so 12750 is a brightness of 127.5: grey 128 gives 12800 and turns
    // white, grey 127 gives 12700 and turns black. Pure green (15045) becomes white, pure red
    // (7650) black. White is stored as 0xFFFFFF, not as 1.
    return (r * 30 + g * 59 + b * 11) >= 12750 ? 0xFFFFFF : 0;
}

// Resolves palette indices first, then reduces to black or white if the selected bitmap is 1-bit,
// so that such a bitmap receives just those two values.
std::uint32_t DevicePixel(const Dc& dc, COLORREF color) {
    std::uint32_t p = ToPixel(ResolveColor(dc, color));
    if (dc.s.bitmap && dc.s.bitmap->bpp == 1) return MonoOf(p);
    return p;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HGDIOBJ GetStockObject(int i) {
    auto object = StockObject(i);
    return object ? object->handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ h) {
    auto object = LookupObject(h);
    // Icons share the handle table but aren't graphics objects to callers, so they are reported as
    // invalid handles.
    if (!object || object->type == kObjIcon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->type;
}

namespace {

// Moves a DC's selection to next, which must not be null. DeleteObject and the bitmap rule in
// SelectObject depend on these counts, so selections should change through here. Selecting the
// object already in the slot leaves its count as it was.
template <class T>
void Swap(std::shared_ptr<T>& slot, const std::shared_ptr<T>& next) {
    if (slot) --slot->selections;
    slot = next;
    ++slot->selections;
}

}  // namespace

// Returns the handle that was selected before, for the caller to select back later. On failure it
// returns null and the DC is unchanged.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    auto object = LookupObject(h);
    if (!dc || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (object->type) {
        case OBJ_PEN:
            previous = dc->s.pen->handle;
            Swap(dc->s.pen, std::static_pointer_cast<Pen>(object));
            return previous;
        case OBJ_BRUSH:
            previous = dc->s.brush->handle;
            Swap(dc->s.brush, std::static_pointer_cast<Brush>(object));
            return previous;
        case OBJ_FONT:
            previous = dc->s.font->handle;
            Swap(dc->s.font, std::static_pointer_cast<Font>(object));
            return previous;
        case OBJ_BITMAP: {
            auto bitmap = std::static_pointer_cast<Bitmap>(object);
            // Only a memory DC takes a bitmap. In the test that follows, selecting the DC's
            // current bitmap again is allowed, and so is a stock bitmap in several DCs.
            if (!dc->memory) return nullptr;
            // A bitmap lives in one memory DC at a time.
            if (bitmap->selections > 0 && bitmap != dc->s.bitmap && !bitmap->stock) return nullptr;
            previous = dc->s.bitmap->handle;
            Swap(dc->s.bitmap, bitmap);
            // Selecting a bitmap resets the clipping to the whole bitmap.
            dc->s.hasClip = false;
            dc->s.clip.SetEmpty();
            return previous;
        }
        case OBJ_REGION: {
            // The result is the region type from SelectClipRgn cast to a handle, not a previous
            // object, so it must not be selected back.
            int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
            return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(type));
        }
        // Palettes end up here too: they can't be selected with this call.
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ ho) {
    Guard g(GdiLock());
    auto object = LookupObject(ho);
    // DCs and icons are refused because they have destroy calls of their own.
    if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC || object->type == kObjIcon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->stock) return TRUE;  // stock objects are never deleted
    // An object selected in a DC stays; the caller has to select something else there first and
    // then delete again.
    if (object->selections > 0) return FALSE;
    return RemoveObject(ho) ? TRUE : FALSE;
}

int GetObjectA(HANDLE h, int c, LPVOID pv) {
    Guard g(GdiLock());
    auto object = LookupObject(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // With a null buffer the result is the size needed. Otherwise at most c bytes are copied and
    // their number is returned: c = 4 for a LOGBRUSH copies and returns 4, and c = 0 gives 0.
    auto give = [&](const void* data, int size) {
        if (!pv) return size;
        int n = c < size ? c : size;
        if (n <= 0) return 0;
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    switch (object->type) {
        case OBJ_PEN: {
            auto pen = std::static_pointer_cast<Pen>(object);
            LOGPEN lp{pen->style, POINT{pen->width, 0}, pen->color};
            return give(&lp, sizeof lp);
        }
        case OBJ_BRUSH: {
            auto brush = std::static_pointer_cast<Brush>(object);
            LOGBRUSH lb{brush->style, brush->color, static_cast<ULONG_PTR>(brush->hatch)};
            return give(&lb, sizeof lb);
        }
        case OBJ_FONT: {
            auto font = std::static_pointer_cast<Font>(object);
            return give(&font->lf, sizeof font->lf);
        }
        case OBJ_PAL: {
            auto pal = std::static_pointer_cast<Palette>(object);
            // For a palette the answer is just its number of entries, as a 2-byte value.
            WORD count = static_cast<WORD>(pal->entries.size());
            return give(&count, sizeof count);
        }
        case OBJ_BITMAP: {
            auto bm = std::static_pointer_cast<Bitmap>(object);
            DIBSECTION ds{};
            ds.dsBm.bmType = 0;
            ds.dsBm.bmWidth = bm->width;
            ds.dsBm.bmHeight = bm->height;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(bm->dibSection ? bm->dibHeader.biBitCount : bm->bpp);
            // A plain bitmap reports rows padded to 2 bytes: 17 pixels at 1 bit give 4 bytes. This
            // describes the layout promised to callers, not the 32-bit words in storage.
            ds.dsBm.bmWidthBytes = bm->dibSection ? ((bm->width * 32 + 31) / 32) * 4
                                                  : ((bm->width * bm->bpp + 15) / 16) * 2;
            ds.dsBm.bmBits = bm->dibSection ? bm->dibMemory.get() : nullptr;
            // The full DIBSECTION needs a buffer size that can hold it. With a smaller c, even
            // when pv is null, a DIB section answers with the plain BITMAP part.
            if (bm->dibSection && c >= static_cast<int>(sizeof(DIBSECTION))) {
                ds.dsBmih = bm->dibHeader;
                return give(&ds, sizeof ds);
            }
            return give(&ds.dsBm, sizeof(BITMAP));
        }
        default:
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->s.pen->handle;
        case OBJ_BRUSH: return dc->s.brush->handle;
        case OBJ_FONT: return dc->s.font->handle;
        case OBJ_PAL: return dc->s.palette->handle;
        // Unlike the other objects, the bitmap may be missing: ResetDcState sets one only for
        // memory DCs.
        case OBJ_BITMAP: return dc->s.bitmap ? dc->s.bitmap->handle : nullptr;
        default: return nullptr;
    }
}

BOOL GdiFlush(void) { return TRUE; }

// Only tells whether the handle is in the table; the object itself isn't changed.
BOOL UnrealizeObject(HGDIOBJ h) { return LookupObject(h) ? TRUE : FALSE; }
