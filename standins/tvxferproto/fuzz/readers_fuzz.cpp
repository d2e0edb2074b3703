// What the stand-in reads from outside: the protocol programs' reports
// (lrzsz's standard error, C-Kermit's display), an Xmodem sender's blocks,
// and the names a sender gives its files. The status stays sane, texts
// reach the log without control characters, and a name never leaves the
// receive folder.
#include "child.h"

#include <tvasciixfer.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#define Check(x) CheckAt((x), __LINE__)
namespace {

void CheckAt(bool ok, int line) {
    if (!ok) std::fprintf(stderr, "check failed at line %d\n", line);
    if (!ok) std::abort();
}

void Logged(XFER_MESSAGE* m) {
    for (const char* p = m->Text; *p; ++p) Check(static_cast<unsigned char>(*p) >= 32 && *p != 127);
}

void CheckStatus(const XFER_STATUS& st) {
    Check(st.Bytes >= 0);
    Check(st.Size >= 0);
    Check(st.FileNumber >= 0);
}

bool Escapes(const std::string& relative) {
    if (relative.empty()) return false;
    if (relative[0] == '/' || relative[0] == '\\') return true;
    if (relative.size() >= 2 && relative[1] == ':' && std::isalpha(static_cast<unsigned char>(relative[0])))
        return true;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    // Chunks split where the first byte says, as reads would split them.
    const size_t cut = n ? data[0] % (n + 1) : 0;
    XFER_STATUS st{};
    switch (data[0] % 4) {
    case 0: {
        bool ending = false;
        xferproto::LrzszReports reports(nullptr, Logged, &st, &ending);
        reports.Feed(text, cut);
        reports.Feed(text + cut, n - cut);
        reports.Feed("\n", 1);
        CheckStatus(st);
        break;
    }
    case 1: {
        xferproto::KermitReports reports(nullptr, Logged, &st);
        reports.Feed(text, cut);
        reports.Feed(text + cut, n - cut);
        reports.Feed("\r", 1);
        CheckStatus(st);
        Check(st.Size <= 0 || st.Bytes <= st.Size);
        break;
    }
    case 2: {
        xferproto::XmodemEnd end;
        end.FromReceiver(text, cut);
        end.FromSender(text + cut, n - cut);
        // EOT is only ever the sender's last word.
        if (end.ending) Check(n > cut && text[n - 1] == 0x04);
        break;
    }
    default: {
        std::string name(text, n);
        for (bool keepFolders : {false, true}) {
            std::string safe = xferproto::SafeRelativeName(name, keepFolders);
            Check(!Escapes(safe));
            if (!keepFolders) Check(safe.find('/') == std::string::npos);
        }
        // The exported routine, with a handle whose receive folder is set.
        static AFT_INSTANCE* h = [] {
            AFT_INSTANCE* made = AFT_Create(nullptr);
            std::strcpy(made->Directory, "/recv");
            made->Protocol = AFT_PROTO_ZMODEM;
            made->Zmodem.UseFullPathName = 1;
            return made;
        }();
        XFER_PORT port{};
        port.Owner = h;
        char path[300];
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        if (AFT_file_open_routine(&port, name.c_str(), path, sizeof path)) {
            Check(std::strncmp(path, "/recv/", 6) == 0);
            Check(!Escapes(path + 6));
        }
        break;
    }
    }
    return 0;
}
