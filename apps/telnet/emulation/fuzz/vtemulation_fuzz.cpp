// libFuzzer target: arbitrary host bytes through the VT100/TTY, VT220,
// VT320, VT340 (Tektronix, ReGIS, sixel, block mode), VT420 (macros,
// rectangles, margins) and VT52 emulations and the ANSI family (ANSI,
// ANSI-BBS, ANSI-SCO, AT386)
// (parser, VT layer, screen model), with the answers it sends, the keys it
// types and the user-defined-key strings it loads. The first byte picks the
// screen and a few settings. A first byte of 0xFF instead runs the current
// emulator of the program's factory, in the double-byte state the second
// byte picks, with 0x1C and the next byte switching the emulation type in
// the middle of the stream, as the settings dialog does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/emuinit.h"
#include "core/keyoutput.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "vt/termparser.h"
#include "vt/vtemulator.h"

namespace {

constexpr int kDbcsLanguages[] = {0, DBCSLANG_JAPANESE, DBCSLANG_KOREAN, DBCSLANG_CHINESE_SIMPLIFIED,
                                  DBCSLANG_CHINESE_TRADITIONAL, -1};

void Switching(const uint8_t* data, size_t size) {
    const uint8_t state = data[0];
    emutest::DbcsState() = DBCSSTATE{kDbcsLanguages[state % 6], (state >> 3) & 1, (state >> 4) & 3, (state >> 6) & 3};
    emutest::CRecordingWindow window;
    window.keepOps = false;
    emutest::SetTerminalWindow(&window);
    emutest::SetIntSetting(EMUSET_EMULATION, (state & 0x80) ? EMU_TTY : (state & 0x20) ? EMU_VT320 : EMU_VT100);
    EMINIT_RecreateEmulator();
    for (size_t i = 1; i < size && g_pCurrentEmulator; ++i) {
        if (data[i] == 0x1C && i + 1 < size) {
            // Any type, built or not: one not built leaves the current one.
            const int type = data[++i] % 16;
            EMINIT_SwitchEmulation(type);
            emutest::SetIntSetting(EMUSET_EMULATION, type);
            continue;
        }
        g_pCurrentEmulator->ParseHostChar(data[i], 1);
        if (emutest::SentText().size() > 4096) emutest::SentText().clear();
    }
    if (g_pCurrentEmulator) g_pCurrentEmulator->ParseHostChar(255, 0);
    EMINIT_DeleteEmulator();
    emutest::SetTerminalWindow(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    emutest::ResetNeighbours();
    if (data[0] == 0xFF) {
        if (size > 1) Switching(data + 1, size - 1);
        return 0;
    }
    const uint8_t shape = data[0];
    static constexpr int kRows[] = {24, 25, 36, 48, 72, 144};
    emutest::SetOptions(((shape & 0x10) ? 0 : TNOPT_LINE_WRAP) | ((shape & 0x20) ? TNOPT_132_COLUMNS : 0));
    emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, shape & 1);
    emutest::SetIntSetting(EMUSET_USE_8BIT_KEYBOARD, (shape >> 1) & 1);
    // With bit 7 the second byte picks the family (VT100, VT220, VT320,
    // VT52, TTY, VT340, VT420), full 8-bit (0x08), a host-writable status
    // line made active before the stream (0x10) and, for the VT340, no
    // graphics pane (0x40) and 4096-point Tektronix addressing (0x80).
    static constexpr const char* kFamilies[] = {"VT100", "VT220", "VT320", "VT52", "TTY", "VT340", "VT420", "VT320"};
    std::string type = (shape & 0x40) ? "TTY" : "VT100";
    bool noPane = false;
    size_t first = 1;
    bool statusLine = false;
    if ((shape & 0x80) && size > 1) {
        const uint8_t family = data[1];
        type = kFamilies[family & 7];
        // 0x20: the ANSI family instead, by the low two bits.
        static constexpr const char* kAnsiFamily[] = {"ANSI", "ANSI-BBS", "ANSI-SCO", "AT386"};
        if (family & 0x20) type = kAnsiFamily[family & 3];
        emutest::SetIntSetting(EMUSET_FULL_8BIT, (family >> 3) & 1);
        statusLine = (family & 0x10) != 0;
        noPane = (family & 0x40) != 0;
        emutest::SetIntSetting(EMUSET_TEK_CHAR_SIZE, (family >> 7) & 1);
        if (statusLine) emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 2);
        first = 2;
    }
    emutest::CRecordingWindow window;
    window.keepOps = false;
    emutest::SetTerminalWindow(&window);
    emutest::EmuSession session(type, kRows[(shape >> 2) % 6], (shape & 0x20) ? 132 : 80);
    session.window.keepOps = false;
    session.window.offersContext = !noPane;
    auto* vt = dynamic_cast<CVTEmulator*>(session.emulator.get());
    if (!vt) {
        emutest::SetTerminalWindow(nullptr);
        return 0;
    }
    if (statusLine) session.Feed("\x1b[2$~\x1b[1$}");
    for (size_t i = first; i < size; ++i) {
        // Through the data path, so that output the status line takes goes
        // there and back as the host switches.
        vt->ParseHostData(data + i, 1, 1);
        // 0x1D starts a side input of the length in the next byte: typed
        // keys (through the compose key output) or a DECUDK string.
        if (data[i] == 0x1D && i + 2 < size) {
            const size_t n = std::min<size_t>(data[i + 1] % 64, size - i - 2);
            const std::string side(reinterpret_cast<const char*>(data + i + 2), n);
            if (data[i + 1] & 0x80) {
                vt->m_pTermParser->BeginString(&CTermParser::CollectUdkString);
                for (char c : side + "\x1b\\") {
                    if (!vt->m_pTermParser->m_pState) break;
                    vt->m_pTermParser->CollectUdkString(static_cast<BYTE>(c));
                }
            } else {
                vt->m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>(side.data()), static_cast<int>(n),
                                              nullptr, 0, 0);
            }
            i += 1 + n;
        }
        if (emutest::SentText().size() > 4096) emutest::SentText().clear();
    }
    vt->ParseHostData(reinterpret_cast<const BYTE*>("\xff"), 1, 0);
    emutest::SetTerminalWindow(nullptr);
    return 0;
}
