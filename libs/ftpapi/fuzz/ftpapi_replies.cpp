// Reply text of a hostile or broken FTP server, cut into reads of any size:
// the reader must keep its buffer, line start and end mark inside bounds,
// whatever the lines look like.
#include "ftp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ftp::FTP_TASK task{};  // no windows: nothing is posted
    HGLOBAL h = ftp::NewSession();
    if (!h) return 0;
    if (auto* s = static_cast<ftp::FTP_SESSION*>(GlobalLock(h))) {
        s->task = &task;
        s->flags = FTPF_CLIENT | FTPF_REPLYDUE;
        s->current = size ? data[0] % 36 : 35;
        GlobalUnlock(h);
    }
    // The first bytes choose the chunk sizes, the rest is the reply text.
    std::size_t i = size ? 1 : 0;
    while (i < size) {
        std::size_t chunk = 1 + data[i - 1 < size ? i - 1 : 0] % 97;
        if (chunk > size - i) chunk = size - i;
        ftp::FeedReply(h, reinterpret_cast<const char*>(data + i), static_cast<int>(chunk));
        i += chunk;
    }
    if (auto* s = static_cast<ftp::FTP_SESSION*>(GlobalLock(h))) {
        if (s->replyCount < 0 || s->replyCount >= ftp::kReplyBuffer || s->lineStart < 0 ||
            s->lineStart > s->replyCount || s->reply[s->replyCount] != 0)
            std::abort();
        GlobalUnlock(h);
    }
    ftp::FreeSession(h);
    return 0;
}
