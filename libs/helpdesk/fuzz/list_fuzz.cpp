// The comma-list decoder of stored definitions: any text decodes, and a
// list written from the decoded items decodes to the same items unless an
// item begins with a comma or is empty (which the encoding cannot keep).
#include "store.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::vector<CString> items = helpdesk::ReadList(text);
    CString list;
    bool keepable = true;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].IsEmpty() || (i > 0 && items[i][0] == ',')) keepable = false;
        helpdesk::AppendListItem(list, items[i]);
    }
    const std::vector<CString> back = helpdesk::ReadList(list);
    if (keepable) {
        if (back.size() != items.size()) std::abort();
        for (size_t i = 0; i < items.size(); ++i) {
            if (back[i] != items[i]) std::abort();
        }
    }
    return 0;
}
