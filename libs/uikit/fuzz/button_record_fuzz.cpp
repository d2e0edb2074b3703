// One button record of a tool bar's profile section.
#include <uikit/tbrecord.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // The copy supplies the terminating null for Parse; a zero byte inside the input ends the
    // record early.
    std::string text(reinterpret_cast<const char*>(data), size);
    ToolBarButtonProfileRecord rec;
    if (rec.Parse(text.c_str())) {
        ToolBarButtonProfileRecord again;
        // Only nID and nBitmapID are compared, so differences in other fields do not trap.
        if (!again.Parse(rec.Format()) || again.nID != rec.nID || again.nBitmapID != rec.nBitmapID) __builtin_trap();
    }
    return 0;
}
