// Image lists: same-sized images with an optional mask, drawn transparently,
// and the one drag image of the process.
//
// Images are kept as pixels (colour plus a transparency bit) so that adding,
// replacing and drawing do not depend on the format of the caller's bitmaps;
// the strip bitmaps IMAGEINFO hands out are made from them when asked for.
#include "common.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Keeps images as pixel arrays in a registry of live lists, paints them pixel by pixel and runs
// one drag image over a window. Functions that take a list check its handle against the registry
// first. Bitmaps and icons become pixels through one reader, while drawing, strip building and
// dragging share one painter. The strip bitmaps are a cache that is thrown away when the images
// change. A drag runs from BeginDrag through DragEnter, DragMove and DragLeave to EndDrag; the
// pixels it covers are saved before the image is painted and put back before it moves. The lock
// guards the registry alone.
struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    // Only stored and passed on to duplicates; the growth of `images` is left to the vector.
    int grow = 4;
    COLORREF bk = CLR_NONE;
    // Both vectors hold cx * cy entries row by row, so pixel (x, y) is at y * cx + x. A change of
    // cx or cy makes existing images unreadable, which is why SetIconSize empties the list.
    struct Image {
        std::vector<COLORREF> pixels;
        std::vector<bool> transparent;
    };
    std::vector<Image> images;
    // Indexed by overlay number 1 to 15, with slot 0 unused and -1 meaning no overlay. The values
    // are indices into `images` and are range-checked when drawn, not when set.
    int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Both strips are owned by the list, built by ImageList_GetImageInfo and deleted by
    // DropStrips. A null stripImage means that they must be built again.
    HBITMAP stripImage = nullptr;
    HBITMAP stripMask = nullptr;
};

