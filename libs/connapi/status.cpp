// Error texts, the error box and the state texts of connections.
#include "records.h"

#include "texts.h"

#include <algorithm>
#include <cstring>

namespace connapi {

namespace {

// Turns error codes and connection states into texts for the caller. Tables of code and text id
// pairs are searched by Lookup, ConnText loads the text, and CopyText cuts it to the caller's
// buffer. CONNError chains the steps for a message box, while CONNStatus reads the state from the
// record's protocol or small block.
struct CodeText {
    DWORD code;
    UINT id;
};
constexpr CodeText kErrorTexts[] = {
    {1, 1017}, {2, 1015}, {3, 1016}, {4, 1007}, {5, 1008}, {6, 1018}, {7, 1019},
    {5002, 1009}, {5003, 1010}, {5004, 1011}, {5005, 1012}, {5006, 1013}, {5007, 1014},
};
constexpr UINT kUnknownError = 1005;

constexpr CodeText kSocketStates[] = {{1, 2001}, {2, 2002}, {3, 2003}, {4, 2004}, {7, 2006}};
constexpr CodeText kNoSocketStates[] = {{1, 2101}, {2, 2102}, {3, 2103}, {99, 2104}};

// A code without a row gets the fallback id, so callers always have a text to load.
template <std::size_t N>
UINT Lookup(const CodeText (&table)[N], DWORD code, UINT fallback) {
    for (const auto& row : table)
        if (row.code == code) return row.id;
    return fallback;
}

// Always terminates the copy: a size of 8 takes at most 7 characters. A null buffer or a size
// below 1 writes nothing.
void CopyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

}  // namespace connapi

using namespace connapi;

int CONNGetErrorStr(DWORD code, char* buffer, int size) {
    CopyText(ConnText(Lookup(kErrorTexts, code, kUnknownError)), buffer, size);
    return 1;
}

int CONNErrorMsg(HWND window, const char* text) {
    std::string caption = ConnText(1004, 127);
    MessageBoxA(window, text ? text : "", caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return 1;
}

int CONNError(HWND window, DWORD code) {
    char text[128];
    CONNGetErrorStr(code, text, sizeof text);
    return CONNErrorMsg(window, text);
}

int CONNStatus(DWORD id, char* buffer, int size, DWORD* state) {
    ControlBlock* r = FindByID(id);
    if (!r) return 0;
    DWORD s = 0;
    // Stays 0 for a record with neither block, which then reports state 0 and an empty text.
    UINT text = 0;
    if (r->type == CONN_TYPE_SOCKET) {
        s = r->proto->state;
        text = Lookup(kSocketStates, s, 2000);
    } else if (r->small) {
        s = r->small->state;
        text = Lookup(kNoSocketStates, s, 2100);
    }
    if (state) *state = s;
    if (buffer && size > 0) CopyText(text ? ConnText(text) : std::string(), buffer, size);
    return 1;
}
