/*
 * Stands in for a terminal program: a window whose procedure looks up the TestTerminal object for
 * its handle and passes the API's messages to it. Handle records a request first, then gives a
 * fixed answer if one was set, and otherwise works the answer out from the scripted screen, the
 * cursor or the wait objects. Data goes the other way through Receive, which passes chunks to the
 * library while the tap is on. The map from windows to objects is shared by all terminals in the
 * process, so an object must be in it while its window can get requests.
 */
#include "testterminal.h"

#include <tvipc.h>
#include <tvtoolbox.h>

#include <algorithm>
#include <cstring>

namespace atapitest {
namespace {

constexpr char kClass[] = "AtapiTestTerminal";

std::map<HWND, TestTerminal*>& Terminals() {
    static std::map<HWND, TestTerminal*> m;
    return m;
}

// Windows made by PlainWindow share this class but have no object in the map, so their API
// messages fall through to the default procedure.
LRESULT CALLBACK TerminalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kFeed) {
        // The size word counts its own four bytes: a block of size 9 carries 5 bytes of data.
        std::uint32_t size = 0;
        std::memcpy(&size, reinterpret_cast<const void*>(lp), 4);
        if (TestTerminal* t = TestTerminal::Of(h))
            t->Receive(std::string(reinterpret_cast<const char*>(lp) + 4, size - 4));
        return 0;
    }
    if (msg == kTapCount) {
        // The section is opened by name for each query and closed again, so the answer is the
        // count as seen from outside the library; -1 means it could not be opened or mapped.
        HANDLE m = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, ATAPI_SECTION_NAME);
        if (!m) return -1;
        auto* s = static_cast<ATAPI_SHAREDDATA*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ATAPI_SHAREDDATA)));
        const LRESULT n = s ? s->tapCount : -1;
        if (s) UnmapViewOfFile(s);
        CloseHandle(m);
        return n;
    }
    if (msg == WM_ATAPI_REQUEST || msg == WM_ATAPI_CONNECTION || msg == WM_ATAPI_TRANSFER)
        if (TestTerminal* t = TestTerminal::Of(h)) return t->Handle(msg, wp, lp);
    return DefWindowProcA(h, msg, wp, lp);
}

void RegisterOnce() {
    // The static initialiser runs once per process; registering the same class name a second time
    // would fail.
    static const bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TerminalProc;
        wc.lpszClassName = kClass;
        wc.hInstance = GetModuleHandleA(nullptr);
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
}

// Codes whose lParam is a number, not a block.
bool NumberRequest(UINT message, WPARAM code) {
    // Reading these values as addresses would crash: a wait id of 1 is not a pointer. A new code
    // that carries a number has to be added here.
    if (message == WM_ATAPI_REQUEST)
        return code == ATAPI_REQ_WAITCREATE || code == ATAPI_REQ_WAITEND || code == ATAPI_REQ_WAITFORTEXT ||
               code == ATAPI_REQ_TAPON || code == ATAPI_REQ_TAPOFF;
    return message == WM_ATAPI_CONNECTION && (code == ATAPI_CONN_HANGUP || code == ATAPI_CONN_CLOSE);
}

}  // namespace

