// What a CompuServe B+ host sends: packets, acknowledgements, quoting,
// checks and parameters, in reads split where the input says. The run ends
// with one of the engine's results once the line closes, texts reach the
// log without control characters, and every file it writes stays in the
// receive folder.
#include <tvasciixfer.h>
#include <tvxferproto.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define Check(x) CheckAt((x), __LINE__)
namespace {

void CheckAt(bool ok, int line) {
    if (!ok) std::fprintf(stderr, "check failed at line %d\n", line);
    if (!ok) std::abort();
}

struct Line {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::size_t chunk = 1;
};
Line gLine;

int Read(XFER_PORT*, void* buffer, int count) {
    if (gLine.at >= gLine.size) return XFER_PORT_CLOSED;
    std::size_t n = std::min({gLine.chunk, gLine.size - gLine.at, static_cast<std::size_t>(count)});
    std::memcpy(buffer, gLine.data + gLine.at, n);
    gLine.at += n;
    return static_cast<int>(n);
}
int Write(XFER_PORT*, const void*, int count) { return count > 0 ? count : 0; }
int Pending(XFER_PORT*) { return 0; }
int SetLine(XFER_PORT*, DWORD, char, int, int) { return 1; }

void Logged(XFER_MESSAGE* m) {
    for (const char* p = m->Text; *p; ++p) Check(static_cast<unsigned char>(*p) >= 32 && *p != 127);
}
int Idle(XFER_STATUS* st) {
    Check(st->Bytes >= 0);
    return 0;
}

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz-bplus-XXXXXX";
        std::string f = mkdtemp(name) ? name : "/tmp";
        mkdir((f + "/in").c_str(), 0755);
        FILE* out = std::fopen((f + "/send.bin").c_str(), "wb");
        if (out) {
            std::fputs("what an upload sends", out);
            std::fclose(out);
        }
        return f;
    }();
    return folder;
}

// Only in/ and the file to send: nothing landed beside them.
void CheckFolder() {
    DIR* d = opendir(Folder().c_str());
    Check(d != nullptr);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        Check(name == "." || name == ".." || name == "in" || name == "send.bin");
    }
    closedir(d);
    // What a download wrote goes again, so the folder stays small.
    if (DIR* in = opendir((Folder() + "/in").c_str())) {
        while (dirent* e = readdir(in)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") std::remove((Folder() + "/in/" + name).c_str());
        }
        closedir(in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static char fileName[AFT_FILENAME_SIZE];
    auto handle = std::make_unique<AFT_INSTANCE>();
    std::memset(handle.get(), 0, sizeof *handle);
    handle->Protocol = AFT_PROTO_BPLUS;
    handle->FileName = fileName;
    // The first byte: sending or receiving, and how the reads are cut.
    handle->Direction = data[0] & 1;
    std::snprintf(handle->Bplus.RFile, sizeof handle->Bplus.RFile, "%s/in", Folder().c_str());
    std::snprintf(fileName, sizeof fileName, "%s", handle->Direction ? "" : (Folder() + "/send.bin").c_str());
    gLine = Line{data + 1, size - 1, 0, static_cast<std::size_t>(1 + (data[0] >> 1) % 64)};
    XFER_PORT port{};
    port.Read = Read;
    port.Write = Write;
    port.Pending = Pending;
    port.SetLine = SetLine;
    port.Owner = handle.get();
    SetXferFileOpenFunctionPtr(AFT_file_open_routine);
    SetPortIdleFunctionPtr(nullptr);
    const int32_t options[] = {XFEROPT_BPLUS_CHECK_METHOD, XFEROPT_BPLUS_SEND_FILE_INFO, 0};
    const int r = CompuServeBPlusWithOptions(&port, Logged, Idle, options);
    Check(r == XFER_OK || r == XFER_ABORTED || r == XFER_FAILED || r == XFER_FILE_ERROR);
    CheckFolder();
    return 0;
}