namespace {

std::mutex& ListsLock() {
    // Allocated once and not freed, so the lock and the registry outlast static destructors and
    // still work for calls made during process exit.
    static auto* m = new std::mutex;
    return *m;
}
std::vector<HIMAGELIST>& Lists() {
    static auto* v = new std::vector<HIMAGELIST>;
    return *v;
}

// Looks the handle up by value without dereferencing it, so a destroyed or foreign pointer is
// refused instead of read. The lock is released on return, so ImageList_Create and
// ImageList_Destroy can take it again themselves.
bool Valid(HIMAGELIST h) {
    std::lock_guard lock(ListsLock());
    return h && std::find(Lists().begin(), Lists().end(), h) != Lists().end();
}

bool Masked(HIMAGELIST h) { return (h->flags & ILC_MASK) != 0; }

// Must follow a change to the images, or IMAGEINFO would go on showing the old ones. Bitmap
// handles handed out earlier by ImageList_GetImageInfo end here.
void DropStrips(HIMAGELIST h) {
    if (h->stripImage) DeleteObject(h->stripImage);
    if (h->stripMask) DeleteObject(h->stripMask);
    h->stripImage = h->stripMask = nullptr;
}

// Reads `bitmap` into images of the list's size, left to right. A mask
// bitmap (white: transparent) or a mask colour decides transparency.
int AddFrom(HIMAGELIST h, HBITMAP image, HBITMAP mask, bool byColour, COLORREF maskColour, int replaceAt) {
    BITMAP bm{};
    // Returns -1 before anything is created or changed. The size check also guarantees at least
    // one whole image in the bitmap.
    if (!image || !GetObjectA(image, sizeof bm, &bm) || bm.bmWidth < h->cx || bm.bmHeight < h->cy) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    HDC mdc = mask ? CreateCompatibleDC(nullptr) : nullptr;
    HGDIOBJ old = SelectObject(dc, image);
    HGDIOBJ mold = mdc ? SelectObject(mdc, mask) : nullptr;
    // Replacing reads just the leftmost image. Adding takes as many whole images as fit: a bitmap
    // 100 pixels wide with cx 16 gives 6 images, and the last 4 columns are ignored.
    int count = replaceAt >= 0 ? 1 : bm.bmWidth / h->cx;
    // The index of the first new image, which is also the return value; a failed call is told
    // apart by -1.
    int first = replaceAt >= 0 ? replaceAt : static_cast<int>(h->images.size());
    for (int k = 0; k < count; ++k) {
        _IMAGELIST::Image img;
        img.pixels.resize(static_cast<size_t>(h->cx * h->cy));
        img.transparent.resize(img.pixels.size());
        for (int y = 0; y < h->cy; ++y)
            for (int x = 0; x < h->cx; ++x) {
                COLORREF c = GetPixel(dc, k * h->cx + x, y);
                bool t = false;
                if (byColour) t = c == maskColour;
                else if (mdc) t = (GetPixel(mdc, k * h->cx + x, y) & 0xFFFFFF) != 0;
                size_t i = static_cast<size_t>(y * h->cx + x);
                // Transparent pixels are stored black, so the colour they had in the bitmap is
                // lost. A list without ILC_MASK keeps the colour and marks nothing transparent,
                // whatever mask or mask colour was given.
                img.pixels[i] = t && Masked(h) ? RGB(0, 0, 0) : c;
                img.transparent[i] = t && Masked(h);
            }
        if (replaceAt >= 0) h->images[static_cast<size_t>(replaceAt)] = std::move(img);
        else h->images.push_back(std::move(img));
    }
    if (mdc) {
        // The caller's bitmaps must be out of the device contexts before these are deleted, and
        // the caller may want to select or delete them next.
        SelectObject(mdc, mold);
        DeleteDC(mdc);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DropStrips(h);
    return first;
}

// Paints one image without scaling: w and hgt can only cut it at the right and bottom, and larger
// values paint no more than cx by cy. ILD_MASK wins over the other styles and paints white for
// transparent, black for opaque, the same convention AddFrom reads.
void DrawImage(HIMAGELIST h, const _IMAGELIST::Image& img, HDC dc, int x, int y, int w, int hgt, COLORREF bk,
               UINT style) {
    bool asMask = (style & ILD_MASK) != 0;
    // CLR_NONE leaves transparent pixels untouched even without ILD_TRANSPARENT, because there is
    // no colour to fill them with.
    bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
    // Both blend styles give the same checkerboard, in which pixels with an odd i + j take the
    // highlight colour.
    bool blend = (style & (ILD_BLEND25 | ILD_BLEND50)) != 0;
    COLORREF hilite = GetSysColor(COLOR_HIGHLIGHT);
    for (int j = 0; j < std::min(hgt, h->cy); ++j)
        for (int i = 0; i < std::min(w, h->cx); ++i) {
            size_t k = static_cast<size_t>(j * h->cx + i);
            bool t = img.transparent[k];
            if (asMask) {
                SetPixelV(dc, x + i, y + j, t ? RGB(255, 255, 255) : RGB(0, 0, 0));
                continue;
            }
            if (t) {
                if (!transparent) SetPixelV(dc, x + i, y + j, bk);
                continue;
            }
            COLORREF c = img.pixels[k];
            // Selected images are dithered with the highlight colour.
            if (blend && ((i + j) & 1)) c = hilite;
            SetPixelV(dc, x + i, y + j, c);
        }
}

// ---- the drag image --------------------------------------------------------

struct Drag {
    // Non-null exactly while a drag is under way, which is what BeginDrag and the other drag
    // functions test.
    HIMAGELIST list = nullptr;  // a copy of the dragged image, owned here
    POINT hotspot{};
    HWND lock = nullptr;
    POINT pos{};  // hot spot, relative to the lock window's upper-left corner
    // `entered` is set between DragEnter and DragLeave. `shown` says that the image is on the
    // screen right now and that `saved` holds what lies under it.
    bool entered = false;
    bool shown = false;
    HBITMAP saved = nullptr;  // what the image covers while it is shown
    // Where `saved` was taken from. It is kept apart from `pos` because the background must go
    // back to the old place.
    POINT savedAt{};
};

Drag& TheDrag() {
    static auto* d = new Drag;
    return *d;
}

// Puts the saved background back and frees it. It must run before `lock` or `list` changes, since
// it restores into that window and takes the size from that list. A second call does nothing.
void HideDrag(Drag& d) {
    if (!d.shown) return;
    HDC wdc = GetWindowDC(d.lock);
    HDC mdc = CreateCompatibleDC(wdc);
    HGDIOBJ old = SelectObject(mdc, d.saved);
    BitBlt(wdc, d.savedAt.x, d.savedAt.y, d.list->cx, d.list->cy, mdc, 0, 0, SRCCOPY);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    ReleaseDC(d.lock, wdc);
    DeleteObject(d.saved);
    d.saved = nullptr;
    d.shown = false;
}

// Does nothing if the image is already shown; otherwise the second save would pick up the drag
// image itself as background.
void ShowDrag(Drag& d) {
    if (d.shown || !d.entered || !d.list || d.list->images.empty()) return;
    // GetWindowDC has its origin at the window's upper-left corner, frame included, which is the
    // origin `pos` uses.
    HDC wdc = GetWindowDC(d.lock);
    // The hot spot lies on `pos`, so the image starts up and left of it: position (100, 50) with
    // hot spot (8, 8) puts the corner at (92, 42).
    d.savedAt = {d.pos.x - d.hotspot.x, d.pos.y - d.hotspot.y};
    d.saved = CreateCompatibleBitmap(wdc, d.list->cx, d.list->cy);
    HDC mdc = CreateCompatibleDC(wdc);
    HGDIOBJ old = SelectObject(mdc, d.saved);
    // The background has to be copied before DrawImage paints over it.
    BitBlt(mdc, 0, 0, d.list->cx, d.list->cy, wdc, d.savedAt.x, d.savedAt.y, SRCCOPY);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DrawImage(d.list, d.list->images[0], wdc, d.savedAt.x, d.savedAt.y, d.list->cx, d.list->cy, CLR_NONE,
              ILD_TRANSPARENT);
    ReleaseDC(d.lock, wdc);
    d.shown = true;
}

}  // namespace

extern "C" {

WINUSERAPI HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    // A positive size is a rule the other functions rely on: AddFrom divides by cx.
    if (cx <= 0 || cy <= 0 || cInitial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* h = new _IMAGELIST;
    h->cx = cx;
    h->cy = cy;
    h->flags = flags;
    h->grow = std::max(cGrow, 1);
    h->images.reserve(static_cast<size_t>(cInitial));
    // The list is registered only once it is filled in, so a lookup from another thread does not
    // find a half-made one.
    std::lock_guard lock(ListsLock());
    Lists().push_back(h);
    return h;
}

WINUSERAPI BOOL ImageList_Destroy(HIMAGELIST himl) {
    {
        // Search and removal happen under one lock, so of two calls racing to destroy the same
        // list only one gets to the delete and the other returns FALSE.
        std::lock_guard lock(ListsLock());
        auto it = std::find(Lists().begin(), Lists().end(), himl);
        if (!himl || it == Lists().end()) return FALSE;
        Lists().erase(it);
    }
    DropStrips(himl);
    delete himl;
    return TRUE;
}

WINUSERAPI int ImageList_GetImageCount(HIMAGELIST himl) {
    return Valid(himl) ? static_cast<int>(himl->images.size()) : 0;
}

// Shortening drops images from the end. Lengthening appends black images, fully transparent in a
// masked list and opaque in one without a mask.
WINUSERAPI BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
    if (!Valid(himl)) return FALSE;
    _IMAGELIST::Image blank;
    blank.pixels.assign(static_cast<size_t>(himl->cx * himl->cy), RGB(0, 0, 0));
    blank.transparent.assign(blank.pixels.size(), Masked(himl));
    himl->images.resize(uNewCount, blank);
    DropStrips(himl);
    return TRUE;
}

WINUSERAPI int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    if (!Valid(himl)) return -1;
    return AddFrom(himl, hbmImage, Masked(himl) ? hbmMask : nullptr, false, 0, -1);
}

