// libFuzzer target: arbitrary host bytes through the VT100/TTY emulation
// (parser, VT layer, screen model), with the answers it sends, the keys it
// types and the user-defined-key strings it loads. The first byte picks the
// screen and a few settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/keyoutput.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "vt/termparser.h"
#include "vt/vtemulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    emutest::ResetNeighbours();
    const uint8_t shape = data[0];
    static constexpr int kRows[] = {24, 25, 36, 48, 72, 144};
    emutest::SetOptions(((shape & 0x10) ? 0 : TNOPT_LINE_WRAP) | ((shape & 0x20) ? TNOPT_132_COLUMNS : 0));
    emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, shape & 1);
    emutest::SetIntSetting(EMUSET_USE_8BIT_KEYBOARD, (shape >> 1) & 1);
    emutest::EmuSession session((shape & 0x40) ? "TTY" : "VT100", kRows[(shape >> 2) % 6],
                                (shape & 0x20) ? 132 : 80);
    auto* vt = dynamic_cast<CVTEmulator*>(session.emulator.get());
    if (!vt) return 0;
    for (size_t i = 1; i < size; ++i) {
        vt->ParseHostChar(data[i], 1);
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
    vt->ParseHostChar(255, 0);
    return 0;
}
