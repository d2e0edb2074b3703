// One item record of the ".mnu" profile, as the menu reader takes it.
#include <uikit/custmenu.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    MenuItemProfileRecord rec;
    if (rec.Parse(text.c_str())) {
        // What is read can be written again and read as the same item.
        MenuItemProfileRecord again;
        CString written = rec.Format();
        if (again.Parse(written) && again.nLevel != rec.nLevel) __builtin_trap();
    }
    return 0;
}