WINUSERAPI int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    if (!Valid(himl)) return -1;
    // GetPixel returns colours with a zero high byte, so the high byte of crMask is cleared or the
    // comparison in AddFrom could not match.
    return AddFrom(himl, hbmImage, nullptr, true, crMask & 0xFFFFFF, -1);
}

WINUSERAPI BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
    if (!Valid(himl) || i < 0 || i >= static_cast<int>(himl->images.size())) return FALSE;
    return AddFrom(himl, hbmImage, Masked(himl) ? hbmMask : nullptr, false, 0, i) >= 0;
}

// Renders the icon into a colour bitmap and a mask bitmap of the list's size and passes both to
// AddFrom. Index -1 appends, because AddFrom treats a negative replaceAt as adding.
WINUSERAPI int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    if (!Valid(himl) || i < -1 || i >= static_cast<int>(himl->images.size())) return -1;
    ICONINFO ii{};
    // Serves to reject a bad icon handle. The two bitmaps it returns are copies that belong to the
    // caller, hence the deletes at the end.
    if (!GetIconInfo(hicon, &ii)) return -1;
    // The icon drawn at the list's size over a known background gives the
    // colours; its AND mask gives transparency.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP colour = CreateBitmap(himl->cx, himl->cy, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    RECT r{0, 0, himl->cx, himl->cy};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawIconEx(dc, 0, 0, hicon, himl->cx, himl->cy, 0, nullptr, DI_NORMAL);
    HBITMAP mask = CreateBitmap(himl->cx, himl->cy, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ mold = SelectObject(mdc, mask);
    PatBlt(mdc, 0, 0, himl->cx, himl->cy, WHITENESS);
    DrawIconEx(mdc, 0, 0, hicon, himl->cx, himl->cy, 0, nullptr, DI_MASK);
    // Both bitmaps must be deselected before AddFrom, which selects them into its own contexts; a
    // bitmap can be selected into only one at a time.
    SelectObject(mdc, mold);
    DeleteDC(mdc);
    SelectObject(dc, old);
    DeleteDC(dc);
    int at = AddFrom(himl, colour, mask, false, 0, i);
    DeleteObject(colour);
    DeleteObject(mask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    return at;
}

// Index -1 empties the list. Removing one image moves the later ones down by one.
WINUSERAPI BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    if (!Valid(himl)) return FALSE;
    if (i == -1) {
        himl->images.clear();
    } else {
        if (i < 0 || i >= static_cast<int>(himl->images.size())) return FALSE;
        himl->images.erase(himl->images.begin() + i);
    }
    DropStrips(himl);
    return TRUE;
}

