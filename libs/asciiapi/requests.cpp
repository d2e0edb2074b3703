// Session requests: connect, disconnect, dial, hang up, keys, screen reads
// and searches, capture, the session title; finding sessions and windows.
#include "atapi_internal.h"

#include <algorithm>
#include <cctype>
#include <string_view>

using namespace tvasciiapi;

namespace {

// A kind-3 session record looked up by name (or by window with no name).
bool LookUp(SNS_SESSION& record) {
    // The caller passes a zeroed record with either the name or the window filled in. The record
    // keeps the service's status and answer, which callers read after a false return too.
    record.kind = SNS_KIND_TELNET;
    SNS_DllGetSession(&record, Names());
    return record.status == SNS_STATUS_DONE;
}

bool NameHeld(const char* name) {
    SNS_SESSION record{};
    CopyText(record.shortName, sizeof record.shortName, name);
    // A record without a window does not count as held, so its name can still be given out.
    return LookUp(record) && record.window != 0;
}

// Sends a request whose answer is two numbers. On failure both outputs keep their old values.
int SendPair(HWND terminal, WPARAM code, int* first, int* second) {
    Block<ATAPI_PAIRBLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    const int r = Deliver(terminal, WM_ATAPI_REQUEST, code, block.get());
    if (r == ATAPI_OK) {
        *first = block->first;
        *second = block->second;
    }
    return r;
}

// Reads `count` (at most 7000) characters from a 0-based position.
int ReadScreen(HWND terminal, int column, int row, char* out, int count) {
    Block<ATAPI_SCREENBLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    block->column = column;
    block->row = row;
    block->count = static_cast<std::uint32_t>(count);
    const int r = Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_READSCREEN, block.get());
    // The terminal's answer comes back in the same block. Exactly count characters are copied and
    // no NUL is added, so out needs room for count only.
    if (r == ATAPI_OK && count > 0) std::memcpy(out, block->text, static_cast<std::size_t>(count));
    return r;
}

// Shared by connect and dial. The block is both input and output: the caller's copy is overwritten
// with what came back, whatever the result.
int ConnectionRequest(HWND terminal, WPARAM code, ATAPI_CONNECTBLOCK* block) {
    if (!block) return ATAPI_ERR_ARGUMENT;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    // The caller's block is the caller's memory: deliver a shareable copy
    // and hand the terminal's changes back.
    Block<ATAPI_CONNECTBLOCK> copy;
    if (!copy) return ATAPI_ERR_ARGUMENT;
    // Delivery goes by the size word, and the assignment below replaces the one Block has set, so
    // the caller's word must be right before the copy.
    block->size = sizeof(ATAPI_CONNECTBLOCK);
    *copy.get() = *block;
    const int r = Deliver(terminal, WM_ATAPI_CONNECTION, code, copy.get());
    *block = *copy.get();
    return r;
}

}  // namespace

int WINAPI ATAPIConnect(HWND terminal, ATAPI_CONNECTBLOCK* block) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!block) return ATAPI_ERR_ARGUMENT;
    // The name field need not arrive terminated. Ending it here leaves at most 7 characters for
    // the string calls that follow.
    block->name[sizeof block->name - 1] = '\0';
    if (!block->name[0]) {
        char name[3] = "AA";
        // Looks for a free name from AA up to AY: with AA held and AB free, the session becomes
        // AB. The caller finds the chosen name in its block afterwards.
        for (char second = 'A'; second <= 'Y'; ++second) {
            name[1] = second;
            if (!NameHeld(name)) break;
        }
        CopyText(block->name, sizeof block->name, name);
    }
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    for (char& c : block->name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ConnectionRequest(terminal, ATAPI_CONN_CONNECT, block);
}

int WINAPI ATAPIDial(HWND terminal, ATAPI_CONNECTBLOCK* block) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    return ConnectionRequest(terminal, ATAPI_CONN_DIAL, block);
}

int WINAPI ATAPIDisconnect(HWND terminal, LPCSTR sessionName, int close) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    int r;
    {
        // The inner scope unlocks and frees the block before the close message is sent.
        Block<ATAPI_TEXTBLOCK> block;
        if (!block) return ATAPI_ERR_ARGUMENT;
        CopyText(block->text, sizeof block->text, sessionName);
        block->value = static_cast<std::uint32_t>(close);
        r = Deliver(terminal, WM_ATAPI_CONNECTION, ATAPI_CONN_DISCONNECT, block.get());
    }
    // Only a client the terminal let go may close the program.
    if (r == ATAPI_OK && close) SendPlain(terminal, WM_ATAPI_CONNECTION, ATAPI_CONN_CLOSE, 0);
    // The answer is that of the disconnect; the result of the close message is not reported.
    return r;
}

