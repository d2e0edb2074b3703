// The directory of top-level windows shared by every process of one user and
// namespace (docs/windowing.md, "Windows of other processes"): which process
// owns which window tag, and for each listed window its handle, class,
// title, owner and visibility. Lives in a named mapping, guarded by a named
// mutex; entries of processes that ended are swept away.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::user {

// Bits 24..30 of every window handle name the process that made it, so a
// handle means the same window in every process. 0: this process has no
// place in the directory (it could not be opened, or it is full).
constexpr unsigned kTagShift = 24;
constexpr std::uint32_t kTagMask = 0x7f;
unsigned ProcessTag();
// This process has its place in the directory (a forked child shares its
// parent's tag but not its place).
bool InDirectory();
inline unsigned TagOf(HWND hwnd) {
    return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(hwnd) >> kTagShift) & kTagMask);
}

struct ListedWindow {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD tid = 0;
    bool visible = false;
    std::uint32_t instance = 0;  // GWL_HINSTANCE
    std::int64_t raised = 0;     // z-order stamp: higher is nearer the top
    std::string className;
    std::string title;
};

// The generation handles of this process start at (1..255). A process that
// takes a tag starts past every generation its earlier owners used, so a
// handle of an ended process never names a window of the next one.
unsigned TagEpoch();
// A slot's generation moved `advance` steps past the epoch (slots are reused
// only after tens of thousands of windows); later owners start past it.
void NoteGenerationAdvance(unsigned advance);

// Z-order stamps shared by every process: a raised window gets a stamp above
// all earlier ones, one sent to the bottom one below all earlier ones. The
// stamp is recorded in the window's entry when it is listed.
std::int64_t StampZOrder(HWND hwnd, bool top);

// The process listed under a window tag whose thread `tid` is (0: none).
DWORD ListedProcessOfThread(DWORD tid);

// This process's own top-level windows.
void ListWindow(const ListedWindow& w);
void UnlistWindow(HWND hwnd);

// Windows of other processes (entries whose owner ended are dropped first).
bool LookUpListed(HWND hwnd, ListedWindow& out);
HWND FindListed(const char* className, const char* title);
std::vector<ListedWindow> OtherProcessesWindows();

}  // namespace platform::user
