// A .bmp file given as a tool-bar button's image.
#include <uikit/bmpfile.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static HDC hDC = ::CreateCompatibleDC(nullptr);
    if (HBITMAP h = uikit::BitmapFromBmpFile(hDC, data, size)) ::DeleteObject(h);
    return 0;
}
