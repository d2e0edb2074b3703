// The keyboard translation as the view's tests see it: every key message
// the view passes on is recorded and none is taken.
#include "keypath.h"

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