HWND PlainWindow(const char* title) {
    RegisterOnce();
    return CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

int HoldName(SNS_HANDLE* handle, HWND window, const char* name) {
    // The handle is created on first use and kept by the caller, who also releases it.
    if (!*handle) SNS_DllInit(handle);
    SNS_SESSION s{};
    s.kind = SNS_KIND_TELNET;
    // At most two characters are copied into the zeroed record.
    std::strncpy(s.shortName, name, 2);
    s.window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    SNS_DllSetSession(&s, *handle);
    return s.status;
}

TestTerminal::TestTerminal(const char* shortName, bool registerIpc) {
    window_ = PlainWindow("test terminal");
    // The object enters the map before the window is registered for requests, so the first one
    // already finds it.
    Terminals()[window_] = this;
    if (registerIpc) RegisterClient(window_);
    if (shortName && shortName[0]) HoldName(&names_, window_, shortName);
}

TestTerminal::~TestTerminal() {
    for (auto& [id, handle] : waits) TVWaitDataDestroy(handle);
    if (names_) SNS_DllRelease(&names_);
    UnRegisterClient(window_);
    // The entry goes before the window does, so messages sent during destruction can't reach a
    // half-destroyed object.
    Terminals().erase(window_);
    DestroyWindow(window_);
}

TestTerminal* TestTerminal::Of(HWND window) {
    auto it = Terminals().find(window);
    return it == Terminals().end() ? nullptr : it->second;
}

void TestTerminal::Receive(const std::string& chunk) {
    if (tapOn) ATAPIIncomingData(window_, chunk.data(), static_cast<int>(chunk.size()));
}

LRESULT TestTerminal::Handle(UINT message, WPARAM code, LPARAM lp) {
    Request r{message, code, 0, {}, 0};
    if (NumberRequest(message, code)) {
        r.value = lp;
    } else if (lp) {
        // The size word leads the block and is kept as part of `bytes`, so As<T>() can rebuild the
        // whole structure.
        std::memcpy(&r.size, reinterpret_cast<const void*>(lp), 4);
        const auto* p = reinterpret_cast<const std::uint8_t*>(lp);
        r.bytes.assign(p, p + r.size);
    }
    requests.push_back(r);
    // A fixed answer replaces the normal work too: with WAITCREATE set to 1, no wait object is
    // made.
    if (auto it = answers_.find({message, code}); it != answers_.end()) return it->second;
    if (message != WM_ATAPI_REQUEST) return 0;

    switch (code) {
    case ATAPI_REQ_READSCREEN: {
        auto* b = reinterpret_cast<ATAPI_SCREENBLOCK*>(lp);
        if (b->column < 0 || b->column > columns_) return ATAPI_ERR_COLUMN;
        if (b->row < 0 || b->row > rows_) return ATAPI_ERR_ROW;
        const int wanted = std::min<int>(static_cast<int>(b->count), ATAPI_TEXT_MAX);
        int column = b->column, row = b->row;
        // Reading runs on into the next row: on 80 columns, 4 characters from column 78 are cells
        // 78 and 79, then 0 and 1 below. It stops after the last row.
        for (int i = 0; i < wanted && row < rows_; ++i) {
            const std::string& line = screen_[static_cast<std::size_t>(row)];
            // Rows may be shorter than the screen; the rest reads as blanks.
            b->text[i] = column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : ' ';
            if (++column == columns_) {
                column = 0;
                ++row;
            }
        }
        return 0;
    }
    case ATAPI_REQ_SCREENSIZE: {
        auto* b = reinterpret_cast<ATAPI_PAIRBLOCK*>(lp);
        b->first = columns_;
        b->second = rows_;
        return 0;
    }
    case ATAPI_REQ_READCURSOR: {
        auto* b = reinterpret_cast<ATAPI_PAIRBLOCK*>(lp);
        b->first = cursorColumn_;
        b->second = cursorRow_;
        return 0;
    }
    case ATAPI_REQ_DATAGET: {
        auto* b = reinterpret_cast<ATAPI_DATABLOCK*>(lp);
        // On the way in, `id` holds the number of bytes wanted; `length` carries back the number
        // got.
        const int wanted = std::clamp<int>(b->id, 0, ATAPI_TEXT_MAX - 1);
        int got = 0;
        const int answer = ATAPITelnetDataGetInternal(window_, b->data, wanted, &got, 1);
        b->length = got;
        return answer;
    }
    case ATAPI_REQ_WAITCREATE: {
        const WORD handle = TVWaitDataCreate();
        waits[handle] = handle;
        return handle;
    }
    case ATAPI_REQ_WAITEND: {
        const int id = static_cast<int>(lp);
        if (!waits.count(id)) return ATAPI_WAIT_BAD_ID;
        TVWaitDataDestroy(waits[id]);
        waits.erase(id);
        return 0;
    }
    case ATAPI_REQ_WAITADDLINE: {
        auto* b = reinterpret_cast<ATAPI_DATABLOCK*>(lp);
        if (!waits.count(b->id)) return ATAPI_WAIT_BAD_ID;
        // A positive length is taken as given, so the text may contain NULs; otherwise it ends at
        // the first NUL.
        const int n = b->length > 0 ? std::min<int>(b->length, ATAPI_TEXT_MAX)
                                    : static_cast<int>(strnlen(b->data, ATAPI_TEXT_MAX - 1));
        if (n == 0) return ATAPI_WAIT_BAD_TEXT;
        return TVWaitDataAddLine(waits[b->id], b->data, n);
    }
    case ATAPI_REQ_WAITFORTEXT: {
        const int id = static_cast<int>(lp);
        if (!waits.count(id)) return ATAPI_WAIT_BAD_ID;
        return TVWaitDataCheckText(waits[id]);
    }
    case ATAPI_REQ_WAITSENDDATA: {
        auto* b = reinterpret_cast<ATAPI_DATABLOCK*>(lp);
        if (!waits.count(b->id)) return ATAPI_WAIT_BAD_ID;
        const int n = b->length > 0 ? std::min<int>(b->length, ATAPI_TEXT_MAX)
                                    : static_cast<int>(strnlen(b->data, ATAPI_TEXT_MAX - 1));
        if (n > 0) TVWaitDataSend(waits[b->id], b->data, n);
        return 0;
    }
    case ATAPI_REQ_TAPON:
        tapOn = true;
        return 0;
    case ATAPI_REQ_TAPOFF:
        tapOn = false;
        return 0;
    default:
        return 0;
    }
}

}  // namespace atapitest