int WINAPI ATAPIHangup(HWND terminal) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    // A message to no window would answer 0, as if hung up.
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    return SendPlain(terminal, WM_ATAPI_CONNECTION, ATAPI_CONN_HANGUP, 0);
}

int WINAPI ATAPIScriptSendKey(HWND terminal, LPCSTR data, int length) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    // Tested before the pointer, so a null text with length 0 succeeds.
    if (length == 0) return ATAPI_OK;
    if (!data || length < 0) return ATAPI_ERR_ARGUMENT;
    // More than a block holds goes as several requests, in order.
    for (int done = 0; done < length;) {
        // For example, 15000 bytes go as 7000, 7000 and 1000.
        const int n = std::min(length - done, ATAPI_TEXT_MAX);
        Block<ATAPI_TEXTBLOCK> block;
        if (!block) return ATAPI_ERR_ARGUMENT;
        std::memcpy(block->text, data + done, static_cast<std::size_t>(n));
        block->value = static_cast<std::uint32_t>(n);
        const int r = Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_SENDKEY, block.get());
        // A failure stops the rest, but the pieces before it have already been delivered.
        if (r != ATAPI_OK) return r;
        done += n;
    }
    return ATAPI_OK;
}

int WINAPI ATAPIScriptReadScreen(HWND terminal, int column, int row, LPSTR buffer, int length) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    if (length < 0 || (length > 0 && !buffer)) return ATAPI_ERR_ARGUMENT;
    // Callers count columns and rows from 1, the terminal from 0. A length above 7000 is cut
    // without an error.
    return ReadScreen(terminal, column - 1, row - 1, buffer, std::min(length, ATAPI_TEXT_MAX));
}

int WINAPI ATAPIScriptScreenSize(HWND terminal, int* columns, int* rows) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    // Locals take the answer so that the caller may pass null for a value it does not need.
    int c = 0, r = 0;
    const int answer = SendPair(terminal, ATAPI_REQ_SCREENSIZE, &c, &r);
    if (answer == ATAPI_OK) {
        if (columns) *columns = c;
        if (rows) *rows = r;
    }
    return answer;
}

int WINAPI ATAPIScriptReadCursor(HWND terminal, int* column, int* row) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    int c = 0, r = 0;
    const int answer = SendPair(terminal, ATAPI_REQ_READCURSOR, &c, &r);
    if (answer == ATAPI_OK) {
        // The terminal counts from 0, so its position 0, 0 is reported as 1, 1.
        if (column) *column = c + 1;
        if (row) *row = r + 1;
    }
    return answer;
}

// Searches from the given position to the end of the screen. The position is replaced only when
// the text is found.
int WINAPI ATAPIScriptSearchScreen(HWND terminal, int* column, int* row, LPCSTR text, int length) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    if (!column || !row) return ATAPI_ERR_ARGUMENT;
    if (*column <= 0) return ATAPI_ERR_COLUMN;
    if (*row <= 0) return ATAPI_ERR_ROW;
    if (length == 0) return ATAPI_OK;
    if (!text || length < 0) return ATAPI_ERR_ARGUMENT;
    // The text ends at a NUL or at length, whichever comes first.
    const std::string_view needle(text, strnlen(text, static_cast<std::size_t>(length)));

    int columns = 0, rows = 0;
    int r = SendPair(terminal, ATAPI_REQ_SCREENSIZE, &columns, &rows);
    if (r != ATAPI_OK) return r;
    if (columns <= 0 || rows <= 0) return ATAPI_ERR_NOT_FOUND;
    // Positions become cell numbers counted row by row. On an 80 by 24 screen, column 5 of row 2
    // is cell 84, which leaves 1836 cells to search. The wide type keeps the product from
    // overflowing.
    const long long start = static_cast<long long>(*row - 1) * columns + (*column - 1);
    const long long total = static_cast<long long>(columns) * rows - start;
    // A start beyond the last cell leaves nothing to search, and a text longer than one piece
    // could never match.
    if (total <= 0 || needle.size() > static_cast<std::size_t>(ATAPI_TEXT_MAX)) return ATAPI_ERR_NOT_FOUND;

    // A screen of more cells than a block holds is read in pieces that
    // overlap by one less than the text, so a text across two pieces is found.
    char piece[ATAPI_TEXT_MAX];
    // The empty text is kept apart because the overlap would be -1. It matches at once, at the
    // start position.
    const long long overlap = needle.empty() ? 0 : static_cast<long long>(needle.size()) - 1;
    for (long long done = 0;;) {
        const int count = static_cast<int>(std::min<long long>(total - done, ATAPI_TEXT_MAX));
        const long long at = start + done;
        // This counts on the text running from one row into the next without line breaks, so a
        // match may also span two rows.
        r = ReadScreen(terminal, static_cast<int>(at % columns), static_cast<int>(at / columns), piece, count);
        if (r != ATAPI_OK) return r;
        const std::size_t k = std::string_view(piece, static_cast<std::size_t>(count)).find(needle);
        if (k != std::string_view::npos) {
            // Back from cell to position: a match 10 characters into a piece that starts at cell
            // 84 is cell 94, column 15 of row 2 on 80 columns.
            const long long p = at + static_cast<long long>(k);
            *column = static_cast<int>(p % columns) + 1;
            *row = static_cast<int>(p / columns) + 1;
            return ATAPI_OK;
        }
        if (done + count >= total) return ATAPI_ERR_NOT_FOUND;
        // Only a full piece of 7000 gets here, and the overlap is at most 6999, so the search
        // moves on by at least one cell. For a text of 10 characters the step is 6991.
        done += count - overlap;
    }
}

