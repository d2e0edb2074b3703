// The printer's data-stream library over any bytes from a host: the Telnet
// and TN3270E negotiation, BINDs, SCS and 3270 records, and the program's
// side between them (its LU type 1 buffer with carried bytes, printer
// status, PA keys). Print data never lands outside the print area or the
// program's buffer, and never claims more bytes than there is room for.
#include <tvds3270.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    auto s = std::make_unique<PRT_SESSION>();
    std::memset(s.get(), 0, sizeof(PRT_SESSION));
    s->connSettings.useTn3270e = (mode & 1) ? 0 : 1;
    std::strcpy(s->connSettings.deviceName, "PRT1");
    s->printerStatus = 1;
    std::vector<uint8_t> program;  // the program's LU type 1 buffer
    // In a few pieces, each an update; between them the program takes what
    // it was given.
    const size_t piece = size / 4 + 1;
    for (size_t at = 0; at <= size; at += piece) {
        const size_t n = at < size ? std::min(piece, size - at) : 0;
        DSFeedHostBytes(s.get(), data + at, static_cast<int>(n));
        if (s->printDataReady) {
            const uint8_t* area = s->printArea;
            const bool inArea = s->printData >= area && s->printData + s->printDataLength <= area + sizeof s->printArea;
            const bool inProgram = !program.empty() && s->printData >= program.data() &&
                                   s->printData + s->printDataLength <= program.data() + program.size();
            if (!inArea && !inProgram) std::abort();
            if (s->connSettings.luType == 3 && s->printData == area && s->lu3DataLength > 3564) std::abort();
            s->printDataReady = 0;
        }
        if ((mode & 2) && s->bound && s->connSettings.luType == 1 && program.empty()) {
            program.assign(4 * static_cast<size_t>(s->connSettings.lu1BufferSize), 0);
            s->printData = program.data();
        }
        if (!program.empty() && (mode & 4)) s->printData = program.data() + (mode >> 4);  // carried bytes
        s->printerStatus = (mode & 8) && (at / piece) % 2 ? 8 : 1;
        DSSetPrinterStatus(s.get());
        if (mode & 16) DSSendPrinterKey(s.get(), DS_KEY_PA1);
        if (!s->bound && !program.empty()) {
            program.clear();
            s->printData = nullptr;
        }
        if (!s->bound && s->bindChanged) s->printData = nullptr;
        s->bindChanged = 0;
    }
    DSCloseConn(s.get());
    return 0;
}
