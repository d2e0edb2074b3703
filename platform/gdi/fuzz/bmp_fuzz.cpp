/*
 * Runs each fuzzer input through three bitmap and icon decoders and frees the handles that come
 * back, so that long runs don't fill the handle table.
 */
#include <platform/internal/gdi_support.h>
#include <platform/win32.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    platform::gdi::Pixels px;
    platform::gdi::DecodeBmp(bytes, px);
    if (HBITMAP bm = platform::gdi::BitmapFromPackedDib(data, size)) DeleteObject(bm);
    if (HICON icon = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(size), TRUE, 0x30000, 0, 0, 0))
        platform::gdi::DestroyIconImage(icon);
    return 0;
}
