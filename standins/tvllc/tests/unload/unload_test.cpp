// Loading and freeing the library again and again, as a caller that loads it
// for each use does: nothing of the link may stay behind, neither its state
// nor the host socket and reader thread an open made. This program does not
// link the library, so each free really unloads it.
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "snahostwire.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>

// The sanitizer runtime's counts, when the program runs under it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();

namespace {

std::size_t AllocatedBytes() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

std::size_t Entries(const char* dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

using DlEntry = WORD (*)(DWORD, DWORD, void*, DWORD);

// A host that answers each link's hello and counts the links that hung up.
struct Host {
    std::string path = tvtest::SandboxDir() + "/llc.sock";
    int listener = snawire::Listen(path);
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0};
    std::thread thread{[this] { Serve(); }};

    ~Host() {
        stop = true;
        thread.join();
        snawire::Close(listener);
    }

    void Serve() {
        while (!stop) {
            const int fd = snawire::Accept(listener, 50);
            if (fd < 0) continue;
            snawire::Reader reader;
            snawire::Message m;
            bool open = true;
            for (int i = 0; i < 100 && open; ++i) {  // at most 5 s per link
                open = reader.Fill(fd, 50);
                while (reader.Next(&m))
                    if (m.type == snawire::kHello) snawire::Send(fd, snawire::kHello, {});
            }
            if (!open) ++closed;
            snawire::Close(fd);
        }
    }
};

// One load: the status block taken and the link opened to the host, then the
// library freed without a close, as a caller that simply unloads it does.
bool OneLoad() {
    HMODULE lib = LoadLibraryA("TVLLC.DLL");
    if (!lib) return false;
    auto entry = reinterpret_cast<DlEntry>(GetProcAddress(lib, "DLEntry"));
    bool ok = entry != nullptr;
    if (ok) {
        void* sb = nullptr;
        unsigned char open[156] = {};
        ok = entry(26117, 0, &sb, 0) == 0 && sb != nullptr && entry(26128, 0, open, 0) == 0 &&
             entry(26145, 0, nullptr, 0) == 0;
    }
    return FreeLibrary(lib) && ok;
}

TEST(LlcUnload, EachFreeLeavesNothingOfTheLinkBehind) {
    Host host;
    ASSERT_GE(host.listener, 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Host", "Socket", host.path.c_str(), "TVLLC.INI"));
    // The first loads settle what the loader itself keeps.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(OneLoad());
    ASSERT_EQ(GetModuleHandleA("TVLLC.DLL"), nullptr) << "still loaded after its last free";
    for (int i = 0; i < 200 && host.closed < 5; ++i) Sleep(10);
    ASSERT_EQ(host.closed, 5) << "an unload left its host socket open";
    const std::size_t bytes = AllocatedBytes();
    const std::size_t fds = Entries("/proc/self/fd");
    const std::size_t threads = Entries("/proc/self/task");
    constexpr int kLoads = 100;
    for (int i = 0; i < kLoads; ++i) ASSERT_TRUE(OneLoad()) << i;
    for (int i = 0; i < 200 && host.closed < 5 + kLoads; ++i) Sleep(10);
    EXPECT_EQ(host.closed, 5 + kLoads) << "unloads that left their host socket open";
    EXPECT_EQ(Entries("/proc/self/fd"), fds);
    EXPECT_EQ(Entries("/proc/self/task"), threads);
    // The state alone is over 2 KB: one left per load would be 200 KB here.
    const std::size_t after = AllocatedBytes();
    EXPECT_LT(after > bytes ? after - bytes : 0, std::size_t{64 * 1024});
    if (__lsan_do_recoverable_leak_check) {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "blocks nothing points to any more";
    }
}

}  // namespace
