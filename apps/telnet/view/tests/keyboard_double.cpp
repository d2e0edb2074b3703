// The keyboard translation as the view's tests see it: every key message
// the view passes on is recorded and none is taken.
#include "keypath.h"

#include <string>
#include <vector>

namespace viewtest {
struct KeyMessage {
    UINT message;
    WPARAM wParam;
};
std::vector<KeyMessage>& TranslatedKeys() {
    static std::vector<KeyMessage> keys;
    return keys;
}
}  // namespace viewtest

int KEYBOARD_TranslateKey(HWND, int, int, UINT message, WPARAM wParam, LPARAM, int) {
    viewtest::TranslatedKeys().push_back({message, wParam});
    return FALSE;
}

namespace viewtest {
// What the paste typed, one entry per call.
std::vector<std::string>& SentPieces() {
    static std::vector<std::string> pieces;
    return pieces;
}
}  // namespace viewtest

int KEYBOARD_SendToEmulator(HWND, const char* text, int length) {
    viewtest::SentPieces().emplace_back(text, static_cast<size_t>(length));
    return 1;
}
