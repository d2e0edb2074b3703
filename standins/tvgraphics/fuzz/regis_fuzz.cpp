// Arbitrary ReGIS strings, cut into pieces anywhere, and Tektronix lines
// drawn into the engine's pages; then scrolled, redrawn at another cell size
// and erased.
#include <tvregdraw.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TVREGCONTEXT context = [] {
        TVREGCONTEXT c{};
        c.rows = 24;
        c.columns = 80;
        c.cellWidth = 4;
        c.cellHeight = 6;
        TVREG_Init(&c, nullptr, 0);
        return c;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = size ? data[0] % (size + 1) : 0;
    TVREG_HandleNextString(&context, text.substr(0, cut).c_str());
    TVREG_HandleNextString(&context, text.substr(cut).c_str());
    if (size >= 8) {
        auto word = [&](int i) { return static_cast<int>(data[i] | data[i + 1] << 8) - 2000; };
        TVREG_DrawLine(&context, word(0), word(2), word(4), word(6), data[1] & 1);
        TVREG_LineFeed(&context, static_cast<int8_t>(data[2]) % 30, nullptr);
    }
    if (size % 7 == 0) {
        context.cellHeight = 4 + static_cast<int>(size % 5);
        TVREG_RefreshFromBuf(&context);
    }
    if (size % 13 == 0) TVREG_Erase(&context);
    return 0;
}
