// A program that does not start its libraries early (no tv_program_start):
// the extension library it links starts at the program's first module call,
// which here is the framework's own question for the instance handle.
#include <framework/afx.h>

int main() {
    if (AfxGetInstanceHandle() != GetModuleHandleA(nullptr)) return 2;
    // The extension library joined the resource chain when it started.
    CString s;
    if (!s.LoadString(3000) || s != "From the extension") return 3;
    return 0;
}
