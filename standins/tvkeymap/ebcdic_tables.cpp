// The EBCDIC tables of the printer kinds (108, 109): the host stand-ins'
// shared code page 037, as the printer's keyboard map has always read it.
#include "ebcdic_tables.h"

#include <ebcdic.h>

namespace tvkeymap {

void PrinterHostTables(unsigned char w2h[256], unsigned char h2w[256]) {
    const ebcdic::CodePage cp037(37);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const unsigned char windows = cp037.FromHost(byte);
        // Host controls that land in the C1 range, which the Windows code
        // page has no use for, arrive as 0.
        h2w[b] = windows >= 0x80 && windows < 0xA0 ? 0 : windows;
        // A Windows C1 byte has no host character: the host's SUB.
        w2h[b] = byte >= 0x80 && byte < 0xA0 ? 0x3F : cp037.ToHost(byte);
    }
    // Windows NUL goes out as host 0x04, as these kinds' tables have always
    // had it (0x04 is the first host control that arrives as 0).
    w2h[0] = 0x04;
}

}  // namespace tvkeymap
