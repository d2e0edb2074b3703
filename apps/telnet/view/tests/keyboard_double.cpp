// The keyboard translation as the view's tests see it: every key message
// the view passes on is recorded and none is taken.
#include "keypath.h"

#include <map>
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

namespace viewtest {
// Key-group slot to the value last set.
std::map<int, int>& GroupSlots() {
    static std::map<int, int> slots;
    return slots;
}
}  // namespace viewtest

void KEYBOARD_SetGroupSlot(int value, int slot) { viewtest::GroupSlots()[slot] = value; }

namespace viewtest {
// The CAPS and NUM panes as the view last set them (-1 never).
int& CapsPane() {
    static int caps = -1;
    return caps;
}
int& NumPane() {
    static int num = -1;
    return num;
}
}  // namespace viewtest

void TVSTATUS_SetCapsLock(int on) { viewtest::CapsPane() = on; }
void TVSTATUS_SetNumLock(int on) { viewtest::NumPane() = on; }

namespace viewtest {
// Keyboard-map loads the view asked for.
int& MapLoads() {
    static int loads = 0;
    return loads;
}
}  // namespace viewtest

void KEYBOARD_LoadMapFile(HWND) { ++viewtest::MapLoads(); }