WINUSERAPI COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    if (!Valid(himl)) return CLR_NONE;
    COLORREF old = himl->bk;
    himl->bk = clrBk;
    return old;
}

WINUSERAPI COLORREF ImageList_GetBkColor(HIMAGELIST himl) { return Valid(himl) ? himl->bk : CLR_NONE; }

WINUSERAPI BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay) {
    if (!Valid(himl) || iOverlay < 1 || iOverlay > 15) return FALSE;
    himl->overlays[iOverlay] = iImage;
    return TRUE;
}

WINUSERAPI BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                 COLORREF, UINT fStyle) {
    if (!Valid(himl) || i < 0 || i >= static_cast<int>(himl->images.size()) || !hdcDst) return FALSE;
    // Zero for dx or dy means the list's own width or height.
    int w = dx ? dx : himl->cx;
    int h = dy ? dy : himl->cy;
    COLORREF bk = rgbBk == CLR_DEFAULT ? himl->bk : rgbBk;
    // A list without a mask has no transparent pixels, so CLR_NONE must not select transparent
    // drawing for it.
    if (!Masked(himl)) bk = bk == CLR_NONE ? CLR_DEFAULT : bk;
    const auto& img = himl->images[static_cast<size_t>(i)];
    DrawImage(himl, img, hdcDst, x, y, w, h, bk, fStyle);
    // The overlay number sits in bits 8 to 11 of the style, so a style of 0x0200 asks for overlay
    // 2, and the result stays within the 16 slots.
    int overlay = static_cast<int>((fStyle & ILD_OVERLAYMASK) >> 8);
    // SetOverlayImage takes an image index unchecked and the list may have shrunk since, so an
    // index out of range draws no overlay. The overlay goes on second and transparently, leaving
    // the image visible around it.
    if (overlay > 0 && himl->overlays[overlay] >= 0 &&
        himl->overlays[overlay] < static_cast<int>(himl->images.size()))
        DrawImage(himl, himl->images[static_cast<size_t>(himl->overlays[overlay])], hdcDst, x, y, w, h, CLR_NONE,
                  ILD_TRANSPARENT);
    return TRUE;
}

WINUSERAPI BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

WINUSERAPI BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    if (!Valid(himl) || !cx || !cy) return FALSE;
    *cx = himl->cx;
    *cy = himl->cy;
    return TRUE;
}

WINUSERAPI BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    if (!Valid(himl) || cx <= 0 || cy <= 0) return FALSE;
    himl->cx = cx;
    himl->cy = cy;
    himl->images.clear();
    DropStrips(himl);
    return TRUE;
}

