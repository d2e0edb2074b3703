// The recording page: the test binary is linked with TextOutA and
// TabbedTextOutA wrapped, so every call of the frame's code passes here
// first and then goes on to the floor's own drawing.
#include "pagerecorder.h"

#include <mutex>

extern "C" {
BOOL __real_TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
LONG __real_TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs,
                           int origin);
}

namespace {
std::mutex gLock;
bool gRecording = false;
std::vector<tntest::RecordedText> gDrawn;

void Record(HDC dc, int x, int y, LPCSTR text, int count) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gRecording || text == nullptr || count <= 0) return;
    gDrawn.push_back({std::string(text, static_cast<size_t>(count)),
                      static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)), x, y});
}
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL __wrap_TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    Record(dc, x, y, text, count);
    return __real_TextOutA(dc, x, y, text, count);
}

extern "C" __attribute__((visibility("default"))) LONG __wrap_TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs,
                                      int origin) {
    Record(dc, x, y, text, count);
    return __real_TabbedTextOutA(dc, x, y, text, count, tabCount, tabs, origin);
}

namespace tntest {

void RecordPageText() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = true;
    gDrawn.clear();
}

void StopRecordingPageText() {
    std::lock_guard<std::mutex> hold(gLock);
    gRecording = false;
}

std::vector<RecordedText> TakeRecordedText() {
    std::lock_guard<std::mutex> hold(gLock);
    std::vector<RecordedText> drawn;
    drawn.swap(gDrawn);
    return drawn;
}

}  // namespace tntest
