// Button images from .bmp files.
#include <uikit/bmpfile.h>
#include <uikit/docktoolbar.h>

#include <cstring>

namespace uikit {
namespace {

// Turns the bytes of an uncompressed .bmp file into a device bitmap, or into null if anything
// about them does not fit. ReadBitmapFile loads the file, ParseBmpFile checks the headers and
// splits the bytes into header, colours and pixels, and BitmapFromBmpFile joins header and colours
// again for GDI. Whoever receives the bitmap has to delete it.
template <typename T>
T Read(const BYTE* p) {
    T v;
    // The fields at offsets 2 and 10 are not aligned for a DWORD, so the bytes are copied instead
    // of read through a cast pointer.
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// Tool-bar images are small; anything near this is no button image.
constexpr LONG kMaxSide = 4096;

}  // namespace

// Only a TRUE result makes parts usable: the header is copied before it is checked, so a refusal
// can leave it filled.
BOOL ParseBmpFile(const BYTE* pData, size_t nSize, BmpFileParts& parts) {
    if (pData == nullptr || nSize < kFileHeader + kInfoHeader) return FALSE;
    DWORD fileSize = Read<DWORD>(pData + 2);
    DWORD offBits = Read<DWORD>(pData + 10);
    // The header's size must be the file's own (some writers leave 0).
    if (fileSize != 0 && fileSize != nSize) return FALSE;
    std::memcpy(&parts.header, pData + kFileHeader, kInfoHeader);
    const BITMAPINFOHEADER& h = parts.header;
    if (h.biSize != kInfoHeader || h.biPlanes != 1 || h.biCompression != BI_RGB) return FALSE;
    // A negative height means rows stored top down. The limits also keep the negation and the size
    // product below from overflowing.
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
        return FALSE;
    size_t nColours = 0;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
        nColours = size_t{1} << h.biBitCount;
        if (h.biClrUsed != 0 && h.biClrUsed != nColours) return FALSE;
        break;
    case 16:
    case 24:
    case 32:
        if (h.biClrUsed != 0) return FALSE;
        break;
    default:
        return FALSE;
    }
    size_t tableEnd = kFileHeader + kInfoHeader + 4 * nColours;
    // The pixels must follow the colour table directly: at 54 for 24 bits per pixel, at 118 for 4
    // bits with its 16 colours.
    if (offBits != tableEnd || offBits > nSize) return FALSE;
    // Rows are padded to whole DWORDs: 17 pixels of 24 bits are 408 bits, hence 13 DWORDs or 52
    // bytes.
    size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    size_t rows = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    size_t need = stride * rows;
    // The subtraction cannot wrap, as offBits was found to be within the file above.
    if (nSize - offBits < need) return FALSE;
    parts.colours.resize(nColours);
    if (nColours) std::memcpy(parts.colours.data(), pData + kFileHeader + kInfoHeader, 4 * nColours);
    parts.bits.assign(pData + offBits, pData + offBits + need);
    return TRUE;
}

HBITMAP BitmapFromBmpFile(HDC hDC, const BYTE* pData, size_t nSize) {
    BmpFileParts parts;
    if (!ParseBmpFile(pData, nSize, parts)) return nullptr;
    // GDI expects the colour table right behind the header in one block.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * parts.colours.size());
    std::memcpy(info.data(), &parts.header, sizeof(BITMAPINFOHEADER));
    if (!parts.colours.empty())
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), parts.colours.data(), 4 * parts.colours.size());
    return ::CreateDIBitmap(hDC, &parts.header, CBM_INIT, parts.bits.data(),
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
}

}  // namespace uikit

HBITMAP CTVDockToolBar::ReadBMPFile(HDC hDC, LPCSTR lpszPath) { return uikit::ReadBitmapFile(hDC, lpszPath); }

HBITMAP uikit::ReadBitmapFile(HDC hDC, LPCSTR lpszPath) {
    HANDLE hFile = ::CreateFileA(lpszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    DWORD size = ::GetFileSize(hFile, &high);
    std::vector<BYTE> data;
    // A button image of more than 64 MB is no button image.
    if (high == 0 && size != INVALID_FILE_SIZE && size <= (64u << 20)) {
        data.resize(size);
        DWORD got = 0;
        // A failed or short read leaves no data, which the parser refuses, so such files also end
        // in null.
        if (!::ReadFile(hFile, data.data(), size, &got, nullptr) || got != size) data.clear();
    }
    ::CloseHandle(hFile);
    return uikit::BitmapFromBmpFile(hDC, data.data(), data.size());
}