// Builds the strips on the first call and hands out the cached ones afterwards. The bitmaps stay
// the list's property, and a later change to the images deletes them.
WINUSERAPI BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
    if (!Valid(himl) || !info || i < 0 || i >= static_cast<int>(himl->images.size())) return FALSE;
    if (!himl->stripImage) {
        int n = static_cast<int>(himl->images.size());
        himl->stripImage = CreateBitmap(himl->cx * n, himl->cy, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, himl->stripImage);
        for (int k = 0; k < n; ++k)
            DrawImage(himl, himl->images[static_cast<size_t>(k)], dc, k * himl->cx, 0, himl->cx, himl->cy,
                      RGB(0, 0, 0), ILD_NORMAL);
        if (Masked(himl)) {
            himl->stripMask = CreateBitmap(himl->cx * n, himl->cy, 1, 1, nullptr);
            // Selecting the mask strip releases the colour strip, so one context serves both;
            // `old` is still the context's first bitmap for the final restore.
            SelectObject(dc, himl->stripMask);
            for (int k = 0; k < n; ++k)
                DrawImage(himl, himl->images[static_cast<size_t>(k)], dc, k * himl->cx, 0, himl->cx, himl->cy,
                          CLR_NONE, ILD_MASK);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    *info = IMAGEINFO{};
    info->hbmImage = himl->stripImage;
    info->hbmMask = himl->stripMask;
    // With cx 16, image 2 occupies columns 32 up to but not including 48 of the strip.
    info->rcImage = {i * himl->cx, 0, (i + 1) * himl->cx, himl->cy};
    return TRUE;
}

WINUSERAPI HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
    IMAGEINFO info;
    if (!ImageList_GetImageInfo(himl, i, &info)) return nullptr;
    // A temporary list holding just this image gives strips of exactly one image's size, as
    // CreateIconIndirect needs.
    HIMAGELIST one = ImageList_Create(himl->cx, himl->cy, himl->flags, 1, 1);
    one->images.push_back(himl->images[static_cast<size_t>(i)]);
    IMAGEINFO oneInfo;
    ImageList_GetImageInfo(one, 0, &oneInfo);
    HBITMAP mask = oneInfo.hbmMask ? oneInfo.hbmMask : CreateBitmap(himl->cx, himl->cy, 1, 1, nullptr);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = oneInfo.hbmImage;
    ii.hbmMask = mask;
    // The system copies both bitmaps into the icon, so the temporary list and its strips can go
    // right after.
    HICON icon = CreateIconIndirect(&ii);
    if (!oneInfo.hbmMask) DeleteObject(mask);
    ImageList_Destroy(one);
    return icon;
}

WINUSERAPI HIMAGELIST ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask,
                                           UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = static_cast<HBITMAP>(LoadImageA(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
    if (!bmp) return nullptr;
    BITMAP bm{};
    GetObjectA(bmp, sizeof bm, &bm);
    // Without a width the images are taken as square: a bitmap 128 by 16 gives 8 images of 16 by
    // 16.
    if (cx <= 0) cx = bm.bmHeight;
    HIMAGELIST h = ImageList_Create(cx, bm.bmHeight, crMask == CLR_NONE ? ILC_COLOR : ILC_MASK,
                                    bm.bmWidth / std::max(cx, 1), cGrow);
    if (h) {
        if (crMask == CLR_NONE) ImageList_Add(h, bmp, nullptr);
        else ImageList_AddMasked(h, bmp, crMask);
    }
    DeleteObject(bmp);
    return h;
}

// Copies pixels, background and overlays but not the strips, which would otherwise have two
// owners.
WINUSERAPI HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
    if (!Valid(himl)) return nullptr;
    HIMAGELIST h = ImageList_Create(himl->cx, himl->cy, himl->flags, 0, himl->grow);
    h->bk = himl->bk;
    h->images = himl->images;
    std::copy(std::begin(himl->overlays), std::end(himl->overlays), h->overlays);
    return h;
}

WINUSERAPI HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy) {
    if (!Valid(himl1) || !Valid(himl2) || i1 < 0 || i1 >= static_cast<int>(himl1->images.size()) || i2 < 0 ||
        i2 >= static_cast<int>(himl2->images.size()))
        return nullptr;
    // The result covers both images. With two 16 by 16 images and dx -4, left is -4 and the width
    // is 16 + 4 = 20; the first image then starts at column 4 and the second at column 0.
    int left = std::min(0, dx), top = std::min(0, dy);
    int w = std::max(himl1->cx, dx + himl2->cx) - left;
    int h = std::max(himl1->cy, dy + himl2->cy) - top;
    HIMAGELIST m = ImageList_Create(w, h, ILC_MASK, 1, 1);
    _IMAGELIST::Image img;
    img.pixels.assign(static_cast<size_t>(w * h), RGB(0, 0, 0));
    // Starts fully transparent, so areas that neither image covers stay see-through.
    img.transparent.assign(img.pixels.size(), true);
    auto put = [&](HIMAGELIST src, int index, int ox, int oy) {
        const auto& s = src->images[static_cast<size_t>(index)];
        for (int y = 0; y < src->cy; ++y)
            for (int x = 0; x < src->cx; ++x) {
                size_t from = static_cast<size_t>(y * src->cx + x);
                // Skipping transparent pixels lets the first image show through the second, which
                // is put on top.
                if (s.transparent[from]) continue;
                size_t to = static_cast<size_t>((y + oy - top) * w + (x + ox - left));
                img.pixels[to] = s.pixels[from];
                img.transparent[to] = false;
            }
    };
    put(himl1, i1, 0, 0);
    put(himl2, i2, dx, dy);
    m->images.push_back(std::move(img));
    return m;
}

