// A test terminal: a window registered with tvipc and as a kind-3 session,
// answering the terminal API's requests over a scripted screen and cursor,
// with real wait-for-text objects for the wait codes, and recording each
// request (message, code, size word, bytes).
#pragma once

#include <tvasciiapi.h>
#include <tvsessnames.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace atapitest {

// Test-only messages to a test terminal: a block {size, bytes} is received
// as a chunk; the answer to kTapCount is the shared tap count as this
// process maps it.
constexpr UINT kFeed = WM_USER + 60;
constexpr UINT kTapCount = WM_USER + 61;

struct Request {
    UINT message;
    WPARAM code;
    std::uint32_t size;  // 0: no block
    std::vector<std::uint8_t> bytes;
    LPARAM value;        // lParam of a request that carries a number

    template <class T>
    T As() const {
        T t{};
        std::memcpy(&t, bytes.data(), std::min(bytes.size(), sizeof t));
        return t;
    }
};

class TestTerminal {
public:
    // Registers the window under `shortName` (kind 3) unless it is empty.
    explicit TestTerminal(const char* shortName = "AA", bool registerIpc = true);
    ~TestTerminal();
    TestTerminal(const TestTerminal&) = delete;
    TestTerminal& operator=(const TestTerminal&) = delete;

    HWND window() const { return window_; }
    void SetScreen(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        screen_.assign(static_cast<std::size_t>(rows), std::string());
    }
    void SetRow(int row, std::string text) { screen_.at(static_cast<std::size_t>(row)) = std::move(text); }
    void SetCursor(int column, int row) {
        cursorColumn_ = column;
        cursorRow_ = row;
    }
    // A fixed answer to the code of a message (for the codes it answers itself otherwise).
    void Answer(UINT message, WPARAM code, int answer) { answers_[{message, code}] = answer; }
    // Feeds chunks as received data, as the real terminal's tap does.
    void Receive(const std::string& chunk);

    std::vector<Request> requests;
    bool tapOn = false;
    std::map<int, WORD> waits;  // the terminal's ids are the engine's

    static TestTerminal* Of(HWND window);
    LRESULT Handle(UINT message, WPARAM code, LPARAM lp);

private:
    HWND window_ = nullptr;
    SNS_HANDLE names_ = nullptr;
    int columns_ = 80, rows_ = 24;
    std::vector<std::string> screen_ = std::vector<std::string>(24);
    int cursorColumn_ = 0, cursorRow_ = 0;
    std::map<std::pair<UINT, WPARAM>, int> answers_;
};

// Registers a plain window as a kind-3 session under `name`; the record's status.
int HoldName(SNS_HANDLE* handle, HWND window, const char* name);
HWND PlainWindow(const char* title = "plain");

}  // namespace atapitest
