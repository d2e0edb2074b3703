// The reading of a .bmp file for a tool-bar button: file header, 40-byte
// information header, the colour table right after it and the pixel bits
// right after that.
#pragma once

#include <framework/afx.h>

#include <cstddef>
#include <vector>

namespace uikit {

struct BmpFileParts {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<BYTE> bits;
};

// FALSE for a file that does not follow that sequence: a size that is not
// the file's, offsets outside it, 1, 4 and 8 bits per pixel without their
// full colour table, 16, 24 and 32 with one, compressed bits, or pixel
// bits shorter than the picture needs.
AFX_EXT_CLASS BOOL ParseBmpFile(const BYTE* pData, size_t nSize, BmpFileParts& parts);

// The bitmap of a .bmp file's bytes, compatible with hDC; null when the
// file does not follow the sequence above.
AFX_EXT_CLASS HBITMAP BitmapFromBmpFile(HDC hDC, const BYTE* pData, size_t nSize);

// The bitmap of a .bmp file, read by the rule above; null when it cannot
// be read or does not follow it.
AFX_EXT_CLASS HBITMAP ReadBitmapFile(HDC hDC, LPCSTR lpszPath);

}  // namespace uikit