int WINAPI ATAPIScriptCapture(HWND terminal, LPCSTR fileName, int start) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    // Without a file name the request goes out with no block at all, and start is not passed on.
    if (!fileName || !fileName[0]) return Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_CAPTURE, nullptr);
    Block<ATAPI_TEXTBLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    CopyText(block->text, sizeof block->text, fileName);
    block->value = static_cast<std::uint32_t>(start);
    return Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_CAPTURE, block.get());
}

int WINAPI ATAPIChangeSessionName(HWND terminal, LPCSTR title) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    if (!title || !title[0]) return Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_SESSIONNAME, nullptr);
    Block<ATAPI_NAMEBLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    CopyText(block->text, sizeof block->text, title);
    // Measured on the copy, which is cut to 79 characters, so the length matches the text sent.
    block->length = static_cast<std::uint32_t>(std::strlen(block->text));
    return Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_SESSIONNAME, block.get());
}

void WINAPI ATAPIVersion(DWORD) {}

namespace {

// Carries the wanted instance into the window enumeration and the window found back out.
struct InstanceSearch {
    LONG instance;
    HWND found;
};

BOOL CALLBACK MatchInstance(HWND window, LPARAM lp) {
    auto* s = reinterpret_cast<InstanceSearch*>(lp);
    if (GetWindowLongA(window, GWL_HINSTANCE) != s->instance) return TRUE;
    s->found = window;
    // FALSE ends the enumeration, so the first matching window is the answer.
    return FALSE;
}

}  // namespace

HWND WINAPI ATAPIGetInstanceWindow(HINSTANCE instance) {
    if (!Ready()) return nullptr;
    // The handle is cut to 32 bits to compare with the LONG that GetWindowLongA returns.
    InstanceSearch s{static_cast<LONG>(reinterpret_cast<DWORD_PTR>(instance)), nullptr};
    EnumWindows(MatchInstance, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

LPCSTR WINAPI ATAPISNAMEGetName(HWND terminal) {
    // One buffer serves every call, so a returned name lasts only until the next call; callers
    // that keep it must copy it.
    static char name[4];
    if (!Ready()) return nullptr;
    SNS_SESSION record{};
    record.window = ToDword(terminal);
    LookUp(record);
    // A refused lookup gives null, while a window that is simply not found gives an empty string.
    if (record.status == SNS_STATUS_REFUSED) return nullptr;
    name[0] = '\0';
    if (record.status == SNS_STATUS_DONE) CopyText(name, sizeof name, record.shortName);
    return name;
}

HWND WINAPI ATAPISNAMEGetWindow(LPCSTR shortName) {
    if (!Ready() || !shortName || !shortName[0]) return nullptr;
    SNS_SESSION record{};
    CopyText(record.shortName, sizeof record.shortName, shortName);
    return LookUp(record) ? ToHwnd(record.window) : nullptr;
}

namespace {

LPSTR ListName(LPSTR buffer, int request) {
    if (!Ready() || !buffer) return nullptr;
    SNS_LISTREQ list{};
    list.kind = SNS_KIND_TELNET;
    list.request = static_cast<std::uint16_t>(request);
    list.answer = buffer;
    // The service asks again while it is short of memory; give up in the end.
    for (int tries = 0; tries < 100; ++tries) {
        SNS_DllGetList(&list, Names());
        // Any status but the memory shortage ends the loop. If the shortage outlasts 100 tries,
        // the result is null.
        if (list.status != SNS_STATUS_NO_MEMORY) break;
    }
    return list.status == SNS_STATUS_DONE ? buffer : nullptr;
}

}  // namespace

LPSTR WINAPI ATAPISNAMEGetFirstFreeSName(LPSTR buffer) { return ListName(buffer, SNS_LIST_FIRST_FREE); }
LPSTR WINAPI ATAPISNAMEGetFirstActiveSName(LPSTR buffer) { return ListName(buffer, SNS_LIST_FIRST_TAKEN); }
