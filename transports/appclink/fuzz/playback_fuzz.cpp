// Random trace files through the play back: lines, headers and dump lines of
// any shape, stepped to the end twice (the second time from the first packet
// of an interval, as the animation starts again). Nothing may be decoded past the receive buffer, and a
// handed packet's length never exceeds it.
#include "../trace.h"

#include "../../../fuzz/fuzz_drive.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string g_drive;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TARVIC_NAMESPACE", ("fuzz-appctrace-" + std::to_string(getpid())).c_str(), 1);
    g_drive = tvfuzz::MakeDriveC("fuzz-appctrace");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace appclink::trace;
    {
        FILE* f = std::fopen((g_drive + "/PLAY.LOG").c_str(), "wb");
        if (!f) std::abort();
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    HANDLE file = CreateFileA("C:\\PLAY.LOG", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::abort();
    static auto r = std::make_unique<APPC_SESSION>();
    std::memset(r.get(), 0, sizeof *r);
    std::memset(r->sendBuffer, 0x5C, sizeof r->sendBuffer);
    StepSink sink;
    sink.list = [](void*, const std::string& line) {
        if (line.size() > kLineWidth) std::abort();
    };
    sink.received = [](void*, APPC_SESSION& rec) {
        if (rec.luluLength > APPC_BUFFER_SIZE || rec.receiveLength != rec.luluLength) std::abort();
    };
    Reader reader(file);
    // The second pass starts at a packet of the file, as a Block interval does.
    const DWORD first = size ? data[size - 1] % 8 : 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int steps = 0; steps < 10000 && Step(reader, *r, 60000, sink) == StepResult::Handed; ++steps) {
        }
        if (!SeekFirst(reader, pass == 0 ? first : 0)) break;
    }
    CloseHandle(file);
    for (BYTE b : r->sendBuffer)
        if (b != 0x5C) std::abort();
    return 0;
}
