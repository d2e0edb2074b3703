// Bytes a client sends to the server side: every complete line is taken,
// overlong ones dropped up to their line end, and each line's word gives a
// code of the command table or none.
#include "ftp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ftp::FTP_TASK task{};
    const std::string text(reinterpret_cast<const char*>(data), size);
    int code = TVFTPCommandCode(text.c_str());
    if (code < 0 || code > 33) std::abort();
    HGLOBAL h = ftp::NewSession();
    if (!h) return 0;
    if (auto* s = static_cast<ftp::FTP_SESSION*>(GlobalLock(h))) {
        s->task = &task;
        GlobalUnlock(h);
    }
    int codes[64];
    int n = ftp::FeedCommandBytes(h, text.data(), static_cast<int>(text.size()), codes, 64);
    for (int i = 0; i < n && i < 64; ++i)
        if (codes[i] == 0 || codes[i] < -1 || codes[i] > 33) std::abort();
    char arg[600];
    TVFTPCommandArg(static_cast<int>(reinterpret_cast<INT_PTR>(h)), arg);
    ftp::FreeSession(h);
    return 0;
}
