// The session-name sections may hold anything: any process of the user can
// map and write them. The input fills the five sections byte for byte, then
// every call runs over them with records taken from the rest of the input.
#include "sections.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace sns = tvsessnames;

struct Section {
    const char* name;
    std::size_t size;
    HANDLE handle = nullptr;
    std::uint8_t* bytes = nullptr;
};

Section g_sections[] = {{sns::kTermNames, sns::kTermNamesSize},
                        {sns::kTelnNames, sns::kTelnNamesSize},
                        {sns::kTerminals, sns::kTerminalsSize},
                        {sns::kClients, sns::kClientsSize},
                        {sns::kManager, sns::kManagerSize}};

HWND Window() {
    static HWND w = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SnsFuzzWindow";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return w;
}

class Input {
public:
    Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    std::uint8_t Byte() { return pos_ < n_ ? d_[pos_++] : 0; }
    void Fill(void* out, std::size_t size) {
        auto* o = static_cast<std::uint8_t*>(out);
        for (std::size_t i = 0; i < size; ++i) o[i] = Byte();
    }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

}  // namespace

// Named objects of a namespace of the fuzzer's own: never the user's sessions.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "fuzz-sessnames-" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (Section& s : g_sections) {
        if (!s.handle) {
            s.handle = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         static_cast<DWORD>(s.size), s.name);
            s.bytes = static_cast<std::uint8_t*>(MapViewOfFile(s.handle, FILE_MAP_WRITE, 0, 0, s.size));
        }
    }
    Input in(data, size);
    for (Section& s : g_sections)
        if (s.bytes) in.Fill(s.bytes, s.size);

    SNS_HANDLE h = nullptr;
    if (!SNS_DllInit(&h)) return 0;
    for (int step = 0; step < 8; ++step) {
        SNS_SESSION rec{};
        in.Fill(&rec, sizeof rec);
        if (in.Byte() & 1) rec.window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Window()));
        rec.kind = static_cast<std::uint16_t>(rec.kind % 8);
        switch (in.Byte() % 3) {
        case 0:
            SNS_DllSetSession(&rec, h);
            break;
        case 1:
            SNS_DllGetSession(&rec, h);
            break;
        default: {
            // Every answer buffer is as large as the largest answer.
            std::vector<std::uint8_t> answer(26 * 80 + 16);
            SNS_LISTREQ r{};
            r.kind = static_cast<std::int16_t>(rec.kind | (in.Byte() << 8));
            r.request = static_cast<std::uint16_t>(in.Byte() % 11);
            r.answer = answer.data();
            SNS_DllGetList(&r, h);
            break;
        }
        }
    }
    SNS_DllRelease(&h);
    return 0;
}
