// The mode text of a transfer request ("/zmodem resume newer") read into
// the options it sets; kept apart from the transfer handle so that it can
// be tested and fuzzed alone.
#pragma once

#include <cstdint>

namespace tvasciiapi {

struct TransferOptions {
    int protocol = 0;
    // ASCII
    int32_t timeOut = 0, lineDelay = 0, stripLF = 0;
    // Kermit
    int32_t binaryPrefix = 0, isTextMode = 0, disableRLE = 0, kermitSubDirs = 0, kermitFullPath = 0;
    // Xmodem, Xmodem-1K
    int32_t additiveChecksum = 0, xmodem1kG = 0;
    // Ymodem
    int32_t ymodemG = 0, ymodemSubDirs = 0, ymodemFullPath = 0;
    // Zmodem
    int32_t overwriteMethod = 0, crashRecovery = 0, zmodemSubDirs = 0, zmodemFullPath = 0;
};

// 0, -15 (no known protocol word) or -16 (bad options). `receive` is the
// direction. The text is not changed. `trace` (may be null) gets each line
// the transfer trace shows.
int ParseTransferMode(const char* mode, bool receive, TransferOptions* options, void (*trace)(const char*));

}  // namespace tvasciiapi