WINUSERAPI BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    Drag& d = TheDrag();
    if (!Valid(himlTrack) || iTrack < 0 || iTrack >= static_cast<int>(himlTrack->images.size()) || d.list)
        return FALSE;
    // The copy lets the caller change or destroy the source list during the drag.
    d.list = ImageList_Create(himlTrack->cx, himlTrack->cy, ILC_MASK, 1, 1);
    d.list->images.push_back(himlTrack->images[static_cast<size_t>(iTrack)]);
    d.hotspot = {dxHotspot, dyHotspot};
    return TRUE;
}

WINUSERAPI void ImageList_EndDrag(void) {
    Drag& d = TheDrag();
    // Hiding comes first because it still needs the list's size; the fresh Drag then makes the
    // next BeginDrag possible.
    HideDrag(d);
    if (d.list) ImageList_Destroy(d.list);
    d = Drag{};
}

WINUSERAPI BOOL ImageList_DragEnter(HWND hwndLock, int x, int y) {
    Drag& d = TheDrag();
    if (!d.list) return FALSE;
    if (!hwndLock) hwndLock = GetDesktopWindow();
    // Entering again without leaving must clean up in the old window before `lock` is replaced.
    if (d.entered) HideDrag(d);
    d.lock = hwndLock;
    d.pos = {x, y};
    d.entered = true;
    ShowDrag(d);
    return TRUE;
}

WINUSERAPI BOOL ImageList_DragLeave(HWND) {
    Drag& d = TheDrag();
    if (!d.entered) return FALSE;
    HideDrag(d);
    // The list stays, so the drag can enter another window afterwards.
    d.entered = false;
    d.lock = nullptr;
    return TRUE;
}

WINUSERAPI BOOL ImageList_DragMove(int x, int y) {
    Drag& d = TheDrag();
    if (!d.list) return FALSE;
    bool wasShown = d.shown;
    HideDrag(d);
    // Recorded even while the image is hidden, so a later show puts it at the latest position.
    d.pos = {x, y};
    if (wasShown) ShowDrag(d);
    return TRUE;
}

WINUSERAPI BOOL ImageList_DragShowNolock(BOOL fShow) {
    Drag& d = TheDrag();
    if (!d.entered) return FALSE;
    if (fShow) ShowDrag(d);
    else HideDrag(d);
    return TRUE;
}

WINUSERAPI BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot) {
    Drag& d = TheDrag();
    if (!d.list || !Valid(himlDrag) || iDrag < 0 || iDrag >= static_cast<int>(himlDrag->images.size())) return FALSE;
    bool wasShown = d.shown;
    HideDrag(d);
    // The offset puts the two hot spots on each other, and the merged image takes the place of the
    // old one.
    HIMAGELIST merged = ImageList_Merge(d.list, 0, himlDrag, iDrag, d.hotspot.x - dxHotspot, d.hotspot.y - dyHotspot);
    if (merged) {
        int left = std::min(0, d.hotspot.x - dxHotspot), top = std::min(0, d.hotspot.y - dyHotspot);
        ImageList_Destroy(d.list);
        d.list = merged;
        // If the cursor image sticks out to the left or top, the hot spot moves by the same
        // amount: hot spot 5 against 8 gives offset -3, left -3 and a new hot spot of 8.
        d.hotspot = {d.hotspot.x - left, d.hotspot.y - top};
    }
    if (wasShown) ShowDrag(d);
    return merged != nullptr;
}

WINUSERAPI HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot) {
    Drag& d = TheDrag();
    if (!d.list) return nullptr;
    if (ppt) *ppt = d.pos;
    if (pptHotspot) *pptHotspot = d.hotspot;
    // This is the live list of the drag, not a copy; EndDrag and SetDragCursorImage destroy it.
    return d.list;
}
}
